/*
 * Turns contact between players into a tackle strength, then into falls, fumbles, drops, wrap-ups,
 * penalties, injuries and statistics. PLAYER_contact works out the strength and a wrap-up chance;
 * PLAYER_hitfumble takes such a chance and settles the ball before it puts the players down. Falls
 * go through STEP_TACKLED, and the fall functions skip it for a player who is already grounded.
 * The hitmeter ties hits together: a higher one strengthens contact and narrows the fumble and
 * drop ranges. Many results hang on random draws, so changing the order of the draws, or a
 * condition that skips one, changes what follows.
 */
#include "match/hits.h"

#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/gamestats.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/humancontrol.h"
#include "match/matchrand.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/running.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/helmet.h"
#include "presentation/matchsounds.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "scene/fieldscene.h"
#include "scene/playermodels.h"

// Steps named here.
enum : uint8_t { STEP_TACKLEDIVE = 5, STEP_RUNMOVE14 = 14, STEP_SPIN = 20, STEP_HURDLE = 21, STEP_CLOSEMOVE = 24,
                 STEP_BLOCK16 = 16, STEP_BLOCK27 = 27, STEP_HITSTICK = 31, STEP_STRAIGHTARM = 50 };

// Secret codes read here.
enum : int { CODE_FUMBLES = 59, CODE_SOFTTACKLES = 62, CODE_STRAIGHTARM = 69 };

enum : int { USET_TACKLING = 30 };

// Game statistics credited here.
enum : int32_t { STAT_DROPS = 17, STAT_TACKLES = 19, STAT_FUMBLESFORCED = 27 };

// Penalties rolled here.
enum : int32_t { PENALTY_ROUGHNESS = 3, PENALTY_HOLDING = 6, PENALTY_CLIPPING = 8, PENALTY_FACEMASK = 13 };

// The arcade throw is three times the normal speed (0x6C669 = 3 * 0x24223), the arcade close-move
// throw twice it.
static constexpr int32_t THROWSPEED = 0x24223;
static constexpr int32_t THROWSPEED_ARCADE = 0x6C669;
static constexpr int32_t CLOSESPEED_ARCADE = 0x48446;

static bool arcade() { return arcademode != 0; }
static bool inair(const PlayerRec* p) { return p->body->pos[2] > 0; }
static bool isuser(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }
// Tested before STEP_TACKLED is given, so that a second hit during the same fall doesn't start the
// step again.
static bool grounded(uint8_t code) { return code == STEP_DIVE || code == STEP_LIE || code == STEP_TACKLED; }
static bool reviewpending() { return gamestate.reviewkind >= 1 && gamestate.reviewkind <= 3; }
// Headings run 0..4095 round the circle, so 1024 is a quarter turn and 2048 straight back; the
// angle limits below are in these units.
static int32_t headingto(const PlayerRec* from, const PlayerRec* to)
{
    int32_t v[2] = {to->body->pos[0] - from->body->pos[0], to->body->pos[1] - from->body->pos[1]};
    return PHYS_vectoangle(v);
}

// Throws a player along a heading at a speed, halved (with no upward speed) while he is in the air.
static void throwplayer(PlayerRec* player, int32_t heading, int32_t speed)
{
    if (inair(player)) {
        speed /= 2;
        if (player->body->vel[2] > 0)
            player->body->vel[2] = 0;
    }
    int32_t v[2];
    PHYS_polartovec(heading & 0xFFF, v, speed);
    player->body->vel[0] = v[0];
    player->body->vel[1] = v[1];
}

// ---------------------------------------------------------------------------------------------
// Tackle strength

