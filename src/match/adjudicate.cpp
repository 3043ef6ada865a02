#include "match/adjudicate.h"

#include "league/players.h"
#include "match/state.h"
#include "presentation/cameras.h"

// PLACEHOLDER: no ruling: the play's result is never adjudicated or applied; a change of possession
// only swaps the sides and mirrors the field.

void REF_runadjudicate() {}

void REF_applyresultwrap() {}

void REF_changepossession()
{
    TEAM_swappossession();
    GAME_flipfield();
}
