/*
 * Moves players and officials by their pending run requests and keeps the fatigue that running
 * costs. PLRUN_run takes one request from a record and passes it to steer, strafe or impulse; the
 * first two work out a push and a top speed, let PLRUN_accelerate change the body's velocity, and
 * then settle facing and action. Running also builds up effort on the record. PLAYER_resetperplay
 * zeroes that effort and arms the fatigue pass, and PLAYER_fatigueafterplay turns it into roster
 * fatigue once. Angles have 4096 units to a turn, and factors are 16.16 fixed point.
 */
#include "match/running.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engine/divide.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "modes/codes.h"

// Running.
constexpr int32_t SPEED_SCALE = 455;                // speed rating x 455 / 255
constexpr int32_t TOPSPEED_BASE = 0x1B0A3;          // about 0.106 yards a tick
constexpr int32_t TOPSPEED_SLOPE = 128;
constexpr int32_t ACCEL_BASE = -398;
constexpr int32_t ACCEL_BASE_ARCADE = -848;
constexpr int32_t ACCEL_FACTOR = 0x17BC;
// This is 4.0 in 16.16, the ratio reached at twice the top speed.
constexpr int32_t DRAG_CEILING = 0x40000;           // speed squared over top squared
constexpr uint16_t EFFORT_MAX = 0x4000;
constexpr int32_t CARRIER_SPEEDFLOOR = -140;
constexpr int32_t LONGRUN = 0x1600000;              // 22 yards past the line of scrimmage
constexpr int32_t BACKFIELD_HALFWIDTH = 0x900000;   // 9 yards either side of the middle
constexpr int32_t ENGAGE_TOLERANCE = 910;

// Actions the running code requests.

// Steps the running code looks at.
constexpr uint8_t STEP_PASSBLOCK = 16;

// Secret codes.
constexpr int CODE_FASTPLAYERS = 58;
constexpr int CODE_DOUBLEFATIGUE = 60;

// Fatigue points a kind-0 exertion charges, by roster position code.
static const uint8_t fatiguebyposition[23] = {3, 2, 2, 3, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0};
constexpr uint8_t FATIGUE_MAX = 99;
// Steering adds 16 effort a tick, so 60 ticks of it cost one point, and EFFORT_MAX is worth 17.
constexpr int32_t EFFORT_PER_FATIGUE = 960;
constexpr uint8_t PLAYS_BEFORE_REST = 3;

static int32_t stepticks() { return frameticks; }

