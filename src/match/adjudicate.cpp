/*
 * Turns the event list of a finished play into its ruling: the dead-ball spot, the result, the
 * outcome flags and the next down. REF_adjudicate resets gamestate.outcome, then walks the events
 * in order while a Walk remembers what the ball was doing, until one event settles the spot. If
 * the ball was snapped, aftersnap applies the rules for the current down, then touchdown and end
 * zone handling, each step reading the spot and flags left by the one before. The ruling is then
 * applied at once, unless a penalty or a measurement holds it back. The working spot is
 * gamestate.resultspot itself, so REF_measure sees each change as it is made.
 */
#include "match/adjudicate.h"

#include "assign/assign.h"
#include "assign/slotflags.h"
#include "audio/sound.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/rulingdata.h"
#include "league/gamestats.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/events.h"
#include "match/resultservices.h"
#include "match/physics.h"
#include "match/playscripts.h"
#include "match/player.h"
#include "match/result.h"
#include "match/signals.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/resultcues.h"
#include "presentation/reports.h"
#include "scene/commentary.h"
#include "scene/fieldgoalnet.h"

uint8_t applynow;

// Lengthwise positions count from midfield: the offence's own goal line is at -50 yards and the
// one it attacks at +50.
constexpr int32_t GOALLINE = 50 * YARD;
constexpr int32_t ENDLINE = 60 * YARD;
constexpr int32_t HALFYARD = YARD / 2;
// Event coordinates count 16 to the yard, so 50 yards are 800 and 60 yards are 960.
constexpr int16_t ENDZONE16 = -800;     // the own goal line in sixteenths
constexpr int16_t ENDLINE16 = -960;     // the own end line in sixteenths
constexpr int32_t WIDESPOT = 24 * YARD + YARD / 2;
constexpr int32_t PRESENTATIONX = 23 * YARD;
constexpr uint16_t SEASONMODE = 1;
constexpr int TDCUEWEEK = 20;

// Team categories the ruling counts.
constexpr int TEAMCAT_FIRSTDOWNS = 12;
constexpr int TEAMCAT_TWOPOINTTRIES = 13;
constexpr int TEAMCAT_TWOPOINTGOOD = 14;
// Crowd reactions.
constexpr int32_t CROWD_CHEER = 1;
constexpr int32_t CROWD_SIDE0 = 3;
constexpr int32_t CROWD_SIDE1 = 13;
// Commentary player events (type 2).
constexpr int32_t COMMENT_MEASURE = 14;
constexpr int32_t COMMENT_QBTOUCHDOWN = 17;
constexpr int32_t COMMENT_SAFETY = 46;
// Result messages.
constexpr int32_t RESULTMSG_TWOPOINTGOOD = 11;
constexpr int32_t RESULTMSG_TWOPOINTNOGOOD = 12;
constexpr int32_t RESULTMSG_TRYBLOCKED = 19;
constexpr uint8_t STEP_FIELDGOAL = 33;
constexpr int32_t TOUCHDOWN_EXTRADELAY = 60;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool bigscores() { return CODE_isactive(CODE_HIGHSCORES); }
static int16_t touchdowncode() { return bigscores() ? RESULT_BIGTOUCHDOWN : RESULT_TOUCHDOWN; }
// Converts an event coordinate to the scale of the spots; it serves x as well as y.
static int32_t yofevent(int16_t v) { return int32_t(v) << 16; }
static int32_t crowdforside(uint16_t side) { return side == 0 ? CROWD_SIDE0 : CROWD_SIDE1; }

// Clock rule shared by the spot moves: a spot this wide stops a running clock.
static void widespotstopsclock(const int32_t spot[2])
{
    if ((PlayFlags & PLAYFLAG_GAMECLOCK) && (spot[0] >= WIDESPOT || spot[0] <= -WIDESPOT))
        REF_whistle(WHISTLE_SNAP);
}

