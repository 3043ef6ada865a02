// Challenges as the match uses them: their texts and whether tracking is on.
#pragma once
#include <cstdint>

void CHAL_opentext();
void CHAL_closetext();
bool CHAL_isenabled();
// Closes the challenge box.
void CHAL_closebox();
// Unlocks what the loaded profiles' progress has earned.
void CHAL_checkunlocks();
// The announcement's iterator: the next completed challenge after the row cursor (the slot
// cursor moves with it); 100 when none is left.
int32_t CHAL_nextcompleted(int32_t* slot, int32_t row);
// The points of a level (0-3) of a group; the text of a challenge row.
int32_t CHAL_getlevelvalue(int32_t level, int32_t group);
const char* CHAL_getentry(int32_t row);
// The profile slot of a controller's user, 255 when he has none.
int32_t CHAL_findprofile(int32_t controller);
