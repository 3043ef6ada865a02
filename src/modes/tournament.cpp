#include "modes/modes.h"

// PLACEHOLDER: no tournament record: no tournament runs, so it has no teams.

int TOURN_teamcount() { return 0; }

uint16_t TOURN_team(int) { return 0xFFFF; }

const uint16_t* TOURN_teamlist() { return nullptr; }
