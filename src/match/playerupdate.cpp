// The per-tick player update: its fourteen phases in fixed order, and the ball carrier's handling in
// it (down by contact, catch completion, the end-zone kneel).
#include <algorithm>
#include <cmath>

#include "assign/assign.h"
#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/penalties.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/officials.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/running.h"
#include "match/state.h"
#include "presentation/lookat.h"
#include "presentation/matchsounds.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"

constexpr int32_t FOOT_HEIGHT = 0x4CCCC;        // 0.3 yard
// Both bounds are 16.16 fractions of the normal animation rate: 0x8000 is half speed and 0x11999
// about 1.1 times.
constexpr int32_t RUNCYCLE_MIN = 0x8000;
constexpr int32_t RUNCYCLE_MAX = 0x11999;

// |v| of a velocity or move in field units, in 64 bits.
static int32_t magnitude(int32_t x, int32_t y)
{
    // One yard is 2^20 field units, so its square is already 2^40 and would not fit in 32 bits.
    int64_t squares = int64_t(x) * x + int64_t(y) * y;
    return int32_t(std::sqrt(double(squares)));
}

// ---------------------------------------------------------------------------------------------
// Phases

void PLAYER_chooselocomotion()
{
    // Nothing is switched here. Each request is only a default for this tick, which later phases
    // may replace before PLAYER_runactions compares it with the action being shown.
    PlayerRec* carrier = gamestate.ballcarrier;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        ObjRecord* body = p->body;
        if (!body)
            continue;
        // An action the running code chose is asked for again as long as he moves. Once he stops
        // or throws, the flag is dropped and this branch requests nothing, so the choice by speed
        // resumes on the next tick.
        if (p->flags & PLAYERFLAG_ACTIONCHOSEN) {
            if (PLAYER_moving(p) && p->action != ACT_THROW)
                PLAYER_requestaction(p, p->action);
            else
                p->flags &= ~PLAYERFLAG_ACTIONCHOSEN;
        } else if (p->action == ACT_WALK || p->action == ACT_JOG || p->action == ACT_RUN) {
            // Speed as a share of his top running speed.
            int32_t top = PLRUN_topspeed(p->ratings.speed + 55 + (arcademode ? 80 : 0));
            // Dropping 8 bits here and restoring them after the division gives a 16.16 share
            // without overflow, and the floor of 1 prevents a division by zero. With top 0x20000
            // and speed 0x10000, unit is 512, the quotient 128 and ratio 0x8000, one half. That
            // lies between the limits of 0.2 and 0.6, so he jogs. While the ball is live a slower
            // man jogs too, never walks.
            int32_t unit = std::max(top >> 8, 1);
            int32_t ratio = (magnitude(body->vel[0], body->vel[1]) / unit) << 8;
            if (ratio < 0x3333 && !PLAYER_balllive())
                PLAYER_requestaction(p, ACT_WALK);
            else if (ratio <= 0x9998)
                PLAYER_requestaction(p, ACT_JOG);
            else
                PLAYER_requestaction(p, ACT_RUN);
        } else {
            PLAYER_requestaction(p, ACT_RUN);
        }
        // This comes last so that the carrying run replaces whichever gait was requested above.
        if (p == carrier && extradelay == 0 &&
            ((PlayFlags & PLAYFLAG_RECEIVERICONS) ||
             (p->formationpos == 0 && (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && !(PlayFlags & PLAYFLAG_CROSSEDLINE))))
            PLAYER_requestaction(p, ACT_CARRYRUN);
    }
}

// Runs the current assignment step of each player, side by side and slot by slot. currentplayer
// names the man being worked on and is null again afterwards. In practice mode a hidden defence is
// left out, so its steps stand still.
void PLAYER_runassignments()
{
    int perside = gamestate.playercount / 2;
    for (int side = 0; side < MATCH_SIDES; side++) {
        if (EntryModeWord == ENTRYMODE_PRACTICE && side == defenceside && playerhidden[side])
            continue;
        for (int slot = 0; slot < perside; slot++) {
            PlayerRec* p = gamestate.players[side][slot];
            if (!p)
                continue;
            gamestate.currentplayer = p;
            ASSIGN_update(p);
        }
    }
    gamestate.currentplayer = nullptr;
}

