// The ball's per-tick state routines and its contact routines: the catch and deflection contest,
// interceptions, recoveries, fair catches, muffs, blocked kicks, downed punts, the goal posts.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gamestats.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/matchrand.h"
#include "match/officials.h"
#include "assign/compiler.h"
#include "match/adjudicate.h"
#include "match/result.h"
#include "match/clocks.h"
#include "match/liverules.h"
#include "match/playscripts.h"
#include "match/signals.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "modes/challenges.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/matchsounds.h"
#include "scene/commentary.h"

// Decides each tick what becomes of a live ball, and settles each contact between it and a player,
// an official or a goal post. BALL_runstate picks the flight routine by ball.state, and
// BALL_touchplayer picks the contest for the same state when the ball meets a player. A contest
// that is won goes through BALL_gainpossession or BALL_givecarrier; one that is lost tips or pops
// the ball, or lets it fly on. The routines share the ball record, PlayFlags and offenceside,
// which can change sides within one call, so tests on them must keep their place before or after
// REF_changepossession. Positions count 0x100000 to the yard, so a shift by 16 gives sixteenths.
static constexpr int32_t SIDELINE = 25 * YARD;
static constexpr int32_t ENDLINE = 60 * YARD;
static constexpr int32_t GOALWIDTH = 3 * YARD;               // inside the uprights
static constexpr int32_t UPRIGHT = 0x370000;                 // 3.4375 yards: the uprights' outer edge
static constexpr int32_t CROSSBAR = 0x300000;                // 3 yards
static constexpr int32_t CROSSBARTOP = 0x370000;
static constexpr int32_t POSTTOP = 0xD70000;                 // 13.4375 yards

// Secret codes read here.
enum : int { CODE_EASYINTERCEPT = 61, CODE_HARDINTERCEPT = 63, CODE_SURECATCH = 66, CODE_PICKSCORES = 73 };

// Slider bytes of the settings.
enum : int { USET_WRCATCHING = 23, USET_PASSKNOCKDOWN = 27, USET_INTERCEPTIONS = 28 };

// Game statistic credited to a receiver who drops a catchable pass.
constexpr int32_t STAT_DROPS = 17;

// Steps named here.
enum : uint8_t { STEP_CATCHDIVE = 5, STEP_CARRIER = 9, STEP_BLOCKFORCARRIER = 17, STEP_CARRIERRUN = 36,
                 STEP_CATCH = 40, STEP_CARRIEREND = 42 };

static bool arcade() { return arcademode != 0; }
static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool onoffence(const PlayerRec* player) { return player->side == offenceside; }
// The low six bits hold the position code. The top two bits are separate and are tested by
// themselves in BALL_touchpunt.
static uint8_t poscode(const PlayerRec* player) { return player->ratings.position & 0x3F; }
// The launch target doubles as the mark that a ball is still on its first flight. Landing or
// possession clears it, and the kick contests read it to tell a kick in the air from one that has
// come down.
static bool targetset() { return ball.targetx != BALL_NOTARGET; }
static int16_t sixteenths(int32_t v) { return int16_t(GAME_sixteenths(v)); }

// A step that keeps a player out of every ball contest.
static bool busy(const PlayerRec* player)
{
    uint8_t code = ASSIGN_current(player);
    return code == STEP_LIE || code == STEP_WRAPTACKLER || code == STEP_WRAPCARRIER || code == STEP_WRAPJOIN;
}

// Height of the ball above the player's body, in sixteenths of a yard.
static int32_t heightabove(const ObjRecord* body, const PlayerRec* player)
{
    return int32_t((int64_t(body->pos[2]) - player->body->pos[2]) >> 16);
}

// Logs op 31 for a player at his position.
static void logtouch(PlayerRec* player)
{
    // The event record is shared, so its fields must be filled before GAME_logevent is called.
    gamestate.event.op = EVENT_TOUCHED;
    gamestate.event.x = sixteenths(player->body->pos[0]);
    gamestate.event.y = sixteenths(player->body->pos[1]);
    gamestate.event.player = player;
    GAME_logevent();
}

// Logs an op at the ball with the player (or none).
static void logatball(uint8_t op, PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    gamestate.event.op = op;
    gamestate.event.x = sixteenths(body->pos[0]);
    gamestate.event.y = sixteenths(body->pos[1]);
    gamestate.event.player = player;
    GAME_logevent();
}

// ---------------------------------------------------------------------------------------------
// State routines

using BallStateFn = void (*)();

