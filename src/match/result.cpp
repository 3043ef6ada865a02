/*
 * Carries a ruled play over into the state of the next one. REF_applyresult works in a fixed
 * order: reports, spot and down, score, kick-off, change of possession, line to gain, statistics,
 * and last the playbooks and the clearing of the play flags. The helpers share
 * gamestate.outcome.flags and PlayFlags, where earlier steps write bits that later steps read, so
 * moving a step changes the outcome. REF_changepossession does the swap itself and toggles
 * PLAYFLAG_POSSCHANGED on each call.
 */
#include "match/result.h"
#include "match/signals.h"

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/slotflags.h"
#include "engine/launch.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/rulingdata.h"
#include "league/drives.h"
#include "league/gamestats.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/adjudicate.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/resultservices.h"
#include "match/nextseries.h"
#include "match/player.h"
#include "match/state.h"
#include "menus/practice.h"
#include "modes/challenges.h"
#include "modes/codes.h"
#include "modes/challengeeval.h"
#include "presentation/matchsounds.h"
#include "presentation/cameras.h"
#include "presentation/matchsounds.h"
#include "presentation/resultcues.h"
#include "presentation/reports.h"
#include "scene/fieldgoalnet.h"

int32_t possessionchangetime;

constexpr int32_t GOALLINE = 50 * YARD;
constexpr int32_t SPOTX_LIMIT = 2 * YARD + 3 * YARD / 8;    // the hash marks: 2.375 yards
constexpr int16_t SCORE_LIMIT = 255;
constexpr uint16_t SEASONMODE = 1;
constexpr int USET_HIGHLIGHTCARDS = 17;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool usersplaying() { return (PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE)) != 0; }
static void queue(DispEventFn routine, uint16_t count) { DISP_queueevent(DispEvent{routine, {-1, 0, 0}, count}); }

static int16_t scoreof(int side)
{
    const TeamRecord* team = TEAM_data(side);
    return team ? team->score : 0;
}

// Only the upper end is clamped, which keeps the score within the one-byte score fields of the
// drive entry: 252 plus 6 becomes 255.
static void addscore(int side, int32_t points)
{
    TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    int32_t score = team->score + points;
    team->score = int16_t(score > SCORE_LIMIT ? SCORE_LIMIT : score);
}

// The period sits in the top three bits of periodclock and the seconds in the lower 13: period 2
// with 300 seconds left gives 2 x 8192 + 300 = 16684. score asks for the entry after adding the
// points, so its scores include the safety.
DriveSummary REF_safetyentry()
{
    DriveSummary entry{};
    entry.type = 8;
    entry.yards = 0;
    entry.player = 255;
    entry.value = 255;
    entry.periodclock = uint16_t(uint16_t(gamestate.gamephase) << 13 | uint16_t(gamestate.secondsleft));
    entry.seconds = 0;
    entry.gained = 0;
    entry.plays = 0;
    entry.score0 = uint8_t(scoreof(0));
    entry.score1 = uint8_t(scoreof(1));
    return entry;
}

static bool userofficial()
{
    for (int i = 0; i < REF_OFFICIALS; i++)
        if (ASSIGN_current(&gamestate.officials[i]) == STEP_USEROFFICIAL)
            return true;
    return false;
}

static bool hascelebrationchoice(const PlayerRec* player)
{
    if (!player)
        return false;
    for (const AssignmentCommand& command : player->queue)
        if (command.code == STEP_TDCHOICE)
            return true;
    return false;
}

// Step 1: the reports of the result.
static void presentresult()
{
    if (practice()) {
        REPLAY_stoprecord();
        if (!userofficial() && PCALL_resultdisplay())
            queue(DISP_evresult, 175);
        PlayFlags &= ~PLAYFLAG_POSSCHANGED;
    } else if (hascelebrationchoice(gamestate.ballcarrier)) {
        // The scorer's dance holds the screen; the result ("TOUCHDOWN! ...") follows it, or the
        // touchdown would never be reported on screen.
        queue(DISP_evwaitceleb, 0);
        queue(DISP_evresult, 175);
    } else {
        queue(DISP_evdone, 45);
        queue(DISP_evcelebcam, 1);
        queue(DISP_evresult, 175);
    }
    if (applynow && gamestate.outcome.result == RESULT_NONE && gamestate.down != DOWN_KICKOFF &&
        !gamestate.measurementpending)
        CELEB_start();
    if (CHAL_isenabled() && usersplaying()) {
        queue(DISP_evchallengebox, 300);
        queue(DISP_closechallengebox, 1);
    }
}

