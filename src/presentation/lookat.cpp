/*
 * Keeps each player's look-at request in his record: target, kind, time left and the controller
 * that moves the head. A request takes a controller only when none is held, ANIM_lookatupdate
 * feeds it the target's present position while time remains, and ANIM_lookatend returns it to the
 * chain of the player's model.
 */
#include "presentation/lookat.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "render/lookat.h"
#include "scene/playermodels.h"

static LookAt** chainof(PlayerRec* player) { return player->body ? modellookats(player->body) : nullptr; }

static void startlookat(PlayerRec* player, ObjRecord* target, int32_t ticks, uint8_t kind)
{
    if (!player)
        return;
    if (!player->lookatcontroller)
        player->lookatcontroller = newlookat(chainof(player));
    player->lookattarget = target;
    player->lookatkind = kind;
    // The field has 16 bits, so a longer time becomes LOOKAT_FOREVER: a request for 40000 ticks
    // turns into a look that does not run down.
    player->lookattimer = int16_t(ticks > LOOKAT_FOREVER ? LOOKAT_FOREVER : ticks);
}

void ANIM_lookat(PlayerRec* player, ObjRecord* target, int32_t ticks)
{
    startlookat(player, target, ticks, LOOKATKIND_OBJECT);
}

void ANIM_lookatplayer(PlayerRec* player, PlayerRec* other, int32_t ticks)
{
    if (other)
        startlookat(player, other->body, ticks, LOOKATKIND_PLAYER);
}

void ANIM_lookatupdate(PlayerRec* player)
{
    auto* controller = static_cast<LookAt*>(player->lookatcontroller);
    if (!controller)
        return;
    if (player->lookattimer != LOOKAT_FOREVER) {
        player->lookattimer = int16_t(player->lookattimer - frameticks);
        if (player->lookattimer <= 0) {
            ANIM_lookatend(player);
            return;
        }
    }
    LookAtTarget target{};
    // In the last 30 ticks the controller gets LOOKAT_HOLD and a zeroed point instead of the
    // target's position.
    if (player->lookattimer != LOOKAT_FOREVER && player->lookattimer <= LOOKAT_EASETICKS) {
        target.mode = LOOKAT_HOLD;
    } else {
        target.mode = LOOKAT_POINT;
        if (const ObjRecord* t = player->lookattarget) {
            target.x = t->pos[0];
            target.y = t->pos[1];
            target.z = t->pos[2];
        }
    }
    setlookattarget(controller, &target);
}

void ANIM_lookatend(PlayerRec* player)
{
    if (!player)
        return;
    if (player->lookatcontroller)
        freelookat(chainof(player), static_cast<LookAt*>(player->lookatcontroller));
    player->lookatcontroller = nullptr;
    player->lookattarget = nullptr;
}

void ANIM_lookatstop(PlayerRec* player) { ANIM_lookatend(player); }

void ANIM_lookatclear(PlayerRec* player) { player->lookatcontroller = nullptr; }

ObjRecord* ANIM_lookattarget(const PlayerRec* player)
{
    return player && player->lookatcontroller ? player->lookattarget : nullptr;
}