// Counts every per-player timer by the elapsed ticks. The sums are made in 32 bits and clamped
// before they are narrowed, so a long frame cannot wrap the clamped fields.
void PLAYER_ticktimers(int32_t ticks)
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        bool offence = (p->flags & PLAYERFLAG_OFFENCE) != 0;
        if (!offence)
            p->recoverytimer = uint8_t(std::max(p->recoverytimer - ticks, 0));
        // The two sides use different fields to tell that a man is free of a block: engagetimer
        // for the offence, engaged for the defence.
        bool counts = offence ? p->engagetimer == 0 : p->engaged == 0;
        if (counts && p->idlecounter < 0x7000)
            p->idlecounter = int16_t(std::min(p->idlecounter + ticks, 0x7000));
        p->hitflagtimer = int8_t(p->hitflagtimer - ticks);
        // The countdown restarts whether or not the flag was set. From 25, at one tick an update,
        // it falls below 0 on the 26th update.
        if (p->hitflagtimer < 0) {
            p->flags &= ~PLAYERFLAG_RECENTLYHIT;
            p->hitflagtimer = 25;
        }
        // The meter loses 2 per tick, so a full 80 is gone after 40 ticks. PLAYER_updatecarrier
        // takes any non-zero value as a recent hit.
        p->hitmeter = int16_t(std::clamp(p->hitmeter - 2 * ticks, 0, 80));
        p->reactiontimer = uint8_t(std::max(p->reactiontimer - ticks, 0));
        p->actionticks = int16_t(std::min(p->actionticks + ticks, 0x7FFF));
        p->hitscratch = 0;
        if (p->body)
            p->body->physics2 = 0;
    }
}

// Records where each man crosses the line of scrimmage. The offence crosses towards larger y and
// the defence towards smaller y. The first x beyond the line is kept until he is back on his own
// side, and standing exactly on the line changes nothing.
void PLAYER_tracklos()
{
    int32_t line = ball.spoty;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        ObjRecord* body = p->body;
        // Without movement along the field he cannot change sides of the line, so his mark stays
        // as it is.
        if (!body || body->vel[1] == 0)
            continue;
        int32_t x = body->pos[0], y = body->pos[1];
        if (!(p->flags & PLAYERFLAG_OFFENCE)) {
            if (y < line && p->crossingx == PLAYER_NOCROSSING)
                p->crossingx = x;
            else if (y > line)
                p->crossingx = PLAYER_NOCROSSING;
            continue;
        }
        if (y > line && p->crossingx == PLAYER_NOCROSSING)
            p->crossingx = x;
        else if (y < line)
            p->crossingx = PLAYER_NOCROSSING;
        // Unlike the crossing mark, this flag is not taken back when he returns; it belongs to the
        // bits cleared before every play. Being level with the line is enough, and so is being 5
        // yards to either side of the ball's spot, even behind the line.
        if (PLAYER_balllive() && !(p->flags & PLAYERFLAG_BEYONDLINE) &&
            (y >= line || std::abs(int64_t(x) - ball.spotx) >= 5 * YARD))
            p->flags |= PLAYERFLAG_BEYONDLINE;
    }
}

// The turn action while he has just been idle and the ball is live.
static void requestturn(PlayerRec* p)
{
    if (p->idlecounter >= 10 || !PLAYER_balllive())
        return;
    ActionParams* params = PLAYER_requestaction(p, ACT_TURN);
    // The value has to be written after the request, since every request resets the values to -1.
    params->values[0] = (ball.passsound && p->side != defenceside) ? 1 : 0;
}

// Poses a standing man holds until something else changes them; groundaction leaves them alone.
static bool keepsaction(int32_t action)
{
    switch (action) {
    case ACT_STANCE3:
    case ACT_STANCE2:
    case ACT_STANCE4:
    case ACT_READY:
    case ACT_HOLDKICK:
    case ACT_KICKOFFREADY:
    case ACT_CARRYSTAND:
    case ACT_UNDERCENTRE:
    case ACT_SHOTGUN: return true;
    default: return false;
    }
}