// The straight arm of step 50: the strength, and the tackler thrown back when the arm works.
static int32_t straightarm(PlayerRec* carrier, PlayerRec* tackler, int32_t m, int32_t o, int32_t* wrapchance)
{
    int32_t kind = carrier->queue[0].param[0];
    if (kind != 1 && kind != 2)
        return o;
    // Sorts the tackler's bearing from the carrier's facing into eight sectors of 512, with 256
    // added to centre sector 0 on straight ahead. Kind 1 covers sector 2 and its neighbours, kind
    // 2 sector 6 and its neighbours. A difference of 900 gives (900 + 256) / 512 = 2, a direct
    // match for kind 1.
    int32_t k = ((carrier->facing - headingto(carrier, tackler) + 256) & 0xFFF) / 512;
    int32_t off = std::abs(k - (kind == 1 ? 2 : 6));
    bool arm = off <= 1;
    // m still carries the factor of 13 to 16 from PLAYER_contact. With m = 1600 and o = 100, a
    // direct match leaves 1600 / 32 = 50 and a neighbouring sector 100 - 25 = 75.
    int32_t strength = off == 0 ? m >> 5 : off == 1 ? o - (m >> 6) : o;
    bool code = CODE_isactive(CODE_STRAIGHTARM);
    if (code)
        strength = 0;
    if (!arm)
        return strength;
    const FieldRatings& t = tackler->ratings;
    const FieldRatings& c = carrier->ratings;
    // Equal ratings give d = 0 and a range of 16, so the arm throws the tackler one time in
    // sixteen; the range never drops below 2. The draw stands before the code test and is made
    // whether or not the code is on.
    int32_t d = (t.strength + t.tackle - c.strength - c.breaktackle) >> 5;
    if (RAND(d < -14 ? 2 : d + 16) != 0 && !code)
        return strength;
    int32_t speed = THROWSPEED;
    if (arcade()) {
        speed = THROWSPEED_ARCADE;
        if (RAND(100) < 50)
            strength /= 8;
    }
    throwplayer(tackler, tackler->facing - 2048, speed);
    PLAYER_tackled(tackler);
    carrier->hitmeter = int16_t(carrier->hitmeter / 2);
    *wrapchance = 0;
    return strength;
}

// The close-quarters move of step 24.
static int32_t closemove(PlayerRec* carrier, PlayerRec* tackler, int32_t o, int32_t* wrapchance)
{
    int32_t toward = headingto(carrier, tackler);
    if (PHYS_anglediff(toward, carrier->facing) <= 795) {
        int32_t limit = 0;
        if (arcade()) {
            limit = 2;
            if (RAND(100) < 50)
                o /= 8;
        }
        // Equal strength makes the range 256 / 64 = 4: one chance in four with limit 0, three in
        // four with the arcade limit of 2. A much stronger tackler widens the range and is thrown
        // less often.
        if (RAND((tackler->ratings.strength - carrier->ratings.strength + 256) / 64) <= limit) {
            throwplayer(tackler, toward, arcade() ? CLOSESPEED_ARCADE : THROWSPEED);
            *wrapchance = 0;
            PLAYER_tackled(tackler);
        }
    }
    // Taken off whether or not the throw worked: just under a quarter at the top strength of 255.
    return o - o * carrier->ratings.strength / 1024;
}