void REF_spotforward(int32_t spot[2], int32_t, int32_t heading)
{
    // A full turn is 4096, and the test passes only headings strictly within a quarter turn of 0.
    // Heading 1023 gives 2046 and passes, 1024 gives 2047 and fails, and 3073 (that is, -1023)
    // wraps to 0 and passes. Other headings leave the spot where it is.
    if (((heading + 1023) & 4095) < 2047) {
        int32_t move[2];
        PHYS_polartovec(heading & 4095, move, YARD);
        spot[0] += move[0];
        spot[1] += move[1];
    }
    widespotstopsclock(spot);
}

void REF_shiftspot(int32_t spot[2], uint8_t direction, int32_t distance)
{
    int32_t move[2];
    // The direction byte has 128 steps to the turn: 32 becomes 1024, a quarter turn, and 128 wraps
    // back to 0.
    PHYS_polartovec(int32_t((uint32_t(direction) * 32) & 0xFFF), move, distance);
    spot[0] += move[0];
    spot[1] += move[1];
    widespotstopsclock(spot);
}

uint8_t REF_celebrationkind(uint32_t slotflags)
{
    static const struct {
        uint32_t bits;
        uint8_t kind;
    } kinds[] = {{0x84000000u, 2}, {0x44000000u, 4},  {0x24000000u, 7},  {0x14000000u, 8},
                 {0x81000000u, 9}, {0x41000000u, 11}, {0x21000000u, 12}, {0x11000000u, 13}};
    // Both bits of a pair must be set and the first match wins, so flags holding 0x85000000 give 2
    // and not 9. No match gives 255.
    for (const auto& k : kinds)
        if ((slotflags & k.bits) == k.bits)
            return k.kind;
    return 255;
}

int32_t REF_measure()
{
    int32_t y = gamestate.resultspot[1];
    int16_t period = gamestate.gamephase;
    // No measurement for a spot on the goal line, a line to gain that is the goal line, a spot
    // level with where the play began, or a half that has run out of time. A return of 0 leaves
    // the state untouched.
    if (practice() || arcademode || PEN_flagpending() || gamestate.linetogain == GOALLINE || y == GOALLINE ||
        y == ball.spoty || (PlayFlags & PLAYFLAG_TWOCHANGES) ||
        (gamestate.secondsleft == 0 && (period == PHASE_PERIOD2 || period == PHASE_PERIOD4)))
        return 0;
    DISP_queueevent(DispEvent{DISP_evwaitgame, {0, 0, 0}, 0});
    DISP_showcentremsg(10);
    refblock.measurecount = 0;
    gamestate.measurementshown = 1;
    // Late means under 120 seconds left in the second or fourth period or overtime; 120 exactly
    // does not count.
    bool late = (period == PHASE_PERIOD2 || period == PHASE_PERIOD4 || period == PHASE_OVERTIME) &&
                gamestate.secondsleft < 120;
    if (late || (PlayFlags & PLAYFLAG_GAMECLOCK))
        REF_whistle(WHISTLE_READY);
    // This makes REF_adjudicate leave the result unapplied when it finishes.
    gamestate.measurementpending = 1;
    return 1;
}

void REF_resultsounds()
{
    const PlayOutcome& out = gamestate.outcome;
    if (out.flags & OUTCOME_NEWSERIES)
        MSND_teamcue();
    if (PLAY_hasassign0()) {
        if (out.result != 0 && !(out.flags & OUTCOME_NEWSERIES))
            SND_crowdevent(crowdforside(offenceside));
        else if (offenceside == 0)
            SND_crowdevent(CROWD_CHEER);
    }
    if (EntryModeWord != ENTRYMODE_DEMO && !practice())
        commentsituation();
}

// ---------------------------------------------------------------------------------------------
// The walk

struct Walk {
    // Points at gamestate.resultspot, so setspot changes the game state directly.
    int32_t* spot;          // the working spot
    int32_t kind;           // running play kind
    uint16_t side;          // the remembered side: kicking or fumbling
    int32_t fumbley;
    // Stays null unless an EVENT_CARRIERDOWN names a direction; a safety passes it to the
    // commentary.
    PlayerRec* tackler;
    uint16_t last;          // index of the last event read
};