// Indexed directly by ball.state, so the rows must stay in the order of the state enum. A null row
// means the state has no work per tick.
static const BallStateFn ballstates[BALL_STATES] = {
    BALL_stopdisptimer,  // 0 dead or held
    nullptr,             // 1 at the spot
    BALL_pitchflight,    // 2 pitch
    BALL_passflight,     // 3 forward pass
    BALL_kickland,       // 4 kickoff
    BALL_puntflight,     // 5 punt
    BALL_kickland,       // 6 loose
    BALL_goalflight,     // 7 kick at goal
    BALL_kickland,       // 8 never set
    BALL_pitchflight,    // 9 snap
};

void BALL_runstate()
{
    if (ball.state >= 0 && ball.state < BALL_STATES && ballstates[ball.state])
        ballstates[ball.state]();
}

void BALL_stopdisptimer() { DISP_stoptimer(); }

void BALL_pitchflight()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    if (body->pos[2] > 0) {
        if (!targetset())
            return;
        // The product of the way still to go and the velocity turns negative once the ball has
        // passed its target. With the target 2 yards ahead in x and the ball moving toward it the
        // product is positive; one step beyond, it is negative. The receiver is then handed the
        // ball without a collision, so a pitch cannot slip past him, though BALL_touchpitch still
        // refuses a pitch that is rising. The 64-bit terms keep the products from overflowing.
        int64_t dot = (int64_t(ball.targetx) - body->pos[0]) * body->vel[0] +
                      (int64_t(ball.targety) - body->pos[1]) * body->vel[1];
        PlayerRec* target = gamestate.snapreceiver;
        if (dot < 0 && target && !busy(target))
            BALL_touchpitch(target);
        return;
    }
    commentgameevent(33, 0, 0);
    BALL_fumble();
}

void BALL_passflight()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    if (body->pos[2] <= 0) {
        int stadium = STAD_id;
        if (stadium == 46 || stadium == 101 || stadium == 156)
            SND_playeffect(18, 64, 16);
        else
            SND_playeffect(10, 102, 16);
        if ((PlayFlags & PLAYFLAG_BALLTOUCHED) && offenceside == 1)
            MSND_queue(20, 13);
        // Cleared before the outcome is chosen, so neither a grounded backward pass nor a dead
        // ball keeps a flight target. A backward pass stays in play as a fumble, while a forward
        // one is ruled incomplete.
        ball.targetx = BALL_NOTARGET;
        if (PlayFlags & PLAYFLAG_BACKWARDPASS) {
            BALL_fumble();
        } else {
            REF_incomplete();
            ball.state = BALL_DEAD;
            MSND_queue(20, offenceside == 0 ? 6 : 2);
        }
        return;
    }
    // The division comes first and drops the remainder. With 17 ticks flown and flighttime 23 the
    // limit is 3 * 5 = 15 and the sound stops; with 16 flown and flighttime 24 it is 18 and the
    // sound runs on.
    if (ball.flightticks >= 3 * (ball.flighttime / 4) && ball.passsound)
        SND_stopeffect(12);
    uint8_t camera = USET_byte(USET_CAMERA);
    if (ball.throwcamera < -1 || camera == 12)
        return;
    // A non-zero camera setting chooses the view by the depth of the throw: type 6 for a target
    // more than 15 yards past the line of scrimmage, otherwise type 5. Setting 0 waits until the
    // ticks flown reach half of flighttime.
    if (camera != 0)
        CAM_setalltype(int64_t(ball.targety) - ball.spoty > 15 * YARD ? 6 : 5);
    else if (ball.flightticks >= ball.flighttime / 2)
        CAM_setalltype(5);
}

void BALL_puntflight()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    if (!(PlayFlags & PLAYFLAG_POSSCHANGED)) {
        if (gamestate.down != DOWN_TRY) {
            // The kick counts as away once it is more than 8 yards past the line, is falling, or
            // has reached the 50-yard mark. Until possession has changed, BALL_touchpunt treats a
            // defender's touch as a block; afterwards the offence is the receiving side.
            if (int64_t(body->pos[1]) > int64_t(ball.spoty) + 8 * YARD || body->vel[2] < 0 ||
                body->pos[1] >= 50 * YARD) {
                if (!(practice() && MENU_practiceplayon()))
                    REF_changepossession();
                PlayFlags &= ~PLAYFLAG_OWNENDZONE;
            }
        } else {
            REF_endplayspot(40, 210);
            ball.state = BALL_DEAD;
            return;
        }
    }
    if (!(ball.spinflags & BALLSPIN_LANDED))
        return;
    DISP_stoptimer();
    // The first landing clears the target, so the new assignments are given once, and
    // BALL_touchpunt then sees a ball that can no longer be muffed. Later landings end the play
    // only in practice with play-on set.
    if (targetset()) {
        ball.targetx = BALL_NOTARGET;
        PLAYER_setteamassign();
    } else if (practice() && MENU_practiceplayon()) {
        REF_endplayspot(40, 210);
    }
}

