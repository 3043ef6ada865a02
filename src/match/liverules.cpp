// The live-ball rules: the line of scrimmage, the sidelines, the end lines and the goal line, a pass
// falling incomplete, the carrier going down, and the reviews of close calls late in a half.
#include "match/liverules.h"

#include <cstdlib>

#include "audio/sound.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/replay.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"

constexpr int32_t SIDELINE = 25 * YARD;
constexpr int32_t PROGRESS_NONE = INT32_MIN;     // the forward-progress mark is not set
constexpr int32_t FEETZONE = 22 * YARD;         // beyond it a grounded carrier's feet decide
constexpr int32_t FOOTHEIGHT = 0x40000;         // a quarter yard
constexpr int32_t FOOTEDGE = 0x1C28F;           // about 0.11 yards
constexpr int32_t SIDELINEREVIEW = 0x19547AE;   // about 25.33 yards
constexpr int32_t GOALLINEREVIEW = 0x32547AE;   // about 50.33 yards
constexpr int32_t GOALLINE = 50 * YARD;
constexpr int32_t ENDLINE = 60 * YARD;
constexpr int32_t OWNBACKCARRIER = -(58 * YARD + YARD / 2);
constexpr int32_t OWNBACKBALL = -(59 * YARD + YARD / 2);
constexpr int JOINT_FOOT8 = 8;
constexpr int JOINT_FOOT3 = 3;
constexpr int PENALTY_KICKOFFOUT = 18;
constexpr int CODE_NOOUTOFBOUNDS1 = 78;
constexpr int CODE_NOOUTOFBOUNDS2 = 79;
constexpr int CODE_SHAKYSPOT = 76;
constexpr uint8_t CROWD_INCOMPLETE = 13;
constexpr uint16_t ENTRYMODE_PRACTICEMODE = ENTRYMODE_PRACTICE;

JointPosFn REF_jointpos = getjointpos;

static int16_t sixteenths(int32_t v) { return int16_t(GAME_sixteenths(v)); }

static bool onground(const PlayerRec* carrier)
{
    return carrier && carrier->body && carrier->body->pos[2] == 0 && !(carrier->body->flags & BODY_WET);
}

static bool progressbeyond(int32_t y)
{
    return gamestate.progress.best != PROGRESS_NONE && gamestate.progress.best > y;
}

// The game conditions of a review, before its draw: late in a half, not in practice, a demo game, the
// arcade style or on a try, and no flag or review already pending.
static bool reviewpossible()
{
    bool late = (gamestate.gamephase == PHASE_PERIOD2 || gamestate.gamephase == PHASE_PERIOD4) &&
                gamestate.secondsleft < TWOMINUTES;
    return late && !arcademode && EntryModeWord != ENTRYMODE_PRACTICEMODE && EntryModeWord != ENTRYMODE_DEMO &&
           gamestate.down != DOWN_TRY && !PEN_flagpending() && gamestate.reviewkind == REVIEW_NONE;
}

static bool reviewdraw() { return RAND_range(0, 100, RAND_HERE) < 5; }

static void startreview(uint8_t kind, const PlayerRec* carrier, int32_t y)
{
    REPLAY_stopafter(30);
    gamestate.reviewkind = kind;
    gamestate.reviewplayer = carrier->slot;
    gamestate.reviewframe = int32_t(framecounter);
    gamestate.reviewy = GAME_sixteenths(y);
}

static bool reviewover() { return framecounter - uint32_t(gamestate.reviewframe) > REVIEW_FRAMES; }

// A grounded foot (joint 8 first, then joint 3) among those tested; its reach across the field.
static int32_t footwidth(ObjRecord* body, const int* joints, int count)
{
    int32_t width = 0;
    for (int i = 0; i < count; i++) {
        int32_t pos[3], orient[3];
        REF_jointpos(body, joints[i], pos, orient);
        if (pos[2] < FOOTHEIGHT) {
            int32_t w = std::abs(pos[0]) + FOOTEDGE;
            if (w >= SIDELINE)
                width = w;
        }
    }
    return width;
}

