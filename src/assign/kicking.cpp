// The kicking steps: the punt (32), the field goal or try (33), the holder (34) and the kickoff (35)
// with their run-up, kick action and launch, and the return blockers (36) of the receiving team with
// the return scheme the kick decides.
//
// Distances of the launches are in sixteenths of a yard unless said; the offence attacks towards +y.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "assign/stepkit.h"
#include "audio/sound.h"
#include "engine/environment.h"
#include "frontend/usersettings.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/humancontrol.h"
#include "match/humancontrol.h"
#include "match/snap.h"
#include "match/playscripts.h"
#include "match/signals.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/lookat.h"
#include "presentation/matchsounds.h"
#include "presentation/fielddressing.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/commentary.h"

// Work words of the kicker: the run-up end (a field y), its direction (+1 up the field, -1 down),
// the kicked state (0 before the kick action, -15 once it started) and the aim offset the user's
// controller sets during the aim (for the kickoff the kick kind in bits 12-15).
enum : int { K_END = 0, K_DIR = 1, K_KICKED = 2, K_AIM = 3 };
// Work words of the return blocker: phase, direction flag, target.
enum : int { R_PHASE = 0, R_DIRFLAG = 1, R_TX = 2, R_TY = 3 };

// Any nonzero value would do, since runup only tests the kicked word against 0.
constexpr int16_t KICKED = -15;
constexpr int32_t KICKOFF_RUNUP = 5223219;     // 4.98 yards
// Play flags the kicks clear and set.
constexpr uint32_t PLAYFLAG_HANDOFFPENDING = 0x20000;
// Both bits are set together by puntlaunch and ASSIGND_kickoff once the ball is in the air. The
// field goal launch leaves them alone.
constexpr uint32_t PLAYFLAGS_KICKED = PLAYFLAG_DEFENCESTEP | PLAYFLAG_CROSSEDLINE;

// Settings bytes of the kicks: 0 normal, 1 more, 2 less.
enum : int { USET_FGACCURACY = 32, USET_PUNTLENGTH = 33, USET_PUNTACCURACY = 34, USET_KICKOFFLENGTH = 35 };

enum : int32_t { ACTION_HOLD = 20, ACTION_KICK = 26, ACTION_PUNT = 34, ACTION_DOWN = 46 };

static bool aiming() { return (PlayFlags & PLAYFLAG_AIMING) != 0; }

static ObjRecord* ballbody() { return BALL_body(); }

// An accuracy setting as a KIT_tenth setting: accuracy 1 narrows the spread, 2 widens it.
static int narrower(int setting) { return setting == 1 ? 2 : setting == 2 ? 1 : 0; }

// Field units, not sixteenths: YARD / 4 is a quarter of a yard, and a plain 2 is practically on
// the ground. Only the height changes, and without a ball body the call does nothing.
static void setballheight(int32_t z)
{
    if (ObjRecord* body = ballbody())
        body->pos[2] = z;
}

// The kick's sound and the crowd cue.
static void kicksound()
{
    SND_playeffect(10, 102, 16);
    MSND_queue(20, 10);
}

// The aim offset set by the user's controller: its low 12 bits, signed.
static int32_t aimoffset(const PlayerRec* p) { return int32_t(uint32_t(p->work[K_AIM]) << 20) >> 20; }

// ---------------------------------------------------------------------------------------------
// Run-up

// The common start: he becomes the play's kicker with the run-up end `distance` along y.
static void runupstart(PlayerRec* p, int32_t distance)
{
    // The kicker is kept as one index over both sides, the side times MATCH_SIDEPLAYERS plus the
    // slot.
    defenceorders.kicker = int8_t(p->side * MATCH_SIDEPLAYERS + p->slot);
    // The end is an absolute field y measured from where he stands now, so this has to run once,
    // before he starts moving.
    p->work[K_END] = p->body->pos[1] + distance;
    // The sign tells runup on which side of the end he counts as having passed it. The kickoff
    // gives a negative distance, so there he is done when his y is at or below the end.
    p->work[K_DIR] = distance >= 0 ? 1 : -1;
    // A value left from an earlier step would make runup skip the run and go straight to waiting
    // for the key frame.
    p->work[K_KICKED] = 0;
    p->work[K_AIM] = 0;
    if (aiming())
        p->flags |= PLAYERFLAG_USERTAKEN;
    JOY_kickmeterstart();
}

// RUNUP_KICKSTARTED is returned by exactly one call per kick, so one-time effects can hang on it.
// RUNUP_KEYFRAME tells the caller to launch now, and the step must end then, because the next call
// could report it again.
enum RunUp { RUNUP_RUNNING, RUNUP_KICKSTARTED, RUNUP_KEYFRAME };