void BALL_kickland()
{
    // Three states share this routine, but only a kickoff has work here, and only on its first
    // landing. Clearing the target also lifts the ban in BALL_touchkickoff that keeps the kicker
    // off his own kick.
    if (ball.state == BALL_KICKOFF && (ball.spinflags & BALLSPIN_LANDED) && targetset()) {
        PLAYER_setallassign();
        ball.targetx = BALL_NOTARGET;
    }
}

void BALL_postbounce()
{
    ObjRecord* body = BALL_body();
    SND_playeffect(18, 127, 16);
    SND_playeffect(18, 127, 16);
    // Puts the ball back where it was before this tick's motion, so it leaves from outside the
    // post. Height and vertical speed are kept. The caller must have made sure that the ball has a
    // body.
    body->pos[0] = ball.prevpos[0];
    body->pos[1] = ball.prevpos[1];
    // A full turn is 4096. Adding 512 plus a draw below 3072 turns the ball by at least 45 and
    // less than 315 degrees, so it cannot carry on close to its old course.
    int32_t direction = (BALL_direction() + 512 + RAND(3072)) & 0xFFF;
    int32_t cut = RAND(16384);
    // Keeps between about 37.5 and 62.5 percent of the horizontal speed: a speed of 1000 becomes
    // 625 when the cut is 0 and about 375 at the largest cut.
    int32_t speed = int32_t((int64_t(BALL_hspeed()) * (40960 - cut)) >> 16);
    int32_t v[2];
    PHYS_polartovec(direction, v, speed);
    body->vel[0] = v[0];
    body->vel[1] = v[1];
}

void BALL_goalflight()
{
    ObjRecord* body = BALL_body();
    if (!body || extradelay != 0)
        return;
    int32_t h = body->pos[2];
    bool missed = h == 0;
    bool good = false;
    if (!missed) {
        // A ball on the ground is a miss wherever it lies. One in the air is judged only when it
        // reaches the plane of the posts.
        if (body->pos[1] < ball.goalplaney)
            return;
        int64_t ax = std::abs(int64_t(body->pos[0]));
        if (ax > UPRIGHT || h < CROSSBAR) {
            missed = true;
        } else if ((ax < GOALWIDTH && h > CROSSBARTOP) || h > POSTTOP) {
            // Good means between the uprights and above the bar, or higher than the posts while
            // within their outer edges. At 3.2 yards from the middle, a ball 5 yards up strikes an
            // upright and one 14 yards up is good; at 2 yards from the middle and 3.2 yards up it
            // strikes the crossbar. What strikes the frame bounces with no result, and later ticks
            // judge it again.
            good = true;
        } else {
            BALL_postbounce();
            commentgameevent(18, body->vel[1] < 0 ? 2 : 3, 0);
            return;
        }
    }
    if (good) {
        gamestate.event.op = EVENT_GOALGOOD;
        GAME_logevent();
        REF_allofficialsaction(REFACT_KICKGOOD);
        REF_endplayspot(40, 210);
        commentgameevent(18, 0, 0);
        if (offenceside == 1)
            MSND_queue(20, 13);
    } else {
        gamestate.event.op = EVENT_GOALMISSED;
        GAME_logevent();
        REF_allofficialsaction(REFACT_KICKMISSED);
        commentgameevent(18, 1, 0);
        REF_endplayspot(40, 210);
    }
}

// ---------------------------------------------------------------------------------------------
// Contact routines

static ObjRecord* ballof(ObjRecord* a, ObjRecord* b)
{
    // The pair can come in either order. When the first body has no volume or is not the ball, the
    // second is taken to be the ball without a check.
    return (a->volume && a->volume->type == VOLUME_BALL) ? a : b;
}

uint16_t BALL_touchpost(ObjRecord*, ObjRecord*)
{
    if (ball.state < BALL_PITCH || ball.state > BALL_FIELDGOAL || !BALL_body())
        return 0;
    BALL_postbounce();
    BALL_setspin();
    return 1;
}