// A safety skips the drive end because score has already pushed a summary for it. Clearing
// OUTCOME_KICKFOLLOWS stops REF_applyresult, which tests it after score returns, from setting up
// another kick-off.
static void endgame(int16_t result)
{
    if (result != RESULT_SAFETY) {
        STAT_driveend();
        queue(DISP_evdrivesummary, 0);
    }
    queue(DISP_evscorechecks, 15);
    gamestate.outcome.flags &= ~OUTCOME_KICKFOLLOWS;
    gamestate.gamephase = PHASE_GAMEOVER;
}

// Step 5: the score and the end of the game by score.
static void score(int16_t result)
{
    // The sign names the scoring side: a result of 6 gives the offence 6 points, one of -2 gives
    // the defence 2. The swap for the coming kick happens later, so the sides still stand as they
    // did when the play ended.
    if (result > 0) {
        if (result == RESULT_TOUCHDOWN)
            MSND_stopcheer();
        addscore(offenceside, result);
    } else {
        addscore(defenceside, -int32_t(result));
    }
    if (result == RESULT_SAFETY) {
        STAT_drivebegin();
        STAT_pushsummary(REF_safetyentry());
    }
    bool check = false;
    int margin = SEAS_pointmargin();
    int32_t gap = scoreof(0) - scoreof(1);
    // With a margin of 35, gaps of 35 and -35 both qualify; a margin of 0 turns the rule off. The
    // clock, down and period take the values that the next branch tests for.
    if (margin > 0 && (gap >= margin || -gap >= margin)) {
        gamestate.secondsleft = 0;
        gamestate.down = DOWN_TRY;
        gamestate.gamephase = PHASE_PERIOD4;
        check = true;
    } else if (gamestate.gamephase == PHASE_PERIOD4) {
        // The next down is already stored, so this asks whether a try would follow with no time
        // left. An offence that is ahead then ends the game without it; level or behind, play goes
        // on.
        check = gamestate.secondsleft == 0 && gamestate.down == DOWN_TRY;
    } else if (gamestate.gamephase == PHASE_OVERTIME) {
        endgame(result);
        return;
    }
    if (check && scoreof(offenceside) > scoreof(defenceside))
        endgame(result);
}

// Step 6: the kick-off after a score, or the free kick after a safety.
static void kickfollows(int16_t result)
{
    // Makes changeofpossession, which runs after this, swap the sides for the kick.
    gamestate.outcome.flags |= OUTCOME_TURNOVER;
    gamestate.down = DOWN_KICKOFF;
    if (result == RESULT_SAFETY) {
        STAT_setdrivelogbyte(0);
        PlayFlags |= PLAYFLAG_FREEKICK;
    }
    AI_setupteams();
    ball.spoty = -ball.spoty;
    REF_whistle(WHISTLE_SNAP);
    if (result == RESULT_SAFETY) {
        calledplay = PLAYBK_findplay(1, PLAYBK_audible(1, 0));
        // Replaces the mirrored spot. Spots count from midfield with the goal line at 50 yards, so
        // -30 is 20 yards from the near goal line.
        ball.spoty = -30 * YARD;
    }
}

static void mirrorpenalty()
{
    if (!PEN_flagpending() || PEN_done())
        return;
    PEN_mirrorflag();
}

