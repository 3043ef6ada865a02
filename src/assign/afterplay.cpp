// The steps at the edges of a play: the scorer's touchdown celebration (37), the after-whistle watch
// for a late hit (38) and the quarterback's clock plays (42).
#include "assign/afterplay.h"

#include <cstring>
#include <initializer_list>

#include "assign/assign.h"
#include "assign/steproutines.h"
#include "assign/stepkit.h"
#include "engine/memory.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/clocks.h"
#include "match/humancontrol.h"
#include "match/lockstep.h"
#include "match/officials.h"
#include "presentation/fielddressing.h"
#include "presentation/fielddressing.h"
#include "presentation/reports.h"
#include "scene/commentary.h"

// ---------------------------------------------------------------------------------------------
// Touchdown celebration (37): p1 the kind, 255 = choose.

// Work words: the walk's target, the facing there (-1 the way he walks), the arrival radius, the
// kind, the walk under way, the ball thrown.
enum : int { C_TX = 0, C_TY = 1, C_FACING = 2, C_RADIUS = 3, C_KIND = 4, C_WALKING = 5, C_THROWN = 6 };

// As p1 this value asks choosekind for a kind. As choosekind's own result it means no particular
// kind: TDANIM_nextindex is left as it was and 255 goes into C_KIND, where the throw takes its
// default branch.
constexpr uint8_t CELEB_CHOOSE = 255;
constexpr int32_t CELEB_MEMORY = 24000;     // usable bytes the dance needs in the arena's last block
constexpr int16_t CELEB_HOLD = 30;          // the between-plays delay held while the dance runs
constexpr int32_t ACTION_WALKDANCE = 49;
constexpr int32_t ACTION_JOGDANCE = 24;

// The body holding the ball for the dance, noted when the dance begins.
static ObjRecord* celebballholder;

// Null for a figure whose side is not one of the two teams, so callers must test the result;
// teamid turns that null into -1.
static const TeamRecord* team(int side) { return side < MATCH_SIDES ? TEAM_data(side) : nullptr; }
static int teamid(int side)
{
    const TeamRecord* t = team(side);
    return t ? t->header.teamid : -1;
}

