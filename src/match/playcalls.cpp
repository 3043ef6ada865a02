#include "match/playcalls.h"

// PLACEHOLDER: no play calls, audibles, lining up or snap: the between-plays routines do nothing
// and nothing is remembered for practice.

int16_t penaltyenforced;
uint8_t snapside;

void AI_betweenplaystimer() {}
void AI_betweenplays() {}
void AI_resetcoach() {}
void AI_resetpracticecalls() {}
void AI_clearpracticememory() {}
