#include "presentation/fielddressing.h"

#include <initializer_list>

#include "engine/objects.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/gamestart.h"
#include "league/players.h"
#include "match/player.h"
#include "scene/commentary.h"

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

uint32_t PRES_flags;
