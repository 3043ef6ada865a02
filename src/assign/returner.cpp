// The kick returner (step 8): under the ball to its landing point, the fair catch, the watch for
// interference with the catch and the catching pose; the fair-catch signal and turning to face the ball.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "league/penalties.h"
#include "match/ball.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/display.h"
#include "scene/commentary.h"

namespace {

// Work words of step 8: the start delay, the re-plan timer, the run heading (-1 = stand) and whether
// interference with his catch was already judged.
enum : int { W_DELAY = 0, W_REPLAN = 1, W_HEADING = 2, W_JUDGED = 3 };

enum : int32_t { PENALTY_FAIRCATCHINTERFERENCE = 16, PENALTY_CATCHINTERFERENCE = 17 };
constexpr int32_t MSG_FAIRCATCH = 11;
constexpr int32_t MSG_FAIRCATCHTICKS = 180;
constexpr int32_t COMMENT_FAIRCATCH = 28;

bool usercontrolled(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }
// The other landing coordinate, ball.targety, means something only while this holds, so callers
// test it before using either.
bool haslanding() { return ball.targetx != BALL_NOTARGET; }
bool faircatchsignalled() { return (PlayFlags & PLAYFLAG_FAIRCATCH) != 0; }

// Longer side plus half the shorter: never below the true distance, and at most about 12% above
// it. Sides of 300 and 400 give 400 + 150 = 550, against a true 500. The 64-bit inputs keep the
// callers' differences from overflowing, and the result is capped at INT32_MAX.
int32_t octagonal(int64_t dx, int64_t dy)
{
    int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    return int32_t(std::min<int64_t>(std::max(ax, ay) + std::min(ax, ay) / 2, INT32_MAX));
}

void stop(PlayerRec* p) { p->body->vel[0] = p->body->vel[1] = 0; }

// A hit on him while he waits under the ball: interference with the catch. Judged once per kick: the
// knock-back lasts many ticks, and a roll each tick would flag nearly every such hit.
void interference(PlayerRec* p)
{
    PlayerRec* hitter = p->attacker;
    if (p->work[W_JUDGED] || p->hitmeter <= 0 || !hitter || !hitter->body || hitter->side == p->side ||
        !haslanding())
        return;
    int64_t lx = ball.targetx, ly = ball.targety;
    if (std::llabs(lx) > 25 * YARD || std::llabs(ly) > 60 * YARD)
        return;
    // A computer returner may be up to two yards from the landing point and still be protected; a
    // user's man must be within half a yard.
    int32_t reach = usercontrolled(p) ? YARD / 2 : 2 * YARD;
    if (octagonal(lx - p->body->pos[0], ly - p->body->pos[1]) > reach)
        return;
    // Set before the roll, so the kick's one judgement is used up whatever the roll gives, and
    // also on a kickoff without a signal, where nothing is rolled. The returns above leave it
    // open.
    p->work[W_JUDGED] = 1;
    int32_t b[3];
    BALL_position(b);
    if (faircatchsignalled())
        PEN_roll(PENALTY_FAIRCATCHINTERFERENCE, hitter, hitter->body->pos[1], b[1]);
    else if (gamestate.down != DOWN_KICKOFF)
        PEN_roll(PENALTY_CATCHINTERFERENCE, hitter, hitter->body->pos[1], b[1]);
}

void announcefaircatch(PlayerRec* p)
{
    DISP_showcentremsg(MSG_FAIRCATCH, MSG_FAIRCATCHTICKS);
    commentgameevent(COMMENT_FAIRCATCH, reinterpret_cast<intptr_t>(p), 0);
}

}  // namespace

void ASSIGNO_faceball(PlayerRec* player)
{
    int32_t b[3];
    BALL_position(b);
    int32_t v[2] = {b[0] - player->body->pos[0], b[1] - player->body->pos[1]};
    // Adding 2048, masking and subtracting again gives the shorter turn, -2048 to 2047. Facing
    // 4000 with the ball at 100 gives d = 196, so he turns by 49 to 4049. Differences under 4
    // divide to zero, so he may stay up to 3 units off.
    int32_t d = ((PHYS_vectoangle(v) - player->facing + 2048) & 0xFFF) - 2048;
    player->facing = uint16_t((player->facing + d / 4) & 0xFFF);
}

