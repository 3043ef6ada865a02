// Stand-ins for the defensive routines the coverage steps call before their own module lands.
#include "assign/assign.h"
#include "assign/defence.h"

// PLACEHOLDER: the common prologue without the timed bite: a bitten defender waits out the update.
bool ASSIGND_prologue(PlayerRec* defender, int16_t* result)
{
    if (ASSIGN_prologue(defender, result))
        return true;
    if (defender->flags & PLAYERFLAG_BITE) {
        ASSIGND_timedbite(defender);
        *result = 0;
        return true;
    }
    return false;
}

// PLACEHOLDER: the timed bite does not run yet: the bite ends at once.
void ASSIGND_timedbite(PlayerRec* defender) { defender->flags &= uint16_t(~PLAYERFLAG_BITE); }
