// The automatic telecast styles of the "SIDELINE TELECAM" choice: five styles scored at intervals, the
// lowest score wins, and a chosen style runs for at least 241 ticks. Draws come from stream 9, which
// follows each machine's own camera setting and nothing of the match reads.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/physics.h"
#include "match/playerrec.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "render/viewmirror.h"
#include "render/views.h"

constexpr int32_t YARD = CAM_YARD;
constexpr uint32_t STYLE_STREAM = 9;
constexpr uint32_t STYLE_HOLD = 240;
constexpr uint32_t STYLE_EXTEND = 241;
constexpr uint32_t NOSCORE = 0xFFFFFFFFu;
constexpr int32_t BALLFLIGHT_NEAR = 8 * YARD;

enum { STYLE_SIDELINE, STYLE_BALLFLIGHT, STYLE_NONE, STYLE_CIRCLE, STYLE_FIXED, STYLE_COUNT };
enum { OP_RUN = 0, OP_START = 1, OP_SCORE = 2 };

using CamStyleFn = uint32_t (*)(CameraRec* camera, int32_t op);

static int32_t current = -1;
static uint32_t started;
static bool lastmirror;
static int32_t referencey;
static int32_t circleangle;
static int32_t circlelive = -1;   // the shot the circling shows while the ball is live
static int32_t shotpoint[3];
static int32_t ridemirror = -1;   // the view's mirror bit when the fixed shot began to ride a high ball

static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

void CAM_resetstyles()
{
    current = -1;
    started = 0;
    lastmirror = false;
    referencey = 0;
    circleangle = 0;
    circlelive = -1;
    ridemirror = -1;
    std::memset(shotpoint, 0, sizeof shotpoint);
}

int32_t CAM_currentstyle() { return current; }
uint32_t CAM_stylestart() { return started; }
void CAM_holdstyle() { started += STYLE_EXTEND; }
bool CAM_styleaged() { return int32_t(framecounter - started) > 120; }

void CAM_snaptodest(CameraRec* camera)
{
    CAM_clampdest(camera);
    std::memcpy(camera->viewpos, camera->destpos, sizeof camera->viewpos);
}
void CAM_snapangles(CameraRec* camera) { std::memcpy(camera->viewangle, camera->destangle, sizeof camera->viewangle); }

int32_t CAM_distto(const CameraRec* camera, const int32_t point[3])
{
    int32_t t[3];
    if (camera->target)
        std::memcpy(t, camera->target->pos, sizeof t);
    else
        BALL_position(t);
    int64_t dx = int64_t(point[0]) - t[0], dy = int64_t(point[1]) - t[1];
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
    }
    const int32_t v[2] = {int32_t(dx), int32_t(dy)};
    return PHYS_veclen(v);
}

static bool live() { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; }

// The horizontal distance from the camera to its target.
static int32_t cameradistance(const CameraRec* camera) { return CAM_distto(camera, camera->viewpos); }
static bool mainmirror() { return viewmirrored(GAME_mainview()); }

static void setscales(int32_t horizontal, int32_t vertical)
{
    setviewscales(GAME_mainview(), horizontal, vertical);
}

static void setvertical(int32_t vertical, uint16_t depth)
{
    ViewRec* view = GAME_mainview();
    if (!view)
        return;
    setviewscales(view, view->scales[0], vertical);
    view->depth = depth;
}

void CAM_zoomfordistance(int32_t d, int32_t which)
{
    int32_t zoom = 1280;
    if (d < 44 * YARD)
        zoom = std::clamp(5632 - (d >> 13), 1280, 8192);
    if (gamestate.down == DOWN_KICKOFF && !live())
        zoom = 5120;
    if (which == 0)
        setvertical(zoom, live() ? 16 : 10);
    else
        setscales(zoom, zoom);
}

static void targetpos(const CameraRec* camera, int32_t out[3])
{
    if (camera->target)
        std::memcpy(out, camera->target->pos, 3 * sizeof(int32_t));
    else
        BALL_position(out);
}

// Aiming at a ball high in the air showed the ball alone against the roof or the stands: the players
// stood far below the picture. While nobody holds the ball and it is more than 2 yards up, a shot
// aimed at it turns half way towards the player nearest it (his chest), so far as keeps the ball
// well inside the picture (about 44 degrees high and 56 wide: the ball stays at least 11 degrees
// from its top and bottom and 15 from its sides).
constexpr int32_t AIM_PITCHROOM = 120, AIM_YAWROOM = 150;