void ASSIGNO_faircatch(PlayerRec* returner)
{
    int32_t b[3];
    BALL_position(b);
    if (returner->action == ACT_CATCHPOSE || (b[2] <= 6 * YARD && (PlayFlags & PLAYFLAG_USEROFFENCE)))
        return;
    // Read before the flag is set below: a repeated call shows the message again but does not
    // repeat the commentary.
    bool before = faircatchsignalled();
    PlayFlags |= PLAYFLAG_FAIRCATCH;
    returner->flags &= ~PLAYERFLAG_USERTAKEN;
    stop(returner);
    PLAYER_setaction(returner, ACT_FAIRCATCH, nullptr);
    DISP_showcentremsg(MSG_FAIRCATCH, MSG_FAIRCATCHTICKS);
    if (!before)
        commentgameevent(COMMENT_FAIRCATCH, reinterpret_cast<intptr_t>(returner), 0);
}

int16_t ASSIGNO_returnerstart(PlayerRec* player)
{
    player->work[W_REPLAN] = 0;
    player->work[W_DELAY] = (gamestate.down == DOWN_KICKOFF && haslanding() && ball.targety >= -10 * YARD) ? 1 : 0;
    player->work[W_HEADING] = -1;
    player->work[W_JUDGED] = 0;
    return 0;
}

int16_t ASSIGNO_returner(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // Runs ahead of the early returns below, so a returner steered by the user is judged as well.
    interference(player);
    player->work[W_DELAY] -= frameticks;
    if (player->work[W_DELAY] >= 1)
        return 0;
    if (PLAYER_maybecelebrate(player, 1))
        return 1;
    if (usercontrolled(player))
        return 0;

    player->work[W_REPLAN] -= 1;
    bool punt = ball.state == BALL_PUNT;
    bool freekick = ball.state == BALL_KICKOFF;
    bool mirror = (PlayFlags & PLAYFLAG_POSSCHANGED) != 0;
    int32_t b[3];
    BALL_position(b);
    if (!haslanding()) {
        if (punt && mirror && b[1] < -38 * YARD) {
            player->work[W_HEADING] = -1;
            ASSIGNO_faceball(player);
            return 0;
        }
        ASSIGN_give(player, ASSIGN_cmd(STEP_CHASE));
        return 1;
    }

    int32_t ax = ball.targetx;
    int64_t ay = int64_t(ball.targety) + (punt ? 0 : YARD / 2);
    if (mirror) {
        // On these deep kicks he waits four yards upfield of the landing point: a punt coming down
        // at -43 yards is met at -39. The sum is 64-bit so that the offset cannot overflow.
        if (punt && ball.targety < -42 * YARD)
            ay += 4 * YARD;
    } else {
        if (freekick && ball.targety < -60 * YARD)
            ay += 4 * YARD;
        if (freekick && std::abs(int64_t(ball.targety)) <= 27 * YARD && b[2] > 8 * YARD && !faircatchsignalled() &&
            !(player->ratings.position & 0xC0)) {
            // On the run he gives just the flag and the announcement and keeps going to the ball;
            // ASSIGNO_faircatch would stop him short of it. Standing, he gets the full signal with
            // its action.
            if (PLAYER_moving(player)) {
                PlayFlags |= PLAYFLAG_FAIRCATCH;
                announcefaircatch(player);
            } else {
                ASSIGNO_faircatch(player);
            }
        }
    }

    int64_t dx = ax - int64_t(body->pos[0]), dy = ay - int64_t(body->pos[1]);
    // The squared distance is compared with half a squared yard, so inside about 0.71 yard he is
    // put exactly on the point and stopped. The products are 64-bit because squared positions
    // overflow 32 bits.
    if (dx * dx + dy * dy < int64_t(YARD) * YARD / 2) {
        body->pos[0] = ax;
        body->pos[1] = int32_t(std::clamp<int64_t>(ay, INT32_MIN, INT32_MAX));
        stop(player);
        player->work[W_HEADING] = -1;
        ASSIGNO_faceball(player);
        // The pose waits for the last 12 ticks of flight and does not replace a fair-catch action
        // already showing.
        if (ball.flighttime < 12 && player->action != ACT_CATCHPOSE && player->action != ACT_FAIRCATCH)
            PLAYER_setaction(player, ACT_CATCHPOSE, nullptr);
        return 0;
    }
    int64_t x = std::llabs(body->pos[0]), lx = std::llabs(int64_t(ax));
    // A ball coming down near the sideline is not chased over it: with a punt landing at x = 25
    // yards, he halts once he is past 22.
    bool pinned = punt ? (lx > 24 * YARD + YARD / 2 && x > 22 * YARD) : (lx > 23 * YARD && x > 21 * YARD);
    if (pinned) {
        stop(player);
        player->work[W_HEADING] = -1;
        return 0;
    }
    int32_t v[2] = {int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX))};
    uint16_t h = uint16_t(PHYS_vectoangle(v) & 0xFFF);
    player->work[W_HEADING] = h;
    ASSIGN_move(player, MOVE_RUNFACING, h, h, SPEED_FULL);
    return 0;
}
