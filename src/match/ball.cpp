#include "match/ball.h"

#include "engine/objects.h"
#include "match/collide.h"
#include "match/matchsnap.h"
#include "match/state.h"

// PLACEHOLDER: the ball's flight, launches, state routines and catch contests are not built: the body is
// made at the match start without its shadow, per-tick routine or spin, follows its holder's position,
// and giving or releasing only moves the carrier.

BallRec ball;
PlayerRec* ballkicker;

void BALL_release(int16_t state)
{
    ball.releasestate = ball.state;
    ball.state = state;
    if (gamestate.ballcarrier)
        ball.lastholder = gamestate.ballcarrier;
    gamestate.ballcarrier = nullptr;
    gamestate.ballofficial = nullptr;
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

// The body as the match start makes it: gravity, friction and the ground stop, the ball's volume.
static constexpr uint32_t BALLBODY_FLAGS = 0x71;
static constexpr int32_t BALLBODY_GRAVITY = 0xD00;
static constexpr uint32_t BALLBODY_STOPSPEED = 0x800;
static constexpr int OBJTYPE_BALL = 8;

void BALL_create(ObjList* list, bool resuming)
{
    int32_t spotx = ball.spotx, spoty = ball.spoty;
    ball = BallRec{};
    if (resuming) {
        ball.spotx = spotx;
        ball.spoty = spoty;
    }
    ball.targetx = BALL_NOTARGET;
    ball.touchback = -1;
    ObjRecord* body = OBJ_create(list, OBJTYPE_BALL, nullptr);
    ball.body = body;
    gamestate.ballcarrier = nullptr;
    if (!body)
        return;
    body->flags = BALLBODY_FLAGS;
    body->gravity = BALLBODY_GRAVITY;
    body->friction = 1;
    body->stopspeed = BALLBODY_STOPSPEED;
    if (COLLIDE_attach(body, VOLUME_BALL))
        body->flags |= 0x200;
    SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE, OBJ_comparestate);
    SNAP_addregion(matchsnapdesc[0], &ball, sizeof ball, nullptr);
}

void BALL_free() { ball.body = nullptr; }

void BALL_tohand()
{
    PlayerRec* holder = gamestate.ballcarrier ? gamestate.ballcarrier : gamestate.ballofficial;
    if (!ball.body || !holder || !holder->body)
        return;
    for (int axis = 0; axis < 3; axis++)
        ball.body->pos[axis] = holder->body->pos[axis];
}