// Runs on the heading until past the run-up end, then starts the kick action; afterwards reports the
// key frame. An action that ends without a key frame launches all the same, so no kicker is left
// standing with the ball.
static RunUp runup(PlayerRec* p, uint16_t heading, int32_t action, bool stop)
{
    ObjRecord* body = p->body;
    if (p->work[K_KICKED] == 0) {
        // Compared with >= and <= rather than for equality, because one move can carry him beyond
        // the end.
        bool passed = p->work[K_DIR] > 0 ? body->pos[1] >= p->work[K_END] : body->pos[1] <= p->work[K_END];
        if (!passed) {
            ASSIGN_move(p, MOVE_RUN, heading, heading, SPEED_FULL);
            return RUNUP_RUNNING;
        }
        // On answers 2 and 3 the down animation is put on directly and the key frame bit is set by
        // hand, so the following call can report the key frame without waiting for the kick
        // animation.
        int32_t answer = PLAYER_setaction(p, action, nullptr);
        if (answer == 2 || answer == 3) {
            PLAYER_setanimdirect(p, ACTION_DOWN);
            body->flags |= BODY_KEYFRAME;
        }
        body->flags |= BODY_SPECIALMOVE;
        // Only the field goal asks for the stop. The punter and the kickoff kicker keep their
        // momentum through the kick.
        if (stop)
            body->vel[0] = body->vel[1] = body->vel[2] = 0;
        p->work[K_KICKED] = KICKED;
        return RUNUP_KICKSTARTED;
    }
    // Once no action is pending, the special move bit is dropped and the call counts as a key
    // frame, whether or not the bit for one was ever seen.
    bool running = (body->flags & OBJF_ACTIONPENDING) != 0;
    if (!running)
        body->flags &= ~BODY_SPECIALMOVE;
    return (body->flags & BODY_KEYFRAME) || !running ? RUNUP_KEYFRAME : RUNUP_RUNNING;
}

// The after-whistle watch for a late hit on the kicker.
static void watchkicker(PlayerRec* p) { ASSIGN_give(p, ASSIGN_cmd(STEP_AFTERWHISTLE, 1, 20)); }

// ---------------------------------------------------------------------------------------------
// Return scheme

void ASSIGND_mirrorreturnstep(AssignmentCommand* step)
{
    // Directions have 128 steps to the circle with 0 straight up the field, so negating swaps left
    // and right: 16 becomes 112, while 0 and 64 stay. Targets 0 to 9 are reversed, 3 becoming 6,
    // but 10 and 0xFF are orders rather than list entries and must stay as they are. Applying it
    // twice restores the step.
    step->param[1] = uint8_t(-step->param[1] & 0x7F);
    if (step->param[2] < 10)
        step->param[2] = uint8_t(9 - step->param[2]);
}

// The first queued return-blocker step of the player; null when none.
static AssignmentCommand* firstreturnstep(PlayerRec* p)
{
    if (!p)
        return nullptr;
    // The whole queue is searched, not just its head, so a return step that waits behind another
    // one is still found and mirrored.
    for (AssignmentCommand& step : p->queue)
        if (step.code == 36)
            return &step;
    return nullptr;
}

// Scheme 2 leaves the return as the play has it, and scheme 1 mirrors it in the players' queues.
// Call it once per kick, after the launch, because it reads the ball's state and landing x and a
// second call would mirror the steps back. Any nonzero scheme also releases the blockers, who wait
// in PHASE_WAIT while it is 0.
void ASSIGND_setreturnscheme(int side)
{
    uint8_t scheme = 2;
    uint32_t size = 0;
    const uint8_t* play = PLAY_current(side, &size);
    // The kind sits from bit 13 up in the little-endian word at bytes 2 and 3, hence the size
    // check of 4. Plays of another kind keep scheme 2.
    if (play && size >= 4 && ((play[2] | play[3] << 8) & PLAYWORD_KIND) >> 13 == 3) {
        // The side test is reversed between punts and other kicks: a landing x above 0 mirrors the
        // return on a punt but leaves it alone on a kickoff.
        if (ball.state == BALL_PUNT)
            scheme = ball.targetx <= 0 ? 2 : 1;
        else
            scheme = ball.targetx > 0 ? 2 : 1;
    }
    defenceorders.returnscheme = scheme;
    if (scheme != 1)
        return;
    // Slots 0 to 9 are handled as neighbouring pairs that trade jobs before mirroring. If slot 0
    // had direction 10 and target 3, slot 1 ends up with direction 118 and target 6. When only one
    // of a pair has a return step, it is mirrored without a trade.
    for (int slot = 0; slot < 10; slot += 2) {
        AssignmentCommand* a = firstreturnstep(PLAYER_get(side, slot));
        AssignmentCommand* b = firstreturnstep(PLAYER_get(side, slot + 1));
        if (a && b)
            std::swap(a->param, b->param);
        if (a)
            ASSIGND_mirrorreturnstep(a);
        if (b)
            ASSIGND_mirrorreturnstep(b);
    }
}

