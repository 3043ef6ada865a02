#include "presentation/fielddressing.h"

#include <initializer_list>

#include "engine/objects.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/gamestart.h"
#include "league/players.h"
#include "match/player.h"
#include "scene/commentary.h"

// PLACEHOLDER: no play art or touchdown animation is made.

// PLACEHOLDER: the play art draws no routes: each side only remembers whether it is up.
static bool playartshown[2];

void PLAYART_init() { playartshown[0] = playartshown[1] = false; }
void PLAYART_hideboth() { playartshown[0] = playartshown[1] = false; }

void PLAYART_show(int32_t, int side)
{
    if (side == 0 || side == 1)
        playartshown[side] = true;
}

void PLAYART_hide(int side)
{
    if (side == 0 || side == 1)
        playartshown[side] = false;
}

bool PLAYART_isshown(int side) { return (side == 0 || side == 1) && playartshown[side]; }

void TDANIM_init() {}
int32_t TDANIM_getstate() { return 0; }
void TDANIM_stop() {}

uint32_t PRES_flags;
uint8_t TDANIM_nextindex;

// PLACEHOLDER: the touchdown dance does not play: TDANIM_getstate stays 0, so the celebration step ends
// on its first tick. The commentary still hears of the score the dance would celebrate.
void TDANIM_start(PlayerRec* player) {
    const TeamRecord* team = player && player->side <= 1 ? TEAM_data(player->side) : nullptr;
    if (team) commentplayerevent(2, 17, team->header.teamid);
}
// PLACEHOLDER: the touchdown dance has nothing to update.
void TDANIM_update() {}
// PLACEHOLDER: the ball is not moved to the dancer's hand joint.
void TDANIM_ballinhand(ObjRecord*) {}
// PLACEHOLDER: the isolated camera does not turn to the dancer.
void TDANIM_lookat(ObjRecord*) {}