// Step 7.
static void changeofpossession()
{
    int16_t flags = gamestate.outcome.flags;
    bool penalty = flags & OUTCOME_PENALTYCHANGE;
    bool turnover = flags & OUTCOME_TURNOVER;
    // Two changes cancel out: a penalty that hands the ball over on a play that also turned it
    // over leaves it with the same side.
    if (penalty && turnover)
        return;
    if (penalty) {
        REF_changepossession();
        REF_stopplayclock();
        REF_setplayclock(25, 2);
        mirrorpenalty();
        PlayFlags &= ~PLAYFLAG_TWOCHANGES;
    } else if (turnover) {
        REF_changepossession();
        REF_whistle(WHISTLE_SNAP);
        REF_stopplayclock();
        REF_setplayclock(25, 2);
        mirrorpenalty();
        // REF_changepossession toggles this flag, so a turnover after a change within the play
        // would leave it clear. Setting it here lets the later steps see a change in both cases.
        PlayFlags |= PLAYFLAG_POSSCHANGED;
        gamestate.outcome.flags |= OUTCOME_NEWSERIES;
    }
}

void REF_applyresult()
{
    PlayOutcome& out = gamestate.outcome;
    int16_t result = out.result;

    presentresult();

    if (!isfgnetup())
        REPLAY_stoprecord();
    INJ_aftertackle();
    DISP_setbigmsg(nullptr);

    // The new spot and down.
    ball.prevspotx = ball.spotx;
    ball.prevspoty = ball.spoty;
    ball.spotx = out.spotx;
    ball.spoty = out.spoty;
    if (practice() && !PRACTICE_playon()) {
        int32_t spot[2];
        PRACTICE_startspot(spot);
        ball.spotx = spot[0];
        ball.spoty = spot[1];
    }
    // Kept because the statistics and the first-down message depend on the down just played, while
    // gamestate.down moves on to the next one.
    int16_t olddown = gamestate.down;
    gamestate.down = out.nextdown;
    if (gamestate.down != DOWN_KICKOFF)
        PlayFlags &= ~PLAYFLAG_FREEKICK;
    ball.spotx = ball.spotx > SPOTX_LIMIT ? SPOTX_LIMIT : ball.spotx < -SPOTX_LIMIT ? -SPOTX_LIMIT : ball.spotx;

    if (olddown >= 1) {
        STAT_clockmark();
        STAT_drivelog();
    }
    if (result != RESULT_NONE)
        score(result);
    if (out.flags & OUTCOME_KICKFOLLOWS)
        kickfollows(result);
    // A first down is announced unless possession changed in the play or by a turnover; a change by
    // the penalty's outcome keeps it.
    bool lostball = (PlayFlags & PLAYFLAG_POSSCHANGED) ||
                    ((out.flags & OUTCOME_TURNOVER) && !(out.flags & OUTCOME_PENALTYCHANGE));
    // lostball must be worked out before this call, which alters PLAYFLAG_POSSCHANGED and can add
    // OUTCOME_NEWSERIES to the flags read below.
    changeofpossession();

    int16_t flags = out.flags;
    bool changed = flags & (OUTCOME_PENALTYCHANGE | OUTCOME_TURNOVER);
    if (result == RESULT_NONE &&
        (olddown == DOWN_KICKOFF || (olddown >= 1 && (PlayFlags & PLAYFLAG_POSSCHANGED))))
        STAT_redzoneresult();
    if (!changed && (PlayFlags & PLAYFLAG_TWOCHANGES) && result == RESULT_NONE)
        STAT_drivebegin();

    if (ball.touchback != -1)
        DISP_setbigmsg("TOUCHBACK! ");
    if ((flags & OUTCOME_NEWSERIES) && gamestate.down > 0) {
        gamestate.down = 1;
        int32_t line = ball.spoty + REF_chainlength();
        // From 45 yards past midfield with a chain of 10 yards the sum is 55, so the line is held
        // at the goal line, 50.
        gamestate.linetogain = line > GOALLINE ? GOALLINE : line;
        if (olddown > 0 && !lostball)
            DISP_setbigmsg("FIRST DOWN! ");
    }
    // --force-spot: every scrimmage play is snapped first and 10 from the offence's chosen yard line.
    if (launchoptions.forcespot > 0 && gamestate.down > 0 && result == RESULT_NONE) {
        gamestate.down = 1;
        ball.spotx = 0;
        ball.spoty = (launchoptions.forcespot - 50) * YARD;
        int32_t line = ball.spoty + REF_chainlength();
        gamestate.linetogain = line > GOALLINE ? GOALLINE : line;
    }
    if (result == RESULT_SAFETY)
        DISP_setbigmsg("SAFETY! ");
    else if (result == RESULT_TOUCHDOWN)
        DISP_setbigmsg("TOUCHDOWN! ");

    if (!practice() && hurryup == 0 && USET_byte(USET_HIGHLIGHTCARDS) == 1)
        STAT_playcard();
    STAT_commitplay();
    if (!practice()) {
        if (EntryModeWord == SEASONMODE)
            STAT_trackrushing();
        if (DISP_teamcarddue()) {
            // Goes to the front of the queue, ahead of the events that presentresult queued.
            DISP_pusheventfront(DispEvent{DISP_evteamcard, {0, 0, 0}, 600});
            DISP_clearteamcard();
        }
        if (CHAL_isenabled() && usersplaying())
            CHAL_evaluate(1, 0, 0);
    }

    GAME_clearevents();
    if ((PlayFlags & PLAYFLAG_POSSCHANGED) && DRIVE_side() == int16_t(defenceside))
        DRIVE_clearshown();
    if (practice() && PRACTICE_playon())
        AI_setupteams();
    if (gamestate.down == DOWN_TRY) {
        gamestate.linetogain = GOALLINE;
        calledplay = 0xFFFF;
    }
    // Practice keeps side 1 on defence: when side 0 has ended up there, the sides are swapped back
    // and the spot is mirrored.
    if (practice() && defenceside != 1) {
        REF_changepossession();
        ball.spotx = -ball.spotx;
        ball.spoty = -ball.spoty;
    }

    applynow = 0;
    TEAM_loadbook0(offenceside);
    TEAM_loadbook1(defenceside);
    // Cleared this late because the steps above test these flags and the practice swap can set
    // them again.
    PlayFlags &= ~(PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE | PLAYFLAG_TWOCHANGES);
    cputimeoutclock = 0;
    AI_cputimeouts();
}