// ---------------------------------------------------------------------------------------------
// Punt (32)

int16_t ASSIGND_puntstart(PlayerRec* player)
{
    bool freekick = PlayFlags & PLAYFLAG_FREEKICK;
    runupstart(player, freekick ? -2 * YARD : 2 * YARD);
    // The run-up speed comes from these fixed ratings instead of the punter's own. His kick power
    // and accuracy are untouched, as the launch still reads them. User control is blocked only for
    // the free kick, and puntlaunch gives it back.
    if (freekick) {
        PlayFlags |= PLAYFLAG_NOUSERCONTROL;
        player->ratings.speed = -40;
        player->ratings.agility = 0;
    } else {
        player->ratings.speed = 304;
        player->ratings.agility = 255;
    }
    commentgameevent(17, 1, 0);
    return 0;
}

// The computer's punt: distance and sideways in sixteenths, and its heading.
static void computerpunt(const PlayerRec* p, bool freekick, int32_t* distance, int32_t* sideways, uint16_t* heading)
{
    // With power 160 and a draw of 20 the distance is 20 + 160 + 576 = 756 sixteenths, a little
    // over 47 yards. The sideways spread is drawn from a range that shrinks as accuracy grows.
    int32_t power = p->ratings.kickpower, accuracy = p->ratings.kickaccuracy;
    int32_t c = KIT_draw(power, RAND_HERE);
    int32_t e = KIT_draw(382 - accuracy, RAND_HERE);
    int32_t f = KIT_draw(100, RAND_HERE);
    int32_t d = c + power + 36 * 16;
    int32_t spread = e;
    bool corner = false;
    if (!freekick) {
        int32_t m = KIT_draw(100, RAND_HERE);
        bool shank = false;
        if (ball.spoty <= 0) {
            // From 20 yards or more behind y 0 he just kicks long. Nearer than that, a draw below
            // 45 is still a plain punt, 45 to 51 aims for the corner with half the spread, and 52
            // up risks a bad kick. Beyond y 0 he goes for the corner unless the draw is above 96.
            if (ball.spoty <= -20 * YARD || m < 45) {
            } else if (m < 52) {
                corner = true;
                spread /= 2;
            } else {
                shank = true;
            }
        } else if (m > 96) {
            shank = true;
        } else {
            corner = true;
        }
        // The risk comes true only when a second draw beats his accuracy. The spread grows first,
        // from the full distance, and then the distance drops: 800 sixteenths adds 160 to the
        // spread and leaves 600.
        if (shank && KIT_draw(300, RAND_HERE) > accuracy) {
            spread += d / 5;
            d -= d / 4;
        }
    }
    *sideways = KIT_draw(2, RAND_HERE) == 0 ? spread : -spread;
    *distance = d;
    // The corner heading is taken from where the punter stands to a sideline point at y 45 yards,
    // left or right by the earlier draw. In all other cases the caller's straight heading stays.
    if (corner)
        *heading = uint16_t(fieldgeo::headingto(p, f < 50 ? -25 * YARD : 25 * YARD, 45 * YARD));
}