// Builds m from ratings, hitmeter and angles, then takes o through a chain of cuts and raises. The
// integer steps work on one another's results, so reordering them changes the numbers. A straight
// arm or close move can throw the tackler down from in here, so this is no plain query. Both steps
// are read once at the start, so such a fall doesn't alter the later tests.
int16_t PLAYER_contact(PlayerRec* carrier, PlayerRec* tackler, int32_t* wrapchance)
{
    uint8_t cstep = ASSIGN_current(carrier);
    uint8_t tstep = ASSIGN_current(tackler);
    // A carrier already down, or either player in a wrap-up step, gives no tackle. wrapchance
    // isn't written on this path, so check for -9999 before reading it.
    if (cstep == STEP_TACKLED || cstep == STEP_WRAPTACKLER || cstep == STEP_WRAPCARRIER ||
        tstep == STEP_WRAPTACKLER || tstep == STEP_WRAPCARRIER || tstep == STEP_WRAPJOIN ||
        (EntryModeWord == ENTRYMODE_PRACTICE && playerhidden[defenceside]))
        return -9999;
    int32_t fc = carrier->facing;
    int32_t ft = tackler->facing;
    // a is how far the tackler's facing is off the line to the carrier. b compares his facing with
    // the reverse of the carrier's: near 0 when they meet face to face, near 2048 when he comes
    // from behind.
    int32_t a = PHYS_anglediff(headingto(tackler, carrier), ft);
    int32_t b = PHYS_anglediff(ft, (fc + 2047) & 0xFFF);
    const FieldRatings& t = tackler->ratings;
    const FieldRatings& c = carrier->ratings;
    // The clamp is local: hitmeter adds 5..25 to m while the field keeps its value.
    int32_t h = std::clamp<int32_t>(carrier->hitmeter, 20, 100);
    int32_t m = t.weight / 16 + t.tackle / 16 - c.weight / 16 - c.breaktackle / 16 + 3 * carrierhits + 64 + h / 4;
    if (carrier->body->vel[0] == 0 && carrier->body->vel[1] == 0)
        m += 15;
    uint8_t code = c.position & 0x3F;
    m += code == 0 ? 15 : (code == 1 || code == 2) ? -5 : 5;
    if (b < 512)
        m += m / 16;
    // From behind the strength grows by half, and past 1820 by half again: 100 becomes 150, then
    // 225.
    if (b > 1479) {
        m += m / 2;
        if (b > 1820)
            m += m / 2;
    }
    *wrapchance = 100;
    // The less squarely the tackler faces the carrier, the smaller the factor: 100 with a = 600
    // becomes 1400, and o = 87.
    m *= a < 569 ? 16 : a < 797 ? 14 : 13;
    int32_t o = m / 16;
    if (cstep == STEP_STRAIGHTARM)
        o = straightarm(carrier, tackler, m, o, wrapchance);
    if (cstep == STEP_CLOSEMOVE)
        o = closemove(carrier, tackler, o, wrapchance);
    if (cstep == STEP_SPIN)
        o = (255 - c.breaktackle / 2) * o / 256;
    else if (cstep == STEP_RUNMOVE14)
        o += o / 16;
    // Replaces the wrap-up chance the moves above may have set, a 0 included.
    if (tstep == STEP_HITSTICK) {
        *wrapchance = 1;
        o += o / 8;
    }
    if (tstep == STEP_TACKLEDIVE)
        o += o / 16;
    else if (inair(tackler))
        o -= o / 4;
    if (tackler->catchlow == 0 && tackler->body->pos[2] <= 0)
        o /= 2;
    if (arcade())
        o -= o / 8;
    if (isuser(carrier))
        o -= o * 5 / 100;
    if (isuser(tackler))
        o += o * 5 / 100;
    bool users = (PlayFlags & PLAYFLAG_USEROFFENCE) != 0;
    switch (USET_byte(USET_SKILL)) {
    case 0: o -= users ? o / 2 : o / 8; break;
    case 1: o -= users ? o / 4 : o / 8; break;
    case 2: o -= o / 8; break;
    case 3: if (!users) o -= o / 8; break;
    default: break;
    }
    // A tackling setting of 5 is neutral; 8 turns 50 into 56. Strengths of 10 or less skip this,
    // so the subtraction can't bring a positive strength down to 0.
    if (o > 10)
        o = o - 10 + 2 * USET_byte(USET_TACKLING);
    if (tstep == STEP_WRAPTACKLER || tstep == STEP_WRAPCARRIER || tstep == STEP_WRAPJOIN)
        o = 0;
    if (!(carrier->flags & PLAYERFLAG_USERTAKEN))
        o -= o / 16;
    if (CODE_isactive(CODE_SOFTTACKLES))
        o /= 2;
    return int16_t(o);
}

// ---------------------------------------------------------------------------------------------
// The hit on the ball carrier

// The ball leaves the carrier's hands: loose, a yard up, twice as fast and 8 ticks along.
static void loosen()
{
    BALL_release(BALL_LOOSE);
    ObjRecord* body = BALL_body();
    if (body)
        body->pos[2] = YARD;
    BALL_fumble();
    if (body) {
        body->vel[0] *= 2;
        body->vel[1] *= 2;
        // The sums are unsigned so that they wrap, where signed overflow would be undefined.
        body->pos[0] = int32_t(uint32_t(body->pos[0]) + uint32_t(body->vel[0]) * 8);
        body->pos[1] = int32_t(uint32_t(body->pos[1]) + uint32_t(body->vel[1]) * 8);
    }
}

