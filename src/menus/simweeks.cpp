#include "menus/simweeks.h"

// PLACEHOLDER: no play-week screen: the words are only recorded; nothing runs a multi-week
// simulation or reads the stop request yet.
static int16_t weeksleft;
static int stoprequest;

int16_t getsimweeksleft() { return weeksleft; }
void setsimweeksleft(int16_t weeks) { weeksleft = weeks; }
void setsimstop(int flag) { stoprequest = flag; }
int getsimstop() { return stoprequest; }
