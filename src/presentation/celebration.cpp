/*
 * Picks who celebrates after a play and runs the celebration as a step in the player's assignment
 * queue. CELEB_start reads the result message, finds at most one candidate on either side, and
 * hands one of them the step or a team scene, sometimes with a reaction from the other; the giving
 * functions also choose the commentary. CELEB_stepstart fills the player's work words, and
 * CELEB_steptick takes him from waiting for the animation, through the walk to his spot and the
 * wait for a partner, to the performance. CELEB_end undoes what the step changed, so a step that
 * has begun has to leave through it. The count of pending animations and the team scene are shared
 * by all players, which is why CELEB_endall resets them together.
 */
#include "presentation/celebration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "assign/assign.h"
#include "assign/fieldgeometry.h"
#include "assign/stepkit.h"
#include "audio/sound.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/injuries.h"
#include "league/players.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/lookat.h"
#include "presentation/matchsounds.h"
#include "presentation/reports.h"
#include "presentation/resultcues.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"

// Raised when a celebration starts readying its animation and dropped when the last share in
// counted is given back. If it is up while counted is 0, a new celebration waits in state 0.
uint8_t celebrationbit;

// Work words of a celebrating player.
enum : int {
    // W_HEADING and W_PARTNER use -1 for none, because 0 is a valid heading and a valid slot.
    // W_TEAMMARK is teamside as it stood when the step started. W_STATE runs 0 request, 1
    // readying, 2 walking, 3 waiting to begin, 4 performing. W_COUNTED is 1 while the player holds
    // a share in counted.
    W_SPOTX = 0, W_SPOTY = 1, W_HEADING = 2, W_PARTNER = 3, W_TICKS = 4, W_TEAMMARK = 5, W_STATE = 6,
    W_COUNTED = 7,
};

constexpr int32_t YARD16 = YARD / 16;
// BODY_HOLD pins the scorer of a team scene and is lifted before a celebration action starts. The
// MARK bits below are requests found on the body while the animation plays; applymarks acts on
// them and clears them.
constexpr uint32_t BODY_HOLD = 0x10000;
constexpr uint32_t BODY_ANIMATING = 0x20000;
constexpr uint32_t MARK_SOUND = 0x40000;
constexpr uint32_t MARK_STEP1 = 0x80000;
constexpr uint32_t MARK_STEP2 = 0x100000;
constexpr uint32_t MARK_RELEASE = 0x200000;
constexpr uint32_t MARK_SPARE = 0x400000;
constexpr int32_t EFFECT_CELEBRATE = 16;
// The team scene ends once its ticks exceed this number, so it still runs at exactly 180.
constexpr int32_t TEAMSCENE_TICKS = 180;

static uint8_t counted;          // celebrations whose animation is being readied
// 0 for no team scene, 1 when the first candidate (a in CELEB_start) got it, 2 when the second (b)
// did.
static uint8_t teamside;
static uint8_t teamscene;        // the team scene runs
static uint8_t cameraqueued;     // the celebration camera event is queued for this play
static PlayerRec* scenescorer;
// The team mates the scene moved to the sideline, with where they stood relative to the spot.
static PlayerRec* sceneplayers[MATCH_SIDEPLAYERS];
// Offsets from the ball's spot, taken before the mates are moved, so that teamsceneend can put
// them back in roughly the same formation.
static int32_t sceneoffset[MATCH_SIDEPLAYERS][2];
static int scenecount;

// Draws from stream 0, not the camera styles' stream 9. The result runs from 0 to n - 1, and
// callers index with it: draw(5) picks one of the five letters of "PQRST". Adding, removing or
// reordering draws changes what later draws on the stream return.
static uint32_t draw(uint32_t n, const char* where) { return RAND_range(0, n, where); }

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }

static const TeamRecord* teamof(const PlayerRec* player)
{
    return player && player->side < MATCH_SIDES ? TEAM_data(player->side) : nullptr;
}

// Translates the slot on the field to the roster slot through the team's onfield table. A null
// player, a bad side or slot, or an entry outside the roster gives -1, which namedcode treats as
// nobody.
static int rosterslot(const PlayerRec* player)
{
    const TeamRecord* team = teamof(player);
    if (!team || player->slot >= MATCH_SIDEPLAYERS)
        return -1;
    int slot = team->onfield[player->slot];
    return slot >= 0 && slot < ROSTER_SLOTS ? slot : -1;
}

static int32_t scoreof(int side)
{
    const TeamRecord* team = side < MATCH_SIDES ? TEAM_data(side) : nullptr;
    return team ? team->score : 0;
}

// The named players' own code, 0 for anybody else.
static uint8_t namedcode(const PlayerRec* player)
{
    int slot = rosterslot(player);
    if (slot < 0)
        return 0;
    const char* name = teamof(player)->players[slot].name;
    // The comparison is bounded by the size of the name field, so a name that fills it without a
    // terminator is not read past its end.
    size_t n = sizeof teamof(player)->players[slot].name;
    if (strncmp(name, CELEB_NAMEDFIRST, n) == 0)
        return 'G';
    if (strncmp(name, CELEB_NAMEDSECOND, n) == 0)
        return 'D';
    return 0;
}