static bool usercontrolled(const PlayerRec* record) {
    return (record->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
}

static bool onoffence(const PlayerRec* record) { return (record->flags & PLAYERFLAG_OFFENCE) != 0; }

static void addeffort(PlayerRec* record, int32_t amount) {
    // Effort can stand above EFFORT_MAX, because kind 3 of PLAYER_addfatigue has a higher cap.
    // Returning here keeps the clamp from lowering it.
    if (record->effort >= EFFORT_MAX) return;
    record->effort = static_cast<uint16_t>(std::clamp<int32_t>(record->effort + amount, 0, EFFORT_MAX));
}

int32_t PLRUN_speed(int32_t rating) { return rating * SPEED_SCALE / 255; }

// The game speed setting adds g/512 of s. With g = 128 and s = 200 that is 50, so the result is
// 250 x 128 + 110755 = 142755. A negative s, as the backpedal in PLRUN_steer produces, pulls the
// result below the base.
int32_t PLRUN_topspeed(int32_t s) {
    int32_t g = USET_byte(USET_GAMESPEED);
    return (g * s / 512 + s) * TOPSPEED_SLOPE + TOPSPEED_BASE;
}

// t is negative for ordinary ratings, so q comes out positive and grows with both the rating and
// the momentum setting. With a = 100, no arcade mode and a setting of 128, t is -498 and q is 124
// + 498 = 622. Ground friction then scales the result, so less friction means weaker acceleration.
int32_t PLRUN_acceleration(int32_t a) {
    int32_t m = USET_byte(USET_MOMENTUM);
    int32_t t = (arcademode ? ACCEL_BASE_ARCADE : ACCEL_BASE) - a;
    int32_t q = -(m * t) / 512 - t;
    int64_t scale = (static_cast<int64_t>(gamestate.groundfriction) * ACCEL_FACTOR) >> 16;
    return static_cast<int32_t>((scale * (static_cast<int64_t>(q) * 128)) >> 16);
}

// Squares and their sums as 16.16 products, kept wide.
static int64_t square16(int32_t v) { return (static_cast<int64_t>(v) * v) >> 16; }

static int32_t saturate32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Each tick first takes off drag along the current motion, equal to acc times speed squared over
// top squared, and then adds the push. At half the top speed the drag is a quarter of acc; at the
// top speed it equals acc and cancels an equal push, so the speed levels off. The return value is
// the direction of motion before the last tick's change, not after it.
uint16_t PLRUN_accelerate(ObjRecord* body, const int32_t push[2], int32_t acc, int32_t top) {
    int64_t topsquared = square16(top);
    int32_t* v = body->vel;
    int32_t before = PHYS_vectoangle(v);
    for (int32_t tick = 0; tick < stepticks(); ++tick) {
        body->flags &= ~OBJF_FRICTION;
        before = PHYS_vectoangle(v);
        // A top speed of 0 (a strafe with factor 0) saturates the ratio instead of dividing by zero.
        int32_t r = PHYS_divfix(saturate32(square16(v[0]) + square16(v[1])), saturate32(topsquared));
        if (r > DRAG_CEILING || r < 0) r = DRAG_CEILING;
        int32_t drag[2];
        PHYS_polartovec(before, drag, FIX_mul(r, acc));
        v[0] = saturate32(static_cast<int64_t>(v[0]) - drag[0]);
        v[1] = saturate32(static_cast<int64_t>(v[1]) - drag[1]);
        int32_t x = saturate32(static_cast<int64_t>(v[0]) + push[0]);
        int32_t y = saturate32(static_cast<int64_t>(v[1]) + push[1]);
        // A push that would exceed the top speed is dropped whole, while the drag stays. Velocity
        // already above the top, as after an impulse, therefore fades instead of being cut off.
        if (square16(x) + square16(y) <= topsquared) {
            v[0] = x;
            v[1] = y;
        }
    }
    return static_cast<uint16_t>(before);
}

// The limits are 0.4 and 0.8 of top speed, so a factor of 0.5 gives a jog.
void PLRUN_locoaction(PlayerRec* record, int32_t factor) {
    int32_t action = factor < 0x6667 ? ACT_WALK : factor < 0xCCCD ? ACT_JOG : ACT_RUN;
    PLAYER_requestaction(record, action);
}

// A block partner's facing too far from the wanted heading drops the request.
static bool blockedbypartner(PlayerRec* record, uint16_t heading) {
    if (!record->engaged || !record->engagedwith) return false;
    // Stored even when the request is then dropped. The tolerance of 910 units is about 80
    // degrees.
    record->engageheading = heading;
    return PHYS_anglediff(heading, record->engagedwith->facing) > ENGAGE_TOLERANCE;
}

// A carrier on a long run (or a quarterback still behind the line) tires: each tick of the step a
// draw of 0 in 30 takes a point off his speed rating.
static void tirecarrier(PlayerRec* record) {
    if (!PLAYER_balllive() || record != gamestate.ballcarrier || gamestate.snapreceiver) return;
    int32_t y = record->body->pos[1];
    int64_t past = static_cast<int64_t>(y) - ball.spoty;
    if (!(past > LONGRUN || (record->formationpos == 0 && past < 0))) return;
    for (int32_t tick = 0; tick < stepticks(); ++tick) {
        if (RAND_range(0, 30, RAND_HERE) == 0 && record->ratings.speed > CARRIER_SPEEDFLOOR) --record->ratings.speed;
    }
}

// Speed bonuses of arcade mode and of code 58.
static int32_t speedbonus(const PlayerRec* record, int32_t s) {
    if (arcademode && usercontrolled(record)) s += s * 5 / 100;
    if (CODE_isactive(CODE_FASTPLAYERS)) s += 100;
    return s;
}

// Turns the facing toward the target facing after a steer.
static void turntoward(PlayerRec* record, uint16_t heading, int32_t target) {
    int32_t facing = record->facing & 0xFFF;
    // Under 45 degrees a free player snaps to the target; an engaged one has to turn at the rate
    // below.
    if (PHYS_anglediff(facing, target) <= 511 && !record->engaged) {
        record->facing = static_cast<uint16_t>(target);
        return;
    }
    // With agility 100 and one tick this is 138 / 2 = 69 units, or 8 when engaged. Counting at
    // most 6 ticks limits the turn in a long step.
    int32_t rate = std::min(stepticks(), 6) * (record->ratings.agility / 4 + 113) / (record->engaged ? 16 : 2);
    // The wanted heading, not the target, picks the direction of the turn. Facing 1000 with
    // heading 200 turns downward: a target of 100 is 900 away, so at a rate of 69 the new facing
    // is 931.
    if (((facing - heading) & 0xFFF) < 2048) {
        facing = ((facing - target) & 0xFFF) <= rate ? target : facing - rate;
    } else {
        facing = ((target - facing) & 0xFFF) <= rate ? target : facing + rate;
    }
    record->facing = static_cast<uint16_t>(facing & 0xFFF);
}

void PLRUN_steer(PlayerRec* record, uint16_t heading, int32_t extra) {
    ObjRecord* body = record->body;
    if (!body) return;
    record->flags &= ~PLAYERFLAG_ACTIONCHOSEN;
    record->wantedheading = heading;
    bool carrier = record == gamestate.ballcarrier;
    if (carrier) PLAYER_runmarkturn(heading);
    tirecarrier(record);

    int32_t s = PLRUN_speed(record->ratings.speed);
    if (record == gamestate.snapreceiver) {
        // The player waiting for the snap keeps to his own facing and a set speed; the heading
        // asked for survives only in wantedheading.
        heading = record->facing & 0xFFF;
        s = gamestate.receiverspeed;
    }
    if (!onoffence(record)) {
        int32_t position = record->formationpos;
        // Once the line is crossed, positions 17 to 20 gain 45 while moving in the positive y
        // direction. In arcade mode the position does not matter and the gain is 85.
        if ((PlayFlags & PLAYFLAG_CROSSEDLINE) && gamestate.ballcarrier &&
            ((position >= 17 && position <= 20) || arcademode) && body->vel[1] > 0)
            s += arcademode ? 85 : 45;
        if (blockedbypartner(record, heading)) return;
    } else if (PLAYER_balllive() && (PlayFlags & (PLAYFLAG_KICKPLAY | PLAYFLAG_NAMEDRECEIVERS)) &&
               body->pos[1] <= ball.spoty) {
        int32_t position = record->formationpos;
        // The heading must lie within about 50 degrees of 2048, half a turn from heading 0, and
        // the player within 9 yards of the middle.
        bool dropping = std::abs(body->pos[0]) < BACKFIELD_HALFWIDTH && heading > 1478 && heading < 2617 &&
                        !(PlayFlags & PLAYFLAG_CROSSEDLINE);
        if (dropping) {
            if (position == 0 && carrier) {
                record->flags |= PLAYERFLAG_ACTIONCHOSEN;
                // Facing is set nearly opposite to the heading while the push still follows the
                // heading, so he moves backwards.
                record->facing = (heading + 2047) & 0xFFF;
                PLAYER_requestaction(record, ACT_BACKPEDALRUN);
                // An s of 200 becomes -120, which at game speed 0 lowers the top speed from 136355
                // to 95395.
                s = s * -3 / 5;
            } else if (position >= 4 && position <= 9 && record->queue[0].code == STEP_PASSBLOCK) {
                // The turn action's first value: 1 while the pass sound runs for a player off the defence.
                PLAYER_requestaction(record, ACT_TURN)->values[0] =
                    (ball.passsound && record->side != defenceside) ? 1 : 0;
                record->flags |= PLAYERFLAG_ACTIONCHOSEN;
                record->facing = (heading + 2047) & 0xFFF;
                // An s of 175 gives -25 and one of 75 gives -50, so slower blockers drop back more
                // slowly.
                s = -((275 - s) / 4);
            }
        } else if (position == 0 && carrier) {
            s /= 2;
        }
    }

    addeffort(record, 16 * stepticks());
    s = speedbonus(record, s);

    int32_t a = record->ratings.acceleration;
    // Lifts ratings below 256 and halves the gaps between them: 100 becomes 178 and 200 becomes
    // 228.
    if ((!usercontrolled(record) && !onoffence(record)) || carrier) a = a / 2 + 128;
    int32_t acc = PLRUN_acceleration(a);
    if (record->engaged) acc /= 2;
    int32_t push[2];
    // extra strengthens the push but not the drag, so the player gains speed faster while the top
    // speed still holds.
    PHYS_polartovec(heading, push, acc + extra);
    int32_t moving = PLRUN_accelerate(body, push, acc, PLRUN_topspeed(s));

    // The backward moves above have already set facing and action, and the turn below would undo
    // them.
    if (record->flags & PLAYERFLAG_ACTIONCHOSEN) return;
    int32_t d = (heading - moving) & 0xFFF;
    if (d > 2048) d -= 4095;
    // Facing leads the motion by an eighth of the remaining turn: moving at 1000 with heading 1400
    // aims at 1050.
    turntoward(record, heading, (moving + d / 8) & 0xFFF);
    if (record->side == PLAYERSIDE_OFFICIAL) {
        PLAYER_requestaction(record, REFACT_RUN);
        return;
    }
    // Facing at least 135 degrees away from the motion means he is going backwards. In other cases
    // no action is requested here and PLAYERFLAG_ACTIONCHOSEN stays clear.
    if (PHYS_anglediff(record->facing, moving) >= 1536) {
        record->flags |= PLAYERFLAG_ACTIONCHOSEN;
        PLAYER_requestaction(record, record->action == ACT_BACKPEDALRUN ? ACT_BACKPEDALRUN : ACT_BACKPEDAL);
    }
}

// Moves along heading while the body turns toward facing, with factor as the share of top speed. A
// blocked defender's request is dropped, and so is that of an offensive player whose engagetimer
// is still running.
void PLRUN_strafe(PlayerRec* record, uint16_t heading, uint16_t facing, int32_t factor) {
    ObjRecord* body = record->body;
    if (!body) return;
    record->flags &= ~PLAYERFLAG_ACTIONCHOSEN;
    record->wantedheading = heading;
    if (record == gamestate.ballcarrier) PLAYER_runmarkturn(heading);
    if (!onoffence(record)) {
        if (blockedbypartner(record, heading)) return;
    } else if (record->engagetimer != 0) {
        return;
    }

    int32_t wanted = facing & 0xFFF;
    if (heading == facing && (body->vel[0] != 0 || body->vel[1] != 0)) wanted = PHYS_vectoangle(body->vel);

    int32_t multiplier = 0x10000;
    int32_t current = record->facing & 0xFFF;
    int32_t apart = PHYS_anglediff(current, wanted);
    if (apart > 68) {
        int32_t rate = std::min(stepticks() * (record->ratings.agility / 16 + 68), 682);
        if (rate >= apart && apart < 683) {
            current = wanted;
        } else if (((wanted - current) & 0xFFF) < 2048) {
            current += rate;
        } else {
            current -= rate;
        }
        record->facing = static_cast<uint16_t>(current & 0xFFF);
        // Looking away from the wanted facing costs up to a quarter of top speed: 1024 units apart
        // gives 0.875 and 2047 gives 0.75. The angle is the one before this step's turn, and the
        // loss applies only when heading and facing differ.
        multiplier = 0x10000 - ((apart * 0x10000 / 0x7FF00) * 256) / 4;
    } else {
        record->facing = static_cast<uint16_t>(wanted);
    }

    int32_t a = record->ratings.acceleration;
    if (!usercontrolled(record) && record->side == defenceside) a = a / 2 + 128;
    addeffort(record, static_cast<int32_t>((static_cast<int64_t>(16) * stepticks() * factor) >> 16));

    int32_t s = speedbonus(record, PLRUN_speed(record->ratings.speed));
    int32_t top = FIX_mul(PLRUN_topspeed(s), factor);
    if (heading != facing) top = FIX_mul(top, multiplier);
    int32_t acc = PLRUN_acceleration(a);
    if (record->engaged) acc /= 2;
    int32_t push[2];
    PHYS_polartovec(heading, push, acc);
    int32_t moving = PLRUN_accelerate(body, push, acc, top);

    if (record->side == PLAYERSIDE_OFFICIAL) {
        PLAYER_requestaction(record, REFACT_RUN);
        return;
    }
    int32_t d = (record->facing & 0xFFF) - moving;
    if (d < 0) d += 4095;
    // d is how far the facing lies from the motion, and the quadrants are centred on it: within 45
    // degrees the player runs forward, around half a turn he backpedals, and in between he
    // sidesteps, with values[0] telling the two sides apart.
    if (d < 512) {
        PLRUN_locoaction(record, factor);
    } else if (d < 1536) {
        record->flags |= PLAYERFLAG_ACTIONCHOSEN;
        PLAYER_requestaction(record, ACT_SIDESTEP)->values[0] = 1;
    } else if (d < 2560) {
        record->flags |= PLAYERFLAG_ACTIONCHOSEN;
        PLAYER_requestaction(record, ACT_BACKPEDAL);
    } else if (d > 3583) {
        if (heading == facing) record->facing = heading & 0xFFF;
        PLRUN_locoaction(record, factor);
    } else {
        record->flags |= PLAYERFLAG_ACTIONCHOSEN;
        PLAYER_requestaction(record, ACT_SIDESTEP)->values[0] = 0;
    }
}

// A one-off kick with no top speed test; drag in later steps wears the excess off. From a
// standstill with amount 0 the kick is 0x1800 + 0x17BC = 12220. The unsigned sum wraps instead of
// overflowing.
void PLRUN_impulse(PlayerRec* record, uint16_t heading, int32_t amount) {
    ObjRecord* body = record->body;
    if (!body) return;
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(body->vel[0]) + static_cast<uint32_t>(body->vel[1]));
    if (sum < 0x3000) amount += 0x1800;
    int32_t kick[2];
    PHYS_polartovec(heading, kick, amount + ACCEL_FACTOR);
    body->vel[0] += kick[0];
    body->vel[1] += kick[1];
    record->facing = static_cast<uint16_t>(PHYS_vectoangle(body->vel));
}