enum : int32_t {
    // What the ball was doing when the next event is read. The same out-of-bounds event is ruled
    // differently for a pass, a kick or a fumble.
    KIND_HELD = 0, KIND_NONE = 1, KIND_PITCH = 2, KIND_PASS = 3, KIND_KICKOFF = 4, KIND_PUNT = 5,
    KIND_FUMBLE = 6, KIND_GOALKICK = 7, KIND_SNAP = 9,
};

static void setspot(Walk& w, int32_t x, int32_t y)
{
    w.spot[0] = x;
    w.spot[1] = y;
}

// A kick that ends in the own end zone is a touchback; elsewhere it is spotted across at its y.
static void kickspot(Walk& w, const PlayEvent& e)
{
    // A kick at exactly -800, on the goal line, is not a touchback. The far spot of -60 yards is
    // only a marker: aftersnap pulls it to just behind the goal line and endzone then replaces it
    // with the touchback spot.
    if (e.y < ENDZONE16) {
        setspot(w, 0, -ENDLINE);
        ball.touchback = 1;
    } else {
        setspot(w, 0, yofevent(e.y));
        ball.touchback = -1;
    }
}

// Out of bounds: 1 when the walk stops here.
static bool outofbounds(Walk& w, const PlayEvent& e)
{
    if (w.kind == KIND_PASS) {
        // Returning false keeps the walk going, so a later event has to settle the play.
        if (ball.securing != 0 || !e.player)
            return false;
        setspot(w, yofevent(e.x), yofevent(e.y));
        REF_spotforward(w.spot, e.aux, e.value);
        return true;
    }
    if (e.player) {
        setspot(w, yofevent(e.x), yofevent(e.y));
        REF_spotforward(w.spot, e.aux, e.value);
        return true;
    }
    switch (w.kind) {
    case KIND_PITCH:
    case KIND_SNAP:
        setspot(w, yofevent(e.x), yofevent(e.y));
        return true;
    case KIND_KICKOFF:
    case KIND_PUNT:
        kickspot(w, e);
        return true;
    case KIND_FUMBLE:
        // The offence may not gain by fumbling forward out of bounds. Past the far goal line it
        // loses the ball on a touchback; short of it, fourth down brings the ball back to where it
        // was fumbled, while other downs keep the spot where it went out.
        if (w.fumbley < yofevent(e.y) && w.side == offenceside) {
            if (e.y > -ENDZONE16) {
                gamestate.outcome.flags |= OUTCOME_TURNOVER;
                setspot(w, 0, -ENDLINE);
                ball.touchback = 1;
            } else {
                setspot(w, yofevent(e.x), gamestate.down == 4 ? w.fumbley : yofevent(e.y));
            }
        } else {
            setspot(w, yofevent(e.x), yofevent(e.y));
        }
        return true;
    default:
        return false;
    }
}