static void aimwithplay(CameraRec* camera, bool round)
{
    CAM_aimat(camera, round);
    const ObjRecord* body = BALL_body();
    if (!body || gamestate.ballcarrier || body->pos[2] <= 2 * YARD)
        return;
    const PlayerRec* nearest = nullptr;
    int64_t best = INT64_MAX;
    for (const PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (!p->body)
            continue;
        const int64_t dx = (int64_t(p->body->pos[0]) - body->pos[0]) >> 8, dy = (int64_t(p->body->pos[1]) - body->pos[1]) >> 8;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = p;
        }
    }
    if (!nearest)
        return;
    const int32_t chest[3] = {nearest->body->pos[0], nearest->body->pos[1], wrap32(int64_t(nearest->body->pos[2]) + YARD)};
    auto towards = [](int32_t from, int32_t to, int32_t room) {
        const int32_t half = int32_t(int16_t(uint16_t((to - from) << 4)) >> 4) / 2;   // the short way round
        return (from + std::clamp(half, -room, room)) & 0xFFF;
    };
    int32_t pitch = towards(camera->destangle[0], CAM_aimpitch(camera, chest), AIM_PITCHROOM);
    int32_t yaw = towards(camera->destangle[2], CAM_aimyaw(camera, chest), AIM_YAWROOM);
    if (round) {
        pitch &= ~7;
        yaw &= ~7;
    }
    const int16_t angles[3] = {int16_t(pitch), camera->destangle[1], int16_t(yaw)};
    CAM_setdestangles(camera, angles);
    if (!round) {
        camera->viewangle[0] = int16_t(pitch);
        camera->viewangle[2] = int16_t(yaw);
    }
}

// ---------------------------------------------------------------------------------------------
// The styles

static uint32_t stylesideline(CameraRec* camera, int32_t op);
static uint32_t styleballflight(CameraRec* camera, int32_t op);
static uint32_t circlelivestep(CameraRec* camera);

// Fixed shots by situation; returns 0 with a shot, NOSCORE without one.
static uint32_t stylefixed(CameraRec* camera, int32_t op)
{
    int32_t t[3];
    targetpos(camera, t);
    bool mir = mainmirror();
    bool cut = false;
    bool shot = true;
    int64_t x = 0, y = 0, z = 0;
    switch (camera->viewkind) {
    case 1:
    case 16:
        if (gamestate.down == 1) {
            x = 5LL * YARD, y = int64_t(ball.spoty) - 12LL * YARD, z = 2LL * YARD;
        } else if (gamestate.down == 3) {
            x = 2LL * YARD, y = int64_t(ball.spoty) + 9LL * YARD, z = 3LL * YARD;
        } else {
            x = 0, y = int64_t(ball.spoty) - 12LL * YARD, z = 5LL * YARD / 2;
        }
        x = (mir ? -x : x) + ball.spotx;
        break;
    case 4:
    case 9: {
        int64_t high = camera->viewkind == 4 ? 2LL * YARD : 3LL * YARD;
        if (t[2] >= high) {
            // The shot rides 3 yards along y from the ball. A score turns the field round while the
            // ball still flies on past the posts, and the same 3 yards then stood behind it, looking
            // into the end stand: the ride keeps the side it took with the field as it was.
            if (ridemirror < 0)
                ridemirror = mir;
            const int64_t along = mir == (ridemirror != 0) ? 3LL * YARD : -3LL * YARD;
            x = t[0], y = int64_t(t[1]) + along, z = int64_t(t[2]) + 2LL * YARD;
            cut = true;
        } else if (camera->viewkind == 4) {
            ridemirror = -1;
            x = mir ? -25LL * YARD : 25LL * YARD, y = int64_t(t[1]) - 10LL * YARD, z = 5LL * YARD;
        } else {
            ridemirror = -1;
            int64_t from = (PlayFlags & PLAYFLAG_CROSSEDLINE) ? t[1] : ball.spoty;
            x = 0, y = from - 25LL * YARD, z = 4LL * YARD + t[2];
            shot = !live();
        }
        break;
    }
    case 8: {
        int64_t from = (PlayFlags & PLAYFLAG_CROSSEDLINE) ? t[1] : ball.spoty;
        x = 0, y = from - 18LL * YARD, z = 5LL * YARD + t[2] / 2;
        break;
    }
    default:
        shot = false;
        break;
    }
    uint32_t score = shot ? 0 : NOSCORE;
    if (op == OP_SCORE)
        return score;
    // A between-play shot holds on into the live play, where its kind has no shot of its own: the
    // camera stood still, aimed at the line, while a pass flew out of its picture. There the picture
    // follows the play as the circling shot's does.
    if (op == OP_START || shot || !live())
        circlelive = -1;
    else if (op == OP_RUN)
        return circlelivestep(camera);
    if (!shot)
        return score;
    if (cut)
        op = OP_START;
    shotpoint[0] = wrap32(x);
    shotpoint[1] = wrap32(y);
    shotpoint[2] = wrap32(z);
    CAM_setdest(camera, shotpoint);
    if (op == OP_START) {
        setscales(VIEWSCALE_UNIT, VIEWSCALE_UNIT);
        CAM_snaptodest(camera);
    } else {
        setvertical(VIEWSCALE_UNIT, 10);
    }
    aimwithplay(camera, op != OP_START);
    return score;
}