// The order matters: the ball is released, placed in front of the punter and launched, and only
// then come the wind, which needs the flight time, and the return scheme, which needs the ball's
// state and landing point.
static void puntlaunch(PlayerRec* p, bool freekick)
{
    PlayFlags &= ~(PLAYFLAG_HANDOFFPENDING | PLAYFLAG_READORDER | PLAYFLAG_NAMEDRECEIVERS);
    PlayFlags |= PLAYFLAG_CROSSEDLINE;
    ANIM_lookat(p, ballbody(), 60);
    if (freekick) {
        PlayFlags &= ~PLAYFLAG_NOUSERCONTROL;
        BALL_release(BALL_KICKOFF);
    } else {
        BALL_release(BALL_PUNT);
        DISP_showtimer();
    }
    kicksound();
    uint16_t heading = freekick ? 2048 : 0;
    int32_t distance, sideways;
    if (aiming()) {
        JOY_kickmeterstop();
        // With a meter value of 16 and power 160 this gives 96 * 46 * 1120 / 5760 = 858
        // sixteenths, about 53 yards.
        int32_t m = JOY_kickmetervalue();
        // Accuracy 160 gives a range of 224, and taking off half of it centres the error on the
        // aim. The user's aim counts double, and negative on a free kick, because that kick goes
        // down the field and left and right change places.
        int32_t s = (24 - p->ratings.kickaccuracy / 16) * 16;
        distance = int32_t(int64_t(3 * m + 48) * (p->ratings.kickpower / 16 + 36) * 1120 / 5760);
        sideways = KIT_draw(s, RAND_HERE) + aimoffset(p) * (freekick ? -2 : 2) - s / 2;
        JOY_endpassaim();
    } else {
        computerpunt(p, freekick, &distance, &sideways, &heading);
    }
    distance = KIT_tenth(distance, USET_byte(USET_PUNTLENGTH));
    sideways = KIT_tenth(sideways, narrower(USET_byte(USET_PUNTACCURACY)));
    // The flight starts one yard in front of him in the kicking direction and a yard and a half
    // up, wherever the ball was in his hands.
    if (ObjRecord* body = ballbody()) {
        body->pos[0] = p->body->pos[0];
        body->pos[1] = p->body->pos[1] + (freekick ? -YARD : YARD);
        body->pos[2] = 3 * YARD / 2;
    }
    // Shifting by 16 turns sixteenths of a yard into field units. The sideways error is added
    // straight to x, even when the heading points at a corner.
    int32_t offset[2];
    PHYS_polartovec(heading, offset, distance << 16);
    offset[0] += sideways << 16;
    // Launch power is lowest near 800 sixteenths, 50 yards, and rises on both sides of it. For 756
    // and kick power 160 it is (1 - 6 + 45) / 2 = 20, plus 4 from the low three bits of the
    // distance, which vary the kick slightly.
    int32_t beyond = distance <= 800 ? 800 - distance : distance - 800;
    int32_t power = ((beyond >> 5) - p->ratings.kickpower / 24 + 45) / 2 + (distance & 7);
    BALL_launchflat(offset, power);
    PHYS_winddrift(ball.flighttime);
    BALL_orientflight(102, 0);
    ballkicker = p;
    PLAYER_nearesttoball(freekick ? offenceside : defenceside);
    KIT_logevent(freekick ? EVENT_KICKOFFKICKED : EVENT_PUNTKICKED, p);
    if (!freekick)
        watchkicker(p);
    PlayFlags |= PLAYFLAGS_KICKED;
    ASSIGND_setreturnscheme(freekick ? offenceside : defenceside);
}

int16_t ASSIGND_punt(PlayerRec* player)
{
    // He waits here until he holds the ball, so the run-up begins only then, though its end was
    // fixed when the step started.
    if (gamestate.ballcarrier != player)
        return 0;
    bool freekick = PlayFlags & PLAYFLAG_FREEKICK;
    if (runup(player, freekick ? 2048 : 0, ACTION_PUNT, false) != RUNUP_KEYFRAME)
        return 0;
    puntlaunch(player, freekick);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Field goal or try (33)

int16_t ASSIGND_fieldgoalstart(PlayerRec* player)
{
    runupstart(player, 3 * YARD);
    ANIM_lookat(player, ballbody(), 360);
    return 0;
}

// The wind's push on a kick from the spot, as an x offset in field units.
static int32_t windcorrection()
{
    // The heading is turned by about half a circle of 4096 when the main view is mirrored. The
    // push grows with the distance left to y 53 yards: wind speed 10 with 20 yards to go gives a
    // length of 102400, about a tenth of a yard. The product needs 64 bits, as even that example
    // overflows 32.
    int32_t heading = envconditions.winddirection + (viewmirrored(mainview()) ? 2047 : 0);
    int64_t length = (int64_t(envconditions.windspeed) * 256 * (int64_t(53) * YARD - ball.spoty) >> 16) / 8;
    int32_t v[2];
    PHYS_polartovec(heading, v, int32_t(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX)));
    return v[0];
}