// Picks the action of a man who is on the ground and not moving. The tests run from the most
// specific to the general, and each early return leaves his action as it stands or as just set.
static void groundaction(PlayerRec* p)
{
    ObjRecord* body = p->body;
    // A pending action is left to play on, except a turn, which is cut short to a stand once the
    // ball is no longer live.
    if (body->flags & OBJF_ACTIONPENDING) {
        if (p->action == ACT_TURN && !PLAYER_balllive())
            PLAYER_setaction(p, ACT_STAND, nullptr);
        return;
    }
    int32_t action = p->action;
    if (keepsaction(action))
        return;
    // These gestures lead back to the pose under centre. Quieting the crowd does so only for the
    // offence; a defender keeps the gesture through the test below.
    if (action == ACT_CLAP || action == ACT_CALLSIGNALS || action == ACT_LOOKBACK || action == ACT_POINT ||
        (action == ACT_QUIETCROWD && p->side == offenceside)) {
        PLAYER_setaction(p, ACT_UNDERCENTRE, nullptr);
        return;
    }
    if (action == ACT_QUIETCROWD)
        return;
    if (p == gamestate.ballcarrier) {
        if (p->requestedaction != ACT_CARRYRUN && p->requestedaction != ACT_BACKPEDALRUN) {
            // -0x3C00000 is -60 yards, 10 yards behind the goal line at -50.
            PLAYER_setaction(p, ACT_STAND, nullptr);
        } else if (PLAYER_balllive() && action != ACT_CARRYSTAND && body->pos[1] > -0x3C00000) {
            PLAYER_requestaction(p, ACT_CARRYSTAND);
            PLAYER_setaction(p, p->requestedaction, &p->params);
        }
        return;
    }
    // Each later request overwrites the earlier one, so the order is a ranking: stand, then ready
    // for certain steps, then the turn after recent contact. A man on step 43 with a live ball
    // asks for ready, but if his idlecounter is 6 he turns instead.
    PLAYER_requestaction(p, ACT_STAND);
    uint8_t step = ASSIGN_current(p);
    if (!(p->flags & PLAYERFLAG_OFFENCE) && step == 30)
        PLAYER_requestaction(p, ACT_READY);
    if (PLAYER_balllive() && (step == 43 || step == 44 || step == 45 || step == 25 || step == 8))
        PLAYER_requestaction(p, ACT_READY);
    requestturn(p);
    if (p->requestedaction == p->action)
        return;
    if (p->requestedaction == ACT_STAND)
        PLAYER_setaction(p, ACT_STAND, nullptr);
    else
        PLAYER_setactionclear(p, p->requestedaction, &p->params);
}

// Turns the tick's requests into animations. It needs the final positions, so it runs after
// movement and collisions. A man who is neither moving nor at height 0 keeps his action.
void PLAYER_runactions()
{
    // At least one tick, so that the pace computed below is not zero on a frame without elapsed
    // time.
    int32_t ticks = std::max<int32_t>(frameticks, 1);
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        ObjRecord* body = p->body;
        if (!body)
            continue;
        gamestate.currentplayer = p;
        if (PLAYER_moving(p)) {
            if (body->flags & OBJF_ACTIONLOCK)
                continue;
            requestturn(p);
            if (p->requestedaction != p->action) {
                PLAYER_setactionclear(p, p->requestedaction, &p->params);
                p->action = p->requestedaction;
            } else {
                body->flags &= ~OBJF_ACTIONPENDING;
            }
        } else if (body->pos[2] == 0) {
            groundaction(p);
        }
    }
    gamestate.currentplayer = nullptr;
    // The run cycle plays at the speed he covers ground.
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (!p->body || (p->action != ACT_RUN && p->action != ACT_BURST && p->action != ACT_STIFFARM))
            continue;
        // Measured from the position before the move, so a man held up by a collision also runs
        // more slowly on the spot. At one tick, 148003 units give unit 578, quotient 256 and scale
        // 0x10000, the normal rate.
        int32_t length = magnitude(p->body->pos[0] - p->prevx, p->body->pos[1] - p->prevy);
        int32_t unit = std::max((ticks * 0x24223) >> 8, 1);
        int32_t scale = length == 0 ? RUNCYCLE_MIN : std::clamp((length / unit) << 8, RUNCYCLE_MIN, RUNCYCLE_MAX);
        ANIMST_scale(p->body, scale);
    }
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        ANIM_lookatupdate(p);
}

