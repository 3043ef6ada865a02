#include "assign/steproutines.h"

// PLACEHOLDER: the punt, field-goal, holder, kickoff and return-blocker steps are not built: each such step
// ends at once, so the figure falls through to the next queued step.

int16_t ASSIGND_puntstart(PlayerRec*) { return 1; }
int16_t ASSIGND_punt(PlayerRec*) { return 1; }
int16_t ASSIGND_fieldgoalstart(PlayerRec*) { return 1; }
int16_t ASSIGND_fieldgoal(PlayerRec*) { return 1; }
int16_t ASSIGND_holderstart(PlayerRec*) { return 1; }
int16_t ASSIGND_holder(PlayerRec*) { return 1; }
int16_t ASSIGND_kickoffstart(PlayerRec*) { return 1; }
int16_t ASSIGND_kickoff(PlayerRec*) { return 1; }
int16_t ASSIGND_returnstart(PlayerRec*) { return 1; }
int16_t ASSIGND_return(PlayerRec*) { return 1; }