void REF_applyresultwrap() { REF_applyresult(); }

// The sides are swapped first, so offenceside and defenceside in the loop below mean the new ones
// and the offence flag lands on the right players.
void REF_changepossession()
{
    TEAM_swappossession();
    // With periods of 300 seconds, phase 2 and 100 seconds left give 2 x 300 - 100 = 500.
    possessionchangetime = int32_t(gamestate.gamephase) * gamestate.periodlength - gamestate.secondsleft;
    // Must come before the toggle below: a flag that is already set means possession had changed
    // before, and the toggle will clear it.
    if (PlayFlags & PLAYFLAG_POSSCHANGED)
        PlayFlags |= PLAYFLAG_TWOCHANGES;
    PlayFlags &= ~PLAYFLAG_SECUREDSCORE;
    int half = gamestate.playercount / 2;
    for (int slot = 0; slot < half; slot++) {
        if (PlayerRec* player = PLAYER_get(offenceside, slot))
            player->flags = uint16_t((player->flags & ~PLAYERFLAG_FLAGTHROWN) | PLAYERFLAG_OFFENCE);
        if (PlayerRec* player = PLAYER_get(defenceside, slot))
            player->flags &= uint16_t(~(PLAYERFLAG_FLAGTHROWN | PLAYERFLAG_OFFENCE));
    }
    // Users stay with their teams, so the two bits trade places. The copy is needed because both
    // are cleared before either is tested.
    uint32_t users = PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
    PlayFlags &= ~(PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
    if (users & PLAYFLAG_USEROFFENCE)
        PlayFlags |= PLAYFLAG_USERDEFENCE;
    if (users & PLAYFLAG_USERDEFENCE)
        PlayFlags |= PLAYFLAG_USEROFFENCE;
    PlayFlags ^= PLAYFLAG_POSSCHANGED;
    if (ball.state == BALL_PUNT)
        CAM_flipandwait();
    else
        GAME_flipfield();
    ASSIGNO_resetall();
    ASSIGND_rankbydistance();
}
