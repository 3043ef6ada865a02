#include "menus/playweek.h"

// PLACEHOLDER: no play-week screen: opening and closing only mark the pane current; the simulation
// words are only recorded, nothing runs a multi-week simulation or reads the stop request yet.
static bool current;
static int16_t weeksleft;
static int stoprequest;

int openplayweek()
{
    current = true;
    return 29;
}

void closeplayweek() { current = false; }
bool PLAYWEEK_iscurrent() { return current; }

int16_t getsimweeksleft() { return weeksleft; }
void setsimweeksleft(int16_t weeks) { weeksleft = weeks; }
void setsimstop(int flag) { stoprequest = flag; }
int getsimstop() { return stoprequest; }
