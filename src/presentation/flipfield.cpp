// The change of field direction: the whole field is mirrored at once, so that every position stays in
// the frame of the side in possession.
#include "assign/assign.h"
#include "engine/animstate.h"
#include "engine/objects.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/matchtypes.h"
#include "match/signals.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/helmet.h"
#include "presentation/markers.h"
#include "presentation/sideline.h"

static void mirrorbody(ObjRecord* body)
{
    // Negating both axes is a half turn about the origin: (10, -30) becomes (-10, 30), and the
    // velocity turns along.
    for (int i = 0; i < 2; i++) {
        body->pos[i] = -body->pos[i];
        body->vel[i] = -body->vel[i];
    }
}

static void mirrorfigure(PlayerRec* p)
{
    if (!p->body)
        return;
    mirrorbody(p->body);
    // Left unturned, the previous position would lie across the field from the body.
    p->prevx = -p->prevx;
    p->prevy = -p->prevy;
    // A full turn is 4096 units, so 2048 is half and the mask wraps: 3000 becomes 952. The
    // animation's own heading must follow.
    p->facing = uint16_t((p->facing + 2048) & 0xFFF);
    if (p->body->type == OBJTYPE_PLAYER && p->body->data)
        ANIMST_of(p->body)->heading = p->facing;
}

void GAME_flipfield()
{
    // Logged before any position changes.
    gamestate.event.op = EVENT_MIRRORED;
    GAME_logevent();
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        mirrorfigure(p);
    for (PlayerRec& official : gamestate.officials)
        mirrorfigure(&official);
    for (auto& target : gamestate.officialspots) {
        target[0] = -target[0];
        target[1] = -target[1];
    }
    if (ObjRecord* body = BALL_body())
        mirrorbody(body);
    // The no-target mark is no coordinate and must stay as it is.
    if (ball.targetx != BALL_NOTARGET) {
        ball.targetx = -ball.targetx;
        ball.targety = -ball.targety;
    }
    ball.spotx = -ball.spotx;
    ball.spoty = -ball.spoty;
    ball.releaseline = -ball.releaseline;
    gamestate.linetogain = -gamestate.linetogain;
    // The calls from here on come after all the coordinates above have turned.
    SIDE_flip();
    HELMET_flip();
    REF_turnofficials();
    ASSIGN_restartall(gamestate.playerlist);
    CAM_settarget(int32_t(0), BALL_body());
    CAM_flipcameras();
    MARKER_refresh();
}
