#include "match/pending_h9.h"

#include "engine/objects.h"
#include "match/events.h"
#include "match/state.h"

// PLACEHOLDER: the ball's holding by an official, its fumble course and its handles come with the ball
// module; here the official only takes the ball, a fumble only logs op 19 and makes the ball loose.

void BALL_settee(PlayerRec* official)
{
    ball.releasestate = ball.state;
    ball.lasttoucher = nullptr;
    ball.lastholder = nullptr;
    ball.state = BALL_DEAD;
    gamestate.ballcarrier = nullptr;
    gamestate.ballofficial = official;
}

void BALL_fumble()
{
    ball.state = BALL_LOOSE;
    gamestate.passtarget = nullptr;
    gamestate.event.op = EVENT_FUMBLE;
    if (ball.body) {
        gamestate.event.x = int16_t(GAME_sixteenths(ball.body->pos[0]));
        gamestate.event.y = int16_t(GAME_sixteenths(ball.body->pos[1]));
    }
    gamestate.event.aux = uint8_t(offenceside);
    GAME_logevent();
}

ObjRecord* BALL_body() { return ball.body; }

PlayerRec* BALL_player(int16_t index)
{
    if (index < 0 || index >= MATCH_PLAYERS)
        return nullptr;
    return gamestate.players[index / MATCH_SIDEPLAYERS][index % MATCH_SIDEPLAYERS];
}

int16_t BALL_playerindex(const PlayerRec* player)
{
    if (!player || player->side >= MATCH_SIDES)
        return -1;
    return int16_t(player->side * MATCH_SIDEPLAYERS + player->slot);
}