uint16_t BALL_touchofficial(ObjRecord*, ObjRecord*)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    int32_t h = body->pos[2] >> 16;
    // Heights here are sixteenths of a yard above the ground, so only a ball from 9/16 of a yard
    // up to just under 37/16 touches him. Higher and lower balls pass by.
    if (h > 8 && h < 37)
        BALL_deflect(nullptr);
    return 0;
}

uint16_t BALL_touchplayer(ObjRecord* a, ObjRecord* b)
{
    ObjRecord* body = ballof(a, b);
    ObjRecord* other = body == a ? b : a;
    auto* player = static_cast<PlayerRec*>(other->owner);
    // A held ball cannot be contested, and a player lying down or caught in a wrap takes no part.
    // The reach test below sets only the upper limit; BALL_touchpass adds a lower one.
    if (!player || !player->body || gamestate.ballcarrier || busy(player))
        return 0;
    if (heightabove(body, player) > player->catchhigh)
        return 0;
    switch (ball.state) {
    case BALL_KICKOFF: return BALL_touchkickoff(player);
    case BALL_FIELDGOAL: return BALL_touchkickgoal(player);
    case BALL_PUNT: return BALL_touchpunt(player);
    case BALL_LOOSE: return BALL_touchloose(player);
    case BALL_PITCH:
    case BALL_SNAP: return BALL_touchpitch(player);
    case BALL_FORWARDPASS:
    case BALL_NEVERSET: return BALL_touchpass(player);
    default: return 0;
    }
}

uint16_t BALL_touchpitch(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body || player != gamestate.snapreceiver)
        return 0;
    // A pitch can be taken only once it has stopped rising, while a snap can be taken on the way
    // up.
    if (body->vel[2] >= 1 && ball.state != BALL_SNAP)
        return 0;
    if (ball.state == BALL_PITCH)
        CAM_setalltype(5);
    BALL_givecarrier(player);
    // The flight is over: from now on he steers himself.
    gamestate.snapreceiver = nullptr;
    SND_playeffect(13, 127, 16);
    ball.targetx = BALL_NOTARGET;
    ball.securing = 0;
    ball.catchword = BALLCATCH_TAKEN;
    PLAYER_seteventop();
    return 0;
}

// The difficulty of a catch for a defender.
static int32_t defenderdifficulty(PlayerRec* player, bool tipped)
{
    ObjRecord* body = BALL_body();
    int32_t n;
    // Tested ahead of the tipped case, so a defender less than about 2 yards past the line gets
    // 5000 even on a tipped ball. Deeper defenders get 1200 on a tip; otherwise a throw quality of
    // 100 gives (250 - 100) * 2 = 300.
    if (int64_t(player->body->pos[1]) <= int64_t(ball.spoty) + 2 * YARD) {
        n = 5000;
    } else if (tipped) {
        n = 1200;
    } else {
        n = (250 - ball.throwquality) * 2;
        if (TEAM_skilllevel(offenceside) != 3) {
            if (!(PlayFlags & PLAYFLAG_USEROFFENCE))
                n += 140;
            int32_t toball[2] = {body->pos[0] - player->body->pos[0], body->pos[1] - player->body->pos[1]};
            // More than 910 of 4096, about 80 degrees, between his facing and the ball counts as
            // not looking at it.
            if (PHYS_anglediff(player->facing, PHYS_vectoangle(toball)) > 910)
                n += 300;
        }
    }
    // The codes replace the sum worked out above, and the second wins if both are on. Weather and
    // the interception slider are still applied to the result in BALL_catchdifficulty.
    if (CODE_isactive(CODE_EASYINTERCEPT))
        n = 10;
    if (CODE_isactive(CODE_HARDINTERCEPT))
        n = 0x7FF0;
    return n;
}

// The difficulty of a catch for an offensive player; sets the open flag.
static int32_t receiverdifficulty(PlayerRec* player, int32_t n)
{
    // Starts as open and is cleared by the first defender found within 3 yards. Each such defender
    // adds 4, or 5 when closer than half a yard, so one at 2 yards and one at a quarter of a yard
    // add 9.
    ballreceiveropen = 1;
    bool near = false;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || !d->body)
            continue;
        int32_t distance = PLAYER_approxdist(d->body->pos[0] - player->body->pos[0],
                                             d->body->pos[1] - player->body->pos[1]);
        if (distance < 3 * YARD) {
            near = true;
            ballreceiveropen = 0;
            n += 4;
            if (distance < YARD / 2)
                n += 1;
        }
    }
    if (!near && poscode(player) < 5)
        n -= 7;
    if (gamestate.down == 4 && (PlayFlags & PLAYFLAG_USEROFFENCE) &&
        int64_t(gamestate.linetogain) - ball.spoty > 7 * YARD)
        n += 7;
    if (CODE_isactive(CODE_SURECATCH))
        n = 0;
    return n;
}