// The circling shot shows the line of scrimmage between plays. Its hold runs 241 ticks on from the
// last tick the offence stood set, into the live play, where circling the backfield lost a quick
// pass out of the picture: while the ball is live the circling shows the ball-flight shot while a
// pass is in the air, else the sideline shot, each cut to as a style change would. The styles' own
// order and start ticks stay as they are (the isolated camera reads them, and through its display
// events the pace of the match).
static uint32_t circlelivestep(CameraRec* camera)
{
    const int32_t shot = styleballflight(camera, OP_SCORE) == 0 ? STYLE_BALLFLIGHT : STYLE_SIDELINE;
    const auto run = shot == STYLE_BALLFLIGHT ? styleballflight : stylesideline;
    if (shot != circlelive) {
        circlelive = shot;
        referencey = gamestate.linetogain;
        run(camera, OP_START);
    }
    run(camera, OP_RUN);
    return NOSCORE;
}

static uint32_t stylecircle(CameraRec* camera, int32_t op)
{
    if (op == OP_SCORE)
        return NOSCORE;
    if (op == OP_START || !live())
        circlelive = -1;
    else
        return circlelivestep(camera);
    circleangle = (circleangle + std::max<int32_t>(frameticks, 0)) & 0xFFF;
    int32_t centre[3] = {ball.spotx, wrap32(int64_t(ball.spoty) - 11LL * YARD), YARD};
    int32_t v[2];
    PHYS_polartovec(circleangle, v, 12 * YARD);
    const int32_t point[3] = {wrap32(int64_t(centre[0]) + v[0]), wrap32(int64_t(centre[1]) + v[1]), YARD};
    CAM_setdest(camera, point);
    if (op == OP_START)
        CAM_snaptodest(camera);
    int64_t dx = int64_t(centre[0]) - point[0], dy = int64_t(centre[1]) - point[1];
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
    }
    const int32_t d[2] = {int32_t(dx), int32_t(dy)};
    int32_t yaw = (PHYS_vectoangle(d) + (mainmirror() ? 2048 : 0)) & 0xFFF;
    const int32_t dh[2] = {centre[2] - point[2], PHYS_veclen(d)};
    int32_t pitch = (1024 - PHYS_vectoangle(dh)) & 0xFFF;
    setscales(2048, 2048);
    const int16_t angles[3] = {int16_t(pitch), 0, int16_t(yaw)};
    CAM_setdestangles(camera, angles);
    if (op == OP_START)
        CAM_snapangles(camera);
    // While the offence stands set for the snap the circling holds: the next change comes no sooner
    // than 241 ticks on. Adding 241 on every tick instead piles the hold up (a few seconds set kept
    // the camera circling the backfield for minutes, through the plays that followed). The hold
    // runs on into the live play, where the picture follows the play instead (above).
    if (sidestate[offenceside & 1] == SIDESTATE_SET && !live() && int32_t(framecounter - started) > 0)
        started = framecounter;
    return NOSCORE;
}