void PLRUN_run(PlayerRec* record) {
    uint8_t kind = record->runrequest;
    // Cleared before anything else, so a request serves one step and is discarded if the record
    // has no body.
    record->runrequest = RUN_NONE;
    if (!record->body) return;
    uint16_t heading = record->runheading;
    switch (kind) {
    case RUN_STEER: PLRUN_steer(record, heading, 0); break;
    case RUN_STEERPUSH: PLRUN_steer(record, heading, record->runfactor); break;
    case RUN_STRAFE: PLRUN_strafe(record, heading, record->runfacing, record->runfactor); break;
    case RUN_STRAFEAHEAD: PLRUN_strafe(record, heading, heading, record->runfactor); break;
    case RUN_IMPULSE: PLRUN_impulse(record, heading, record->runfactor); break;
    case RUN_STEERFACING:
        // Steering reads the facing, for the turn and for the snap receiver's direction, so it is
        // set to the heading for the call. The wanted facing then replaces whatever the steer
        // left.
        record->facing = heading;
        PLRUN_steer(record, heading, 0);
        record->facing = record->runfacing;
        break;
    default: break;
    }
}

void PLRUN_runall() {
    for (PlayerRec* record = gamestate.playerlist; record; record = record->next) PLRUN_run(record);
}

void PLRUN_runofficials() {
    for (PlayerRec& official : gamestate.officials) PLRUN_run(&official);
}