int32_t BALL_catchdifficulty(PlayerRec* player, bool tipped)
{
    bool offence = onoffence(player);
    int32_t n;
    // This base and the target's 6 count only for the offence, because defenderdifficulty starts
    // from its own figures.
    if (tipped)
        n = arcade() ? 28 : 700;
    else
        n = (player->body->pos[2] > 0 ? 23 : 20) + (poscode(player) >= 5 ? 12 : 0);
    if (targetset())
        n += 6;
    n = offence ? receiverdifficulty(player, n) : defenderdifficulty(player, tipped);
    int32_t weather = USET_byte(USET_WEATHER);
    if (ENV_weather == WEATHER_RAINY)
        n += weather * 2 + 4;
    else if (ENV_weather == WEATHER_SNOWY)
        n += weather * 2 + 3;
    // The receiver's slider shifts the number by a few points, while the defender's multiplies it,
    // weather included: 300 stays 300 at slider 5 and becomes 1800 at slider 0.
    if (!CHAL_isenabled()) {
        if (offence)
            n += 5 - USET_byte(USET_WRCATCHING);
        else
            n *= 6 - USET_byte(USET_INTERCEPTIONS);
    }
    // The floor keeps the range of the later draw positive even after the sure-catch code or a
    // high slider. At 6 the catch is certain, since the limit in BALL_touchpass starts at 12.
    return std::max(n, 6);
}

