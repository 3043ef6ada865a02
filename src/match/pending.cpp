#include "match/pending.h"

#include "league/players.h"
#include "match/events.h"
#include "match/playerrec.h"
#include "match/state.h"

// PLACEHOLDER: the live-ball rules, clocks, play result, and signals are being built on
// other branches: an incomplete pass logs op 23, the clock start logs op 28, a change of possession
// only swaps the sides and marks the play, the officials give no signal.
void REF_incomplete()
{
    gamestate.event.op = EVENT_INCOMPLETE;
    GAME_logevent();
}

void REF_logevent28()
{
    gamestate.event.op = EVENT_CLOCKSTARTED;
    GAME_logevent();
}

void REF_changepossession()
{
    if (PlayFlags & PLAYFLAG_POSSCHANGED)
        PlayFlags |= PLAYFLAG_TWOCHANGES;
    PlayFlags |= PLAYFLAG_POSSCHANGED;
    TEAM_swappossession();
}

void REF_allofficialsaction(int32_t) {}
