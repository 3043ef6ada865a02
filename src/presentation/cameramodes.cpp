// The camera modes: where a camera should be for the object it follows, its mode's parameter and its
// view kind. Each step writes a destination through CAM_setdest / CAM_setdestangles and the speeds the
// integrators use; the integrators in cameras.cpp move the camera there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/playpanel.h"
#include "engine/controllers.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/fieldmarks.h"
#include "match/hotroutes.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "net/netstart.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/results.h"
#include "presentation/sideline.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/playermodels.h"

constexpr int32_t YARD = CAM_YARD;
// Turns yards into fixed point with 20 fraction bits: Y(1.875) is 1966080. The quarters and
// sixteenths used in the tables come out exact.
static constexpr int32_t Y(double yards) { return int32_t(yards * (1 << 20)); }

// Keeps the low 32 bits, so a sum worked out in 64 bits wraps instead of overflowing: 2147483648
// becomes -2147483648.
static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// ---------------------------------------------------------------------------------------------
// Row tables: per view kind 0..16 {distance, height, pitch}. Columns: modes 0, 1, 2 (and 8), 3, 4,
// 6 and 7, 9, 11, 16.

enum { T0, T1, T2, T3, T4, T6, T9, T11, T16, TABLES };

#define R(d, h, p) CamRow{Y(d), Y(h), p}
// Pitches are 12-bit angles, 4096 to the turn, where 1024 is level and larger values look further
// down: 1792 is 67.5 degrees below level. A negative distance, as in kind 4 of the first table,
// puts the camera on the far side of its target. The tables must stay in the order of the enum
// above.
static const CamRow ROWS[TABLES][CAM_VIEWKINDS] = {
    {R(12.875, 5.25, 1260), R(22.125, 5.25, 1300), R(12.875, 5.25, 1260), R(19, 8.25, 1160), R(-15, 5, 1250),
     R(10.375, 4.75, 1260), R(7.5, 4.75, 1280), R(5.5, 4.75, 1360), R(18, 4.0625, 1120), R(14, 4.6875, 1200),
     R(14, 6.375, 1216), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(11, 3.1875, 1104), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(12.875, 5.25, 1260)},
    {R(18.5, 8.375, 1266), R(22, 8.375, 1266), R(19, 8.375, 1166), R(19, 9, 1166), R(22, 8.375, 1166),
     R(15, 7.25, 1166), R(13, 6.75, 1166), R(5.5, 4.75, 1360), R(22, 8.375, 1160), R(22, 8.375, 1160),
     R(18.5, 8.375, 1266), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 3.1875, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(18.5, 8.375, 1266)},
    {R(18, 4.6875, 1120), R(18, 4.6875, 1120), R(18, 4.6875, 1120), R(34, 7.5, 1120), R(30, 4.6875, 1120),
     R(12, 4.6875, 1120), R(12, 4.6875, 1120), R(5.5, 4.75, 1360), R(21, 4.6875, 1120), R(30, 5.875, 1120),
     R(12, 8.75, 1120), R(8, 8.9375, 1450), R(8, 5, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(18, 4.6875, 1120)},
    {R(7.75, 4, 1208), R(22.125, 4, 1230), R(7.75, 4, 1208), R(19, 8.25, 1250), R(10, 4, 1220),
     R(6.5, 3.125, 1220), R(5, 3.125, 1220), R(5.5, 4.75, 1360), R(14, 4, 1208), R(13, 4, 1208),
     R(11, 4, 1240), R(8, 8.9375, 1250), R(8, 8.9375, 1250), R(15, 9.75, 1200), R(8, 8.9375, 1250),
     R(12, 8.125, 1300), R(7.75, 4, 1208)},
    {R(11, 7, 1376), R(13, 7, 1376), R(11, 7, 1376), R(12, 8.5, 1320), R(17, 8.75, 1250), R(6, 6, 1376),
     R(6, 6, 1376), R(5.5, 4.75, 1360), R(17, 8.75, 1160), R(17, 8.75, 1160), R(12, 6.875, 1400),
     R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450), R(12, 8.125, 1300),
     R(11, 7, 1376)},
    {R(27, 10.875, 1248), R(27, 10.875, 1248), R(27, 10.875, 1248), R(27, 10.875, 1248), R(27, 10.875, 1248),
     R(23, 10.875, 1248), R(23, 10.875, 1248), R(5.5, 4.75, 1360), R(27, 10.875, 1248), R(27, 10.875, 1248),
     R(27, 10.875, 1248), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(27, 10.875, 1248)},
    {R(10, 30.5, 1792), R(10, 30.5, 1792), R(10, 30.5, 1792), R(14, 29, 1552), R(10, 30.5, 1792),
     R(6, 24.9375, 1792), R(6, 23.125, 1792), R(5.5, 4.75, 1360), R(10, 30.5, 1792), R(10, 30.5, 1792),
     R(10, 30.5, 1792), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(10, 30.5, 1792)},
    {R(17, 6.875, 1266), R(17, 6.875, 1266), R(16, 6.875, 1166), R(16, 7.5, 1166), R(19, 6.875, 1160),
     R(12, 6.25, 1166), R(12, 6.25, 1166), R(5.5, 4.75, 1360), R(19, 6.875, 1160), R(19, 6.875, 1160),
     R(17, 6.875, 1266), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(17, 6.875, 1266)},
    {R(12, 8.9375, 1430), R(12, 8.9375, 1430), R(12, 8.9375, 1400), R(14, 12.5, 1320), R(19, 9.75, 1250),
     R(9.5, 8.9375, 1400), R(9.5, 8.9375, 1400), R(5.5, 4.75, 1360), R(19, 9.75, 1160), R(19, 9.75, 1250),
     R(12, 8.9375, 1430), R(8, 8.9375, 1450), R(8, 8.9375, 1450), R(19, 9.75, 1250), R(8, 8.9375, 1450),
     R(12, 8.125, 1300), R(12, 8.9375, 1430)},
};
#undef R

// Looks up in two stages, since modes share tables: 7 uses the table of 6, and 8 that of 2. Modes
// marked -1 place themselves without rows and get null, as does any mode or kind out of range. The
// step functions use the result unchecked, so they clamp the kind first.
const CamRow* CAM_row(int32_t mode, int32_t kind)
{
    static const int8_t TABLEOF[CAMMODE_COUNT] = {T0, T1, T2, T3, T4, -1, T6, T6, T2, T9,
                                                  -1, T11, -1, -1, -1, -1, T16, -1, -1};
    if (mode < 0 || mode >= CAMMODE_COUNT || kind < 0 || kind >= CAM_VIEWKINDS || TABLEOF[mode] < 0)
        return nullptr;
    return &ROWS[TABLEOF[mode]][kind];
}

// ---------------------------------------------------------------------------------------------
// Module state

static uint8_t lastkind0 = 2;
// The helmet view's kind at its previous step, which lets helmet5 notice that a swing (kind 10)
// has just ended.
static int32_t lastkind5;
// The player body whose OBJF_ACTIVE flag the helmet view has cleared. helmet5 sets the flag again
// when it moves to another body.
static ObjRecord* hiddenbody;
// The smoothed head position. It lives across steps because CAM_approach moves it part of the way
// each time, with headvel as its running velocity.
static int32_t headpoint[3];
static int32_t headvel[3];
static uint8_t mirrortoggle;

void CAM_resetmodes()
{
    // Any value other than 4 would do: follow0 must not take its first step for one that leaves
    // kind 4.
    lastkind0 = 2;
    lastkind5 = 0;
    hiddenbody = nullptr;
    mirrortoggle = 0;
}

ObjRecord* CAM_helmetbody() { return hiddenbody; }

// ---------------------------------------------------------------------------------------------
// Shared routines

static bool live() { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; }
// Tests the crossed-line flag alone and does not look for a ball carrier, so code that needs one,
// such as CAM_breakaway, checks that itself.
static bool carried() { return (PlayFlags & PLAYFLAG_CROSSEDLINE) != 0; }
// A forward pass counts only once it has a target, because passyaw and followfamily go on to read
// the target's position.
static bool passinflight() { return ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET; }
// Clamped at zero so that swings and rotations cannot run backwards on a negative frame count.
static int32_t ticks() { return frameticks < 0 ? 0 : frameticks; }
// This is a different test from viewmirrored, the view's own bit. Headings and onheading go by
// this one, aiming and roundtarget by the other, so the two must not be exchanged.
static bool mirrored(const CameraRec* camera) { return CAM_ismirrored(camera->view); }