uint16_t BALL_touchpass(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    bool offence = onoffence(player);
    uint8_t code = poscode(player);
    if (heightabove(body, player) < player->catchlow)
        return 0;
    if (offence && ((code >= 5 && code <= 9) || (code == 0 && body->vel[2] > 0)))
        return 0;
    if (PLAY_hasassign2())
        return 0;
    bool tipped = (PlayFlags & PLAYFLAG_BALLTOUCHED) != 0;
    if (body->vel[2] > 0) {
        if (offence)
            return 0;
        // A defender under a rising ball must first win this draw: 30 percent at slider 0 and 65
        // at slider 5, the same as in a challenge. The first touch knocks the ball away; if it was
        // already tipped he goes on to the catch draw.
        int32_t chance = CHAL_isenabled() ? 65 : USET_byte(USET_PASSKNOCKDOWN) * 7 + 30;
        if (RAND(100) >= chance)
            return 0;
        if (!tipped) {
            logtouch(player);
            PlayFlags |= PLAYFLAG_BALLTOUCHED;
            BALL_deflect(player);
            PLAYER_getcontroller(player, 15, 80);
            BALL_alertnearby();
            return 1;
        }
    }
    // Worked out before the early return below, so the open flag is set even when the ball is too
    // fresh to be caught.
    int32_t n = BALL_catchdifficulty(player, tipped);
    if (ball.flightticks < 16 || !(PlayFlags & PLAYFLAG_BALLLIVE))
        return 0;
    int32_t c = player->ratings.catching;
    if ((player->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER && arcade())
        c += c * 5 / 100;
    // A tipped ball stays in contact without being deflected again, so it gets one draw for each
    // tick of the frame, which keeps the odds from depending on frame length. An untipped ball
    // gets a single draw, because a failure turns it into a tipped one.
    int32_t tries = tipped ? std::max<int32_t>(frameticks, 1) : 1;
    for (int32_t i = 0; i < tries; i++) {
        // With a catching rating of 80 the limit is 80 / 20 + 12 = 16. Against a difficulty of 35
        // that wins 17 draws in 35, and against 19 it wins 17 in 19.
        if (RAND(n) <= c / 20 + 12) {
            ball.catchword = BALLCATCH_AIR;
            BALL_gainpossession(player);
            return 0;
        }
    }
    if (tipped)
        return 0;
    PlayFlags |= PLAYFLAG_BALLTOUCHED;
    BALL_deflect(player);
    BALL_alertnearby();
    if (offence) {
        STAT_add(player->side, player->slot, STAT_DROPS, 1);
        MSND_queue(20, offenceside == 0 ? 6 : 2);
    } else {
        logtouch(player);
    }
    return 1;
}

// A defender's body edge beyond the end line or over a sideline, at x, y.
static bool edgeout(const PlayerRec* player, int32_t x, int32_t y)
{
    // The radius is in sixteenths of a yard and is shrunk by 3 as leeway. A radius of 11 leaves
    // half a yard, so a player centred 24.5 yards from the middle is already out.
    int64_t edge = int64_t(player->body->volume ? player->body->volume->radius - 3 : 0) << 16;
    return std::abs(int64_t(x)) + edge >= SIDELINE || std::abs(int64_t(y)) + edge > ENDLINE;
}

static void raisescore(int side)
{
    TeamRecord* team = TEAM_data(side);
    if (team)
        team->score = int16_t(std::min<int32_t>(team->score + 1, 255));
}

// The common path for winning the ball. ball.state must still be that of the flight, as it tells
// an interception from a kickoff or a recovery. An interception made out of bounds returns early
// as an incompletion and gives no one the ball, so callers cannot take possession for granted.
void BALL_gainpossession(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    player->hitmeter = 0;
    CAM_setalltype(5);
    if (onoffence(player)) {
        SND_playeffect(13, MSND_crowdlevel() <= 25 ? 112 : 127, 16);
        // The number of ticks before a fresh catch is complete. Callers that field a kick or a
        // loose ball set it to 0 after this call, since such a ball needs no completing.
        const AssignmentCommand& step = player->queue[0];
        if (CODE_isactive(CODE_SURECATCH))
            ball.securing = 1;
        else if (step.code == STEP_CATCH && step.param[1] == 3)
            ball.securing = 8;
        else
            ball.securing = 20;
        PlayFlags &= ~(PLAYFLAG_KICKPLAY | PLAYFLAG_NAMEDRECEIVERS);
        if (body) {
            ballcatchspot[0] = body->pos[0];
            ballcatchspot[1] = body->pos[1];
        }
        DISP_clearmsg2();
    } else {
        ball.securing = 0;
        if (ball.state == BALL_FORWARDPASS) {
            int32_t landing[3];
            PHYS_predictlanding(player->body, landing);
            // Tests both where he is now and where he is predicted to land, so a defender who
            // leaps inside the line but comes down outside gets no interception.
            if (edgeout(player, player->body->pos[0], player->body->pos[1]) ||
                edgeout(player, landing[0], landing[1])) {
                REF_incomplete();
                return;
            }
            SND_playeffect(13, 127, 16);
            DISP_showcentremsg(0, 240);
            gamestate.event.op = EVENT_INTERCEPTION;
            MSND_queue(20, offenceside == 1 ? 1 : 5);
            if (CODE_isactive(CODE_PICKSCORES) && !PEN_flagpending() && !practice()) {
                raisescore(player->side);
                SND_playeffect(18, 127, 16);
            }
        } else {
            DISP_showcentremsg(2, 240);
            if (ball.state == BALL_KICKOFF) {
                gamestate.event.op = EVENT_KICKOFFCAUGHT;
                PlayFlags &= ~PLAYFLAG_KICKPLAY;
            } else {
                gamestate.event.op = EVENT_RECOVERED;
            }
            gamestate.event.aux = player->side;
        }
        MSND_stopcheer();
        logatball(gamestate.event.op, player);
        ball.touchback = BALLTB_FIELDED;
        PlayFlags &= ~PLAYFLAG_OWNENDZONE;
        // The sound choices above read offenceside as the passing side, so they must come before
        // this change. The loop below relies on it having been made, as it hands steps to the side
        // that now has the ball.
        if (gamestate.down != DOWN_TRY)
            REF_changepossession();
        else
            REF_endplayspot(40, 210);
    }
    BALL_givecarrier(player);
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (!p || !p->body || !(p->body->flags & OBJF_ACTIVE))
            continue;
        AssignmentCommand command = ASSIGN_cmd(p == player ? STEP_CARRIER : STEP_BLOCKFORCARRIER);
        if ((p->flags & PLAYERFLAG_OUTOFPLAY) || (p->body->flags & OBJF_ACTIONLOCK) ||
            ASSIGN_current(p) == STEP_CARRIERRUN)
            ASSIGN_insertnext(p, command);
        else
            ASSIGN_give(p, command);
    }
    if (practice() && MENU_practiceplayon())
        REF_endplayspot(40, 210);
    else
        PLAYER_setteamassign();
    ball.targetx = BALL_NOTARGET;
}

