#include "modes/challenges.h"

#include "league/profiles.h"

// PLACEHOLDER: no challenges: no texts to open, tracking is off and nothing unlocks.

void CHAL_opentext() {}
void CHAL_closetext() {}
bool CHAL_isenabled() { return false; }
void CHAL_closebox() {}
void CHAL_checkunlocks() {}
// PLACEHOLDER: no challenge is ever completed, so nothing is announced; no points table or texts.
int32_t CHAL_nextcompleted(int32_t*, int32_t) { return 100; }
int32_t CHAL_getlevelvalue(int32_t, int32_t) { return 0; }
const char* CHAL_getentry(int32_t) { return ""; }
// PLACEHOLDER: no challenge slots: a controller's profile slot is the profile its user signed in
// with (255 when none).
int32_t CHAL_findprofile(int32_t controller)
{
    UserProfile* record = PROF_find(controller);
    return record ? PROF_indexof(record) : 255;
}