static void creditfumble(PlayerRec* tackler)
{
    STAT_add(tackler->side, tackler->slot, STAT_FUMBLESFORCED, 1);
    STAT_add(tackler->side, tackler->slot, STAT_TACKLES, 1);
}

// The fumble range of a hit with no catch pending: at least 10 before the arcade and code cuts.
int32_t PLAYER_fumblerange(const PlayerRec* carrier, const PlayerRec* tackler)
{
    // The fumble comes on a draw of 0, so a smaller range means more fumbles. Carrying 200 and
    // hitmeter 60 give 50 - 60 + 135 = 125; a STEP_HITSTICK tackler cuts that to 125 - 31 = 94.
    int32_t n = carrier->ratings.carrying / 4 - carrier->hitmeter + 135;
    if (ASSIGN_current(tackler) == STEP_HITSTICK)
        n -= n / 4;
    int32_t w = USET_byte(USET_WEATHER);
    if (ENV_weather == WEATHER_RAINY)
        n -= 4 * w + 20;
    else if (ENV_weather == WEATHER_SNOWY)
        n -= 4 * w + 10;
    if (carrier->formationpos == 0)
        n -= 5;
    uint8_t step = ASSIGN_current(carrier);
    if (step == STEP_CLOSEMOVE || step == STEP_STRAIGHTARM || step == STEP_HURDLE || step == STEP_SPIN)
        n -= 4;
    n = std::max(n, 10);
    // These cuts come after the floor and can go below it: 10 becomes 8 in arcade mode, and the
    // code then leaves 1. The result can't reach 0.
    if (arcade() && carrierhits > 3)
        n -= n / 4;
    if (CODE_isactive(CODE_FUMBLES))
        n /= 8;
    return n;
}

// The drop range of a hit while a catch is pending: never below 2.
int32_t PLAYER_droprange(const PlayerRec* carrier, const PlayerRec* tackler)
{
    // knockaway acts on a draw below 3, so a range of 3 or less is certain to lose the ball.
    // Catching 160, hitmeter 30 and securing 5 give 10 - 30 - 5 + 55 = 30; in the air that halves
    // to 15, which doubles the chance.
    int32_t n = std::max(carrier->ratings.catching / 16 - carrier->hitmeter - ball.securing + 55, 2);
    if (inair(carrier))
        n /= 2;
    if (ASSIGN_current(tackler) == STEP_HITSTICK)
        n /= 2;
    if (arcade())
        n -= n / 4;
    if (TEAM_skilllevel(offenceside) == 3)
        n -= n / 16;
    return std::max(n, 2);
}

// Step 4: a catch still in its securing window may be knocked away.
static void knockaway(PlayerRec* carrier, PlayerRec* tackler)
{
    if (RAND(PLAYER_droprange(carrier, tackler)) < 3) {
        PlayFlags |= PLAYFLAG_BALLTOUCHED;
        BALL_pop(carrier);
        ball.securing = 0;
        // The state that catchword leaves the ball in decides the outcome: BALL_LOOSE is a fumble
        // credited to the tackler, anything else a drop charged to the carrier.
        BALL_release(ball.catchword);
        if (ball.state == BALL_LOOSE) {
            PLAYER_setallassign();
            BALL_fumble();
            creditfumble(tackler);
            commentplayerevent(2, 18, 1);
        } else {
            STAT_add(carrier->side, carrier->slot, STAT_DROPS, 1);
            commentplayerevent(2, 31, carrier->hitmeter);
        }
        return;
    }
    ObjRecord* body = BALL_body();
    if (body && int64_t(body->pos[1]) - ball.spoty > 10 * YARD && body->pos[1] < 50 * YARD &&
        ball.possessionstate == BALL_FORWARDPASS && RAND(100) < 20)
        commentgameevent(inair(carrier) ? 32 : 30, intptr_t(carrier), 0);
    PLAYER_seteventop();
    ball.securing = 0;
}