uint16_t BALL_touchloose(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    // Above 10 sixteenths of a yard a loose ball is knocked up again instead of being gathered.
    if (body->pos[2] > 0xA0000) {
        BALL_popsoft(player);
        return 1;
    }
    if (ASSIGN_current(player) == STEP_CATCHDIVE && body->pos[2] < YARD / 2 && !(player->body->flags & BODY_WET))
        return 0;
    if (onoffence(player)) {
        if (offenceside == 1)
            MSND_queue(20, 2);
        ball.catchword = BALLCATCH_TAKEN;
        BALL_gainpossession(player);
        ball.securing = 0;
        PLAYER_seteventop();
        player->hitmeter = 0;
        bool late = gamestate.secondsleft <= 120 &&
                    (gamestate.gamephase == PHASE_PERIOD2 || gamestate.gamephase == PHASE_PERIOD4 ||
                     gamestate.gamephase == PHASE_OVERTIME);
        // On a try, on fourth down or in the last 120 seconds of the listed periods, a recovery by
        // an offensive player other than the last holder ends the play, so a fumble cannot be
        // advanced by a teammate. The rule lapses once possession has changed.
        if ((gamestate.down == DOWN_TRY || gamestate.down == 4 || late) &&
            BALL_playerindex(player) != ball.lastholder && !(PlayFlags & PLAYFLAG_POSSCHANGED))
            REF_endplayspot(40, 210);
    } else {
        if (std::abs(int64_t(player->body->pos[0])) >= SIDELINE ||
            std::abs(int64_t(player->body->pos[1])) > ENDLINE)
            return 0;
        if (offenceside == 0)
            MSND_queue(20, 2);
        // On a try the defender merely ends the play with the ball. BALL_gainpossession is
        // skipped, so no return assignments are given.
        if (gamestate.down == DOWN_TRY) {
            BALL_givecarrier(player);
            REF_endplayspot(40, 210);
        } else {
            ball.catchword = BALLCATCH_TAKEN;
            BALL_gainpossession(player);
            player->hitmeter = 0;
        }
    }
    BALL_aftercatch(player);
    return 0;
}

uint16_t BALL_touchpunt(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    if (!(PlayFlags & PLAYFLAG_POSSCHANGED)) {
        // A block needs a defender and a won draw: an awareness of 80 succeeds in 180 of 255
        // draws.
        if (onoffence(player) || RAND(255) >= player->ratings.awareness + 100)
            return 0;
        ball.state = BALL_LOOSE;
        logtouch(player);
        PlayFlags &= ~PLAYFLAG_KICKPLAY;
        DISP_stoptimer();
        BALL_pop(player);
        PLAYER_setallassign();
        // With no last holder, a recovery by any offensive player, the kicker included, falls
        // under the rule in BALL_touchloose that ends the play on fourth down.
        ball.lastholder = BALL_NOPLAYER;
        commentgameevent(35, 0, 0);
        return 1;
    }
    DISP_stoptimer();
    if (!onoffence(player)) {
        gamestate.event.op = EVENT_KICKDOWNED;
        gamestate.event.x = sixteenths(player->body->pos[0]);
        // In sixteenths of a yard, -801 lies just past 50 yards, so a kick downed with the
        // end-zone flag set is logged there and not at the player's own position.
        gamestate.event.y = (PlayFlags & PLAYFLAG_OWNENDZONE) ? -801 : sixteenths(player->body->pos[1]);
        gamestate.event.player = nullptr;
        GAME_logevent();
        body->vel[0] = body->vel[1] = 0;
        ball.touchback = BALLTB_FIELDED;
        REF_endplayspot(40, 210);
        return 0;
    }
    // Whether the kick is still in the air when he touches it: a ball fielded after it came down
    // cannot be muffed.
    bool inflight = targetset();
    ball.catchword = BALLCATCH_TAKEN;
    BALL_gainpossession(player);
    ball.securing = 0;
    PLAYER_seteventop();
    ball.touchback = BALLTB_FIELDED;
    if (PlayFlags & PLAYFLAG_FAIRCATCH) {
        logatball(EVENT_FAIRCATCH, player);
        REF_endplayspot(10, 210);
        PLAYER_afterwhistle();
        if (offenceside == 0)
            MSND_queue(20, 13);
        return 0;
    }
    // Sets the odds of a muff, one in d. A catching rating of 80 gives 40, and rain lowers it to
    // 25; without either of the top two position bits that falls to 6. The draw below uses at
    // least 5, so a muff is at most one chance in five.
    int32_t d = player->ratings.catching / 2;
    if (ENV_weather == WEATHER_RAINY)
        d -= 15;
    else if (ENV_weather == WEATHER_SNOWY)
        d -= 10;
    d = std::max(d, 0);
    if (!(player->ratings.position & 0xC0))
        d /= 4;
    if (RAND(std::max(d, 5)) == 0 && inflight) {
        BALL_release(BALL_LOOSE);
        // He was made the carrier above, so the ball must be released before it can move. It is
        // lifted to one yard, sent off at random, doubled in horizontal speed and moved eight
        // steps along, which carries it away from his hands. The unsigned sums wrap where signed
        // ones would be undefined.
        body->pos[2] = YARD;
        BALL_popsoft(player);
        BALL_fumble();
        body->vel[0] *= 2;
        body->vel[1] *= 2;
        body->pos[0] = int32_t(uint32_t(body->pos[0]) + uint32_t(body->vel[0]) * 8);
        body->pos[1] = int32_t(uint32_t(body->pos[1]) + uint32_t(body->vel[1]) * 8);
        commentgameevent(26, 0, 0);
        return 0;
    }
    commentgameevent(24, intptr_t(player), 1);
    if (offenceside == 0)
        MSND_queue(20, 14);
    BALL_aftercatch(player);
    return 0;
}

