#include "match/pending.h"

#include "league/players.h"
#include "match/events.h"
#include "match/playerrec.h"
#include "match/state.h"

// PLACEHOLDER: the live-ball rules and clocks are being built on
// other branches: an incomplete pass logs op 23, the clock start logs op 28.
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