// Step 6: the roughness penalty.
static void roughness(PlayerRec* carrier, PlayerRec* tackler)
{
    if (extradelay != 0 || !PLAYER_balllive() || carrier != gamestate.ballcarrier ||
        carrier->body->pos[1] >= 47 * YARD || gamestate.secondsleft <= 0)
        return;
    int32_t v = PEN_level(PENALTY_ROUGHNESS);
    if (v <= 0)
        return;
    // Levels up to 4 count as they are, higher ones as twice their square. For a tackler rated 100
    // or less the chance jumps from 5 in 200 at level 4 to 51 in 200 at level 5.
    int32_t x = v <= 4 ? v : 2 * v * v;
    if (RAND(2 * std::max<int32_t>(tackler->ratings.tackle, 100)) > x)
        return;
    // Awareness of 150 or more always gives PENALTY_ROUGHNESS; lower values leave a share to
    // PENALTY_FACEMASK.
    int32_t kind = RAND(150) < tackler->ratings.awareness ? PENALTY_ROUGHNESS : PENALTY_FACEMASK;
    ObjRecord* body = BALL_body();
    PEN_roll(kind, tackler, carrier->body->pos[1], body ? body->pos[1] : ball.spoty);
}

int32_t PLAYER_hitfumble(PlayerRec* carrier, PlayerRec* tackler, int32_t wrapchance)
{
    if (offenceside == 1) {
        // The mask rounds the gain down to whole yards, which relies on YARD being a power of two.
        // A gain of 2.9 yards counts as 2 and gives event 1; 3 yards give event 2.
        int64_t past = (int64_t(carrier->body->pos[1]) - ball.spoty) & ~int64_t(YARD - 1);
        SND_crowdevent(past <= 2 * YARD ? 1 : 2);
    }
    if (!PLAYER_balllive() || gamestate.deadballdelay != 0)
        return 0;
    // Above 0 the catch is still being secured and goes to knockaway instead. The fumble draw
    // stands last in its condition, so none is made on a try, in STEP_LEAP or with a review
    // pending.
    if (ball.securing < 1) {
        uint8_t step = ASSIGN_current(carrier);
        if (step != STEP_LEAP && gamestate.down != DOWN_TRY && !reviewpending() &&
            RAND(PLAYER_fumblerange(carrier, tackler)) == 0) {
            loosen();
            creditfumble(tackler);
            commentplayerevent(2, 18, 0);
        }
    } else {
        knockaway(carrier, tackler);
    }
    // Three endings: a STEP_HITSTICK tackler half the time downs the carrier alone; a wrap-up
    // pairs the two if the chance comes up and a move fits; otherwise both go down. A failed
    // search or pairing falls back to the last.
    bool down = true;
    if (ASSIGN_current(tackler) == STEP_HITSTICK && RAND(100) < 50) {
        PLAYER_tackled(carrier);
        down = false;
    } else if (RAND(100) < wrapchance) {
        int32_t move = WRAP_findmove(carrier, tackler);
        if (move >= 0 && WRAP_pairplayers(carrier, tackler, move))
            down = false;
    }
    if (down) {
        tackler->body->flags &= ~BODY_COLLIDES;
        PLAYER_bothtackled(carrier, tackler);
    }
    roughness(carrier, tackler);
    if ((PlayFlags & PLAYFLAG_AIMING) && carrier == gamestate.ballcarrier)
        JOY_endpassaim();
    SND_crowdevent(offenceside == 0 && carrier == gamestate.ballcarrier ? 3 : 8);
    // Both have to be read after the fumble and the pairing: a loosened ball no longer counts as
    // held, and a carrier just paired keeps BODY_COLLIDES.
    bool held = ball.state == BALL_DEAD && carrier == gamestate.ballcarrier;
    bool wrapped = ASSIGN_current(carrier) == STEP_WRAPCARRIER;
    if (held && !wrapped)
        carrier->body->flags &= ~BODY_COLLIDES;
    carrier->flags = uint16_t((carrier->flags | PLAYERFLAG_CARRIERDOWN) & ~PLAYERFLAG_RECENTLYHIT);
    tackler->flags &= ~PLAYERFLAG_RECENTLYHIT;
    if (held && !WRAP_isactive(carrier) && (!wrapped || reviewpending()) &&
        (RAND_next(0, RAND_HERE) & 1)) {
        int32_t offset = RAND(11) - 5;
        CAM_setalltype(7);
        CAM_setoffset(offset);
    }
    HELMET_pop(carrier, tackler);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Pushes, knock-backs and going down

int32_t PLAYER_pushapart(PlayerRec* a, PlayerRec* b)
{
    ObjRecord* body = a->body;
    int32_t v[2];
    // The heading runs from b to a, so a flies straight away from b, whose own movement is left
    // alone.
    PHYS_polartovec(headingto(b, a), v, 0x48446);
    body->vel[0] = v[0];
    body->vel[1] = v[1];
    if (!PLAYER_balllive())
        body->vel[2] = int32_t(std::llabs(int64_t(v[0]) + v[1]) / 4);
    PLAYER_tackled(a);
    return 1;
}

// The holding and clipping rolls of a defender knocked back by a blocker.
static void blockpenalty(PlayerRec* record, PlayerRec* attacker)
{
    ObjRecord* ballbody = BALL_body();
    int32_t bally = ballbody ? ballbody->pos[1] : ball.spoty;
    if (PlayFlags & PLAYFLAG_KICKPLAY) {
        // On kicks, facings less than 1250 apart (about 110 degrees) mean a block from behind;
        // more face-on blocks are let off.
        if (PHYS_anglediff(record->facing, attacker->facing) >= 1250)
            return;
        // The penalty is rolled when left falls below right. A higher level narrows left and
        // raises the chance; a better passblock narrows right and lowers it. From passblock 252
        // up, right has a range of 1 and stays 0, which rules the penalty out.
        int32_t left = RAND(144 - 12 * PEN_level(PENALTY_CLIPPING));
        int32_t right = RAND(64 - attacker->ratings.passblock / 4);
        if (left < right)
            PEN_roll(PENALTY_CLIPPING, attacker, attacker->body->pos[1], bally);
    } else {
        // The floor of 192 keeps right's range at 16 or less, so blockers rated below it are
        // penalised no more often than one rated 192.
        int32_t blocking = std::max({int32_t(attacker->ratings.passblock), int32_t(attacker->ratings.runblock), 192});
        int32_t left = RAND(198 - 18 * PEN_level(PENALTY_HOLDING));
        int32_t right = RAND(64 - blocking / 4);
        if (left < right)
            PEN_roll(PENALTY_HOLDING, attacker, attacker->body->pos[1], bally);
    }
}

int32_t PLAYER_knockback(PlayerRec* record)
{
    if (record->knockback != 1)
        return 0;
    // Cleared before anything else so that one knock-back is applied once.
    record->knockback = 0;
    PlayerRec* attacker = record->attacker;
    int32_t heading;
    int32_t speed;
    if (!attacker) {
        heading = record->facing + 2047;
        speed = 0x12111 + RAND(18) * 0x1000;
    } else {
        heading = attacker->facing;
        speed = 0x9088C + RAND(18) * 0x1000;
    }
    int32_t v[2];
    PHYS_polartovec(heading & 0xFFF, v, speed);
    record->body->vel[0] = v[0];
    record->body->vel[1] = v[1];
    ASSIGN_push(record, ASSIGN_cmd(STEP_TACKLED));
    if (RAND(2) == 0)
        INJ_rolltackle(record);
    record->hitmeter = int16_t(record->hitmeter + (record->side == offenceside ? 8 : 15));
    // Holding and clipping concern a blocker hitting a defender, so the ball carrier, slot 0 and
    // plays past PLAYFLAG_CROSSEDLINE or a change of possession are left out.
    if (attacker && record->side != offenceside && attacker->slot != 0 && attacker != gamestate.ballcarrier &&
        !(PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE))) {
        uint8_t step = ASSIGN_current(attacker);
        if (step == STEP_BLOCK16 || step == STEP_BLOCK27 || step == STEP_RUNBLOCK)
            blockpenalty(record, attacker);
    }
    return 1;
}

