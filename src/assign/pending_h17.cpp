#include "assign/offence.h"

// PLACEHOLDER: the open-space map is not built: every direction scores as free, 11 players per side.
int ASSIGNO_openspace(PlayerRec*, OpenSpaceMap* map)
{
    *map = OpenSpaceMap{};
    return 11;
}

// PLACEHOLDER: the run game's carrier check is not built: a carrier keeps running his route leg.
int16_t ASSIGNO_carriercheck(PlayerRec*, AssignmentCommand*) { return 0; }

// PLACEHOLDER: a hit carrier does not stumble.
void ASSIGNO_stumble(PlayerRec*) {}