// ---------------------------------------------------------------------------------------------
// The ball carrier

// The carrier is down: the tackle is logged, the play ends at his spot.
static void carrierdown(PlayerRec* carrier, PlayerRec* tackler, bool keepcolliding)
{
    // A catch still being secured is settled before the tackle is reported. Zeroing the counter
    // keeps PLAYER_updatecarrier from settling it again later in the same update.
    if (ball.securing > 0) {
        PLAYER_seteventop();
        ball.securing = 0;
    }
    REF_carrierdown(tackler);
    if (!keepcolliding)
        carrier->body->flags &= ~BODY_COLLIDES;
    REF_endplayspot(40, 210);
    // Cleared so that the flag test which follows in PLAYER_updatecarrier does not end the play a
    // second time.
    carrier->flags &= ~PLAYERFLAG_CARRIERDOWN;
}

// Counts down while the carrier stays in his own end zone after a kick. ball.touchback holds the
// ticks left, and a negative value means no countdown runs. From 30, at one tick an update and
// with no button pressed, he kneels in the seventh update and the ball is dead in the
// thirty-first.
static void endzone(PlayerRec* carrier, int32_t ticks)
{
    int32_t e = ball.touchback;
    if (e < 0)
        return;
    ObjRecord* body = carrier->body;
    bool pressed = false;
    if (carrier->flags & PLAYERFLAG_USERTAKEN) {
        int c = carrier->controller & PLAYERCTRL_NUMBERMASK;
        if (c < MATCH_CONTROLLERS) {
            // Only newly pressed buttons count, except bits 20 to 23: the mask removes them from
            // the previous state, so they count as fresh for as long as they are held. Any
            // accepted button sets the countdown back to 60.
            uint32_t fresh = gamestate.stepbuttons[c] & ~(gamestate.prevbuttons[c] & 0xFF0FFFFFu);
            if (fresh & 0xFFF6C003u) {
                e = 60;
                pressed = true;
            }
        }
    }
    if (!pressed && e < 25 && carrier->action != ACT_KNEEL) {
        body->vel[0] = body->vel[1] = 0;
        PLAYER_setaction(carrier, ACT_KNEEL, nullptr);
    }
    e -= ticks;
    if (e < 0) {
        e = 0;
        if (body->pos[1] < -50 * YARD) {
            PlayEvent& event = gamestate.event;
            if (ball.releasestate == BALL_KICKOFF) {
                event.op = EVENT_KICKOFFDEAD;
                commentplayerevent(2, 36, intptr_t(carrier));
            } else {
                event.op = EVENT_KICKDOWNED;
            }
            event.x = GAME_sixteenths(body->pos[0]);
            event.y = GAME_sixteenths(body->pos[1]);
            event.player = carrier;
            GAME_logevent();
            REF_endplayspot(10, 210);
            carrier->flags |= PLAYERFLAG_OUTOFPLAY;
            // The large value keeps the countdown from running out again straight away. It is
            // stored before PLAYER_afterwhistle so that the call already finds it.
            e = 1000;
            ball.touchback = int16_t(e);
            PLAYER_afterwhistle();
        }
    }
    // Leaving the end zone ends the countdown for good; from -1 this function returns at once.
    if (e >= 0 && body->pos[1] >= -50 * YARD)
        e = -1;
    ball.touchback = int16_t(e);
}