// How far across the field the play reaches: the ball, or a carrier on the ground.
static int32_t sidelinewidth(const PlayerRec* carrier, int32_t ballx)
{
    if (!onground(carrier))
        return std::abs(ballx);
    ObjRecord* body = carrier->body;
    int32_t cx = body->pos[0];
    int32_t width = std::abs(cx);
    if (width <= FEETZONE) {
        if (const CollisionVolume* v = body->volume)
            width += int32_t(v->dx + v->radius - 3) << 16;
        return width;
    }
    static const int both[2] = {JOINT_FOOT8, JOINT_FOOT3};
    static const int foot3[1] = {JOINT_FOOT3};
    static const int foot8[1] = {JOINT_FOOT8};
    const int* joints = both;
    int count = 2;
    if (ball.securing == 0) {
        int32_t h = carrier->facing & 0xFFF;
        if (h < 341 || h > 3754) {
            joints = cx > 0 ? foot3 : foot8;
            count = 1;
        } else if (h > 1706 && h < 2389) {
            joints = cx > 0 ? foot8 : foot3;
            count = 1;
        }
    }
    int32_t feet = footwidth(body, joints, count);
    return feet ? feet : width;
}

// A carrier leaving the field while the catch is not yet secured: the pass is incomplete.
static bool securingwindow()
{
    if (ball.securing <= 0)
        return false;
    if (ball.catchword != 6)
        REF_incomplete();
    ball.securing = 0;
    return true;
}

// Logs an event of the op at the spot with the player (or none).
static void logat(uint8_t op, int32_t x, int32_t y, PlayerRec* player)
{
    gamestate.event.op = op;
    gamestate.event.x = sixteenths(x);
    gamestate.event.y = sixteenths(y);
    gamestate.event.player = player;
    GAME_logevent();
}

static void carrierevent(const PlayerRec* carrier)
{
    gamestate.event.aux = uint8_t(carrier->catchhigh);
    gamestate.event.value = carrier->facing;
}

static void endplay(int16_t delay, uint8_t level)
{
    REF_endplayspot(delay, 210);
    REF_whistle(level);
}

// The level of an out-of-bounds whistle.
static uint8_t outoflevel(const PlayerRec* carrier)
{
    if (!onground(carrier))
        return WHISTLE_SNAP;
    if (gamestate.gamephase == PHASE_PERIOD2 && gamestate.secondsleft > TWOMINUTES)
        return WHISTLE_SNAP;
    if (gamestate.gamephase == PHASE_PERIOD4 && gamestate.secondsleft > 300)
        return WHISTLE_SNAP;
    return WHISTLE_READY;
}

static void kickoffdead(int32_t bx, int32_t by, int32_t height, int kind)
{
    logat(EVENT_KICKOFFDEAD, bx, by, nullptr);
    commentplayerevent(2, kind, height);
    ball.touchback = 60;
}

// Out of the back of an end zone or beyond the far end line: logged, and the play is over.
static void deadbeyondline(PlayerRec* carrier, int32_t bx, int32_t by)
{
    if (carrier) {
        securingwindow();
        carrierevent(carrier);
    }
    logat(EVENT_OUTOFBOUNDS, bx, by, carrier);
    endplay(30, WHISTLE_SNAP);
}

static void passdead()
{
    REF_incomplete();
    ball.targetx = BALL_NOTARGET;
    ball.state = BALL_DEAD;
}

// Out of bounds across a sideline. Returns true when the play ended.
static bool outofbounds(PlayerRec* carrier, const int32_t pos[3], bool review)
{
    int32_t bx = pos[0], by = pos[1];
    if (ball.state == BALL_FORWARDPASS && (PlayFlags & PLAYFLAG_BACKWARDPASS)) {
        ball.targetx = BALL_NOTARGET;
        BALL_fumble();
    }
    gamestate.event.op = EVENT_OUTOFBOUNDS;
    gamestate.event.x = sixteenths(bx);
    gamestate.event.y = sixteenths(by);
    if (!carrier) {
        switch (ball.state) {
        case BALL_FORWARDPASS:
            passdead();
            break;
        case BALL_KICKOFF:
            kickoffdead(bx, by, pos[2], 49);
            if (sixteenths(by) > -801)
                PEN_roll(PENALTY_KICKOFFOUT, ballkicker, by, by);
            break;
        case BALL_PUNT:
            ball.touchback = 60;
            break;
        default:
            break;
        }
    } else {
        if (securingwindow())
            review = false;
        if (progressbeyond(by)) {
            gamestate.event.y = sixteenths(gamestate.progress.best);
            gamestate.event.aux = EVENTAUX_PROGRESS;
            gamestate.event.value = gamestate.progress.facing;
        } else {
            carrierevent(carrier);
        }
    }
    gamestate.event.player = carrier;
    if (gamestate.reviewkind == REVIEW_NONE) {
        GAME_logevent();
        if (review) {
            startreview(REVIEW_SIDELINE, carrier, by);
            return false;
        }
    } else {
        if (!reviewover())
            return false;
        gamestate.reviewkind = REVIEW_NONE;
    }
    endplay(30, outoflevel(carrier));
    return true;
}

