#include "presentation/lookat.h"

// PLACEHOLDER: no look-at controllers: a look-at only records its target and timer, and the update
// counts the timer down and releases at 0 without turning any head.

void ANIM_lookat(PlayerRec* player, ObjRecord* target, int32_t ticks)
{
    player->lookattarget = target;
    player->lookattimer = int16_t(ticks);
}

void ANIM_lookatclear(PlayerRec* player) { player->lookatcontroller = nullptr; }

void ANIM_lookatstop(PlayerRec* player)
{
    player->lookatcontroller = nullptr;
    player->lookattarget = nullptr;
    player->lookattimer = 0;
}

void ANIM_lookatupdate(PlayerRec* player)
{
    if (!player->lookattarget || player->lookattimer == 0x7FFF)
        return;
    player->lookattimer = int16_t(player->lookattimer - 1);
    if (player->lookattimer <= 0)
        ANIM_lookatstop(player);
}