// One event; 1 when the walk stops after it.
static bool walkevent(Walk& w, const PlayEvent& e)
{
    PlayOutcome& out = gamestate.outcome;
    switch (e.op) {
    case EVENT_SNAP:
        w.kind = KIND_SNAP;
        gamestate.snapflag = 1;
        return false;
    case EVENT_SNAPRECEIVED:
    case EVENT_PASSCAUGHT:
    case EVENT_PITCHCAUGHT:
    case EVENT_PUNTCAUGHT:
    case EVENT_INTERCEPTION:
        w.kind = KIND_HELD;
        return false;
    case EVENT_PASSTHROWN:
        w.kind = KIND_PASS;
        return false;
    case EVENT_PITCHTHROWN:
        w.kind = KIND_PITCH;
        return false;
    case EVENT_PUNTKICKED:
        w.kind = KIND_PUNT;
        // A punt taken on the kickoff down is a free kick, so the kicking side is noted for the
        // test in EVENT_KICKOFFCAUGHT.
        if (gamestate.down == DOWN_KICKOFF && e.player)
            w.side = e.player->side;
        return false;
    case EVENT_KICKOFFKICKED:
        w.kind = KIND_KICKOFF;
        if (e.player)
            w.side = e.player->side;
        return false;
    case EVENT_GOALKICK:
        w.kind = KIND_GOALKICK;
        return false;
    case EVENT_FUMBLE:
        w.kind = KIND_FUMBLE;
        w.side = e.aux;
        w.fumbley = yofevent(e.y);
        return false;
    case EVENT_KICKDOWNED:
    case EVENT_FAIRCATCH:
        w.kind = KIND_PUNT;
        if (e.y < ENDZONE16) {
            setspot(w, 0, -ENDLINE);
            ball.touchback = 1;
        } else {
            setspot(w, yofevent(e.x), yofevent(e.y));
        }
        return true;
    case EVENT_KICKOFFDEAD:
        kickspot(w, e);
        return true;
    case EVENT_KICKOFFCAUGHT: {
        uint16_t catcher = e.aux;
        if (w.side == catcher) {
            // The kicking side caught its own kick, so the spot is turned round to the opposite
            // direction of play by negating both coordinates.
            setspot(w, -yofevent(e.x), -yofevent(e.y));
            return true;
        }
        if (PlayFlags & PLAYFLAG_FAIRCATCH) {
            setspot(w, yofevent(e.x), yofevent(e.y));
            return true;
        }
        w.kind = KIND_HELD;
        // A catch behind the end line marks a touchback but does not stop the walk. If a later
        // event brings the spot back into the field, endzone clears the mark again.
        if (e.y < ENDLINE16) {
            setspot(w, 0, -ENDLINE);
            ball.touchback = 1;
        }
        return false;
    }
    case EVENT_GOALGOOD:
        if (!practice()) {
            // Only the result is recorded here. scrimmagedown later reads it to tell a good field
            // goal from a missed one.
            out.result = gamestate.down == DOWN_TRY ? RESULT_TRYKICK
                         : bigscores()              ? RESULT_BIGFIELDGOAL
                                                    : RESULT_FIELDGOAL;
            if (offenceside == 0)
                SND_crowdevent(CROWD_SIDE1);
        }
        return false;
    case EVENT_GOALMISSED:
        SND_crowdevent(offenceside == 0 ? CROWD_SIDE0 : CROWD_SIDE1);
        return false;
    case EVENT_RECOVERED:
        w.kind = KIND_HELD;
        // As with a fumble out of bounds, a forward fumble by the offence is spotted back where it
        // was lost. The walk goes on, so a run after the recovery can still move the spot.
        if (w.fumbley < yofevent(e.y) && w.side == offenceside)
            setspot(w, yofevent(e.x), w.fumbley);
        else
            setspot(w, yofevent(e.x), yofevent(e.y));
        return false;
    case EVENT_INCOMPLETE:
        return true;
    case EVENT_OUTOFBOUNDS:
        return outofbounds(w, e);
    case EVENT_TOUCHDOWN:
        if (e.player && e.y > 0) {
            // The spot is set to exactly GOALLINE because the down rules detect a score by
            // equality with it.
            setspot(w, yofevent(e.x), GOALLINE);
            return true;
        }
        return false;
    case EVENT_CARRIERDOWN:
        // Without a direction there is nothing to shift by, and the spot stays as it was. The walk
        // continues, so EVENT_CARRIERENDED may still replace the spot.
        if (e.aux != EVENTAUX_NOPLAYER) {
            setspot(w, yofevent(e.x), yofevent(e.y));
            REF_shiftspot(w.spot, e.aux, e.value);
            w.tackler = e.player;
        }
        return false;
    case EVENT_CARRIERENDED:
        setspot(w, yofevent(e.x), yofevent(e.y));
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// After the walk

static bool ismeasured(int32_t distance)
{
    // The distance test must come first, since REF_measure starts the measurement as a side
    // effect.
    return distance < HALFYARD && REF_measure();
}

static void scrimmagedown(Walk& w)
{
    PlayOutcome& out = gamestate.outcome;
    int32_t* spot = w.spot;
    // After a change of possession the line to gain no longer matters: the series starts at first
    // down.
    if (PlayFlags & PLAYFLAG_POSSCHANGED) {
        out.flags |= OUTCOME_NEWSERIES;
        out.nextdown = 1;
        REF_stopplayclock();
        REF_setplayclock(25, 2);
    } else {
        if (w.kind == KIND_GOALKICK && !practice()) {
            if (out.result == RESULT_FIELDGOAL || (out.result == RESULT_BIGFIELDGOAL && bigscores())) {
                out.flags |= OUTCOME_KICKFOLLOWS;
            } else {
                int32_t y = ball.spoty - 7 * YARD;
                // A missed kick is spotted 7 yards behind the place the play began, held between
                // -49 and 30 yards: from 40 the 33 is cut to 30, from 10 it is 3.
                spot[1] = y > 30 * YARD ? 30 * YARD : y < -49 * YARD ? -49 * YARD : y;
                out.flags |= OUTCOME_TURNOVER;
            }
        }
        // Reaching the line exactly is enough. That distance of 0 is also close enough to ask for
        // a measurement.
        if (spot[1] >= gamestate.linetogain) {
            if (ismeasured(spot[1] - gamestate.linetogain)) {
                REF_showsignal(38, 2);
                commentplayerevent(2, COMMENT_MEASURE, 0);
            }
            // A touchdown or a missed field goal whose spot lies past the line does not count as a
            // first down gained.
            if (!(out.flags & OUTCOME_TURNOVER) && spot[1] < GOALLINE)
                STAT_addteamcat(offenceside, TEAMCAT_FIRSTDOWNS, 1);
            out.nextdown = 1;
            out.flags |= OUTCOME_NEWSERIES;
        } else if (!(out.flags & (OUTCOME_TURNOVER | OUTCOME_KICKFOLLOWS))) {
            if (ismeasured(gamestate.linetogain - spot[1])) {
                REF_showsignal(39, 5);
                commentplayerevent(2, COMMENT_MEASURE, 0);
            }
            // Third down leads to fourth; fourth down falling short gives the ball over at first
            // down. Practice returns to first down each time, with no turnover.
            if (gamestate.down < 4 && !practice()) {
                out.nextdown = int16_t(gamestate.down + 1);
            } else {
                out.nextdown = 1;
                if (!practice())
                    out.flags |= OUTCOME_TURNOVER;
            }
        }
    }
    if (PlayFlags & PLAYFLAG_TWOCHANGES) {
        // This has to follow the down rules, because it takes back a turnover they may have
        // flagged.
        out.flags = int16_t((out.flags & ~OUTCOME_TURNOVER) | OUTCOME_NEWSERIES);
        REF_stopplayclock();
        REF_setplayclock(25, 2);
    }
    if (spot[1] == GOALLINE) {
        if (practice()) {
            // With no result set, aftersnap does not go on to touchdown().
            out.result = RESULT_NONE;
            PlayFlags |= PLAYFLAG_NOUSERCONTROL;
        } else {
            out.result = touchdowncode();
        }
    }
}

static void trydown(Walk& w)
{
    PlayOutcome& out = gamestate.outcome;
    // A try that ended as a goal kick is not counted as a two-point attempt.
    if (w.kind != KIND_GOALKICK)
        STAT_addteamcat(offenceside, TEAMCAT_TWOPOINTTRIES, 1);
    if (w.spot[1] == GOALLINE) {
        if (offenceside == 0)
            SND_crowdevent(CROWD_CHEER);
        out.result = RESULT_TWOPOINT;
        DISP_setresultmsg(RESULTMSG_TWOPOINTGOOD, 0, nullptr, nullptr);
        STAT_addteamcat(offenceside, TEAMCAT_TWOPOINTGOOD, 1);
    } else {
        if (PLAY_anyassign(offenceside, STEP_FIELDGOAL)) {
            DISP_setresultmsg(RESULTMSG_TRYBLOCKED, 0, nullptr, nullptr);
        } else {
            DISP_setresultmsg(RESULTMSG_TWOPOINTNOGOOD, 0, nullptr, nullptr);
            SND_crowdevent(crowdforside(offenceside));
        }
        // Moving the spot to midfield keeps endzone from ruling a safety or a touchback on a
        // failed try.
        if (w.spot[1] <= -GOALLINE)
            w.spot[1] = 0;
    }
    out.flags |= OUTCOME_KICKFOLLOWS;
}

// The scorer is given his celebration and the choice of its kind.
static void celebrate(PlayerRec* carrier)
{
    bool quarterback = (carrier->ratings.position & 0x3F) == 0;
    AssignmentCommand celebration = ASSIGN_cmd(STEP_WAIT, 8);
    if (quarterback) {
        const TeamRecord* team = TEAM_data(offenceside);
        commentplayerevent(2, COMMENT_QBTOUCHDOWN, team ? team->header.teamid : 0);
    }
    // A scorer still going down or on the ground finishes that step first, with the celebration
    // inserted behind it. Otherwise his action lock and out-of-play flag are cleared and the
    // celebration is given at once.
    switch (ASSIGN_current(carrier)) {
    case STEP_TACKLED:
    case STEP_DIVE:
    case STEP_LIE:
    case STEP_WRAPCARRIER:
    case STEP_WRAPTACKLER:
    case STEP_WRAPJOIN:
        carrier->queue[1].code = 0;
        ASSIGN_insertnext(carrier, celebration);
        break;
    default:
        if (carrier->body)
            carrier->body->flags &= ~OBJF_ACTIONLOCK;
        carrier->flags &= uint16_t(~PLAYERFLAG_OUTOFPLAY);
        ASSIGN_give(carrier, celebration);
    }
    uint8_t kind = REF_celebrationkind(PLAY_slotflags(carrier));
    if (!quarterback)
        ASSIGN_insertnext(carrier, ASSIGN_cmd(STEP_TDCHOICE, kind));
    TDANIM_setplayer(carrier);
}

static void touchdown(Walk& w)
{
    PlayOutcome& out = gamestate.outcome;
    if (!practice()) {
        if (offenceside == 0)
            MSND_cue41(480, 0);
        else if (EntryModeWord == SEASONMODE && SEAS_week() == TDCUEWEEK)
            MSND_cue41(600, 0);
        else
            MSND_cue41(480, 1);
    }
    REF_whistle(WHISTLE_SNAP);
    REF_stopplayclock();
    REF_setplayclock(25, 2);
    // Replaces the next down set earlier, including the first down of a kickoff return. The try
    // starts at 48 yards, 2 short of the goal line.
    out.nextdown = DOWN_TRY;
    setspot(w, 0, 48 * YARD);
    // A pending flag may undo the score, so the carrier does not celebrate yet.
    if (!practice() && !PEN_flagpending() && gamestate.ballcarrier)
        celebrate(gamestate.ballcarrier);
    extradelay = int16_t(extradelay + TOUCHDOWN_EXTRADELAY);
}

static void endzone(Walk& w)
{
    PlayOutcome& out = gamestate.outcome;
    if (practice()) {
        w.spot[1] = 0;
        ball.touchback = -1;
        return;
    }
    if (w.spot[1] >= -GOALLINE) {
        ball.touchback = -1;
        return;
    }
    // Behind the own goal line the sign of ball.touchback decides: negative is a safety, otherwise
    // a touchback. The walk must therefore have set it before this point.
    if (ball.touchback < 0) {
        if (offenceside == 0)
            SND_crowdevent(CROWD_CHEER);
        if (!PEN_flagpending())
            commentplayerevent(2, COMMENT_SAFETY, reinterpret_cast<intptr_t>(w.tackler));
        REF_whistle(WHISTLE_SNAP);
        out.flags |= OUTCOME_KICKFOLLOWS;
        out.result = RESULT_SAFETY;
        ball.touchback = -1;
        return;
    }
    out.nextdown = 1;
    // After a turnover the ball goes 20 yards short of the far goal line, otherwise 20 yards out
    // from the offence's own.
    setspot(w, 0, (out.flags & OUTCOME_TURNOVER) ? 30 * YARD : -30 * YARD);
    ball.touchback = 1;
    out.flags |= OUTCOME_NEWSERIES;
}

static void aftersnap(Walk& w)
{
    PlayOutcome& out = gamestate.outcome;
    int32_t* spot = w.spot;
    // Spots past the far goal line become exactly GOALLINE for the equality tests. Those behind
    // the own goal line become an eighth of a yard behind it, which still passes endzone's strict
    // comparison.
    if (spot[1] > GOALLINE)
        spot[1] = GOALLINE;
    else if (spot[1] < -GOALLINE)
        spot[1] = -GOALLINE - YARD / 8;
    // The shift turns the spot back into sixteenths of a yard.
    STAT_afterplay(w.last, spot[1] >> 16);
    // The usual 40 second clock is set first, so that a change of possession or a touchdown can
    // replace it with 25.
    REF_setplayclock(40, 1);
    REF_startplayclock();
    if (gamestate.down >= 1 && gamestate.down <= 4) {
        scrimmagedown(w);
    } else if (gamestate.down == DOWN_TRY) {
        trydown(w);
    } else if (gamestate.down == DOWN_KICKOFF) {
        if (spot[1] == GOALLINE && !practice())
            out.result = touchdowncode();
        out.nextdown = 1;
        out.flags |= OUTCOME_NEWSERIES;
    }
    if (out.result == RESULT_TOUCHDOWN || (out.result == RESULT_BIGTOUCHDOWN && bigscores()))
        touchdown(w);
    if (PEN_flagpending() && gamestate.down == DOWN_TRY)
        spot[0] = 0;
    // Runs after the down rules because it may override their spot and next down; STAT_downconv
    // then gets the final values.
    endzone(w);
    STAT_downconv(out.nextdown, out.flags);
    CTRL_restoreall();
}

void REF_adjudicate()
{
    lowerfgnet();
    MSND_setplayphase(3);
    PlayOutcome& out = gamestate.outcome;
    gamestate.resultspot[0] = ball.spotx;
    gamestate.resultspot[1] = ball.spoty;
    Walk w{gamestate.resultspot, KIND_NONE, 0, 0, nullptr, 0};
    out.result = RESULT_NONE;
    out.flags = 0;
    out.nextdown = gamestate.down;
    gamestate.snapflag = 0;

    uint16_t count = GAME_eventcount();
    for (uint16_t i = 0; i < count; i++) {
        // Noted before the event is ruled on, so that it also names the event that stops the walk.
        w.last = i;
        if (walkevent(w, *GAME_getevent(i)))
            break;
    }

    if (gamestate.snapflag) {
        aftersnap(w);
    } else {
        // Without a snap there is no play to rule on: result, flags and down return to their
        // starting values, though the spot from the walk is kept.
        if (gamestate.pendingplayclock == PLAYCLOCK_NONE && !(PlayFlags & PLAYFLAG_PLAYCLOCK))
            REF_setplayclock(40, 2);
        out.result = RESULT_NONE;
        out.flags = 0;
        out.nextdown = gamestate.down;
    }

    int32_t x = w.spot[0];
    // Only the measurement's spot is held within 23 yards of the middle; the outcome below keeps
    // the true x.
    refblock.measurespot[0] = x > PRESENTATIONX ? PRESENTATIONX : x < -PRESENTATIONX ? -PRESENTATIONX : x;
    refblock.measurespot[1] = w.spot[1];
    out.spotx = w.spot[0];
    out.spoty = w.spot[1];
    if (PEN_afterplay() == 0 && gamestate.snapflag) {
        REF_resultsounds();
        // A pending measurement skips REF_applyresult here, and the play clock is stopped and set
        // to 25 instead.
        if (!gamestate.measurementpending) {
            applynow = 1;
            REF_applyresult();
            return;
        }
        REF_stopplayclock();
        REF_setplayclock(25, 2);
    }
    REPLAY_stoprecord();
}

void REF_runadjudicate() { REF_adjudicate(); }