// The toughness loss and the injury roll happen on every call, even for a player already grounded;
// just the step is guarded. Unlike PLAYER_falldown, this clears the assignment queue first and
// reports the ball carrier's fall to the commentary.
void PLAYER_tackled(PlayerRec* record)
{
    if (record->flags & PLAYERFLAG_OFFENCE)
        PLAYER_reducerating(record, 40);
    if (!grounded(ASSIGN_current(record))) {
        ASSIGN_clear(record);
        ASSIGN_give(record, ASSIGN_cmd(STEP_TACKLED));
    }
    if (record == gamestate.ballcarrier)
        commentgameevent(14, intptr_t(record), intptr_t(record->attacker));
    INJ_rolltackle(record);
}

void PLAYER_falldown(PlayerRec* record)
{
    if (record->flags & PLAYERFLAG_OFFENCE)
        PLAYER_reducerating(record, 40);
    if (!grounded(ASSIGN_current(record)))
        ASSIGN_push(record, ASSIGN_cmd(STEP_TACKLED));
    INJ_rolltackle(record);
}

// As PLAYER_falldown, but without the toughness loss.
void PLAYER_downandinjury(PlayerRec* record)
{
    if (!grounded(ASSIGN_current(record)))
        ASSIGN_push(record, ASSIGN_cmd(STEP_TACKLED));
    INJ_rolltackle(record);
}