static uint32_t stylesideline(CameraRec* camera, int32_t op)
{
    int32_t t[3];
    targetpos(camera, t);
    int64_t x = mainmirror() ? -17LL * YARD : 17LL * YARD;
    if (live() && !PLAY_anyassign(offenceside, 19))
        x += t[0];
    x = std::clamp<int64_t>(x, -(51LL * YARD) / 2, (51LL * YARD) / 2);
    int64_t y = referencey;
    bool cut = false;
    if (int64_t(t[1]) > int64_t(referencey) + 10LL * YARD || int64_t(t[1]) < int64_t(referencey) - 20LL * YARD) {
        y = int64_t(t[1]) + 10LL * YARD;
        cut = true;
    }
    int32_t point[3] = {wrap32(x), wrap32(y), 4 * YARD};
    uint32_t score = uint32_t(CAM_distto(camera, point));
    if (op == OP_SCORE)
        return score;
    for (int32_t& c : point)
        c &= ~int32_t(0x2FFFF);
    CAM_setdest(camera, point);
    if (cut || op == OP_START)
        CAM_snaptodest(camera);
    aimwithplay(camera, op == OP_RUN && !cut);
    if (op == OP_RUN)
        CAM_zoomfordistance(int32_t(score), 0);
    else
        setscales(4608, 4608);
    return score;
}

static uint32_t styleballflight(CameraRec* camera, int32_t op)
{
    bool flying = ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET;
    uint32_t score = flying ? 0 : NOSCORE;
    if (op == OP_SCORE)
        return score;
    int32_t p[3];
    targetpos(camera, p);
    if (flying && std::llabs(int64_t(ball.targetx)) < 15LL * YARD && std::llabs(int64_t(ball.targety)) < 60LL * YARD) {
        p[0] = ball.targetx;
        p[1] = ball.targety;
    }
    const int32_t at[3] = {wrap32(int64_t(p[0]) + 7LL * YARD), wrap32(int64_t(p[1]) + 8LL * YARD), 4 * YARD};
    CAM_setdest(camera, at);
    if (op == OP_START)
        CAM_snaptodest(camera);
    int32_t distance = CAM_distto(camera, at);
    if (op == OP_RUN) {
        CAM_zoomfordistance(distance, 0);
        // A ball that comes down beside the camera turns the line of sight faster than the eased turn
        // can follow (it dropped out of the picture for the last ticks of its flight): within a few
        // yards of the camera itself the camera turns with the ball at once. The distance that
        // counts is the camera's own to its target; the shot point's lies 10.6 yards off whenever
        // the shot follows the ball rather than a pass target near the middle.
        aimwithplay(camera, cameradistance(camera) >= BALLFLIGHT_NEAR);
    } else {
        setscales(4608, 4608);
        aimwithplay(camera, false);
    }
    return uint32_t(distance);
}

static uint32_t stylenone(CameraRec*, int32_t) { return NOSCORE; }

static const CamStyleFn STYLES[STYLE_COUNT] = {stylesideline, styleballflight, stylenone, stylecircle, stylefixed};

// ---------------------------------------------------------------------------------------------

static int32_t choose(CameraRec* camera)
{
    uint32_t best = STYLES[current](camera, OP_SCORE);
    int32_t candidate = -1;
    for (int32_t i = 0; i < STYLE_COUNT; i++) {
        uint32_t score = STYLES[i](camera, OP_SCORE);
        if (score < best) {
            best = score;
            if (i != current)
                candidate = i;
        }
    }
    switch (camera->viewkind) {
    case 1:
        if (gamestate.down != 1 && gamestate.down != DOWN_KICKOFF && ASSIGN_getplayflag() < 2) {
            if (RAND_range(STYLE_STREAM, 100, RAND_HERE) < 50 && current != STYLE_CIRCLE)
                return STYLE_CIRCLE;
        }
        return candidate;
    case 4:
    case 8:
    case 9:
        return current == STYLE_FIXED ? -1 : STYLE_FIXED;
    default:
        return candidate;
    }
}

int32_t CAM_autostyle(CameraRec* camera)
{
    int32_t kind = camera->viewkind;
    if (kind >= 13 && kind <= 15) {
        setscales(4864, 4864);
        CamModeOps.step[0](camera);
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        camera->cposvel[i] = 4;
        camera->cangvel[i] = 4;
        camera->cposacc[i] = 8;
        camera->cangacc[i] = 5;
    }
    if (current < 0)
        current = STYLE_SIDELINE;
    bool mirror = viewmirrored(camera->view);
    if (mirror != lastmirror) {
        started += STYLE_EXTEND;
        lastmirror = mirror;
    }
    if (int32_t(framecounter - started) > int32_t(STYLE_HOLD)) {
        int32_t next = choose(camera);
        if (next >= 0 && next != current) {
            referencey = gamestate.linetogain;
            STYLES[next](camera, OP_START);
            current = next;
            started = framecounter;
            TRACE_add("camera", "style=%d kind=%d", next, camera->viewkind);
        }
    }
    return int32_t(STYLES[current](camera, OP_RUN));
}