// A camera without a target follows the ball.
static void targetpos(const CameraRec* camera, int32_t out[3])
{
    if (camera->target)
        std::memcpy(out, camera->target->pos, 3 * sizeof(int32_t));
    else
        BALL_position(out);
}

static void setall(int16_t* v, int16_t a, int16_t b, int16_t c)
{
    v[0] = a;
    v[1] = b;
    v[2] = c;
}

// For kinds that cut to their place instead of gliding. It has to come after CAM_setspeeds, which
// would overwrite the zeros.
static void zeroshifts(CameraRec* camera, bool angles)
{
    setall(camera->cposvel, 0, 0, 0);
    setall(camera->cposacc, 0, 0, 0);
    if (angles) {
        setall(camera->cangvel, 0, 0, 0);
        setall(camera->cangacc, 0, 0, 0);
    }
}

void CAM_setspeeds(CameraRec* camera) { CAM_setspeedsuser(camera, 0); }

// The user's setting shifts only the acceleration fields: s = 2 gives 10 for position and 7 for
// angles, while the velocity fields stay at 4.
void CAM_setspeedsuser(CameraRec* camera, int32_t s)
{
    setall(camera->cposvel, 4, 4, 4);
    setall(camera->cangvel, 4, 4, 4);
    int16_t p = int16_t(8 + s), a = int16_t(5 + s);
    setall(camera->cposacc, p, p, p);
    setall(camera->cangacc, a, a, a);
}

// A vector scaled into the 32-bit range, keeping its direction.
static int32_t heading64(int64_t dx, int64_t dy)
{
    // Both parts are halved together, which keeps their ratio and so the angle; clamping one alone
    // would bend the heading. A part of 2^31 is halved twice, to 2^29.
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
    }
    const int32_t v[2] = {int32_t(dx), int32_t(dy)};
    return PHYS_vectoangle(v) & 0xFFF;
}

static int64_t hlength(int64_t dx, int64_t dy)
{
    // Counts the halvings so that the length can be scaled back up. For (3 * 2^30, 4 * 2^30) three
    // halvings leave a length of 5 * 2^27, and the shift returns 5 * 2^30. The low bits lost on
    // the way are not recovered.
    int shift = 0;
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
        shift++;
    }
    const int32_t v[2] = {int32_t(dx), int32_t(dy)};
    return int64_t(PHYS_veclen(v)) << shift;
}

// 12-bit angle of (u, v) for differences that may not fit 32 bits.
static int32_t atan64(int64_t u, int64_t v)
{
    while (std::llabs(u) > 0x3FFFFFFF || std::llabs(v) > 0x3FFFFFFF) {
        u /= 2;
        v /= 2;
    }
    return FIX_atan2(int32_t(u), int32_t(v)) & 0xFFF;
}

// Turns the camera toward a short pass when gamestate.anyplayer is clear; a target 7 yards or more
// past the spot leaves the yaw alone.
static int32_t passyaw(int32_t yaw, int32_t camerax)
{
    if (gamestate.anyplayer || !passinflight())
        return yaw;
    if (int64_t(ball.targety) - ball.spoty >= 7LL * YARD)
        return yaw;
    int32_t b[3];
    BALL_position(b);
    // The shift makes 16 angle units of each yard: a ball 5 yards to the right of the camera adds
    // 80 units, about 7 degrees.
    return yaw + int32_t((int64_t(b[0]) - camerax) >> 16);
}

static void passheight(int32_t* height, int32_t* distance)
{
    if (!passinflight())
        return;
    int32_t b[3];
    BALL_position(b);
    if (*height >= b[2])
        return;
    // Closes two thirds of the gap and backs off by the same amount. With the camera at 5 yards
    // and the ball at 11, height becomes 9 and a distance of 12 becomes 16.
    int64_t add = (int64_t(b[2]) - *height) * 2 / 3;
    *height = wrap32(*height + add);
    *distance = wrap32(*distance + add);
}

// The lift above keeps the row's pitch, so a pass that climbs well above the row's height, seen from
// a camera that has caught up with it, rises out of the top of the frame while the camera looks down
// at the field (a lob 8 yards up left the standard camera's picture for a second). While a pass is in
// flight the camera looks down no further than puts the ball a margin above the middle of the frame,
// seen from where the camera is now.
static constexpr int32_t PASSMARGIN = 160;   // 12-bit angle; the frame's half height is about 250

static int32_t passpitch(const CameraRec* camera, int32_t pitch)
{
    if (!passinflight() || camera->viewkind == 4)   // kind 4 faces the play and aims on its own
        return pitch;
    int32_t b[3];
    BALL_position(b);
    const int64_t h = hlength(int64_t(b[0]) - camera->viewpos[0], int64_t(b[1]) - camera->viewpos[1]);
    // Straight above or below the ball there is no horizontal distance to measure an angle
    // against.
    if (h == 0)
        return pitch;
    const int32_t aim = (1024 - heading64(int64_t(b[2]) - camera->viewpos[2], h)) & 0xFFF;
    // A ball level with the camera gives an aim of 1024, so a row pitch of 1260 is held to 1184. A
    // pitch that already looks less far down is kept.
    return std::min(pitch, aim + PASSMARGIN);
}

static int32_t hotroutedist(int32_t kind, int32_t distance)
{
    return kind == 3 && HOTRTE_busy() ? wrap32(int64_t(distance) + 11 * YARD) : distance;
}

// Kind 15 throws away the yaw worked out so far, so this must follow passyaw. 400 is about 35
// degrees, and 2448 is the same heading turned by half a circle.
static int32_t kind15yaw(const CameraRec* camera, int32_t yaw)
{
    if (camera->viewkind == 15)
        return mirrored(camera) ? 2448 : 400;
    return yaw;
}

// Changes the kind of every camera during live play. Most steps have copied their kind before
// calling this, so the current step still finishes by the kind it began with; followfamily calls
// it earlier for mode 1, before making its copy.
static void checklivekind(CameraRec* camera)
{
    if (MenuOpenFlag || !live() || !PLAY_hasassign0())
        return;
    // Kind 3 is chosen while the offence has such an assignment and the line is uncrossed.
    // Otherwise kind 5 is wanted, but 6 is accepted too: breakawaykinds moves between those two,
    // and forcing 5 here would undo its choice at the next step.
    if (PLAY_anyassign(offenceside, 19)) {
        if (camera->viewkind != 3 && !carried())
            CAM_setalltype(3);
    } else if (camera->viewkind != 5 && camera->viewkind != 6) {
        CAM_setalltype(5);
    }
}

int32_t CAM_viewlevel() { return MenuOpenFlag ? CAM_overrideview() : ASSIGN_getplayflag(); }

// The break-away test's two inputs: the play adjustment panel's list of changed players (255-ended)
// and the defence's first orders word, its kicker (set once a kicking step has run).
static int32_t panellistcount()
{
    const uint8_t* list = PANEL_changedslots();
    int32_t n = 0;
    // The side's size bounds the scan as well as the end marker.
    while (n < MATCH_SIDEPLAYERS && list[n] != 0xFF)
        n++;
    return n;
}
static bool defenceword() { return defenceorders.kicker >= 0; }

// Decides whether kinds 5 and 6 should treat the run as broken open. Two or more changed players
// on the panel select a test by nearby defenders. Otherwise a set kicker word selects distance
// from the middle of the field, and without it the distance gained from the spot decides. No
// carrier, or one without a body, is never a break-away.
bool CAM_breakaway(CameraRec* camera)
{
    const PlayerRec* carrier = gamestate.ballcarrier;
    if (!carrier || !carrier->body)
        return false;
    bool ondefence = carrier->side == defenceside;
    if (panellistcount() >= 2) {
        if (!carried() || defenceword() || ondefence)
            return false;
        int32_t count = gamestate.playercount / 2;
        if (count < 2)
            return true;
        // Looks at the first half of the defending side only: 22 players make 11 a side, and 11 /
        // 2 checks slots 0 to 4.
        for (int i = 0; i < count / 2; i++) {
            const PlayerRec* d = gamestate.players[defenceside][i];
            if (!d || !d->body)
                continue;
            // A defender counts when he is level with the carrier or less than 8 yards lower in y.
            // With the carrier at 20, one at 15 gives 5 and rules the break-away out, while one at
            // 23 gives -3 and is passed over.
            int64_t behind = int64_t(carrier->body->pos[1]) - d->body->pos[1];
            if (behind >= 0 && behind < 8LL * YARD)
                return false;
        }
        return true;
    }
    if (defenceword())
        return std::llabs(carrier->body->pos[0]) > 10LL * YARD;
    if (!carried() || ondefence)
        return false;
    // The absolute difference from the spot makes this work for either direction of play. Base
    // mode 3 switches after 2 yards instead of 8.
    int64_t limit = camera->basemode == 3 ? 2LL * YARD : 8LL * YARD;
    return std::llabs(int64_t(carrier->body->pos[1]) - ball.spoty) > limit;
}

