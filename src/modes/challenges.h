// Challenges as the match uses them: their texts and whether tracking is on.
#pragma once

void CHAL_opentext();
void CHAL_closetext();
bool CHAL_isenabled();
// Closes the challenge box.
void CHAL_closebox();
// Unlocks what the loaded profiles' progress has earned.
void CHAL_checkunlocks();
