// Services of the carrier moves and the defence's steps that the hand-off and fake steps call.
#include "assign/defence.h"
#include "assign/offence.h"

// PLACEHOLDER: no open-space map yet: every direction reads free.
int ASSIGNO_openspace(PlayerRec*, OpenSpaceMap* map)
{
    *map = OpenSpaceMap{};
    return 11;
}

// PLACEHOLDER: no carrier moves yet: the leap is not pushed.
void ASSIGNO_leap(PlayerRec*) {}

// PLACEHOLDER: no timed bite yet: only the bite flag that the caller sets marks the defender.
void ASSIGND_setbite(PlayerRec*, int, int32_t) {}