// The name is reached in two steps: the place on the field gives a roster slot, which may be
// negative or out of range and is checked before it is used as an index.
static bool namedforwalk(const PlayerRec* p)
{
    const TeamRecord* t = team(p->side);
    if (!t || p->slot >= MATCH_SIDEPLAYERS)
        return false;
    int16_t rosterslot = t->onfield[p->slot];
    if (rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return false;
    const char* name = t->players[rosterslot].name;
    // The compare is bounded by the width of the name field, so a name that fills it without a
    // terminator is not read past its end.
    return strncmp(name, TDCELEB_NAME, sizeof t->players[rosterslot].name) == 0;
}

static bool oneof(int id, std::initializer_list<int> ids)
{
    for (int n : ids)
        if (id == n)
            return true;
    return false;
}

// The kind for p1 = 255: the named player's walk, or a team celebration by the teams' ids.
static uint8_t choosekind(const PlayerRec* p)
{
    if (namedforwalk(p))
        return 20;
    // Flipping the lowest bit of the side gives the opponent: 0 becomes 1 and 1 becomes 0.
    int own = teamid(p->side), other = teamid(p->side ^ 1);
    // The scorer's own team is tried first, and a match settles the matter: if the draw is 85 or
    // more the result is 255, and the opponent's lists below are not consulted. A draw is made
    // only on a match, so the number of draws depends on the teams.
    if (oneof(own, {3, 145, 148}))
        return KIT_draw(100, RAND_HERE) < 85 ? 22 : CELEB_CHOOSE;
    if (oneof(own, {13, 149}))
        return KIT_draw(100, RAND_HERE) < 85 ? 21 : CELEB_CHOOSE;
    const TeamRecord* t = team(p->side);
    const TeamRecord* o = team(p->side ^ 1);
    // The opponent's lists count only with a lead of more than 14 points: 28 to 14 stops here, 29
    // to 14 goes on to them.
    if (!t || !o || t->score - o->score <= 14)
        return CELEB_CHOOSE;
    if (oneof(other, {3, 145, 148}))
        return KIT_draw(100, RAND_HERE) < 15 ? 22 : CELEB_CHOOSE;
    if (oneof(other, {13, 148}))
        return KIT_draw(100, RAND_HERE) < 15 ? 21 : CELEB_CHOOSE;
    return CELEB_CHOOSE;
}

constexpr int32_t yards(double y) { return int32_t(y * YARD); }

// Kinds that begin without the ball being put in the hand; celebballholder is not set for them.
static bool standkind(uint8_t kind) { return kind == 11 || kind == 12 || kind == 16 || kind == 18; }

// Sets up the walk that ASSIGNO_tdcelebrate steers. BODY_GETUP holds the dance back until the
// arrival there clears it, so a walk that is set up but not finished leaves the dance waiting.
static void walkto(PlayerRec* p, int32_t x, int32_t y, int32_t radius)
{
    p->work[C_TX] = x;
    p->work[C_TY] = y;
    p->work[C_RADIUS] = radius;
    p->work[C_WALKING] = 1;
    p->body->flags |= BODY_GETUP;
}

// No dance: the display is freed, the commentary names the team and the official fetches the ball.
static int16_t nocelebration(PlayerRec* p)
{
    if (DISP_getmsgactive())
        DISP_setmsgactive(0);
    commentplayerevent(2, 17, teamid(p->side));
    REF_officialtoball();
    return 1;
}

// The pointer is only compared with a figure's body, not followed, so clearing it just makes the
// default branch of throwball leave the ball alone.
void ASSIGNO_forgetcelebration() { celebballholder = nullptr; }

// Start routine: returns 1 when there is no dance, so the step is over at once, and 0 when
// ASSIGNO_tdcelebrate is to carry on. The refusals come before any change to the player's flags or
// work words, so they have nothing to undo.
int16_t ASSIGNO_tdstart(PlayerRec* player)
{
    int id = teamid(player->side);
    if (extradelay == 0 || (id >= 31 && id <= 49) || player->formationpos == 0)
        return nocelebration(player);
    // The kind and its draws come before the memory test, so machines with different heaps draw
    // alike; a network match counts its memory as sufficient.
    uint8_t kind = player->queue[0].param[0];
    if (kind == CELEB_CHOOSE)
        kind = choosekind(player);
    if (!lockstep.session() && MEM_lastblock(0) < CELEB_MEMORY)
        return nocelebration(player);
    if (kind != CELEB_CHOOSE)
        TDANIM_nextindex = kind;
    ObjRecord* body = player->body;
    // Collisions off and the out-of-play flag last for the whole dance; the end of
    // ASSIGNO_tdcelebrate reverses both.
    body->flags &= ~BODY_COLLIDES;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    player->hitmeter = 0;
    extradelay = CELEB_HOLD;
    PLAYER_setaction(player, ACT_STAND, nullptr);
    player->work[C_KIND] = kind;
    player->work[C_FACING] = -1;
    player->work[C_WALKING] = 0;
    player->work[C_THROWN] = 0;
    // Must follow the clearing of C_WALKING above, because walkto sets it. Kind 13 goes to a spot
    // 2 yards from the middle on the side where he already is, so x = -10 yards gives -2 yards.
    // Kinds 14 and 20 share a target and differ in how near is near enough, 1 yard against 2.4.
    // The other kinds dance where they stand.
    if (kind == 13)
        walkto(player, body->pos[0] < 0 ? -2 * YARD : 2 * YARD, yards(58.3), YARD / 2);
    else if (kind == 14)
        walkto(player, 0, yards(62.3), YARD);
    else if (kind == 20)
        walkto(player, 0, yards(62.3), yards(2.4));
    // The ball is stopped and released as dead once it is in his hand, and the body is noted so
    // that throwball can tell that this dancer has it.
    if (!standkind(kind) && kind != 13) {
        TDANIM_ballinhand(body);
        if (ObjRecord* ballbody = BALL_body())
            ballbody->vel[0] = ballbody->vel[1] = ballbody->vel[2] = 0;
        BALL_release(BALL_DEAD);
        celebballholder = body;
    }
    TDANIM_lookat(body);
    TDANIM_start(player);
    ASSIGN_insertnext(player, ASSIGN_cmd(STEP_GETUP));
    return 0;
}

// At the action's event the ball leaves his hand by the kind.
static void throwball(PlayerRec* p)
{
    ObjRecord* ballbody = BALL_body();
    if (!ballbody)
        return;
    int32_t kind = p->work[C_KIND];
    int32_t heading = -1, speed = 0;
    switch (kind) {
    case 11: heading = p->facing - 1536; speed = 125829; break;
    case 12: heading = p->facing - 2048; speed = 157286; break;
    case 18: heading = p->facing - 2048; speed = 125829; break;
    case 13:
        ballbody->pos[2] += YARD / 4;
        ballbody->vel[0] = 0;
        ballbody->vel[1] = 94371;
        ballbody->vel[2] = -94371;
        return;
    default:
        if (celebballholder == p->body) {
            ballbody->vel[0] = ballbody->vel[1] = 0;
            ballbody->vel[2] = 1024;
        }
        return;
    }
    int32_t v[2];
    // A full turn is 4096, so the mask wraps a negative heading: facing 1000 less 1536 is -536,
    // which becomes 3560. Taking off 2048 sends the ball straight behind him.
    PHYS_polartovec(heading & 0xFFF, v, speed);
    ballbody->vel[0] = v[0];
    ballbody->vel[1] = v[1];
    ballbody->vel[2] = -293601;
    BALL_orientflight(102, 0);
}

// Tick routine: advances the animation first, then reads its state. Any state but 0 keeps the step
// running; at 0 the changes made by the start are undone and the official is sent to the ball.
int16_t ASSIGNO_tdcelebrate(PlayerRec* player)
{
    ObjRecord* body = player->body;
    player->hitmeter = 0;
    TDANIM_update();
    if (TDANIM_getstate() != 0) {
        // Renewed on each tick so that the between-plays delay cannot run out under the dance.
        extradelay = CELEB_HOLD;
        if (player->work[C_WALKING]) {
            int32_t tx = player->work[C_TX], ty = player->work[C_TY];
            uint16_t h = uint16_t(fieldgeo::headingto(player, tx, ty));
            if (fieldgeo::distto(player, tx, ty) <= player->work[C_RADIUS]) {
                body->vel[0] = body->vel[1] = 0;
                player->facing = uint16_t(player->work[C_FACING] >= 0 ? player->work[C_FACING] : h);
                player->work[C_WALKING] = 0;
                // Arrived: the dance that waited for the walk may start.
                body->flags &= ~BODY_GETUP;
            } else {
                ASSIGN_move(player, MOVE_RUNFACING, h, h, SPEED_WALK);
                PLAYER_requestaction(player, player->work[C_KIND] == 20 ? ACTION_JOGDANCE : ACTION_WALKDANCE);
            }
        }
        // The flag C_THROWN lets the ball go once only, even if the key frame bit is still set on
        // later ticks.
        if (!player->work[C_THROWN] && (body->flags & BODY_KEYFRAME)) {
            player->work[C_THROWN] = 1;
            throwball(player);
        }
        return 0;
    }
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    body->flags |= BODY_COLLIDES;
    celebballholder = nullptr;
    REF_officialtoball();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Late-hit watch (38): p1 the penalty kind, p2 the delay in ticks.

enum : int { L_DELAY = 0, L_WATCH = 1, L_THRESHOLD = 2 };
constexpr int32_t LATEHIT_WATCH = 40;

int16_t ASSIGNO_latehitstart(PlayerRec* player)
{
    // Cleared here so that the tick, on finding it set, knows the player was taken over after the
    // watch began.
    player->flags &= ~PLAYERFLAG_USERTAKEN;
    if (gamestate.down == DOWN_KICKOFF || gamestate.down == DOWN_TRY)
        return 1;
    player->work[L_DELAY] = player->queue[0].param[1];
    player->work[L_WATCH] = LATEHIT_WATCH;
    // A higher penalty level lowers the threshold and makes fouls easier: level 3 gives 5, so kind
    // 0 then needs a hit meter of 40 and kind 1 more than 20.
    player->work[L_THRESHOLD] = 8 - PEN_level(player->queue[0].param[0]);
    return 0;
}

static bool stepof(const PlayerRec* p, std::initializer_list<int> codes) { return oneof(ASSIGN_current(p), codes); }

// Compares the masked kind bits alone, so other bits in the controller value make no difference.
static bool usercontrolled(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }

int16_t ASSIGNO_latehit(PlayerRec* player)
{
    if (gamestate.down == DOWN_KICKOFF)
        return 1;
    // While a user has the player the step stays current, but neither the delay nor the watch
    // counts down.
    if (player->flags & PLAYERFLAG_USERTAKEN)
        return 0;
    // The meter is zeroed throughout the delay, so contact made in that time cannot count as a
    // late hit afterwards.
    if (player->work[L_DELAY] > 0) {
        player->work[L_DELAY] -= KIT_ticks();
        player->hitmeter = 0;
        return 0;
    }
    // The watch starts only after the delay and ends below zero, not at zero: at 8 ticks an
    // update, 40 falls to 0 on the fifth and the sixth ends it.
    player->work[L_WATCH] -= KIT_ticks();
    if (player->work[L_WATCH] < 0)
        return 1;
    int32_t c = player->hitmeter;
    PlayerRec* hitter = player->attacker;
    if (c <= 0 || !hitter || !hitter->body)
        return 0;
    int32_t kind = player->queue[0].param[0];
    int32_t t = player->work[L_THRESHOLD];
    bool foul = false;
    // Each kind has its own test. Kind 0 protects offensive players only and ends the watch for
    // others. For kind 1 a lighter hit is rolled as kind 15: with t = 5, a meter of 21 to 39
    // becomes 15, while 40 or more stays 1. Kinds 2 and 14 also need a user-controlled hitter and
    // no dead-ball delay. Other kinds find no foul and let the watch run out.
    switch (kind) {
    case 0:
        if (!(player->flags & PLAYERFLAG_OFFENCE))
            return 1;
        foul = stepof(hitter, {5, 31}) && c >= 8 * t;
        break;
    case 1:
        foul = c > 4 * t;
        if (foul && c < 8 * t)
            kind = 15;
        break;
    case 2: case 14:
        foul = stepof(hitter, {5, 21, 24, 31, 50, 58}) && c >= 4 * t && gamestate.deadballdelay == 0 &&
               usercontrolled(hitter);
        break;
    default:
        break;
    }
    if (!foul)
        return 0;
    // PEN_roll has the last word on the foul. If it agrees, the victim gets the tackled step with
    // the run block queued behind it; otherwise he gets the run block alone.
    if (PEN_roll(kind, hitter, hitter->body->pos[1], ball.spoty)) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_TACKLED));
        ASSIGN_insertnext(player, ASSIGN_cmd(STEP_RUNBLOCK));
    } else {
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Clock plays (42): p1 0 end of aiming, 1 kneel, 2 spike, 3 step back 1.5 yards, 4 step back 1 yard,
// 5 leave the play.

enum : int { Q_STARTY = 0 };
enum : uint8_t { CLOCK_ENDAIM = 0, CLOCK_KNEEL = 1, CLOCK_SPIKE = 2, CLOCK_BACK15 = 3, CLOCK_BACK1 = 4, CLOCK_LEAVE = 5 };
constexpr int32_t ACTION_LEAVE = 32;
constexpr uint8_t STEP_THROW = 14;
constexpr uint8_t THROW_SPIKE = 254;

// The end of aiming is done entirely here and returns 1, so the tick has no case for it. The spike
// does nothing here and is left to the tick.
int16_t ASSIGNO_clockplaystart(PlayerRec* player)
{
    ObjRecord* body = player->body;
    switch (player->queue[0].param[0]) {
    case CLOCK_ENDAIM: {
        PlayFlags &= ~PLAYFLAG_KICKPLAY;
        JOY_endpassaim();
        PlayerRec* carrier = gamestate.ballcarrier;
        if ((PlayFlags & PLAYFLAG_USEROFFENCE) && carrier && !usercontrolled(carrier))
            PLAYER_checkusercontrol(carrier);
        return 1;
    }
    case CLOCK_KNEEL:
        body->vel[0] = body->vel[1] = 0;
        PLAYER_setaction(player, ACT_KNEEL, nullptr);
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        return 0;
    case CLOCK_SPIKE:
        return 0;
    case CLOCK_BACK15:
    case CLOCK_BACK1:
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        PLAYER_releasecontrol(player);
        // The tick measures the step back from this y, so it has to be stored before he moves.
        player->work[Q_STARTY] = body->pos[1];
        return 0;
    case CLOCK_LEAVE:
        // If the action is refused the step ends before BODY_SPECIALMOVE is set, since only the
        // tick's leave case clears that flag.
        if (PLAYER_setaction(player, ACTION_LEAVE, nullptr) != 0)
            return 1;
        body->flags |= BODY_SPECIALMOVE;
        return 0;
    default:
        return 1;
    }
}

int16_t ASSIGNO_clockplay(PlayerRec* player)
{
    ObjRecord* body = player->body;
    switch (player->queue[0].param[0]) {
    case CLOCK_KNEEL:
        KIT_logevent(EVENT_CARRIERENDED, player);
        REF_endplayspot(40, 210);
        return 1;
    case CLOCK_SPIKE:
        // The spike is handed to the throw step, with 254 as its first parameter in place of an
        // ordinary value.
        ASSIGN_give(player, ASSIGN_cmd(STEP_THROW, THROW_SPIKE));
        return 1;
    case CLOCK_BACK15:
    case CLOCK_BACK1: {
        bool short1 = player->queue[0].param[0] == CLOCK_BACK1;
        // The distance is how far y has fallen since the start, 1 yard or 1.5. Widening to 64 bits
        // keeps the subtraction from overflowing.
        if (int64_t(player->work[Q_STARTY]) - body->pos[1] >= (short1 ? YARD : 3 * YARD / 2)) {
            body->vel[0] = body->vel[1] = 0;
            return 1;
        }
        // Both go along heading 2048, half a turn from 0. The 1-yard step backpedals facing 0 at
        // 0.8 of full speed (52429 of 65536), while the longer one turns to face 2048 and runs.
        if (short1)
            ASSIGN_move(player, MOVE_BACKPEDAL, 2048, 0, 52429);
        else
            ASSIGN_move(player, MOVE_RUN, 2048, 2048, SPEED_FULL);
        return 0;
    }
    case CLOCK_LEAVE:
        // The special-move flag stays on until the pending action has been taken up, then it is
        // cleared and the step ends.
        if (body->flags & OBJF_ACTIONPENDING)
            return 0;
        body->flags &= ~BODY_SPECIALMOVE;
        return 1;
    default:
        return 1;
    }
}