void PLAYER_bothtackled(PlayerRec* a, PlayerRec* b)
{
    PLAYER_tackled(a);
    PLAYER_tackled(b);
}

// Takes amount / 16, so the 40 used here costs 2 points and amounts under 16 cost nothing. A
// toughness of 255 is exempt and never wears down; others stop at 0.
void PLAYER_reducerating(PlayerRec* record, int32_t amount)
{
    if (record->ratings.toughness == 255)
        return;
    int32_t t = record->ratings.toughness - amount / 16;
    record->ratings.toughness = uint8_t(std::max(t, 0));
}

// ---------------------------------------------------------------------------------------------
// Turf marks and dirt

void PLAYER_turfmark(PlayerRec* record)
{
    int32_t x = record->body->pos[0];
    int32_t y = record->body->pos[1];
    if (viewmirrored(mainview())) {
        x = int32_t(0u - uint32_t(x));
        y = int32_t(0u - uint32_t(y));
    }
    addfieldwear(x, y, 6 + RAND(10));
}

// The dirt level lives in the team's playerstate, not in the player record, and the model tint is
// set from it. Custom teams and STADFLAG_TURF fields are skipped.
void PLAYER_adddirt(PlayerRec* record)
{
    if (record->side >= MATCH_SIDES || (STAD_record(STAD_id).flags & STADFLAG_TURF))
        return;
    TeamRecord* team = TEAM_data(record->side);
    int slot = PLAYER_rosterslot(record);
    if (!team || slot < 0 || iscustomteam(team->header.teamid))
        return;
    uint8_t& dirt = team->playerstate[slot][1];
    int32_t n = 672;
    int32_t step = 10;
    if (ENV_weather == WEATHER_RAINY) {
        // In rain the first call lifts a cleaner uniform straight to 65, before the draw for more.
        if (dirt < 65) {
            dirt = 65;
            setmodeltint(record->body, 65 * 0x10000 / 255);
        }
        n = 96;
        step = 15;
    } else if (ENV_weather == WEATHER_SNOWY) {
        n = 288;
    }
    // Shorter periods dirty faster: a periodlength of 900 gives 65 chances in 672 when dry, while
    // 300 gives a limit of 104, certain against the rain range of 96.
    if (RAND(n) <= (900 - gamestate.periodlength) / 15 + 64 && dirt != 255) {
        dirt = uint8_t(std::min(dirt + step, 255));
        setmodeltint(record->body, std::min<int32_t>(dirt * 0x10000 / 255, 0x10000));
    }
}

// A figure brought down hard thuds: the sound cues draw only their own stream and change nothing of
// the match.
void PLAYER_randomsound(PlayerRec* record, int32_t n)
{
    if (record && record->body)
        MSND_thud(record->body, n, record->ratings.weight);
}
