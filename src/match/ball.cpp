#include "match/ball.h"

#include "engine/objects.h"
#include "match/state.h"

// PLACEHOLDER: the ball object, its flight, launches, state routines and catch contests are not
// built; the record is plain data and giving or releasing only moves the carrier.

BallRec ball;
PlayerRec* ballkicker;

void BALL_release(int16_t state)
{
    ball.releasestate = ball.state;
    ball.state = state;
    if (gamestate.ballcarrier)
        ball.lastholder = gamestate.ballcarrier;
    gamestate.ballcarrier = nullptr;
}

void BALL_givecarrier(PlayerRec* player)
{
    ball.releasestate = ball.state;
    ball.possessionstate = ball.state;
    ball.state = BALL_DEAD;
    ball.lasttoucher = nullptr;
    gamestate.ballcarrier = player;
    gamestate.carrierticks = 0;
}

uint16_t BALL_touchplayer(ObjRecord*, ObjRecord*) { return 0; }
uint16_t BALL_touchofficial(ObjRecord*, ObjRecord*) { return 0; }
uint16_t BALL_touchpost(ObjRecord*, ObjRecord*) { return 0; }