// ---------------------------------------------------------------------------------------------
// Fatigue

static uint8_t* rosterstate(int side, int rosterslot) {
    if (side < 0 || side >= MATCH_SIDES || rosterslot < 0 || rosterslot >= ROSTER_SLOTS) return nullptr;
    TeamRecord* team = TEAM_data(side);
    return team ? team->playerstate[rosterslot] : nullptr;
}

static void setfatigue(uint8_t* state, int32_t level) {
    state[PLAYERSTATE_FATIGUE] = static_cast<uint8_t>(std::clamp<int32_t>(level, 0, FATIGUE_MAX));
}

void PLAYER_fatigueup(int side, int rosterslot, int32_t n) {
    uint8_t* state = rosterstate(side, rosterslot);
    if (!gamestate.fatigueoption || !state) return;
    // The code doubles only what is added; recovery keeps its normal size.
    if (CODE_isactive(CODE_DOUBLEFATIGUE)) n *= 2;
    setfatigue(state, state[PLAYERSTATE_FATIGUE] + n);
}

void PLAYER_fatiguedown(int side, int rosterslot, int32_t n) {
    uint8_t* state = rosterstate(side, rosterslot);
    if (!gamestate.fatigueoption || !state) return;
    setfatigue(state, state[PLAYERSTATE_FATIGUE] - n);
}