// The ball or its carrier out of the back of his own end zone.
static bool outofownendzone(PlayerRec* carrier, const int32_t pos[3])
{
    int32_t bx = pos[0], by = pos[1];
    if (by <= -GOALLINE)
        PlayFlags |= PLAYFLAG_OWNENDZONE;
    bool out = false;
    if (onground(carrier) && carrier->body->pos[1] < OWNBACKCARRIER) {
        for (int joint : {JOINT_FOOT8, JOINT_FOOT3}) {
            int32_t foot[3], orient[3];
            REF_jointpos(carrier->body, joint, foot, orient);
            if (foot[2] < FOOTHEIGHT && foot[1] - FOOTEDGE <= -ENDLINE) {
                out = true;
                break;
            }
        }
    } else {
        out = by <= OWNBACKBALL;
    }
    if (!out)
        return false;
    if (!carrier) {
        switch (ball.state) {
        case BALL_PUNT: ball.touchback = 60; break;
        case BALL_KICKOFF: kickoffdead(bx, by, pos[2], 48); break;
        case BALL_FORWARDPASS: passdead(); break;
        default: break;
        }
    }
    deadbeyondline(carrier, bx, by);
    return true;
}

// The goal line to attack and the end line beyond it.
static void goalline(PlayerRec* carrier, const int32_t pos[3])
{
    int32_t bx = pos[0], by = pos[1];
    if (by < GOALLINE)
        return;
    if (by >= ENDLINE) {
        // A pass (tipped or overthrown) beyond the far end line is incomplete, as one out of the
        // back of the own end zone is: the ball is dead and no longer in flight.
        if (!carrier && ball.state == BALL_FORWARDPASS)
            passdead();
        deadbeyondline(carrier, bx, by);
        return;
    }
    if (!carrier)
        return;
    if (ball.securing > 0) {
        PlayFlags |= PLAYFLAG_SECUREDSCORE;
        return;
    }
    if (gamestate.reviewkind != REVIEW_NONE) {
        if (reviewover() || by > GOALLINEREVIEW - 1) {
            gamestate.reviewkind = REVIEW_NONE;
            endplay(40, WHISTLE_SNAP);
        }
        return;
    }
    bool review = by < GOALLINEREVIEW && reviewpossible() && reviewdraw();
    logat(EVENT_TOUCHDOWN, bx, by, carrier);
    if (review)
        startreview(REVIEW_GOALLINE, carrier, by);
    else
        endplay(40, WHISTLE_SNAP);
}

void REF_liveball()
{
    ObjRecord* ballbody = BALL_body();
    if (!ballbody)
        return;
    const int32_t pos[3] = {ballbody->pos[0], ballbody->pos[1], ballbody->pos[2]};
    PlayerRec* carrier = gamestate.ballcarrier;
    if (pos[1] > ball.spoty && !(PlayFlags & (PLAYFLAG_CROSSEDLINE | PLAYFLAG_FREEKICK))) {
        logat(EVENT_PASTSCRIMMAGE, pos[0], pos[1], carrier);
        PlayFlags |= PLAYFLAG_CROSSEDLINE;
        if (PlayFlags & PLAYFLAG_RECEIVERICONS)
            JOY_hidereceivericons();
        if (carrier)
            CAM_setalltype(5);
        PlayFlags &= ~(PLAYFLAG_KICKPLAY | PLAYFLAG_NAMEDRECEIVERS);
    }
    int32_t width = sidelinewidth(carrier, pos[0]);
    bool out = width >= SIDELINE;
    bool review = out && width < SIDELINEREVIEW && carrier && reviewpossible() && reviewdraw();
    if (out && !CODE_isactive(CODE_NOOUTOFBOUNDS1) && !CODE_isactive(CODE_NOOUTOFBOUNDS2) &&
        outofbounds(carrier, pos, review))
        return;
    if (outofownendzone(carrier, pos))
        return;
    goalline(carrier, pos);
}