uint16_t BALL_touchkickoff(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    if (player == ballkicker && targetset())
        return 0;
    int64_t edge = int64_t(player->body->volume ? player->body->volume->radius : 0) << 16;
    if (std::abs(int64_t(player->body->pos[0])) + edge >= SIDELINE)
        return 0;
    bool receiving = onoffence(player);
    // After a kick from the 30-yard spot, the kicking side may not touch the ball until it has
    // crossed midfield, where y is 0. Kicks from other spots have no such limit.
    if (!receiving && ball.spoty == 30 * YARD && body->pos[1] >= 0)
        return 0;
    MSND_queue(20, 14);
    commentgameevent(24, intptr_t(player), 0);
    REF_logevent28();
    ball.catchword = BALLCATCH_TAKEN;
    PlayFlags &= ~PLAYFLAG_CROSSEDLINE;
    // Read before BALL_gainpossession, which changes PlayFlags and may change possession.
    bool faircatch = (PlayFlags & PLAYFLAG_FAIRCATCH) != 0;
    BALL_gainpossession(player);
    ball.securing = 0;
    if (receiving) {
        PLAYER_seteventop();
        ball.touchback = BALLTB_FIELDED;
        if (faircatch) {
            REF_endplayspot(10, 210);
            PLAYER_afterwhistle();
            if (offenceside == 0)
                MSND_queue(20, 13);
            return 0;
        }
    } else {
        if (faircatch) {
            // BALL_gainpossession has already given the ball to the kicking side, so this second
            // change hands it back before the penalty is set.
            REF_changepossession();
            PEN_roll(16, player, player->body->pos[1], body->pos[1]);
        }
        REF_endplayspot(40, 210);
    }
    BALL_aftercatch(player);
    return 0;
}

uint16_t BALL_touchkickgoal(PlayerRec* player)
{
    if (onoffence(player) || (PlayFlags & PLAYFLAG_CROSSEDLINE) || !targetset())
        return 0;
    BALL_pop(player);
    PlayFlags &= ~PLAYFLAG_KICKPLAY;
    // On a try the state stays that of a kick at goal, so BALL_goalflight goes on judging the ball
    // and it cannot be recovered as a loose one. On other downs it becomes a loose ball that both
    // sides may chase.
    if (gamestate.down != DOWN_TRY) {
        ball.state = BALL_LOOSE;
        PLAYER_setallassign();
    }
    gamestate.event.op = EVENT_KICKBLOCKED;
    gamestate.event.player = player;
    GAME_logevent();
    ball.lastholder = BALL_NOPLAYER;
    commentgameevent(36, 0, 0);
    return 1;
}

void BALL_aftercatch(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    // Only a ball taken below a quarter of a yard leads to the extra step, and only when the
    // player is standing, walking, jogging or running. Other actions are left to run on.
    if (!body || body->pos[2] >= YARD / 4)
        return;
    int32_t action = player->action;
    if (action == ACT_JOG || action == ACT_RUN || action == ACT_STAND || action == ACT_WALK)
        ASSIGN_push(player, ASSIGN_cmd(STEP_CARRIEREND, 5));
}