void PLAYER_fatiguerecoverall(int32_t n) {
    for (int side = 0; side < MATCH_SIDES; ++side)
        for (int slot = 0; slot < ROSTER_SLOTS; ++slot) PLAYER_fatiguedown(side, slot, n);
}

// The roster slot that fills the player's on-field slot; -1 when none.
int PLAYER_rosterslot(const PlayerRec* record) {
    if (record->side >= MATCH_SIDES || record->slot >= MATCH_SIDEPLAYERS) return -1;
    TeamRecord* team = TEAM_data(record->side);
    return team ? team->onfield[record->slot] : -1;
}

void PLAYER_addfatigue(PlayerRec* record, int32_t kind) {
    record->flags |= PLAYERFLAG_EXERTED;
    int32_t amount = 0;
    switch (kind) {
    case 0: {
        uint8_t position = record->ratings.position & 0x3F;
        if (position < std::size(fatiguebyposition)) amount = fatiguebyposition[position];
        break;
    }
    case 1:
    case 2:
    case 5: amount = 2; break;
    case 4: amount = 1; break;
    // Half a fatigue point's worth of effort, charged with the rest after the play instead of at
    // once.
    case 3: record->effort = static_cast<uint16_t>(std::min<int32_t>(record->effort + 480, UINT16_MAX)); return;
    default: return;
    }
    if (amount) PLAYER_fatigueup(record->side, PLAYER_rosterslot(record), amount);
}