// One of the defence's eleven within 3 yards of the player.
static bool defendernear(const PlayerRec* receiver)
{
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const PlayerRec* d = gamestate.players[defenceside][slot];
        if (d && d->body && PLAYER_approxdist(std::abs(d->body->pos[0] - receiver->body->pos[0]),
                                              std::abs(d->body->pos[1] - receiver->body->pos[1])) <= 3 * YARD)
            return true;
    }
    return false;
}

// The commentary's kind of incompletion, 0 = none.
static int32_t incompletekind(const int32_t b[2])
{
    PlayerRec* receiver = gamestate.passtarget;
    if (!receiver || !receiver->body || gamestate.ballcarrier)
        return 0;
    if (!(PlayFlags & PLAYFLAG_BALLTOUCHED))
        return 4;
    PlayerRec* toucher = BALL_player(ball.lasttoucher);
    if (!toucher)
        return 0;
    if (toucher->side != offenceside)
        return 1;
    if (defendernear(receiver))
        return 3;
    if (PLAYER_approxdist(std::abs(b[0] - receiver->body->pos[0]), std::abs(b[1] - receiver->body->pos[1])) <=
        3 * YARD)
        return 2;
    return 4;
}

void REF_incomplete()
{
    ObjRecord* ballbody = BALL_body();
    int32_t b[2] = {ballbody ? ballbody->pos[0] : 0, ballbody ? ballbody->pos[1] : 0};
    gamestate.event.op = EVENT_INCOMPLETE;
    gamestate.event.x = sixteenths(b[0]);
    gamestate.event.y = sixteenths(b[1]);
    GAME_logevent();
    if (offenceside == 1)
        SND_crowdevent(CROWD_INCOMPLETE);
    REF_whistle(WHISTLE_SNAP);
    REF_endplayspot(40, 210);
    if (!(PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_TWOCHANGES)) && std::abs(b[0]) <= 28 * YARD)
        if (int32_t kind = incompletekind(b))
            commentplayerevent(2, 3, kind);
    PlayerRec* receiver = gamestate.passtarget;
    if (receiver && receiver->body && receiver->body->pos[1] > maincamera.viewpos[1])
        ISOCAM_start(receiver, 6);
}

void REF_carrierdown(PlayerRec* tackler)
{
    if (extradelay != 0)
        return;
    ObjRecord* ballbody = BALL_body();
    int32_t bx = ballbody ? ballbody->pos[0] : 0;
    int32_t by = ballbody ? ballbody->pos[1] : 0;
    PlayEvent& event = gamestate.event;
    event.op = EVENT_CARRIERDOWN;
    event.x = sixteenths(bx);
    event.y = sixteenths(by);
    event.player = tackler;
    event.aux = 0;
    event.value = 0;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (!carrier) {
        event.aux = EVENTAUX_NOPLAYER;
        event.value = ball.state;
        GAME_logevent();
        return;
    }
    if (PlayFlags & PLAYFLAG_SECUREDSCORE) {
        event.op = EVENT_TOUCHDOWN;
        event.y = 800;
        event.player = carrier;
        GAME_logevent();
        REF_whistle(WHISTLE_SNAP);
        return;
    }
    int32_t y = progressbeyond(by) ? gamestate.progress.best : by;
    if (CODE_isactive(CODE_SHAKYSPOT)) {
        int32_t yards = int32_t(RAND_range(0, 8, RAND_HERE));
        if (RAND_range(0, 100, RAND_HERE) < 50)
            yards = -yards;
        y += yards * YARD;
    }
    event.y = sixteenths(y);
    // Within 5/16 of a yard of the goal line (compared before the spot is cut to sixteenths).
    if (y > 795 << 16 && y < 805 << 16 && reviewpossible() && reviewdraw()) {
        REPLAY_stopafter(30);
        gamestate.reviewkind = REVIEW_TACKLE;
        gamestate.reviewplayer = carrier->slot;
    }
    GAME_logevent();
}