// Ends the swing for every camera, not just the one passed in, by returning them all to kind 0.
static void endswing(CameraRec*)
{
    if (PlayFlags & PLAYFLAG_RECEIVERICONS)
        JOY_hidereceivericons();
    CAM_setalltype(0);
}

static bool swingheld(const CameraRec* camera, int which)
{
    // During a swing misc1 is the controller to read. The misc fields change meaning with mode and
    // kind: track14 uses misc1 as a divisor.
    return (getcontrollerbuttons(camera->misc1) & CAM_SWINGBUTTONS[which]) != 0;
}

// A small state machine on misc0: 0 swings toward -max and 1 toward +max while the button is held,
// and any other value returns to the middle. misc2 is the offset that callers add to their yaw.
// With max 238 and rate 17 the limit is reached after 14 ticks, and the way back takes as long.
// Letting go changes the state but does not move the camera until the next call.
void CAM_swingupdate(CameraRec* camera, int32_t max, int32_t rate)
{
    if (!(PlayFlags & PLAYFLAG_RECEIVERICONS))
        JOY_showreceivericons();
    int32_t step = rate * ticks();
    switch (camera->misc0) {
    case 0:
        if (swingheld(camera, 0))
            camera->misc2 = std::max(camera->misc2 - step, -max);
        else
            camera->misc0 = 2;
        break;
    case 1:
        if (swingheld(camera, 1))
            camera->misc2 = std::min(camera->misc2 + step, max);
        else
            camera->misc0 = 2;
        break;
    default:
        // Clamping at zero stops a large step from overshooting the middle, where the swing would
        // hunt from side to side and miss the test for zero below.
        if (camera->misc2 > 0)
            camera->misc2 = std::max(camera->misc2 - step, 0);
        else if (camera->misc2 < 0)
            camera->misc2 = std::min(camera->misc2 + step, 0);
        if (camera->misc2 == 0)
            endswing(camera);
        break;
    }
}

// For modes that answer a swing by moving instead of turning, so the offset stays at zero. Letting
// go sets state 2 and the following step ends the swing, which gives the caller one step in the
// returning state.
void CAM_swingstart(CameraRec* camera)
{
    camera->misc2 = 0;
    if (camera->misc0 == 2)
        endswing(camera);
    else if (camera->misc0 == 0 || camera->misc0 == 1) {
        if (!swingheld(camera, camera->misc0))
            camera->misc0 = 2;
    }
}

int32_t CAM_aimpitch(const CameraRec* camera, const int32_t point[3])
{
    int64_t dx = int64_t(point[0]) - camera->viewpos[0];
    int64_t dy = int64_t(point[1]) - camera->viewpos[1];
    int64_t h = hlength(dx, dy);
    // With the point straight above or below there is no heading to take, and 0 is returned.
    if (h == 0)
        return 0;
    int64_t dz = int64_t(point[2]) - camera->viewpos[2];
    // A player's position is aimed at 1.5 yards higher. The same lift applies to any point exactly
    // at the camera's height.
    if ((camera->target && camera->target->type == OBJTYPE_PLAYER) || point[2] == camera->viewpos[2])
        dz += YARD * 3 / 2;
    // A ball 10 yards away and 10 yards below the camera has a slope heading of 3584, which gives
    // 1536 after the mask, or 45 degrees below level.
    return (1024 - heading64(dz, h)) & 0xFFF;
}

// The heading is taken in field coordinates, which the view turns by its own mirror bit alone. While
// a punt is in the air after the field changed direction the field-flipped flag still stands, and
// turning by that sense as well pointed every aimed shot away from the ball for the whole flight.
int32_t CAM_aimyaw(const CameraRec* camera, const int32_t point[3])
{
    int32_t yaw = heading64(int64_t(point[0]) - camera->viewpos[0], int64_t(point[1]) - camera->viewpos[1]);
    return (yaw + (viewmirrored(camera->view) ? 2048 : 0)) & 0xFFF;
}

// Rounded aiming sets only the destination and lets the camera glide there. Unrounded aiming also
// writes the current angles, so the view jumps to the target at once.
void CAM_aimat(CameraRec* camera, bool round)
{
    int32_t t[3];
    targetpos(camera, t);
    int32_t pitch = CAM_aimpitch(camera, t), yaw = CAM_aimyaw(camera, t);
    if (round) {
        // Clearing the low three bits keeps the destination still while the target moves slightly:
        // 1256 to 1263 all become 1256.
        pitch &= ~7;
        yaw &= ~7;
        const int16_t angles[3] = {int16_t(pitch), camera->destangle[1], int16_t(yaw)};
        CAM_setdestangles(camera, angles);
        return;
    }
    const int16_t angles[3] = {int16_t(pitch), camera->viewangle[1], int16_t(yaw)};
    CAM_setdestangles(camera, angles);
    camera->viewangle[0] = int16_t(pitch);
    camera->viewangle[2] = int16_t(yaw);
}

