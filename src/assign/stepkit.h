// Small helpers of the kicking, motion and after-play steps (with the field geometry they share
// with the other steps): step ticks, draws, rating tenths and event logging.
#pragma once
#include <cstdint>

#include "assign/fieldgeometry.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"

// Ticks of the current simulation step: every step timer advances by them.
inline int32_t KIT_ticks() { return frameticks; }

// A draw of stream 0 below n; a count of 0 or less draws below 0 (always 0) so no negative count
// reaches the stream.
inline int32_t KIT_draw(int32_t n, const char* where)
{
    return int32_t(RAND_range(0, uint32_t(n > 0 ? n : 0), where));
}

// v grown (setting 1) or shrunk (setting 2) by a tenth; other settings leave it.
inline int32_t KIT_tenth(int32_t v, int setting)
{
    if (setting == 1)
        return v + v / 10;
    if (setting == 2)
        return v - v / 10;
    return v;
}


// Logs a play event of the op at the ball's position with the player.
inline void KIT_logevent(uint8_t op, PlayerRec* player)
{
    PlayEvent& event = gamestate.event;
    event.op = op;
    event.player = player;
    if (ObjRecord* body = BALL_body()) {
        event.x = int16_t(GAME_sixteenths(body->pos[0]));
        event.y = int16_t(GAME_sixteenths(body->pos[1]));
    }
    GAME_logevent();
}