void PLAYER_updatecarrier(int32_t ticks)
{
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier)
        gamestate.carrierticks += ticks;
    if (PLAYER_balllive() && extradelay == 0)
        PLAYER_trackcarrier(ticks);
    if (extradelay != 0) {
        if (extradelay < 15 && carrier) {
            BALL_release(BALL_DEAD);
            if (ObjRecord* body = BALL_body()) {
                // catchlow is in sixteenths of a yard, and a sixteenth is 1 << 16 field units. A
                // standing carrier's 8 puts the ball 4 sixteenths, a quarter yard, above the
                // ground.
                body->pos[2] = (carrier->catchlow / 2) << 16;
                body->vel[0] = body->vel[1] = body->vel[2] = 0;
            }
            ball.spin[0] = ball.spin[1] = ball.spin[2] = 0;
        }
    } else if (carrier && carrier->body && carrier->body->pos[2] == 0 &&
               ((carrier->body->flags & BODY_WET) || carrier->catchlow == 0 ||
                ASSIGN_current(carrier) == STEP_INJURED)) {
        MSND_hit(carrier->body, 40, 1, 1);
        if (PLAYER_balllive() && gamestate.deadballdelay == 0) {
            // A carrier lying on the ground after a hit is down by contact, however he was brought
            // down (not every fall marks him as tackled); he would otherwise get up and run on. An
            // injured carrier lying there ends the play in any case, however low he holds the ball:
            // his step waits for a dead ball.
            uint8_t step = ASSIGN_current(carrier);
            bool lying = step == STEP_TACKLED || step == STEP_LIE || step == STEP_INJURED;
            bool hit = carrier->hitmeter != 0 && carrier->attacker;
            if (((carrier->catchlow == 0 || lying) && hit) || step == STEP_INJURED)
                carrierdown(carrier, carrier->attacker, false);
            else if (carrier->catchlow == 0 && carrier->hitmeter != 0 && ball.securing > 0) {
                // Down after a hit but with no attacker recorded, he is not ruled down; only the
                // open catch is settled.
                PLAYER_seteventop();
                ball.securing = 0;
            }
            if (carrier->flags & PLAYERFLAG_CARRIERDOWN) {
                // Read before carrierdown, because ending the play may give him another step.
                bool wrapped = ASSIGN_current(carrier) == STEP_WRAPCARRIER;
                carrierdown(carrier, carrier->attacker, wrapped);
                if (wrapped && (carrier->body->flags & BODY_ANIMFLAG6))
                    commentplayerevent(34, 0, intptr_t(carrier));
            }
        }
    }
    // Fetched again because releasing the ball or ending the play above may have changed the
    // carrier.
    carrier = gamestate.ballcarrier;
    if (ball.securing > 0) {
        ball.securing = int16_t(ball.securing - ticks);
        if (ball.securing <= 0) {
            // Held at 1 rather than 0, so the test is repeated each tick until it succeeds. From
            // 3, at one tick an update, it is first made in the third update. He must be at height
            // 0, not diving, and have at least one of the two joints below FOOT_HEIGHT.
            ball.securing = 1;
            if (extradelay == 0 && carrier && carrier->body && carrier->body->pos[2] == 0 &&
                ASSIGN_current(carrier) != STEP_DIVE) {
                int32_t position[3], orientation[3];
                bool low = false;
                for (int32_t joint : {3, 8}) {
                    getjointpos(carrier->body, joint, position, orientation);
                    low = low || position[2] < FOOT_HEIGHT;
                }
                if (low) {
                    PLAYER_seteventop();
                    ball.securing = 0;
                }
            }
        }
    }
    if (PLAYER_balllive() && carrier && carrier->body)
        endzone(carrier, ticks);
}

// The order carries the data: requests and assignment steps come before running, running before
// the move, and the move before collisions. Only then are line crossings, animations and the
// carrier judged, all on this tick's final positions.
void PLAYER_updateall()
{
    int32_t ticks = frameticks;
    PLAYER_chooselocomotion();
    PLAYER_runassignments();
    REF_updateofficials();
    PLRUN_runall();
    PLRUN_runofficials();
    if (gamestate.passtarget)
        PEN_checkcontact(gamestate.passtarget);
    // Timers count before collisions, so a hit made in this tick is not shortened by the same
    // tick.
    PLAYER_ticktimers(ticks);
    PEN_checkall();
    PHYS_moveall(ticks);
    COLLIDE_run();
    PLAYER_tracklos();
    PLAYER_runactions();
    REF_animateofficials();
    gamestate.playticks += ticks;
    PLAYER_updatecarrier(ticks);
}