static int16_t fieldgoallaunch(PlayerRec* p)
{
    // If nobody holds the ball any more, the step ends before any sound, comment or release.
    if (!gamestate.ballcarrier)
        return 1;
    PlayFlags &= ~(PLAYFLAG_HANDOFFPENDING | PLAYFLAG_NAMEDRECEIVERS);
    kicksound();
    commentgameevent(17, 2, 0);
    BALL_release(BALL_FIELDGOAL);
    int32_t power = p->ratings.kickpower, accuracy = p->ratings.kickaccuracy;
    int setting = narrower(USET_byte(USET_FGACCURACY));
    int32_t offset[2];
    if (aiming()) {
        JOY_kickmeterstop();
        int32_t m = JOY_kickmetervalue();
        // Meter 16 and power 160 give 430 + 352 = 782 sixteenths, near 49 yards, less the draw.
        // The spread grows with distance as well as poor accuracy: accuracy 155 at 768 sixteenths
        // gives 50 * 48 / 48 = 50, centred on the aim.
        int32_t d = int32_t(int64_t(m) * power * 43 / 256) - KIT_draw(48, RAND_HERE) + 22 * 16;
        int32_t g = ((255 - accuracy) >> 1) * (d / 16) / 48;
        int32_t sideways = aimoffset(p) + KIT_draw(g, RAND_HERE) - g / 2;
        sideways = KIT_tenth(sideways, setting);
        // The doubling comes after the spread is worked out, here and in the computer's branch, so
        // the longer kick gets no extra error from it.
        if (CODE_isactive(64))
            d *= 2;
        JOY_endpassaim();
        offset[0] = sideways << 16;
        offset[1] = d << 16;
    } else {
        // Unlike the aimed branch, this distance is already in field units. The shift by 19 in the
        // next line turns it into half yards for the spread, so 720 sixteenths counts as 90.
        int32_t d = (power * 2 + KIT_draw(176, RAND_HERE) + 20 * 16) << 16;
        int32_t e = (((255 - accuracy) >> 3) + 16) * (d >> 19) / 24;
        // A draw above his accuracy makes this a poor kick with three times the spread, though it
        // can still land near the middle.
        if (KIT_draw(315, RAND_HERE) > accuracy)
            e *= 3;
        int32_t sideways = KIT_draw(e, RAND_HERE) - e / 2;
        sideways = KIT_tenth(sideways, setting);
        if (CODE_isactive(64))
            d *= 2;
        int32_t from[2] = {ball.spotx, ball.spoty};
        if (ObjRecord* body = ballbody()) {
            from[0] = body->pos[0];
            from[1] = body->pos[1];
        }
        // He aims at the middle of the field at y 65 yards from where the ball really is, or from
        // the spot without a ball body. The wind's push is taken off in advance because
        // PHYS_winddrift is applied after the launch.
        int32_t line[2] = {-from[0], 65 * YARD - from[1]};
        PHYS_polartovec(PHYS_vectoangle(line), offset, d);
        offset[0] += (sideways << 16) - windcorrection();
    }
    setballheight(YARD / 4);
    // The power follows the distance up the field, one step for every 4 yards on a base of 8: 782
    // sixteenths gives 12 + 8 = 20.
    BALL_launchflat(offset, (offset[1] >> 22) + 8);
    PHYS_winddrift(ball.flighttime);
    BALL_setspin();
    ballkicker = p;
    KIT_logevent(EVENT_GOALKICK, p);
    watchkicker(p);
    return 1;
}

int16_t ASSIGND_fieldgoal(PlayerRec* player)
{
    // Returning 1 ends the step without a kick. That happens when he celebrates or has been hit,
    // or when the holder has the ball and is moving or being wrapped up.
    if (PLAYER_maybecelebrate(player, 1) || player->hitmeter != 0)
        return 1;
    PlayerRec* holder = gamestate.ballcarrier;
    if (holder && holder != player && (PLAYER_moving(holder) || ASSIGN_current(holder) == STEP_WRAPCARRIER))
        return 1;
    switch (runup(player, 512, ACTION_KICK, true)) {
    case RUNUP_RUNNING:
        return 0;
    case RUNUP_KICKSTARTED:
        REF_showsignal(37, 11);
        return 0;
    case RUNUP_KEYFRAME:
        break;
    }
    return fieldgoallaunch(player);
}

// ---------------------------------------------------------------------------------------------
// Holder (34)

static void kneel(PlayerRec* p, int16_t value, bool now)
{
    // Without now only the value in the action's parameters changes and no action is started,
    // which lets the holder alter his kneel after the kick without beginning it again.
    ActionParams* params = PLAYER_requestaction(p, ACTION_HOLD);
    params->values[0] = value;
    if (now)
        PLAYER_setaction(p, ACTION_HOLD, params);
}

int16_t ASSIGND_holderstart(PlayerRec* player)
{
    // He is stopped and given the lineman's collision shape while he kneels. ASSIGND_holder puts
    // the standing shape back once he has the ball or the kick breaks down.
    kneel(player, 2, true);
    player->body->vel[0] = player->body->vel[1] = player->body->vel[2] = 0;
    COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_LINEMAN]);
    return 0;
}

int16_t ASSIGND_holder(PlayerRec* player)
{
    if (PLAYER_maybecelebrate(player, 1))
        return 1;
    bool carrier = gamestate.ballcarrier == player;
    PlayerRec* kicker = ASSIGND_playkicker();
    // The kick is off when the holder is hit or moves with the ball, or when the kicker is hit. He
    // must stand and regain the standing shape before he is handed his next step, or he would play
    // on with the kneeling setup.
    if ((carrier && (player->hitmeter != 0 || PLAYER_moving(player))) || (kicker && kicker->hitmeter != 0)) {
        PLAYER_setaction(player, ACT_STAND, nullptr);
        COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_STANDING]);
        ASSIGN_give(player, ASSIGN_cmd(9));
        PLAYER_checkusercontrol(player);
        return 1;
    }
    // After the kick the step never finishes by itself in this state, so he stays down instead of
    // joining the play.
    if (ball.state == BALL_FIELDGOAL) {
        kneel(player, 0, false);
        return 0;
    }
    if (ball.state == BALL_KICKOFF) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_PURSUE));
        return 1;
    }
    if (carrier)
        COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_STANDING]);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Kickoff (35)

