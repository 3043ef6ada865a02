#include "match/adjudicate.h"

#include "league/players.h"
#include "match/state.h"
#include "presentation/cameras.h"

// PLACEHOLDER: no ruling: the play's result is never adjudicated or applied; a change of possession
// swaps the sides, marks the play and mirrors the field (no game time, player flags, user sides or
// per-player states).

void REF_runadjudicate() {}

void REF_applyresultwrap() {}

void REF_changepossession()
{
    TEAM_swappossession();
    if (PlayFlags & PLAYFLAG_POSSCHANGED)
        PlayFlags |= PLAYFLAG_TWOCHANGES;
    PlayFlags &= ~PLAYFLAG_SECUREDSCORE;
    PlayFlags ^= PLAYFLAG_POSSCHANGED;
    GAME_flipfield();
}