// The user has three camera records shared between the view kinds. A kind without one returns
// false and leaves out untouched, and user10 then falls back to the mode 1 step.
bool CAM_usercamrec(int32_t kind, UserCamRec* out)
{
    int record;
    switch (kind) {
    case 0:
    case 1:
    case 10:
    case 16:
        record = 0;
        break;
    case 2:
    case 5:
    case 6:
        record = 1;
        break;
    case 3:
        record = 2;
        break;
    default:
        return false;
    }
    // Records are 12 bytes: distance and height of four bytes each, then pitch and facing of two.
    // They are put together byte by byte, low byte first, so neither alignment nor the host's byte
    // order matters.
    const uint8_t* at = usersettings + USERCAM_OFFSET + 12 * record;
    auto word = [at](int n) {
        return int32_t(uint32_t(at[n]) | uint32_t(at[n + 1]) << 8 | uint32_t(at[n + 2]) << 16 |
                       uint32_t(at[n + 3]) << 24);
    };
    out->distance = word(0);
    out->height = word(4);
    out->pitch = int16_t(uint16_t(at[8] | at[9] << 8));
    out->facing = int16_t(uint16_t(at[10] | at[11] << 8));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Placing and finishing a step

static void finish(CameraRec* camera, int32_t x, int32_t y, int32_t z, int32_t pitch, int32_t yaw)
{
    const int32_t point[3] = {x, y, z};
    // Masking here lets callers add half turns and swing offsets freely: a yaw of -238 becomes
    // 3858. Roll is set to zero.
    const int16_t angles[3] = {int16_t(pitch & 0xFFF), 0, int16_t(yaw & 0xFFF)};
    CAM_setdest(camera, point);
    CAM_setdestangles(camera, angles);
}

// A point at distance along the heading, behind the target (ahead of it in a mirrored camera).
static void onheading(const CameraRec* camera, const int32_t t[3], int32_t yaw, int32_t distance,
                      int32_t* x, int32_t* y)
{
    int64_t sx = (int64_t(distance) * FIX_sin(yaw)) >> 16;
    int64_t sy = (int64_t(distance) * FIX_cos(yaw)) >> 16;
    // A mirrored camera's yaw already holds a half turn, which negates both sine and cosine, and
    // the plus sign cancels that. Yaw 0 unmirrored and yaw 2048 mirrored both come out at the
    // target's y minus the distance.
    int sign = mirrored(camera) ? 1 : -1;
    *x = wrap32(t[0] + sign * sx);
    *y = wrap32(t[1] + sign * sy);
}

// PHYS_polartovec round the target: added when the view's own mirror bit is set, else subtracted.
static void roundtarget(const CameraRec* camera, const int32_t t[3], int32_t yaw, int32_t distance, int32_t* x,
                        int32_t* y)
{
    int64_t vx = (int64_t(distance) * FIX_sin(yaw)) >> 16;
    int64_t vy = (int64_t(distance) * FIX_cos(yaw)) >> 16;
    int sign = viewmirrored(camera->view) ? 1 : -1;
    *x = wrap32(t[0] + sign * vx);
    *y = wrap32(t[1] + sign * vy);
}

// Kinds 1, 7 and 15 place the camera on the heading; true when they did.
static bool headingkinds(const CameraRec* camera, const int32_t t[3], int32_t yaw, int32_t distance, int32_t* x,
                         int32_t* y)
{
    int32_t kind = camera->viewkind;
    if (kind == 1 || kind == 7) {
        onheading(camera, t, yaw, distance, x, y);
        return true;
    }
    // As onheading, with the camera moved a further eighth of the distance toward lower y in both
    // senses.
    if (kind == 15) {
        int64_t vx = (int64_t(distance) * FIX_sin(yaw)) >> 16;
        int64_t vy = (int64_t(distance) * FIX_cos(yaw)) >> 16;
        if (mirrored(camera)) {
            *x = wrap32(t[0] + vx);
            *y = wrap32(t[1] + vy - distance / 8);
        } else {
            *x = wrap32(t[0] - vx);
            *y = wrap32(int64_t(t[1]) - distance / 8 - vy);
        }
        return true;
    }
    return false;
}

// The side is chosen by the direction of play and not by the camera's mirror sense.
static int32_t behindy(const int32_t t[3], int32_t distance)
{
    return wrap32(CAM_fieldflipped() ? int64_t(t[1]) + distance : int64_t(t[1]) - distance);
}

// The shared kinds of the follow family: 1 cuts with a yaw offset, 5 and 6 switch on the break-away
// test, 7 rotates.
static void cutkind1(CameraRec* camera, const int32_t t[3], int32_t* yaw)
{
    // The angle grows by 16 units for each yard from midfield, so 30 yards out gives 480, about 42
    // degrees. Odd and even downs take opposite sides.
    int32_t offset = int32_t(std::llabs(int64_t(t[1])) >> 16);
    *yaw += (gamestate.down & 1) ? -offset : offset;
    zeroshifts(camera, true);
}

static void breakawaykinds(CameraRec* camera)
{
    // Going to 6 also needs the line crossed or a kickoff, while going back to 5 needs only a
    // failed test. The change applies to every camera.
    if (camera->viewkind == 5 && CAM_breakaway(camera) && (carried() || gamestate.down == DOWN_KICKOFF))
        CAM_setalltype(6);
    else if (camera->viewkind == 6 && !CAM_breakaway(camera))
        CAM_setalltype(5);
}

static void rotatekind7(CameraRec* camera, int32_t* yaw)
{
    // misc2 is the turning rate per tick and misc3 the angle gathered so far. The sum may wrap,
    // since finish keeps only its low 12 bits.
    camera->misc3 = wrap32(int64_t(camera->misc3) + int64_t(camera->misc2) * ticks());
    *yaw += camera->misc3;
}

static void minspeedkind(CameraRec* camera, int16_t acc)
{
    camera->flags |= CAMF_MINSPEED;
    int16_t v = int16_t(6 - CAM_viewlevel());
    setall(camera->cposvel, v, v, v);
    setall(camera->cposacc, acc, acc, acc);
}

// ---------------------------------------------------------------------------------------------
// Mode 0: the standard follow

static void follow0(CameraRec* camera)
{
    int32_t kind = camera->viewkind;
    // Kind 4 looks back the other way, so leaving it means a turn of about half a circle. Old
    // velocities are cleared, or they would carry the camera along in the old sense.
    if (kind != 4 && lastkind0 == 4) {
        camera->flags |= CAMF_CHANGED | CAMF_TURNING;
        std::memset(camera->viewvel, 0, sizeof camera->viewvel);
        std::memset(camera->anglevel, 0, sizeof camera->anglevel);
    }
    CAM_setspeeds(camera);
    // These override what CAM_setspeeds has just written, and a kind below may override them
    // again, so the order matters.
    setall(camera->cposacc, 7, 7, 7);
    camera->cangacc[2] = 3;
    int32_t t[3];
    targetpos(camera, t);
    int32_t x = t[0], y = 0;
    int32_t yaw = mirrored(camera) ? 2048 : 0;
    const CamRow* row = CAM_row(0, kind < 0 || kind >= CAM_VIEWKINDS ? 0 : kind);
    camera->distance = row->distance;
    int32_t distance = row->distance, height = row->height, pitch = row->pitch;
    yaw = passyaw(yaw, camera->viewpos[0]);
    passheight(&height, &distance);
    distance = hotroutedist(kind, distance);
    yaw = kind15yaw(camera, yaw);
    checklivekind(camera);
    bool ysetbykind = false;
    switch (kind) {
    case 1:
        cutkind1(camera, t, &yaw);
        break;
    case 2:
        if (live())
            distance += YARD;
        break;
    case 4: {
        // Kind 4 stands ahead of the target and looks back at it. Its row distance is -15, so
        // taking the distance away puts the camera 15 yards further on, or 20 once the
        // uncrossed-line branch below subtracts another 5.
        yaw = (int16_t(yaw) + 2048) & 0xFFF;
        if (lastkind0 != 4)
            zeroshifts(camera, true);
        if (MatchModeFlag == 1) {
            distance += 8 * YARD;
            height -= 3 * YARD;
        }
        // Both the current and the wanted yaw are written so that the view faces back at once
        // instead of sweeping round.
        camera->viewangle[2] = camera->destangle[2] = int16_t(yaw);
        if (carried()) {
            camera->cposvel[2] = 2;
            y = wrap32(int64_t(t[1]) - distance);
            ysetbykind = true;
            int64_t aimy = t[1], aimz = t[2];
            // When the target is at or above the row's height, the camera rises level with it and
            // aims at the ground where the pass is to land, or below the target when no landing
            // point is known.
            if (t[2] >= row->height) {
                aimy = ball.targetx != BALL_NOTARGET ? ball.targety : t[1];
                aimz = 0;
                height = t[2];
            }
            pitch = (4096 - atan64(aimz - camera->viewpos[2], aimy - camera->viewpos[1])) & 0xFFF;
        } else {
            pitch = 1024;
            distance -= 5 * YARD;
        }
        break;
    }
    case 5:
    case 6:
        breakawaykinds(camera);
        break;
    case 7:
        rotatekind7(camera, &yaw);
        break;
    case 8:
        if (carried()) {
            int64_t dy = int64_t(t[1]) - camera->viewpos[1];
            if (CAM_fieldflipped())
                dy = -dy;
            // The floor of 1024 stops the camera from tilting above level.
            pitch = std::max<int32_t>(1024, atan64(int64_t(t[2]) - camera->viewpos[2], dy));
            distance -= 6 * YARD;
            height += 4 * YARD;
            setall(camera->cposvel, 6, 6, 6);
            setall(camera->cposacc, 8, 8, 8);
        }
        break;
    case 9:
        if (live()) {
            pitch += 70;
            height += Y(1.875);
            if (!carried())
                distance -= 4 * YARD;
        }
        break;
    case 10:
        distance += distance / 4;
        // The update comes before the yaw is read, so this frame already shows the new offset. The
        // limit of 238 is about 21 degrees to either side.
        CAM_swingupdate(camera, 238, 17);
        yaw += camera->misc2;
        break;
    case 16: {
        camera->flags |= CAMF_MINSPEED;
        int16_t level = int16_t(CAM_viewlevel());
        int16_t v = int16_t(6 - level);
        setall(camera->cposvel, v, v, v);
        setall(camera->cangvel, v, v, int16_t(7 - level));
        setall(camera->cposacc, 4, 4, 4);
        setall(camera->cangacc, 4, 4, 4);
        break;
    }
    default:
        break;
    }
    // headingkinds writes x and y itself for its kinds, and kind 4 may have set y already. The
    // remaining kinds stand straight behind the target.
    if (!headingkinds(camera, t, yaw, distance, &x, &y) && !ysetbykind)
        y = behindy(t, distance);
    finish(camera, x, y, height, passpitch(camera, pitch), yaw);
    if (kind != 4 && lastkind0 == 4)
        camera->anglevel[2] = int16_t((camera->destangle[2] - camera->viewangle[2]) >> 5);
    // Updated last because the tests above compare against the kind of the previous step.
    lastkind0 = uint8_t(kind);
}

// ---------------------------------------------------------------------------------------------
// Modes 1, 3, 4, 9 and 11: the follow family's other members

static bool defensecam(const CameraRec* camera)
{
    return camera->choice == 10 && !((PlayFlags & PLAYFLAG_USEROFFENCE) && NET_isstate(0));
}

// One step for several modes, which differ in their row table and in small changes by kind.
// Distance, height and pitch are taken from the row, adjusted in turn, and turned into a position
// near the end. The order matters: passes and hot routes change the base values before a kind
// scales or replaces them.
static void followfamily(CameraRec* camera, int32_t mode)
{
    CAM_setspeeds(camera);
    if (mode != 10) {
        if (mode != 2 && mode != 6 && mode != 7)
            setall(camera->cposacc, 7, 7, 7);
        if (mode == 1 || mode == 3 || mode == 4)
            camera->cangacc[2] = 3;
    }
    if (mode == 1)
        checklivekind(camera);
    int32_t kind = camera->viewkind;
    if (kind < 0 || kind >= CAM_VIEWKINDS)
        kind = 0;
    int32_t t[3];
    targetpos(camera, t);
    int32_t x = t[0], y = 0;
    int32_t yaw = mirrored(camera) ? 2048 : 0;
    const CamRow* row = CAM_row(mode, kind);
    int32_t distance = row->distance, height = row->height, pitch = row->pitch;
    camera->distance = distance;
    bool reversed = mode == 1 && defensecam(camera);
    if (mode == 0 || mode == 1 || mode == 3 || mode == 4) {
        yaw = passyaw(yaw, camera->viewpos[0]);
        // Mode 1 keeps its height during a pass, and accordingly it gets no passpitch correction
        // further down.
        if (mode != 1)
            passheight(&height, &distance);
        distance = hotroutedist(kind, distance);
    }
    yaw = kind15yaw(camera, yaw);
    if (mode != 1)
        checklivekind(camera);
    // The reversed camera looks from the other side and stands further off: a row distance of 18.5
    // yards becomes 32.375. The half turn changes only where it looks; the matching side of the
    // target is picked where y is set below.
    if (reversed) {
        yaw += 2048;
        distance = int32_t(int64_t(distance) * 7 / 4);
    }
    switch (kind) {
    case 1:
        cutkind1(camera, t, &yaw);
        break;
    case 2:
        if (mode == 3 && live()) {
            distance += YARD / 2;
            height += YARD / 2;
        } else if (mode == 9 && live()) {
            distance -= 5 * YARD;
        } else if (mode != 3 && mode != 9 && live()) {
            distance += YARD;
        }
        break;
    case 3:
        // Works on the distance already scaled for the reversed view: 19 yards became 33.25, and
        // 10 more make 43.25. A hot route in progress makes it longer still.
        if (mode == 1 && reversed) {
            camera->cposvel[1] = 6;
            camera->cposacc[1] = 10;
            height = 26 * YARD;
            distance += 10 * YARD;
            pitch = 1450;
        }
        if (mode == 1 || mode == 11) {
            camera->cposvel[0] = 3;
            camera->cposacc[0] = 6;
        } else if (mode == 3) {
            setall(camera->cposvel, 4, 4, 4);
            setall(camera->cposacc, 6, 6, 6);
        } else if (mode == 4) {
            setall(camera->cposvel, 3, 3, 4);
            setall(camera->cposacc, 5, 5, 7);
        }
        break;
    case 4:
    case 8:
    case 9:
        if (mode == 3) {
            if (kind == 4) {
                if (carried()) {
                    // Aims at the target but never above level, since smaller pitches look upward.
                    pitch = std::max<int32_t>(1024, CAM_aimpitch(camera, t));
                } else {
                    distance = 5 * YARD;
                    height = Y(2.0625);
                    pitch = 1104;
                }
            } else if (carried()) {
                pitch = std::max<int32_t>(1024, CAM_aimpitch(camera, t));
            } else if (live()) {
                distance -= 4 * YARD;
            }
        } else if (mode == 1 || ((mode == 4 || mode == 9) && live() && kind != 8) ||
                   (mode == 4 && live()) || (mode == 11 && kind != 8)) {
            zeroshifts(camera, false);
        }
        break;
    case 5:
    case 6:
        if (mode != 3)
            camera->cposacc[1] = 6;
        breakawaykinds(camera);
        break;
    case 7:
        rotatekind7(camera, &yaw);
        break;
    case 10:
        if (mode == 3) {
            // Mode 3 allows a wider swing than the others, 352 units or about 31 degrees.
            distance += distance / 4;
            CAM_swingupdate(camera, 352, 17);
        } else {
            if (mode == 4)
                distance += distance / 4;
            CAM_swingupdate(camera, 238, 17);
        }
        yaw += camera->misc2;
        break;
    case 16:
        if (mode == 1 || mode == 3)
            minspeedkind(camera, 3);
        else if (mode == 4)
            minspeedkind(camera, 3);
        break;
    default:
        break;
    }
    // On a throw aimed more than 10 yards past the spot, mode 9 lifts its view toward level as the
    // ball gets ahead of the camera in y. Each yard takes off 16 units down to a floor of 1552:
    // from a row pitch of 1792 that takes 15 yards.
    if (mode == 9 && !gamestate.anyplayer && passinflight() && int64_t(ball.targety) - ball.spoty > 10LL * YARD) {
        int32_t b[3];
        BALL_position(b);
        pitch = std::max<int32_t>(1552, pitch - int32_t((int64_t(b[1]) - camera->viewpos[1]) >> 16));
        camera->cangacc[0] = 3;
    }
    if (!headingkinds(camera, t, yaw, distance, &x, &y)) {
        if (mode == 11)
            y = wrap32(int64_t(t[1]) - distance);
        else if (mode == 1 && reversed != CAM_fieldflipped())
            y = wrap32(int64_t(t[1]) + distance);
        else if (mode == 1)
            y = wrap32(int64_t(t[1]) - distance);
        else
            y = behindy(t, distance);
    }
    if (mode == 3 || mode == 4)
        pitch = passpitch(camera, pitch);
    finish(camera, x, y, height, pitch, yaw);
}

static void classic1(CameraRec* camera) { followfamily(camera, 1); }
static void zoom3(CameraRec* camera) { followfamily(camera, 3); }
static void low4(CameraRec* camera) { followfamily(camera, 4); }
static void blimp9(CameraRec* camera) { followfamily(camera, 9); }
static void plain11(CameraRec* camera) { followfamily(camera, 11); }

// ---------------------------------------------------------------------------------------------
// Mode 2: sideline

static bool pregameshot() { return (PlayFlags & PLAYFLAG_NOTBEGUN) != 0; }

static void sideline2(CameraRec* camera)
{
    CAM_setspeeds(camera);
    int32_t kind = camera->viewkind;
    if (kind < 0 || kind >= CAM_VIEWKINDS)
        kind = 0;
    int32_t t[3];
    targetpos(camera, t);
    const CamRow* row = CAM_row(2, kind);
    // Built on the mode 2 rows but further out and higher: 18 by 4.6875 yards becomes 26 by
    // 6.6875.
    int32_t distance = row->distance + 8 * YARD, height = row->height + 2 * YARD;
    // The two yaws are half a turn apart. With the sign roundtarget picks for a mirrored view,
    // both put the camera on the higher x side of the target.
    int32_t yaw = mirrored(camera) ? 1024 : 3072;
    yaw = kind15yaw(camera, yaw);
    checklivekind(camera);
    // Taken from where the camera is now, so it keeps correcting while the camera travels.
    // Dropping the low three bits hides small movements of the target.
    int32_t pitch = CAM_aimpitch(camera, t) & ~7;
    int32_t divisor = kind == 3 ? 8 : 11;
    bool pregame = false;
    if (kind == 8 && carried())
        pitch = 1000;
    if (kind == 10) {
        // Reads the swing state before CAM_swingstart can change it, so a release shows in the
        // distance one step later.
        distance += camera->misc0 == 1 ? 12 * YARD : -YARD;
        CAM_swingstart(camera);
    }
    if (kind == 12)
        yaw = mirrored(camera) ? 1024 : 3072;
    // The shot before the match comes in close and low, 9 yards out and 2.6875 high from the kind
    // 0 row.
    if (kind == 0 && pregameshot()) {
        pregame = true;
        distance -= 17 * YARD;
        height -= 4 * YARD;
        pitch -= 140;
        if (camera->view)
            setviewscales(camera->view, 5792, 5792);
    }
    int32_t x, y;
    roundtarget(camera, t, yaw, distance, &x, &y);
    // Moves the camera along the sideline so that it sees the target at a slant: kind 3, at 42
    // yards, shifts by an eighth, or 5.25 yards.
    if (!pregame)
        y = wrap32(int64_t(y) + distance / divisor);
    finish(camera, x, y, height, pitch, yaw);
    if (pregame) {
        // Takes over the wanted angles at once so this shot opens already aimed. finish must have
        // stored them first.
        camera->viewangle[0] = camera->destangle[0];
        camera->viewangle[2] = camera->destangle[2];
    }
}

// ---------------------------------------------------------------------------------------------
// Modes 6 and 7: angled

static void angled(CameraRec* camera)
{
    CAM_setspeeds(camera);
    int32_t kind = camera->viewkind;
    if (kind < 0 || kind >= CAM_VIEWKINDS)
        kind = 0;
    int32_t t[3];
    targetpos(camera, t);
    // Modes 6 and 7 share this step and one table; what sets a shot apart is its parameter, used
    // as the yaw.
    const CamRow* row = CAM_row(6, kind);
    int32_t yaw = camera->param + (mirrored(camera) ? 2048 : 0);
    yaw = kind15yaw(camera, yaw);
    checklivekind(camera);
    if (kind == 10)
        CAM_swingstart(camera);
    int32_t x, y;
    roundtarget(camera, t, yaw, row->distance, &x, &y);
    // Here the swing moves the camera sideways instead of turning it. CAM_swingstart has already
    // run, so a button let go this step gives the 6 yard side at once.
    if (kind == 10)
        x = wrap32(int64_t(x) + (camera->misc0 == 0 ? -8 * YARD : 6 * YARD));
    y = wrap32(int64_t(y) + (CAM_fieldflipped() ? -(row->distance / 8) : row->distance / 8));
    camera->distance = row->distance;
    finish(camera, x, y, row->height, row->pitch, yaw);
}

// ---------------------------------------------------------------------------------------------
// Mode 8: press box, or the telecast styles

static void pressbox8(CameraRec* camera)
{
    // With choice 7 and no menu open, CAM_autostyle takes over this step. An open menu uses the
    // fixed place below even for that choice.
    if (camera->choice == 7 && !MenuOpenFlag) {
        CAM_autostyle(camera);
        if (camera->viewkind == 10)
            CAM_swingstart(camera);
        return;
    }
    CAM_setspeeds(camera);
    int32_t kind = camera->viewkind;
    if (kind < 0 || kind >= CAM_VIEWKINDS)
        kind = 0;
    int32_t t[3];
    targetpos(camera, t);
    // Uses only the height from the mode 2 table: 4.6875 yards becomes 16.6875.
    int32_t z = wrap32(int64_t(CAM_row(2, kind)->height) + 12 * YARD);
    int64_t c = 6LL * YARD;
    if (kind == 4)
        c = 6LL * YARD - (int64_t(t[1]) + 50LL * YARD) / 5;
    bool mir = mirrored(camera);
    int64_t x, y;
    if (camera->choice == 7) {
        x = mir ? -30LL * YARD : 30LL * YARD;
        y = t[1] + c;
    } else {
        // The camera backs away as play nears an end and covers half the target's distance along
        // the field. A target at x 0 and y 40 yards gives 50 yards out and y 20 when unmirrored.
        int64_t across = std::llabs(int64_t(t[1])) / 4;
        x = (mir ? -40LL * YARD : 40LL * YARD) + across + t[0];
        y = t[1] / 2;
    }
    const int32_t at[3] = {wrap32(x), wrap32(y), z};
    // Aimed from where the camera is: its place out wide is clamped into its bounds (40 yards out and
    // more beside a ball near the sideline), and angles worked out from the unclamped place looked
    // over a ball that came down below the camera.
    int32_t aim[3] = {t[0], wrap32(int64_t(t[1]) + c), t[2]};
    int32_t yaw = CAM_aimyaw(camera, aim);
    int32_t pitch = CAM_aimpitch(camera, aim) + (camera->choice == 7 ? 52 : 0);
    finish(camera, at[0], at[1], at[2], pitch, yaw);
}

// ---------------------------------------------------------------------------------------------
// Mode 10: the user's camera

static void user10(CameraRec* camera)
{
    UserCamRec rec;
    // Kinds without a record of the user's get the whole mode 1 step, including its speeds, so
    // nothing may be set up before this return.
    if (!CAM_usercamrec(camera->viewkind, &rec)) {
        followfamily(camera, 1);
        return;
    }
    CAM_setspeedsuser(camera, int16_t(USET_word(USERCAM_SPEED)));
    int32_t t[3];
    targetpos(camera, t);
    int32_t yaw = rec.facing + (mirrored(camera) ? 2048 : 0);
    yaw = passyaw(yaw, camera->viewpos[0]);
    yaw = kind15yaw(camera, yaw);
    if (camera->viewkind == 10) {
        CAM_swingupdate(camera, 238, 17);
        yaw += camera->misc2;
    }
    int32_t x, y;
    roundtarget(camera, t, yaw, rec.distance, &x, &y);
    if (camera->viewkind == 15)
        y = wrap32(int64_t(y) - rec.distance / 8);
    camera->distance = rec.distance;
    finish(camera, x, y, rec.height, rec.pitch, yaw);
}

// ---------------------------------------------------------------------------------------------
// Mode 16: raised (the drive summary)

static void raised16(CameraRec* camera)
{
    CAM_setspeeds(camera);
    int32_t kind = camera->viewkind;
    if (kind < 0 || kind >= CAM_VIEWKINDS)
        kind = 0;
    int32_t t[3];
    targetpos(camera, t);
    const CamRow* row = CAM_row(16, kind);
    int32_t distance = row->distance, height = row->height, pitch = row->pitch;
    // The yaw is the parameter as given, with no half turn added for a mirrored camera.
    int32_t yaw = camera->param;
    if (kind == 2) {
        distance = 5 * YARD;
        pitch = 1900;
        // Zero means that no height has been set and gives 32 yards. Below that height the camera
        // also moves in to 2.5 yards, so that it stays almost overhead.
        height = DriveCamHeight ? DriveCamHeight : 32 * YARD;
        if (height < 32 * YARD)
            distance = Y(2.5);
    }
    int32_t x, y;
    roundtarget(camera, t, yaw, distance, &x, &y);
    y = wrap32(int64_t(y) + distance / 8);
    finish(camera, x, y, height, pitch, yaw);
}

// ---------------------------------------------------------------------------------------------
// Mode 5: the helmet view

static PlayerRec* bodyplayer(ObjRecord* body)
{
    return body && body->type == OBJTYPE_PLAYER ? static_cast<PlayerRec*>(body->owner) : nullptr;
}

// The display's name tag shows the followed player's name, number and position.
static void showlabel(const PlayerRec* player)
{
    const PlayerEntry* entry = DISP_playerentry(player);
    if (!entry)
        return;
    // The name field may be full with no terminator, so the length is bounded by the field and the
    // copy has one byte more for the ending zero.
    char name[sizeof entry->name + 1];
    std::snprintf(name, sizeof name, "%.*s", int(strnlen(entry->name, sizeof entry->name)), entry->name);
    DISP_setnametag(player, name);
    DISP_shownametag(0);
}

static void helmet5(CameraRec* camera)
{
    int32_t kind = camera->viewkind;
    // While swinging, the destination was pinned to the camera's own position. Coming out of it,
    // the destination goes back to the head.
    if (lastkind5 == 10 && kind != 10)
        CAM_setdest(camera, headpoint);
    lastkind5 = kind;
    PlayerRec* player = nullptr;
    // The first controlled player found is followed, and the ball carrier when there is none.
    for (PlayerRec* p : gamestate.controlled) {
        if (p) {
            player = p;
            break;
        }
    }
    if (!player)
        player = gamestate.ballcarrier;
    ObjRecord* body = nullptr;
    if (MenuOpenFlag || !player || !player->body) {
        // An open menu or a missing player keeps the view on the body it last used.
        body = hiddenbody;
    } else {
        body = player->body;
        showlabel(player);
        // The ball is made inactive while the followed player carries it.
        BALL_setactive(gamestate.ballcarrier != player);
    }
    bool nobody = !body;
    if (!body)
        body = BALL_body();
    camera->target = body;
    setall(camera->cposvel, 4, 4, 4);
    setall(camera->cangvel, 4, 4, 5);
    setall(camera->cposacc, 7, 7, 7);
    setall(camera->cangacc, 5, 5, 6);
    PlayerRec* owner = bodyplayer(body);
    bool mir = mirrored(camera);
    int32_t yaw = (owner ? owner->facing : 0) + (mir ? 2048 : 0);
    int16_t angles[3] = {1024, 0, int16_t(yaw & 0xFFF)};
    camera->flags &= uint16_t(~CAMF_ORBIT);
    if (!owner) {
        // With no body at all the step falls back to plain11, which follows the ball through the
        // target set above.
        if (nobody)
            plain11(camera);
        else
            CAM_setdestangles(camera, angles);
        return;
    }
    // The previous body is made active before the new one is remembered. Once hiddenbody is
    // overwritten, nothing here could reach the old body again.
    if (hiddenbody && hiddenbody != body)
        hiddenbody->flags |= OBJF_ACTIVE;
    body->flags &= ~OBJF_ACTIVE;
    hiddenbody = body;
    if (kind == 10) {
        // Looking round holds the camera where it is and turns only the yaw, by up to 1672 units
        // or about 147 degrees either way.
        CAM_setdest(camera, camera->viewpos);
        CAM_swingupdate(camera, 1672, 17);
        angles[0] = camera->viewangle[0];
        angles[1] = camera->viewangle[1];
        angles[2] = int16_t(((mir ? 2048 : 0) + camera->misc2) & 0xFFF);
        CAM_setdestangles(camera, angles);
        bool returning = camera->misc0 == 2;
        camera->cangvel[2] = 2;
        camera->cangacc[2] = int16_t(returning ? 2 : 3);
        return;
    }
    camera->flags |= CAMF_ORBIT;
    int32_t head[3] = {0, 0, 0}, orient[3] = {0, 0, 0};
    getjointpos(body, 16, head, orient);
    angles[0] = int16_t((orient[0] + 1024) & 0xFFF);
    angles[1] = int16_t(orient[1] & 0xFFF);
    angles[2] = int16_t((orient[2] + (mir ? 0 : 2048)) & 0xFFF);
    // Outside a swing misc0 and misc1 serve the orbit instead of the swing state, so both are
    // rewritten at every step.
    camera->misc0 = 16 * FIX_cos(orient[0]);
    camera->misc1 = 0;
    for (int i = 0; i < 3; i++)
        CAM_approach(&headpoint[i], &headvel[i], head[i], 2, 3);
    // Keeps the eye a yard off the ground when the player goes down.
    if (headpoint[2] < YARD)
        headpoint[2] = YARD;
    CAM_setdest(camera, headpoint);
    CAM_setdestangles(camera, angles);
}

static void helmetflip(CameraRec*)
{
    // The stored head point has to turn with the field, or the smoothing would drag the camera
    // across from the old side.
    headpoint[0] = -headpoint[0];
    headpoint[1] = -headpoint[1];
}

// ---------------------------------------------------------------------------------------------
// Mode 12: scripted still shot

static void scripted12(CameraRec* camera)
{
    if (camera->view) {
        setviewscales(camera->view, VIEWSCALE_UNIT, VIEWSCALE_UNIT);
        camera->view->depth = 32;
    }
    // The shot holds the camera and the match while its script runs; a script that has ended (or a
    // camera given no shot) lets the match go on, so that the sequence waiting for the end moves on.
    const uint8_t* shot = camera->script;
    uint32_t size = camera->scriptsize;
    // Either way out clears the frozen flag and leaves a counter of -1, which the loop below also
    // reads as ended.
    if (!shot || (camera->viewvel[0] < 0 && (camera->flags & CAMF_SCRIPTENDED))) {
        camera->flags |= CAMF_SCRIPTENDED;
        camera->flags &= uint16_t(~CAMF_FROZEN);
        camera->viewvel[0] = -1;
        return;
    }
    camera->flags |= CAMF_FROZEN;
    // A fixed camera holds the freeze without advancing its script.
    if (camera->flags & CAMF_FIXED)
        return;
    for (int32_t tick = 0; tick < ticks(); tick++) {
        // viewvel serves as the script's state here: the tick counter, the time base and the byte
        // offset of the next step. Clearing it therefore starts the script from the beginning.
        int32_t& counter = camera->viewvel[0];
        int32_t& base = camera->viewvel[1];
        int32_t& at = camera->viewvel[2];
        if (counter < 0 || !shot)
            return;
        bool changed = false;
        // The steps due at this tick run in order (step times are the low byte of a tick count whose
        // high part is the time base); a step past the record's end ends the script.
        while (true) {
            if (at < 0 || uint32_t(at) + 4 > size) {
                camera->flags |= CAMF_SCRIPTENDED;
                camera->flags &= uint16_t(~CAMF_FROZEN);
                counter = -1;
                return;
            }
            const uint8_t* step = shot + at;
            // With a base of 256 a time byte of 10 falls on tick 266. The test is for equality, so
            // steps have to be stored in time order.
            if (int64_t(step[0]) + base != counter)
                break;
            int32_t value = int16_t(uint16_t(step[2] | step[3] << 8));
            uint8_t op = step[1];
            at += 4;
            // Counts the steps that have run; in this mode it is not a camera distance.
            camera->distance++;
            switch (op) {
            case 0:
            case 1:
            case 2:
                // Positions move by an amount, while the angles below are set outright. The value
                // is a signed 16-bit number in units of 256, so 4096 moves the camera by 2^20.
                camera->viewpos[op] = camera->destpos[op] = wrap32(int64_t(camera->viewpos[op]) + value * 256);
                changed = true;
                break;
            case 3:
            case 4:
            case 5:
                camera->viewangle[op - 3] = camera->destangle[op - 3] = int16_t(value & 0xFFF);
                changed = true;
                break;
            case 6:
                // Moves the time base in steps of 256 ticks: a value of 1 puts the following steps
                // off by that much.
                base = wrap32(int64_t(base) + value * 256);
                break;
            case 7:
                camera->flags |= CAMF_SCRIPTENDED;
                camera->flags &= uint16_t(~CAMF_FROZEN);
                counter = -1;
                break;
            default:
                break;
            }
            // Leaves the step loop but not the function, so changes made in this same tick still
            // reach the view.
            if (op == 7)
                break;
        }
        if (changed && camera->view) {
            setviewangles(camera->view, camera->viewangle);
            setviewposition(camera->view, camera->viewpos);
        }
        if (counter < 0)
            return;
        counter++;
        // Keeps the base in line with the counter's high part: from tick 256 on, a time byte of 5
        // means tick 261.
        if ((counter & 0xFF) == 0)
            base += 256;
    }
}

// ---------------------------------------------------------------------------------------------
// Mode 14: track (replay)

static void replaybounds(CameraRec* camera)
{
    camera->bounds[0] = -43 * YARD;
    camera->bounds[1] = 43 * YARD;
    camera->bounds[2] = -89 * YARD;
    camera->bounds[3] = 89 * YARD;
}

static void track14(CameraRec* camera)
{
    // A fixed camera makes its present place and angles its destination, so it stays put.
    if (camera->flags & CAMF_FIXED) {
        CAM_setdest(camera, camera->viewpos);
        CAM_setdestangles(camera, camera->viewangle);
        setall(camera->cposvel, 32, 32, 32);
        setall(camera->cposacc, 32, 32, 32);
        setall(camera->cangvel, 32, 32, 32);
        setall(camera->cangacc, 32, 32, 32);
        return;
    }
    int32_t t[3];
    targetpos(camera, t);
    // The first step places the camera at its anchor and aims it directly, with no glide. The flag
    // sends later steps to the tracking below.
    if (!(camera->flags & CAMF_TRACKING)) {
        zeroshifts(camera, false);
        camera->flags |= CAMF_TRACKING;
        replaybounds(camera);
        CAM_setpos(camera, camera->MiscLVect1);
        int32_t pitch = CAM_aimpitch(camera, t);
        if ((camera->flags & CAMF_PITCHFLOOR) && pitch < camera->misc3)
            pitch = camera->misc3;
        const int16_t angles[3] = {int16_t(pitch & 0xFFF), 0, int16_t(CAM_aimyaw(camera, t))};
        CAM_setangles(camera, angles);
        std::memcpy(camera->MiscSVect1, camera->viewangle, sizeof camera->MiscSVect1);
        return;
    }
    int axis = (camera->flags & CAMF_TRACKX) ? 0 : 1;
    int32_t pos[3];
    std::memcpy(pos, camera->viewpos, sizeof pos);
    int64_t diff = int64_t(t[axis]) - pos[axis];
    int64_t fromfixed = std::llabs(int64_t(t[axis]) - camera->MiscLVect1[axis]);
    // Within misc0 of the anchor the camera keeps level with the target on its one tracking axis.
    // Beyond that it closes only a part of the gap at each step.
    if (fromfixed <= camera->misc0) {
        pos[axis] = wrap32(pos[axis] + diff);
    } else {
        int64_t divisor = int64_t(camera->misc1 ? camera->misc1 : 1) * 256;
        // Dividing first and then multiplying moves in whole units of 256: a gap of 10000 with
        // misc1 at 4 gives 10000 / 1024 = 9, or 2304.
        pos[axis] = wrap32(pos[axis] + diff / divisor * 256);
    }
    CAM_setdest(camera, pos);
    std::memcpy(camera->viewpos, pos, sizeof pos);
    if (camera->flags & CAMF_NOAIM)
        return;
    int32_t divisor = camera->misc2 ? camera->misc2 : 1;
    // Both aims read the camera's current position, so they have to follow the copy into viewpos
    // above.
    int32_t aim[2] = {CAM_aimpitch(camera, t), CAM_aimyaw(camera, t)};
    if ((camera->flags & CAMF_PITCHFLOOR) && aim[0] < camera->misc3)
        aim[0] = camera->misc3;
    int16_t angles[3] = {camera->viewangle[0], camera->viewangle[1], camera->viewangle[2]};
    for (int i = 0; i < 2; i++) {
        int a = i == 0 ? 0 : 2;
        // Takes the shorter way round the circle. From 4000 to 100 the difference is 196; from 100
        // to 4000 it is 3900, which becomes -196. A divisor of 4 then turns by 49 units.
        int32_t rest = ((aim[i] - angles[a]) & 0xFFF);
        if (rest >= 2048)
            rest -= 4096;
        angles[a] = int16_t((angles[a] + rest / divisor) & 0xFFF);
    }
    CAM_setdestangles(camera, angles);
    std::memcpy(camera->MiscSVect1, angles, sizeof camera->MiscSVect1);
    camera->param = angles[2];
}

// ---------------------------------------------------------------------------------------------
// Mode 15: overhead

static void overhead15(CameraRec* camera)
{
    setall(camera->cposvel, 3, 3, 3);
    setall(camera->cangvel, 2, 3, 3);
    setall(camera->cposacc, 5, 5, 5);
    setall(camera->cangacc, 3, 4, 4);
    int32_t t[3];
    targetpos(camera, t);
    // Stays on the field's centre line and follows the target along the length alone.
    finish(camera, 0, t[1], Y(12.5), 1080, mirrored(camera) ? 2048 : 0);
}

// ---------------------------------------------------------------------------------------------
// Inits and flips

static void narrow(CameraRec* camera)
{
    // Bounds are stored as lowest x, highest x, lowest y, highest y. The wide set below allows 13
    // yards more on each side and 5 more at each end.
    camera->bounds[0] = -28 * YARD;
    camera->bounds[1] = 28 * YARD;
    camera->bounds[2] = -74 * YARD;
    camera->bounds[3] = 74 * YARD;
}

static void wide(CameraRec* camera)
{
    camera->bounds[0] = -41 * YARD;
    camera->bounds[1] = 41 * YARD;
    camera->bounds[2] = -79 * YARD;
    camera->bounds[3] = 79 * YARD;
}

static void negatexy(int32_t* v)
{
    // Negating both axes turns a point half a circle about the field's centre. The 64-bit step
    // keeps the lowest 32-bit value from overflowing.
    v[0] = wrap32(-int64_t(v[0]));
    v[1] = wrap32(-int64_t(v[1]));
}

static void swingflip(CameraRec* camera)
{
    // A flipped field negates the camera's place and motion, so the picture carries on from the
    // matching point, and then takes a step for the new destination. An unflipped one leaves the
    // camera where it is and starts it turning.
    if (CAM_fieldflipped()) {
        negatexy(camera->viewpos);
        negatexy(camera->destpos);
        negatexy(camera->viewvel);
        camera->anglevel[2] = int16_t(-camera->anglevel[2]);
        camera->anglevel[0] = camera->anglevel[1] = 0;
        if (CamModeOps.step[camera->mode])
            CamModeOps.step[camera->mode](camera);
        return;
    }
    camera->flags |= CAMF_CHANGED | CAMF_TURNING;
    std::memset(camera->viewvel, 0, sizeof camera->viewvel);
    std::memset(camera->anglevel, 0, sizeof camera->anglevel);
    if (CamModeOps.step[camera->mode])
        CamModeOps.step[camera->mode](camera);
    camera->anglevel[2] = int16_t((camera->destangle[2] - camera->viewangle[2]) >> 5);
    // A yaw gap of 0 to 31 shifts down to zero and would give the turn no speed to start with. The
    // camera is stepped at once and the turning flags are cleared.
    if (camera->anglevel[2] == 0) {
        CAM_step(camera);
        camera->flags &= uint16_t(~(CAMF_CHANGED | CAMF_TURNING));
    }
}

static void togglemirror(CameraRec* camera)
{
    // Acts on every second call: the first, third and later odd calls after a reset negate the
    // position, and those between do nothing.
    mirrortoggle ^= 1;
    if (!mirrortoggle)
        return;
    negatexy(camera->viewpos);
    negatexy(camera->destpos);
    negatexy(camera->viewvel);
}

static void replayinit(CameraRec* camera) { replaybounds(camera); }

// The replay camera orbits its target at chest height; the orbit integrator does the rest.
static void replaystep(CameraRec* camera)
{
    if (!(camera->flags & CAMF_ORBIT) || !camera->target)
        return;
    camera->destpos[0] = camera->target->pos[0];
    camera->destpos[1] = camera->target->pos[1];
    // 0x180000 is 1.5 in Y's fixed point. The target's own height is not used, so a jump or a fall
    // does not move the orbit.
    camera->destpos[2] = 0x180000;
    camera->cposvel[2] = 3;
    camera->cposacc[2] = 3;
    for (int i = 0; i < 3; i++) {
        camera->cangvel[i] = 4;
        camera->cangacc[i] = 3;
    }
    camera->misc1 = 0;
}

static void sidelinestep(CameraRec* camera) { SIDE_camerastep(camera); }

// Indexed by mode, with one row each for setting up, stepping and field flips. A null entry means
// that the mode does nothing at that point, so callers have to test before calling. A new mode
// needs an entry in all three rows and in TABLEOF. track14 stands in two rows because its first
// call does the placing.
const CamModeOpsTable CamModeOps = {
    {narrow, wide, wide, narrow, narrow, narrow, wide, wide, wide, narrow, wide, narrow, nullptr, replayinit,
     track14, replayinit, wide, nullptr, nullptr},
    {follow0, classic1, sideline2, zoom3, low4, helmet5, angled, angled, pressbox8, blimp9, user10, plain11,
     scripted12, replaystep, track14, overhead15, raised16, ISOCAM_step, sidelinestep},
    {swingflip, swingflip, swingflip, swingflip, swingflip, helmetflip, swingflip, togglemirror, swingflip,
     swingflip, swingflip, nullptr, nullptr, nullptr, nullptr, togglemirror, nullptr, nullptr, nullptr},
};