int16_t ASSIGND_kickoffstart(PlayerRec* player)
{
    // The distance is negative because a kickoff goes down the field, towards -y. User control
    // stays blocked until ASSIGND_kickoff launches the ball.
    runupstart(player, -KICKOFF_RUNUP);
    PlayFlags |= PLAYFLAG_NOUSERCONTROL;
    player->ratings.speed = 255;
    player->ratings.agility = 180;
    ANIM_lookat(player, ballbody(), 360);
    commentgameevent(17, 0, 0);
    return 0;
}

// Filled by aimedkickoff or computerkickoff. Type and power go to BALL_launch unchanged: 1 with 25
// is the usual pair, 2 with 35 belongs to a ball kicked from the ground, and 3 to a kick of half
// length.
struct KickoffLaunch {
    int32_t g;        // along the field, sixteenths (negative: down the field)
    int32_t f;        // sideways, sixteenths
    int32_t type;
    int32_t power;
};

static KickoffLaunch aimedkickoff(const PlayerRec* p)
{
    JOY_kickmeterstop();
    int32_t m = JOY_kickmetervalue();
    int32_t power = p->ratings.kickpower;
    // The meter is turned into a negative distance of at least 14 yards: 5 would give -175 and is
    // held at -224, while 10 gives -510.
    int32_t f = std::min(160 - 67 * m, -224);
    KickoffLaunch k{0, 0, 1, 25};
    switch ((p->work[K_AIM] >> 12) & 0xF) {
    case 0x9:   // onside
        setballheight(2);
        f -= KIT_draw(128, RAND_HERE) + power / 2 + 48;
        k.type = 2;
        k.power = 35;
        break;
    case 0xA:
        f = (f - KIT_draw(128, RAND_HERE) - power - 48) / 2;
        k.type = 3;
        break;
    default:
        // A weak meter decides between a real kick and a roller. Meter 8 gives -376 and gets the
        // kicker's power added, while 7 gives -309 and leaves the ball on the ground with only the
        // draw added.
        if (f < -320) {
            f -= KIT_draw(128, RAND_HERE) + power + 48;
        } else {
            setballheight(2);
            f -= KIT_draw(128, RAND_HERE);
        }
        break;
    }
    k.g = f;
    k.f = aimoffset(p) * -2;
    JOY_endpassaim();
    return k;
}

// Kinds 253 to 255 are -3 to -1 stored as bytes and are the same kicks as 3 to 1, sent to the
// other side by the negation at the end. For kind 0, power 160 and a draw of 80 give 80 - 160 -
// 928 = -1008, 63 yards.
static KickoffLaunch computerkickoff(const PlayerRec* p, uint8_t kind)
{
    int32_t power = p->ratings.kickpower;
    KickoffLaunch k{0, 0, 1, 25};
    switch (kind) {
    case 0:
        k.g = KIT_draw(160, RAND_HERE) - power - 928;
        k.f = KIT_draw(133, RAND_HERE) - 66;
        break;
    case 1: case 255:
        k.g = KIT_draw(64, RAND_HERE) - 192;
        k.f = KIT_draw(100, RAND_HERE) + 120;
        break;
    case 2: case 254:
        k.g = (KIT_draw(160, RAND_HERE) - power - 928) / 2;
        k.f = KIT_draw(100, RAND_HERE) + 40;
        k.type = 3;
        break;
    case 3: case 253:
        k.g = KIT_draw(160, RAND_HERE) - power / 2 - 928;
        setballheight(2);
        k.f = KIT_draw(100, RAND_HERE) + 40;
        k.type = 2;
        k.power = 35;
        break;
    default:   // 4..252: no distance
        break;
    }
    if (kind >= 253)
        k.f = -k.f;
    return k;
}

