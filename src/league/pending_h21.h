// League services the false-start step calls before the penalties module builds them.
#pragma once

#include "match/playerrec.h"

// Checks the play's queued penalties for the player.
void PEN_checklist(PlayerRec* player);