void PLAYER_resetperplay() {
    for (int side = 0; side < MATCH_SIDES; ++side) {
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; ++slot) {
            PlayerRec* record = gamestate.players[side][slot];
            if (!record) continue;
            record->flags &= ~PLAYERFLAG_EXERTED;
            record->effort = 0;
        }
    }
    // Recovery depends on how far the play clock has run down: 10 left gives 30 / 15 = 2 points,
    // 25 gives 1, and 26 or more gives none. It goes to both whole rosters.
    PLAYER_fatiguerecoverall((40 - gamestate.playclock) / 15);
    gamestate.fatiguepending = 1;
}

void PLAYER_fatigueafterplay() {
    // Makes repeat calls harmless: after one pass nothing more is charged until
    // PLAYER_resetperplay arms it again.
    if (!gamestate.fatiguepending) return;
    for (int side = 0; side < MATCH_SIDES; ++side) {
        TeamRecord* team = TEAM_data(side);
        if (!team) continue;
        for (int rosterslot = 0; rosterslot < ROSTER_SLOTS; ++rosterslot) {
            uint8_t* state = team->playerstate[rosterslot];
            int place = 0;
            while (place < MATCH_SIDEPLAYERS && team->onfield[place] != rosterslot) ++place;
            if (place == MATCH_SIDEPLAYERS) {
                // A player off the field loses a quarter, so 40 drops to 30. The division rounds
                // down, so a level of 3 or less stays as it is here.
                PLAYER_fatiguedown(side, rosterslot, state[PLAYERSTATE_FATIGUE] / 4);
                state[PLAYERSTATE_PLAYS] = 0;
                continue;
            }
            const PlayerRec* record = gamestate.players[side][place];
            PLAYER_fatigueup(side, rosterslot, record ? record->effort / EFFORT_PER_FATIGUE : 0);
            // Three plays in a row are free; the fourth adds a point and restarts the count.
            // Sitting out a play also restarts it.
            if (++state[PLAYERSTATE_PLAYS] > PLAYS_BEFORE_REST) {
                state[PLAYERSTATE_PLAYS] = 0;
                PLAYER_fatigueup(side, rosterslot, 1);
            }
            // Comes after the charges, so at level 0 a one-point play nets to nothing; taken
            // first, the recovery would be lost to the clamp at 0.
            PLAYER_fatiguedown(side, rosterslot, 1);
        }
    }
    gamestate.fatiguepending = 0;
}