// Callers treat a true result as the comment being taken care of and fall back to setcelebcomment
// on false. The player must not be null, and the roster slot passed on may be -1.
static bool fact(const PlayerRec* player, int32_t kind)
{
    return commentplayerfact(player->side, rosterslot(player), kind);
}

static bool anyinjured()
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
            if (PlayerRec* p = PLAYER_get(side, slot); p && INJ_onfield(p))
                return true;
    return false;
}

// Reads the partner recorded in the work words, which both members of a pair have; partnerslot
// below reads the step's parameter, which is filled for the follower alone.
static PlayerRec* partnerof(const PlayerRec* player)
{
    int32_t n = player->work[W_PARTNER];
    return n >= 0 && n < MATCH_SIDEPLAYERS ? PLAYER_get(player->side, n) : nullptr;
}

// The partner slot of the step parameter: the partner's record, null for none or a bad slot.
static PlayerRec* partnerslot(const PlayerRec* player)
{
    // The parameter holds the slot plus one, so that 0 can mean no partner: slot 3 is stored as 4.
    uint8_t p2 = player->queue[0].param[1];
    if (p2 == 0 || p2 == CELEB_NOPARTNER || p2 > MATCH_SIDEPLAYERS)
        return nullptr;
    PlayerRec* partner = PLAYER_get(player->side, p2 - 1);
    return partner && partner != player && partner->body ? partner : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Giving

static bool refused(const PlayerRec* player)
{
    // CELEB_start may pass a null candidate down to here, so this test has to come before any use
    // of the player.
    if (practice() || !player || !player->body || MatchNoCelebration)
        return true;
    int16_t phase = gamestate.gamephase;
    // With the game clock flag set, nobody celebrates in the last two minutes of any phase except
    // the first and third periods: 120 seconds left refuses, 121 does not.
    if ((PlayFlags & PLAYFLAG_GAMECLOCK) && phase != PHASE_PERIOD1 && phase != PHASE_PERIOD3 &&
        gamestate.secondsleft <= 120)
        return true;
    return INJ_onfield(player) != 0;
}

static void give(PlayerRec* player, AssignmentCommand command)
{
    // One camera event serves the whole play, so a second player who reacts queues none.
    // CELEB_start clears the flag for the next choice.
    if (!cameraqueued) {
        DISP_queueevent(DispEvent{DISP_evcelebcam, {DISP_playerarg(player), 1, 0}, 1});
        cameraqueued = 1;
    }
    // A player who is already out of play keeps his present step, and the celebration goes in
    // behind it.
    if (player->flags & PLAYERFLAG_OUTOFPLAY)
        ASSIGN_insertnext(player, command);
    else
        ASSIGN_give(player, command);
}

static bool firstdown() { return gamestate.outcome.nextdown == 1; }

int16_t CELEB_give(PlayerRec* player, uint8_t code)
{
    if (refused(player))
        return 0;
    int16_t phase = gamestate.gamephase;
    // A side more than 14 points behind does not celebrate in the last minute: 15 behind refuses,
    // 14 does not. While PLAYFLAG_GAMECLOCK is set, refused has already turned these seconds away,
    // so this test counts when the flag is clear.
    if ((phase == PHASE_PERIOD4 || phase == PHASE_OVERTIME) && gamestate.secondsleft < 60 &&
        scoreof(player->side ^ 1) - scoreof(player->side) > 14)
        return 0;
    give(player, ASSIGN_cmd(STEP_CELEBRATE, code, 0, 64));
    const ResultMsg& result = *DISP_resultmsg();
    int32_t value = result.value;
    switch (result.kind) {
    // The limits are multiples of 16, and the branches are tested in order. A value from 1 to 79
    // that brought a first down matches none of them and sets no comment.
    case 1:
        if (value <= 0)
            setcelebcomment(8);
        else if (value < 5 * 16 && !firstdown())
            setcelebcomment(7);
        else if (value >= 5 * 16) {
            // The highest limit reached chooses the fact: a value of 256 is at least 240 but below
            // 320, so it asks for 11. The general comment 6 is used when that fact is not taken.
            int32_t kind = value >= 50 * 16 ? 13 : value >= 20 * 16 ? 12 : value >= 15 * 16 ? 11 : 10;
            if (!fact(player, kind))
                setcelebcomment(6);
        }
        break;
    case 3: setcelebcomment(2); break;
    case 4: setcelebcomment(4); break;
    // Without a change of possession this kind is handled like the default.
    case 18:
        if (PlayFlags & PLAYFLAG_POSSCHANGED) {
            setcelebcomment(5);
            break;
        }
        [[fallthrough]];
    default:
        if (!fact(player, 0))
            setcelebcomment(3);
        break;
    }
    return 1;
}

// Unlike CELEB_give, this has no test of the score in the last minute. The partner and blend
// parameters stay 0, as the scene starts no paired action.
int16_t CELEB_giveteam(PlayerRec* player)
{
    if (refused(player))
        return 0;
    give(player, ASSIGN_cmd(STEP_CELEBRATE, CELEB_TEAM, 0, 0));
    const ResultMsg& result = *DISP_resultmsg();
    if (result.kind == 1 && result.value <= 4 && !firstdown())
        setcelebcomment(10);
    return 1;
}

// Both conditions are needed: the step must be one of those that put a player on the ground, and
// the body must actually be lying at this moment.
static bool downstep(const PlayerRec* player)
{
    switch (ASSIGN_current(player)) {
    case STEP_LIE: case STEP_TACKLED: case 40: case STEP_WRAPTACKLER: case STEP_WRAPCARRIER:
        return fieldgeo::lying(player);
    default:
        return false;
    }
}

int16_t CELEB_react(PlayerRec* player)
{
    if (refused(player))
        return 0;
    static constexpr char GROUND[] = "PQRST";
    // A player on the ground draws from all five codes. One on his feet draws from S and T alone,
    // since P, Q and R are kept for a lying player.
    uint8_t code = downstep(player) ? uint8_t(GROUND[draw(5, RAND_HERE)]) : uint8_t("ST"[draw(2, RAND_HERE)]);
    give(player, ASSIGN_cmd(STEP_CELEBRATE, code, CELEB_NOPARTNER, 32));
    const ResultMsg& result = *DISP_resultmsg();
    int32_t value = result.value;
    switch (result.kind) {
    case 1:
        if (value >= 240)
            setcelebcomment(6);
        else if (value <= 0) {
            if (!fact(player, 23))
                setcelebcomment(8);
        } else if (value < 5 * 16 && !firstdown())
            setcelebcomment(7);
        else
            setcelebcomment(3);
        break;
    case 18:
        if (!(PlayFlags & PLAYFLAG_POSSCHANGED))
            setcelebcomment(3);
        else if (!fact(player, 20))
            setcelebcomment(5);
        break;
    case 4: setcelebcomment(4); break;
    case 3:
        // The second fact is asked for only when the first is not taken, and the plain comment
        // only when both fail, so the order sets the priority.
        if (!fact(player, 21) && !fact(player, 19))
            setcelebcomment(2);
        break;
    default: setcelebcomment(3); break;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The decision

int32_t CELEB_teamside() { return teamside; }
uint8_t CELEB_count() { return counted; }

// Returns 1 when a celebration was given and 0 when none was. An injured player on the field also
// returns 1, before anything is chosen and before teamside and cameraqueued are reset.
int16_t CELEB_start()
{
    if (anyinjured())
        return 1;
    const ResultMsg& result = *DISP_resultmsg();
    PlayerRec* a = nullptr;
    PlayerRec* b = nullptr;
    // Either candidate can stay null. If both players of the result belong to the same side, the
    // first one is kept and the second dropped.
    for (PlayerRec* p : {result.player, result.player2}) {
        if (!p || p->side >= MATCH_SIDES)
            continue;
        // The side with the ball now: the defence after a change of possession in the play.
        bool offence = p->side == ((PlayFlags & PLAYFLAG_POSSCHANGED) ? defenceside : offenceside);
        if (offence && !a)
            a = p;
        else if (!offence && !b)
            b = p;
    }
    int32_t kind = result.kind, value = result.value;
    int16_t down = gamestate.down;
    // True when a new series was earned without a turnover: the mask compares both bits at once,
    // so NEWSERIES must be set and TURNOVER clear.
    bool keptfirst = (gamestate.outcome.flags & (OUTCOME_TURNOVER | OUTCOME_NEWSERIES)) == OUTCOME_NEWSERIES;
    bool changed = PlayFlags & PLAYFLAG_POSSCHANGED;

    bool offencecelebrates = false;
    // A fourth down that kept the ball celebrates whatever the kind or value of the result.
    if (down == 4 && keptfirst && !changed)
        offencecelebrates = true;
    else
        switch (kind) {
        case 1: offencecelebrates = value >= 240; break;
        case 2: offencecelebrates = value >= 320; break;
        case 4: offencecelebrates = true; break;
        case 7: {
            int32_t own = scoreof(offenceside), other = scoreof(defenceside);
            // Late in the fourth period this asks for a side behind by one or two points. At 20 to
            // 22, 23 > 22 holds; at 20 to 23, 23 > 23 does not.
            offencecelebrates = value >= 800 || (gamestate.gamephase == PHASE_PERIOD4 &&
                                                 gamestate.secondsleft < 120 && own < other && own + 3 > other);
            break;
        }
        case 13: case 14:
            // The two largest 16-bit values would pass the test against 480, so they are excluded
            // by name.
            offencecelebrates = result.returnvalue >= 480 && result.returnvalue != 32766 &&
                                result.returnvalue != 32767;
            break;
        case 18: offencecelebrates = changed; break;
        default: break;
        }

    // scorer and defence are indexes into the code tables, with -1 for no draw; special holds a
    // code itself, with 0 for none.
    int scorer = -1, defence = -1;
    uint8_t special = 0;
    if (offencecelebrates) {
        if (uint8_t own = namedcode(a)) {
            special = own;
            // Dropping the other candidate keeps the named player's celebration to himself:
            // neither the defence branch nor the closing reaction finds anybody.
            b = nullptr;
        } else {
            // Entry 0 of the scorer table can be drawn only when MatchModeFlag is 1: the draw then
            // covers 0 to 8, otherwise 1 to 8. The defence draw below follows the same pattern
            // with 0 to 11 and 1 to 11.
            scorer = MatchModeFlag == 1 ? int(draw(9, RAND_HERE)) : 1 + int(draw(8, RAND_HERE));
        }
    }
    bool defencedraw = kind == 3 || kind == 22 || kind == 23 ||
                       (kind == 1 && (value <= -4 || (down == 3 && value <= 0))) || (down == 4 && !keptfirst);
    if (defencedraw && !special)
        defence = MatchModeFlag == 1 ? int(draw(12, RAND_HERE)) : 1 + int(draw(11, RAND_HERE));
    if (!special) {
        if (kind == 10) {
            if (draw(100, RAND_HERE) < 50) {
                // With the first candidate cleared, the special branch below falls to b.
                a = nullptr;
                special = 'H';
            }
        } else if (a && scorer < 0 && !changed && keptfirst && draw(100, RAND_HERE) < 50) {
            b = nullptr;
            special = 'L';
        }
    }

    teamside = 0;
    cameraqueued = 0;
    PlayerRec* given = nullptr;
    if (scorer >= 0) {
        // About 15 times in 100 the whole team joins in. If the team scene is refused, the
        // ordinary celebration is tried next; if it is given, the function returns without a
        // reaction from the other side.
        if (draw(100, RAND_HERE) < 15 && CELEB_giveteam(a)) {
            teamside = 1;
            return 1;
        }
        if (CELEB_give(a, uint8_t(CELEB_SCORERCODES[scorer])))
            given = a;
    }
    // Tried when the first candidate got nothing, so a refusal there can still leave the defender
    // celebrating.
    if (!given && defence >= 0 && b) {
        if (draw(100, RAND_HERE) < 15 && CELEB_giveteam(b)) {
            teamside = 2;
            return 1;
        }
        if (CELEB_give(b, uint8_t(CELEB_DEFENCECODES[defence])))
            given = b;
    }
    if (!given && special) {
        PlayerRec* who = a ? a : b;
        if (draw(100, RAND_HERE) < 15 && CELEB_giveteam(who)) {
            teamside = who == a ? 1 : 2;
            return 1;
        }
        if (CELEB_give(who, special))
            given = who;
    }
    if (!given)
        return 0;
    // A quarter of the time the other candidate reacts too. He may be null, which CELEB_react
    // turns away through refused.
    if (draw(100, RAND_HERE) < 25)
        CELEB_react(given == a ? b : a);
    return 1;
}

// False when the step queued next is a celebration with code P, Q or R, the ones CELEB_react draws
// just for a player lying down.
bool CELEB_caninterrupt(const PlayerRec* player)
{
    const AssignmentCommand& next = player->queue[1];
    return !(next.code == STEP_CELEBRATE &&
             (next.param[0] == 'P' || next.param[0] == 'Q' || next.param[0] == 'R'));
}

// ---------------------------------------------------------------------------------------------
// The team scene

static int32_t clampspoty() { return std::clamp(ball.spoty, -30 * YARD, 30 * YARD); }

// Moves part of the scorer's side to the sideline around him and lets some of the others cheer or
// run where they are. The offsets must be saved before the positions are overwritten, since
// teamsceneend rebuilds the formation from them.
static void teamscenestart(PlayerRec* player)
{
    if (MatchModeFlag == 1)
        ARCADE_update();
    teamscene = 1;
    scenescorer = player;
    scenecount = 0;
    int side = player->side;
    int32_t sign = side == 0 ? -1 : 1;
    // The first halving gives one side's players and the second half of those: 22 on the field
    // makes 5 who are moved.
    int half = PLAYER_onfieldcount() / 2 / 2;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* mate = PLAYER_get(side, slot);
        if (!mate || !mate->body || mate == player)
            continue;
        ObjRecord* body = mate->body;
        if (scenecount < half) {
            sceneplayers[scenecount] = mate;
            sceneoffset[scenecount][0] = body->pos[0] - ball.spotx;
            sceneoffset[scenecount][1] = body->pos[1] - ball.spoty;
            scenecount++;
            // Side 0 goes to negative x and side 1 to positive. The mates stand 29 to just under
            // 32 yards out and within 7 yards along y of the clamped spot.
            body->pos[0] = sign * (29 * YARD + int32_t(draw(48, RAND_HERE)) * YARD16);
            body->pos[1] = clampspoty() + (int32_t(draw(224, RAND_HERE)) - 112) * YARD16;
            body->vel[0] = body->vel[1] = 0;
            if (gamestate.ballcarrier == mate)
                TDANIM_ballinhand(body);
            ASSIGN_clear(mate);
            // A full turn is 4096. Side 0 faces between 512 and 1534 and side 1 between 2561 and
            // 3583, about half a turn the other way.
            mate->facing = uint16_t((draw(1023, RAND_HERE) + (side == 0 ? 512 : 2561)) & 0xFFF);
            if (draw(100, RAND_HERE) < 50)
                setmodelhighlight(body, 0);
            body->flags &= ~BODY_HOLD;
            // Of the mates who stay, about 60 in 100 cheer after a short random wait. Of the rest,
            // 40 in 100 (16 of all 100) run up to 20 yards along y, and the remainder keep their
            // present step.
            PLAYER_setaction(mate, ACT_STAND, nullptr);
        } else if (draw(100, RAND_HERE) < 60) {
            ASSIGN_clear(mate);
            ASSIGN_append(mate, ASSIGN_cmd(STEP_WAIT, uint8_t(draw(20, RAND_HERE))));
            ASSIGN_append(mate, ASSIGN_cmd(STEP_STANCE, ACT_CHEER));
            ASSIGN_append(mate, ASSIGN_cmd(STEP_GETUP));
            ASSIGN_append(mate, ASSIGN_cmd(STEP_STANCE, ACT_STAND));
            ASSIGN_append(mate, ASSIGN_cmd(STEP_WAIT, 150));
        } else if (draw(100, RAND_HERE) < 40) {
            AssignmentCommand out;
            int32_t y = body->pos[1] + (int32_t(draw(640, RAND_HERE)) - 320) * YARD16;
            if (ASSIGN_settarget(mate, &out, body->pos[0], y))
                ASSIGN_give(mate, out);
        }
    }
    player->body->pos[0] = sign * 29 * YARD;
    player->body->pos[1] = clampspoty();
    player->body->flags |= BODY_HOLD;
    ISOCAM_start(player, 5);
}

// Puts the moved mates back around the spot; the scorer himself is not moved here. The teamscene
// test makes a second call do nothing.
static void teamsceneend()
{
    if (!teamscene)
        return;
    teamscene = 0;
    // The spot's x is held within 2 3/8 yards of the middle before the offsets are added.
    int32_t spotx = std::clamp(ball.spotx, -(2 * YARD + 3 * YARD / 8), 2 * YARD + 3 * YARD / 8);
    for (int i = 0; i < scenecount; i++) {
        PlayerRec* mate = sceneplayers[i];
        if (!mate || !mate->body)
            continue;
        PLAYER_setaction(mate, ACT_STAND, nullptr);
        // The saved offset is varied by -3 to just under +3 yards, so the mates do not return to
        // exactly the same places.
        mate->body->pos[0] = spotx + int32_t(draw(96, RAND_HERE)) * YARD16 - 3 * YARD + sceneoffset[i][0];
        mate->body->pos[1] = ball.spoty + sceneoffset[i][1] + int32_t(draw(96, RAND_HERE)) * YARD16 - 3 * YARD;
    }
    scenecount = 0;
    scenescorer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The step

static void uncount(PlayerRec* player)
{
    // W_COUNTED makes this safe to repeat: the tick gives the share back when the animation
    // arrives, and CELEB_end calls here again without lowering the count twice.
    if (!player->work[W_COUNTED])
        return;
    player->work[W_COUNTED] = 0;
    if (counted > 0)
        counted--;
    if (counted == 0)
        celebrationbit = 0;
}

// Releases the count, the message, the collision flag, the team scene and the camera. The work
// words are read before PLAYER_maybecelebrate, because that call can give the player another step.
void CELEB_end(PlayerRec* player)
{
    uncount(player);
    if (player->work[W_TEAMMARK] == 2)
        DISP_setmsgactive(0);
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    if (player->body)
        player->body->flags |= BODY_COLLIDES;
    if (player == scenescorer)
        teamsceneend();
    PLAYER_maybecelebrate(player, 0);
    ISOCAM_stop();
    teamside = 0;
    if (!(PlayFlags & PLAYFLAG_BALLLIVE))
        REPLAY_stoprecord();
}

// Ends the step from its own routine: 1 unless the end gave the player another step in its place.
static int16_t finish(PlayerRec* player)
{
    CELEB_end(player);
    return ASSIGN_current(player) == STEP_CELEBRATE ? 1 : 0;
}

static bool groundcode(uint8_t code) { return code == 'P' || code == 'Q' || code == 'R'; }

// The nearest team mate still in play: the larger axis distance plus half the smaller, tripled for
// a player no user holds.
static PlayerRec* nearestmate(const PlayerRec* player)
{
    PlayerRec* best = nullptr;
    int64_t bestdistance = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* mate = PLAYER_get(player->side, slot);
        if (!mate || mate == player || !mate->body || (mate->flags & PLAYERFLAG_OUTOFPLAY))
            continue;
        int64_t dx = std::llabs(int64_t(mate->body->pos[0]) - player->body->pos[0]);
        int64_t dy = std::llabs(int64_t(mate->body->pos[1]) - player->body->pos[1]);
        int64_t d = std::max(dx, dy) + std::min(dx, dy) / 2;
        // The weight favours players held by a user: one at a distance of 12 yards is chosen over
        // another at 5 that no user holds, because 5 counts as 15. On a tie the lower slot stays.
        if (!fieldgeo::usercontrolled(mate))
            d *= 3;
        if (!best || d < bestdistance) {
            best = mate;
            bestdistance = d;
        }
    }
    return best;
}

static void offset(int32_t spot[2], uint16_t heading, int32_t distance)
{
    int32_t v[2];
    PHYS_polartovec(heading & 0xFFF, v, distance);
    spot[0] += v[0];
    spot[1] += v[1];
}

// Returns 0 to go on and 1 when the step is over. Collisions stay off and the player stays out of
// play from here until CELEB_end; the second flag also keeps nearestmate from choosing him for
// another pair.
int16_t CELEB_stepstart(PlayerRec* player)
{
    ObjRecord* body = player->body;
    if (!body)
        return 1;
    const AssignmentCommand& step = player->queue[0];
    uint8_t code = step.param[0];
    body->flags &= ~BODY_COLLIDES;
    player->work[W_SPOTX] = body->pos[0];
    player->work[W_SPOTY] = body->pos[1];
    player->work[W_HEADING] = -1;
    player->work[W_PARTNER] = -1;
    player->work[W_TICKS] = 0;
    player->work[W_STATE] = 0;
    player->work[W_COUNTED] = 0;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    player->work[W_TEAMMARK] = teamside;
    CAM_setalltype(0);
    if (groundcode(code))
        PLAYER_setaction(player, ACT_STAND, nullptr);
    if (code == 'L')
        player->work[W_HEADING] = 0;
    // These two codes are played by a pair. A step with a partner slot belongs to the follower,
    // who takes his place by the leader; a step without one belongs to the leader, who has yet to
    // find a mate.
    if (code == 'O' || code == 'U') {
        if (step.param[1] != 0 && step.param[1] != CELEB_NOPARTNER) {
            if (PlayerRec* partner = partnerslot(player)) {
                int32_t spot[2] = {partner->body->pos[0], partner->body->pos[1]};
                // The follower's spot is 2 yards off, 256 of 4096 (22.5 degrees) from the leader's
                // facing, for O, and 3 yards straight ahead for U. Adding 2048, half a turn, makes
                // him face opposite to the leader.
                if (code == 'O')
                    offset(spot, uint16_t(partner->facing + 256), 2 * YARD);
                else
                    offset(spot, partner->facing, 3 * YARD);
                player->work[W_SPOTX] = spot[0];
                player->work[W_SPOTY] = spot[1];
                player->work[W_HEADING] = (partner->facing + 2048) & 0xFFF;
                player->work[W_PARTNER] = partner->slot;
            }
        } else {
            PlayerRec* mate = nearestmate(player);
            if (!mate) {
                CELEB_end(player);
                return 1;
            }
            player->work[W_PARTNER] = mate->slot;
            // The mate gets the same code with the leader's slot plus one, which marks him as the
            // follower and stops him from looking for a mate of his own.
            ASSIGN_push(mate, ASSIGN_cmd(STEP_CELEBRATE, code, uint8_t(player->slot + 1), step.param[2]));
        }
    }
    ANIM_lookatstop(player);
    return 0;
}

static int32_t spotdistance(const PlayerRec* player)
{
    return fieldgeo::distto(player, player->work[W_SPOTX], player->work[W_SPOTY]);
}

static void takeheading(PlayerRec* player)
{
    player->body->vel[0] = player->body->vel[1] = 0;
    if (player->work[W_HEADING] >= 0)
        player->facing = uint16_t(player->work[W_HEADING]);
}

static void walktospot(PlayerRec* player)
{
    // Within half a yard counts as arrived: the player stops and takes his heading. Further out
    // the heading is worked out anew on each call.
    if (spotdistance(player) > YARD / 2) {
        uint16_t h = uint16_t(fieldgeo::headingto(player, player->work[W_SPOTX], player->work[W_SPOTY]));
        ASSIGN_move(player, MOVE_RUNFACING, h, h, SPEED_WALK);
    } else {
        takeheading(player);
    }
}

// The third value is the celebration's code: of the celebrations loaded at the time, the choice
// takes the one whose code it is (the partner plays the same).
static void startcelebrating(PlayerRec* player, PlayerRec* partner, uint8_t code, uint8_t blend, uint8_t partnerblend)
{
    player->body->flags &= ~BODY_HOLD;
    // The blend byte holds two values of four bits: 64 from CELEB_give splits into 0 and 4, and 32
    // from CELEB_react into 0 and 2.
    ActionParams params{player, 0, {int16_t(blend & 0xF), int16_t(blend >> 4), code, -1}};
    if (partner && partner->body) {
        partner->body->flags &= ~BODY_HOLD;
        ActionParams second{partner, 0, {int16_t(partnerblend & 0xF), int16_t(blend >> 4), code, -1}};
        PLAYER_setaction(partner, ACT_CELEBRATE, &second);
        // The partner was waiting in state 3 and never starts himself, so the leader moves him on
        // to state 4 here.
        partner->work[W_STATE] = 4;
        partner->work[W_TICKS] = 0;
    }
    PLAYER_setaction(player, ACT_CELEBRATE, &params);
}

// Carries out what the animation asks for on this tick. A mark is cleared as it is used, so it
// acts once even though this runs on every tick of the performance.
static void applymarks(PlayerRec* player, uint8_t code)
{
    ObjRecord* body = player->body;
    if (body->flags & MARK_SOUND) {
        body->flags &= ~MARK_SOUND;
        uint8_t p2 = player->queue[0].param[1];
        // A follower has a partner slot and makes no sound, so a pair plays the effect once.
        if (p2 == 0 || p2 == CELEB_NOPARTNER)
            SND_playeffectat(EFFECT_CELEBRATE, 5 * MSND_crowdlevel() + 48, body->pos[0], body->pos[1]);
    }
    // The steps go along the player's facing, and both marks on one tick add up to 3/16 of a yard.
    // The remembered spot moves with the body.
    for (auto [mark, sixteenths] : {std::pair{MARK_STEP1, 1}, std::pair{MARK_STEP2, 2}})
        if (body->flags & mark) {
            body->flags &= ~mark;
            int32_t v[2];
            PHYS_polartovec(player->facing & 0xFFF, v, sixteenths * YARD16);
            body->pos[0] += v[0];
            body->pos[1] += v[1];
            player->work[W_SPOTX] = body->pos[0];
            player->work[W_SPOTY] = body->pos[1];
        }
    if (body->flags & MARK_RELEASE) {
        body->flags &= ~MARK_RELEASE;
        if (gamestate.ballcarrier)
            BALL_release(BALL_DEAD);
    }
    body->flags &= ~MARK_SPARE;
    PlayerRec* partner = partnerof(player);
    if (code == 'U' && partner && partner->body) {
        // Kept 0.7 yard from the partner at least: pushed out along the line between them.
        int32_t dx = body->pos[0] - partner->body->pos[0], dy = body->pos[1] - partner->body->pos[1];
        int32_t d = PLAYER_approxdist(dx, dy);
        int32_t least = YARD * 7 / 10;
        // Two players 0.5 yard apart fall 0.2 short, and this one is moved out by that much while
        // the partner stays put.
        if (d < least) {
            int32_t v[2];
            PHYS_polartovec(fieldgeo::heading(dx, dy) & 0xFFF, v, least - d);
            body->pos[0] += v[0];
            body->pos[1] += v[1];
        }
    }
}

int16_t CELEB_steptick(PlayerRec* player)
{
    ObjRecord* body = player->body;
    if (!body)
        return 1;
    // A copy and not a reference, because ending the step can put another one at the head of the
    // queue.
    const AssignmentCommand step = player->queue[0];
    uint8_t code = step.param[0];
    player->work[W_TICKS] += KIT_ticks();
    switch (player->work[W_STATE]) {
    case 0: {
        if (celebrationbit && counted == 0)
            return 0;
        bool team = code == CELEB_TEAM;
        uint16_t id = team ? CELEB_TEAMANIM : code;
        uint16_t kind = team ? ANIMKIND_CELEBRATION : step.param[1] == CELEB_NOPARTNER ? ANIMKIND_ALONE : ANIMKIND_CELEBRATION;
        // A result at or past the slot count means there is no animation to load, so the step ends
        // at once. A player with a ground code is then given a lying step, but not if the ending
        // has already given him something else to do.
        if (ANIMST_findslot(id, kind) >= ANIMST_slotcount()) {
            int16_t done = finish(player);
            if (done && groundcode(code))
                ASSIGN_insertnext(player, ASSIGN_cmd(STEP_LIE));
            return done;
        }
        // The animation arrives before the next step on every machine: the load is waited for.
        ARC_waitidle(0);
        player->work[W_STATE] = 1;
        player->work[W_COUNTED] = 1;
        celebrationbit = 1;
        counted++;
        return 0;
    }
    // He walks while the animation is still on its way. A pair, or a celebration with partner slot
    // 0, also waits for the isolated camera to be on him or his partner; the team scene and a lone
    // reaction need just the animation.
    case 1: {
        walktospot(player);
        uint16_t id = code == CELEB_TEAM ? CELEB_TEAMANIM : code;
        // A partner follows the camera on the one he celebrates with.
        PlayerRec* partner = partnerof(player);
        bool camera = ISOCAM_getkind() == 1 && (ISOCAM_gettarget() == body || (partner && ISOCAM_gettarget() == partner->body));
        if ((camera || code == CELEB_TEAM || step.param[1] == CELEB_NOPARTNER) && ANIMST_haskey(id)) {
            player->work[W_STATE] = 2;
            player->work[W_TICKS] = 0;
            // The animation is here, so the share is given up now and not held through the walk
            // and the performance.
            uncount(player);
            return 0;
        }
        // The ticks have run since the step started, so the time spent in state 0 counts towards
        // this limit.
        if (player->work[W_TICKS] >= CELEB_MAXTICKS)
            return finish(player);
        return 0;
    }
    case 2:
        if (spotdistance(player) <= YARD / 2 || player->action == ACT_CELEBRATE) {
            takeheading(player);
            player->work[W_STATE] = 3;
        } else {
            walktospot(player);
        }
        return 0;
    case 3: {
        // The one with a partner slot waits for the other to start both; alone he ends.
        if (step.param[1] != 0 && step.param[1] != CELEB_NOPARTNER) {
            PlayerRec* leader = partnerslot(player);
            return leader && ASSIGN_current(leader) == STEP_CELEBRATE ? 0 : finish(player);
        }
        // An action already running at this point ends the step, as there is nothing left to
        // start.
        if (player->action == ACT_CELEBRATE) {
            fact(player, 26);
            return finish(player);
        }
        PlayerRec* partner = partnerof(player);
        // A partner who gave up his celebration leaves this one to go on alone.
        if (partner && ASSIGN_current(partner) != STEP_CELEBRATE) {
            partner = nullptr;
            player->work[W_PARTNER] = -1;
        }
        // The performance is held back while the ball is live, and after that until the partner
        // has reached state 3 as well.
        if (PlayFlags & PLAYFLAG_BALLLIVE)
            return 0;
        if (partner && !(ASSIGN_current(partner) == STEP_CELEBRATE && partner->work[W_STATE] == 3))
            return 0;
        commentcelebration();
        // The team scene starts no celebration action here, so it is timed by ticks from zero
        // instead of by the end of an animation.
        if (code == CELEB_TEAM) {
            teamscenestart(player);
            player->work[W_TICKS] = 0;
            player->work[W_STATE] = 4;
            return 0;
        }
        uint8_t partnerblend = partner ? partner->queue[0].param[2] : 0;
        startcelebrating(player, partner, code, step.param[2], partnerblend);
        // If the action did not take hold, the step ends here and does not wait for an animation
        // that never began.
        if (player->action != ACT_CELEBRATE)
            return finish(player);
        TRACE_add("celebrate", "side=%d slot=%d code=%d x=%d y=%d", player->side, player->slot, code,
                  player->body->pos[0] >> 16, player->body->pos[1] >> 16);
        player->work[W_STATE] = 4;
        return 0;
    }
    default:
        if (code == CELEB_TEAM) {
            if (player->work[W_TICKS] > TEAMSCENE_TICKS) {
                fact(player, 26);
                return finish(player);
            }
            applymarks(player, code);
            return 0;
        }
        // Without a team scene the performance lasts as long as the body is animating and the
        // player is not idle; the first tick on which either fails ends the step.
        if ((body->flags & BODY_ANIMATING) && !PLAYER_isidle(player)) {
            applymarks(player, code);
            return 0;
        }
        return finish(player);
    }
}

int16_t CELEB_stepinterrupt(PlayerRec* player)
{
    CELEB_end(player);
    return 1;
}

// Ends every celebration on both sides and then clears the shared state by force, which also
// covers shares left behind by players whose step was replaced without CELEB_end.
void CELEB_endall()
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* player = PLAYER_get(side, slot);
            if (!player || ASSIGN_current(player) != STEP_CELEBRATE)
                continue;
            CELEB_end(player);
            // CELEB_end does not remove the step itself. If it is still at the head of the queue,
            // it is popped and the next one started; a step given in its place is left alone.
            if (ASSIGN_current(player) == STEP_CELEBRATE) {
                ASSIGN_pop(player);
                ASSIGN_start(player);
            }
        }
    teamside = 0;
    counted = 0;
    celebrationbit = 0;
    // A scene whose scorer lost his step another way is forgotten with the rest.
    teamscene = 0;
    scenecount = 0;
    scenescorer = nullptr;
    if (!(PlayFlags & PLAYFLAG_BALLLIVE))
        REPLAY_stoprecord();
}

// Does nothing for a player who is not celebrating, because the same work words may then belong to
// another step.
void CELEB_setstate(PlayerRec* player, int32_t state)
{
    if (!player || ASSIGN_current(player) != STEP_CELEBRATE)
        return;
    // Leaving the readying state gives up the player's share of the count.
    if (state >= 2)
        uncount(player);
    player->work[W_STATE] = state;
}

// -1 stands for a player who is null or not celebrating, which keeps him apart from one in state
// 0.
int32_t CELEB_state(const PlayerRec* player)
{
    return player && ASSIGN_current(player) == STEP_CELEBRATE ? player->work[W_STATE] : -1;
}