int16_t ASSIGND_kickoff(PlayerRec* player)
{
    if (runup(player, 2304, ACTION_KICK, false) != RUNUP_KEYFRAME)
        return 0;
    kicksound();
    // The normal height has to be set before the launch is chosen, because the helpers lower the
    // ball further for kicks along the ground.
    setballheight(YARD / 16);
    BALL_release(BALL_KICKOFF);
    PlayFlags |= PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE;
    PlayFlags &= ~(PLAYFLAG_READORDER | PLAYFLAG_HANDOFFPENDING | PLAYFLAG_NOUSERCONTROL);
    // The computer's kick kind is the first parameter of the current step, so it must be read
    // before the step is finished.
    KickoffLaunch k = aiming() ? aimedkickoff(player) : computerkickoff(player, player->queue[0].param[0]);
    k.g = KIT_tenth(k.g, USET_byte(USET_KICKOFFLENGTH));
    PlayFlags |= PLAYFLAGS_KICKED;
    int32_t offset[2] = {k.f << 16, k.g << 16};
    BALL_launch(offset, k.power, k.type);
    PHYS_winddrift(ball.flighttime);
    BALL_setspin();
    ballkicker = player;
    KIT_logevent(EVENT_KICKOFFKICKED, player);
    // On a kickoff the receiving team is the offence side, so the nearest player and the return
    // scheme are looked up there.
    PLAYER_nearesttoball(offenceside);
    ASSIGND_setreturnscheme(offenceside);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Return blocker (36): p1 the distance in quarter yards, p2 the direction / 32, p3 the target
// (0xFF block at once, 10 hold, else the entry of the kicking team's order list he blocks).

enum : int32_t { PHASE_WAIT = 0, PHASE_RUN = 1, PHASE_ARRIVED = 2, PHASE_HOLD = 4 };
constexpr uint8_t RETURN_BLOCKNOW = 0xFF;
constexpr uint8_t RETURN_HOLD = 10;

// The side that kicks this play: the kicker's, else the defence on a kickoff and the offence on
// other kicks.
static int kickingside()
{
    if (PlayerRec* kicker = ASSIGND_playkicker())
        return kicker->side;
    return gamestate.down == DOWN_KICKOFF ? defenceside : offenceside;
}

static int16_t block(PlayerRec* p, uint8_t entry = 0)
{
    // The same entry goes into all three parameters. The constant 1 lets callers return this call
    // directly and end their own step.
    ASSIGN_give(p, ASSIGN_cmd(STEP_RUNBLOCK, entry, entry, entry));
    return 1;
}

int16_t ASSIGND_returnstart(PlayerRec* player)
{
    // For a player the user has taken, the phase and target are left alone. The flag is noted for
    // everyone, so that ASSIGND_return can tell when it changes.
    if (!(player->flags & PLAYERFLAG_USERTAKEN)) {
        player->work[R_PHASE] = PHASE_WAIT;
        player->work[R_TX] = player->work[R_TY] = 0;
    }
    player->work[R_DIRFLAG] = int32_t(PlayFlags & PLAYFLAG_POSSCHANGED);
    return 0;
}

// The hold: keeps his distance ahead of the carrier, or waits between the landing point and the
// kicking team; blocks once the nearest coverage man comes within 4 yards.
static int16_t hold(PlayerRec* p, PlayerRec* carrier)
{
    int32_t y = p->body->pos[1];
    if (carrier) {
        int64_t beyond = int64_t(y) - carrier->body->pos[1];
        // Between 7 and 14 yards ahead of the carrier no new move is given. That gap keeps him
        // from switching back and forth around one distance.
        if (beyond <= 7 * YARD)
            ASSIGN_move(p, MOVE_RUN, 0, 0, SPEED_FULL);
        else if (beyond > 14 * YARD)
            ASSIGN_move(p, MOVE_RUN, 2048, 2048, SPEED_FULL);
    } else {
        // He stands only when a landing point is known, he is up the field from it and more than
        // 40 yards from the spot. Otherwise he runs up the field to meet the coverage.
        bool stand = ball.targetx != BALL_NOTARGET && y > ball.targety && int64_t(ball.spoty) - y > 40 * YARD;
        if (!stand)
            ASSIGN_move(p, MOVE_RUN, 0, 0, SPEED_FULL);
    }
    PlayerRec* cover = PLAYER_get(kickingside(), defenceorders.yorder[10]);
    // There is no lower bound, so a coverage man who has already got behind him sets off the block
    // too.
    if (cover && cover->body && int64_t(cover->body->pos[1]) < int64_t(y) + 4 * YARD)
        return block(p);
    return 0;
}

// The phases of the computer's blocker; 1 when he went on to another step.
static int16_t returnphases(PlayerRec* p, PlayerRec* carrier)
{
    const uint8_t* q = p->queue[0].param;
    switch (p->work[R_PHASE]) {
    case PHASE_WAIT: {
        // The wait is needed because ASSIGND_setreturnscheme may still rewrite the direction and
        // target in the queue. A target point worked out earlier would belong to the unmirrored
        // return.
        if (defenceorders.returnscheme == 0)
            return 0;
        int32_t direction = q[1];
        // When possession has already changed on a play that is not a kickoff, the direction is
        // turned half a circle: 16 becomes 80.
        if (gamestate.down != DOWN_KICKOFF && (PlayFlags & PLAYFLAG_POSSCHANGED))
            direction = (direction - 64) & 0x7F;
        int32_t v[2];
        // A distance of 40 quarter yards is 10 yards, and direction 64 times 32 is heading 2048,
        // straight down the field. The clamps keep the point in reach, so a long order near a
        // sideline ends at x 25 yards.
        PHYS_polartovec(direction * 32, v, q[0] * (YARD / 4));
        p->work[R_TX] = int32_t(std::clamp<int64_t>(int64_t(p->body->pos[0]) + v[0], -25 * YARD, 25 * YARD));
        p->work[R_TY] = int32_t(std::clamp<int64_t>(int64_t(p->body->pos[1]) + v[1], -60 * YARD, 57 * YARD));
        p->work[R_PHASE] = PHASE_RUN;
        return 0;
    }
    case PHASE_RUN: {
        int32_t tx = p->work[R_TX], ty = p->work[R_TY];
        // Two thirds of a yard is close enough. Asking for the exact point could leave him running
        // to and fro across it.
        if (fieldgeo::distto(p, tx, ty) <= 2 * YARD / 3) {
            p->work[R_PHASE] = PHASE_ARRIVED;
        } else {
            uint16_t h = uint16_t(fieldgeo::headingto(p, tx, ty));
            ASSIGN_move(p, MOVE_RUN, h, h, SPEED_FULL);
        }
        return 0;
    }
    case PHASE_ARRIVED: {
        if (q[2] == RETURN_BLOCKNOW)
            return block(p);
        if (q[2] == RETURN_HOLD) {
            p->work[R_PHASE] = PHASE_HOLD;
            return 0;
        }
        // The cover list is the first ten entries of the offence's key list.
        uint8_t i = 0;
        // The list holds numbers one higher than the targets, so target 3 looks for a 4. The
        // position found, not the number, goes to the block step, and it is 10 when there is no
        // match.
        while (i < 10 && offencedata.keylist[i] != q[2] + 1)
            i++;
        return block(p, i);
    }
    case PHASE_HOLD:
        return hold(p, carrier);
    default:
        return 0;
    }
}

int16_t ASSIGND_return(PlayerRec* player)
{
    int32_t dirflag = int32_t(PlayFlags & PLAYFLAG_POSSCHANGED);
    if (player->flags & PLAYERFLAG_USERTAKEN) {
        player->work[R_DIRFLAG] = dirflag;
        return 0;
    }
    if (PLAYER_maybecelebrate(player, 1))
        return 1;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier == player) {
        ASSIGN_give(player, ASSIGN_cmd(9));
        return 0;
    }
    bool landing = ball.targetx != BALL_NOTARGET;
    // On a short kickoff, landing less than 30 yards from the spot, the blocker gets no orders.
    // The stored flag is not updated here, so a change of possession is still noticed by a later
    // call that gets past this test.
    if (gamestate.down == DOWN_KICKOFF && landing && int64_t(ball.spoty) - ball.targety < 30 * YARD)
        return 0;
    if (player->side != kickingside()) {
        if (carrier && (PlayFlags & PLAYFLAG_CROSSEDLINE)) {
            ASSIGN_give(player, ASSIGN_cmd(STEP_PURSUE));
            return 1;
        }
        bool passflight = !carrier && ball.state == BALL_FORWARDPASS;
        // On a play not flagged as a kick he has to notice the run or pass by a draw in each call.
        // Awareness 160 gives a limit of 10 against a draw of 140, so a more aware player tends to
        // react sooner. A pass that has crossed the line gets step 12 instead of the pursuit.
        if ((carrier || passflight) && !(PlayFlags & PLAYFLAG_KICKPLAY) &&
            KIT_draw(140, RAND_HERE) < player->ratings.awareness / 16) {
            bool goforball = passflight && (PlayFlags & PLAYFLAG_CROSSEDLINE);
            ASSIGN_give(player, ASSIGN_cmd(goforball ? 12 : STEP_PURSUE));
            return 1;
        }
    } else if ((PlayFlags & PLAYFLAG_POSSCHANGED) && (landing || carrier)) {
        // The landing point is preferred over the carrier. A blocker at y 20 yards turns to
        // blocking once that y is above 15 yards, since the ball is then level with him or nearly
        // so.
        int64_t y = landing ? ball.targety : carrier->body->pos[1];
        if (y > int64_t(player->body->pos[1]) - 5 * YARD)
            return block(player);
    }
    // A change of possession turns the stored target half a circle about the field's centre, so
    // (10, -30) becomes (-10, 30). It must happen before the phases run, and the new flag is
    // stored afterwards so that each change turns the point once.
    if (player->work[R_DIRFLAG] != dirflag) {
        player->work[R_TX] = -player->work[R_TX];
        player->work[R_TY] = -player->work[R_TY];
    }
    int16_t done = returnphases(player, carrier);
    player->work[R_DIRFLAG] = dirflag;
    return done;
}
