// Challenges as the match uses them: their texts and whether tracking is on.
#pragma once

void CHAL_opentext();
void CHAL_closetext();
bool CHAL_isenabled();
