// Services of the defence's steps that the hand-off and fake steps call.
#include "assign/defence.h"

// PLACEHOLDER: no timed bite yet: only the bite flag that the caller sets marks the defender.
void ASSIGND_setbite(PlayerRec*, int, int32_t) {}
