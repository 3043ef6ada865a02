// The clocks: the game clock of the period, the play clock between plays, the whistle and the end of a
// play, the two-minute warning, the end of periods, overtime and time-outs.
#include "match/clocks.h"

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/rulingdata.h"
#include "league/stadiums.h"
#include "match/adjudicate.h"
#include "match/result.h"
#include "match/ball.h"
#include "match/cpuscripts.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/intro.h"
#include "match/liverules.h"
#include "match/nextseries.h"
#include "match/officials.h"
#include "match/player.h"
#include "match/running.h"
#include "match/signals.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "modes/challenges.h"
#include "modes/modes.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/drivesummary.h"
#include "presentation/fielddressing.h"
#include "presentation/matchsounds.h"
#include "presentation/playcalling.h"
#include "presentation/reports.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "ui/pointer.h"
#include "ui/popups.h"

// Second delay in ticks, set at the end of a play beside deadballdelay and often longer. Until it
// reaches 0, REF_clocktick does not end the period and REF_update does not run REF_liveball.
int16_t extradelay;
int16_t clockstopcount;
uint32_t lastplayframe;
// Set by REF_endperiod and cleared by REF_newquarter; in between it keeps the ticks at zero
// seconds from ending the same period again.
uint8_t periodended;
// Latch of the late player card: once set, playover queues no further card.
uint8_t playercardshown;

// The settings byte of the play-clock option: at 0 the play clock costs a delay of game.
constexpr int USET_PLAYCLOCK = 11;
constexpr int SEASON_PLAYOFFWEEK = 17;
constexpr int TEAMSTAT_POSSESSION = 11;   // time of possession, seconds
constexpr int16_t PLAYERCARD_SECONDS = 40;
// Same fixed-point scale as the body positions, 20 fractional bits: 50 * 1048576 = 52428800.
constexpr int32_t GOALLINE = 50 << 20;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool lateperiod() { return gamestate.gamephase == PHASE_PERIOD2 || gamestate.gamephase == PHASE_PERIOD4; }

static void queue(DispEventFn routine, uint16_t count, int32_t a = 0, int32_t b = 0)
{
    DISP_queueevent(DispEvent{routine, {a, b, 0}, count});
}

// ---------------------------------------------------------------------------------------------
// Clocks

void REF_resetclock(bool resuming)
{
    gamestate.tickspersecond = TICKS_PER_CLOCKSECOND;
    // A resumed game keeps its seconds and part second; the delays, whistle level and play clock
    // below are reset either way.
    if (!resuming) {
        gamestate.clockticks = TICKS_PER_CLOCKSECOND;
        gamestate.secondsleft = gamestate.periodlength;
    }
    gamestate.deadballdelay = 0;
    gamestate.whistlelevel = 0;
    gamestate.playclockstart = 0;
    PlayFlags &= ~(PLAYFLAG_GAMECLOCK | PLAYFLAG_PLAYCLOCK);
    gamestate.playclock = PLAYCLOCK_SHORT;
    gamestate.playclockticks = TICKS_PER_CLOCKSECOND;
}

// The value always goes to pendingplayclock. A running play clock keeps its count until
// REF_startplayclock loads the pending one: at 12 with 25 set, it stays at 12 until that start.
void REF_setplayclock(int16_t seconds, uint8_t mode)
{
    gamestate.playclockstart = mode;
    gamestate.pendingplayclock = seconds;
    if (!(PlayFlags & PLAYFLAG_PLAYCLOCK))
        gamestate.playclock = seconds;
    gamestate.playclockticks = gamestate.tickspersecond;
    // Mode 1 starts the clock at once, mode 2 only with the ball at rest on its spot, and neither
    // while a display event is queued. Otherwise the value stays pending for a later
    // REF_startplayclock.
    if (!DISP_haseventqueued() && (mode == 1 || (mode == 2 && REF_ballatspot())))
        REF_startplayclock();
    // Ticks for which gameclock may run at four times speed. A budget of 180 takes 4 * 180 = 720
    // ticks off the game clock.
    gamestate.fastrunoff = seconds <= PLAYCLOCK_SHORT ? 180 : 240;
}

void REF_startplayclock()
{
    // The pending value is used up here, so a second start without a new REF_setplayclock carries
    // on from the present count.
    if (gamestate.pendingplayclock != PLAYCLOCK_NONE) {
        gamestate.playclock = gamestate.pendingplayclock;
        gamestate.pendingplayclock = PLAYCLOCK_NONE;
    }
    PlayFlags |= PLAYFLAG_PLAYCLOCK;
}

void REF_stopplayclock() { PlayFlags &= ~PLAYFLAG_PLAYCLOCK; }

// Compares the lengthwise position only. A deadballdelay of -1, a play over but still waiting for
// the screen, also counts as not ready.
int16_t REF_ballatspot()
{
    ObjRecord* body = BALL_body();
    return ball.state == BALL_ATSPOT && body && body->pos[1] == ball.spoty && gamestate.deadballdelay == 0 &&
           gamestate.measurementpending == 0;
}

void REF_whistle(uint8_t level)
{
    // The level only rises here, so a weaker whistle cannot replace a stronger one; REF_logevent28
    // and REF_resetclock put it back to 0. The play clock is not touched.
    if (level > gamestate.whistlelevel)
        gamestate.whistlelevel = level;
    gamestate.event.op = EVENT_WHISTLE;
    GAME_logevent();
    PlayFlags &= ~PLAYFLAG_GAMECLOCK;
}

void REF_logevent28()
{
    // Starts the game clock, except on a try, which is played with the clock stopped; the whistle
    // level is cleared in both cases.
    if (gamestate.down != DOWN_TRY) {
        gamestate.event.op = EVENT_CLOCKSTARTED;
        GAME_logevent();
        PlayFlags |= PLAYFLAG_GAMECLOCK;
    }
    gamestate.whistlelevel = 0;
}

// ---------------------------------------------------------------------------------------------
// Ending a play

static void hideplayart()
{
    MARKER_setvisible(false);
    PLAYART_hideboth();
    PANEL_teambanner(0, 0);
    PANEL_teambanner(0, 1);
}

// What every end of play does; `grow` is what a closed play-calling screen adds to the delay.
static void endcommon(int16_t delay, int16_t extra, int16_t grow)
{
    JOY_endpassaim();
    if (MOUSE_isdragmode())
        MOUSE_leavemode(16);
    POPUP_close(POPUP_top());
    if (maincamera.viewkind == 10)
        CAM_setalltype(0);
    // Both delays are overwritten, not added to, so a later call restarts the wait. This must come
    // before the play-calling check below, which adds to deadballdelay.
    gamestate.deadballdelay = delay;
    extradelay = extra;
    lastplayframe = framecounter;
    // A ball already placed at its spot keeps that state; marking it dead would make
    // REF_ballatspot fail.
    if (ball.state != BALL_ATSPOT)
        ball.state = BALL_DEAD;
    hideplayart();
    if (!DISP_getmsgactive()) {
        DISP_clearbanner();
        DISP_clearmsgbox();
    }
    // An open play-calling screen is moved to state 5 and given more time. REF_endplaylong(40,
    // 210) then waits 40 + 50 = 90 ticks, and REF_clocktick still holds the play open until
    // pcallscreen is 0.
    if (pcallscreen >= 1 && pcallscreen <= 4) {
        pcallscreen = 5;
        gamestate.deadballdelay = int16_t(gamestate.deadballdelay + grow);
    }
}

// The team colour value of a player, for the overlay's fade.
static void fadeto(const PlayerRec* player)
{
    if (player && player->side < MATCH_SIDES)
        DISP_setfade(PLAYER_readbe16(player->side, player->slot));
}

// Unlike the two variants below, this one leaves PLAYFLAG_PRESNAP as it is.
void REF_endplay(int16_t delay, int16_t extra) { endcommon(delay, extra, 30); }

void REF_endplayspot(int16_t delay, int16_t extra)
{
    PlayFlags &= ~PLAYFLAG_PRESNAP;
    // An end of play is still running its extra delay: a repeated call only hides the play art, so
    // it cannot restart the delays.
    if (extradelay != 0) {
        hideplayart();
        return;
    }
    endcommon(delay, extra, 0);
    // The late player card is still to come and sets its own fade colour, so none is set here.
    if (gamestate.gamephase == PHASE_PERIOD4 && gamestate.secondsleft <= PLAYERCARD_SECONDS && !playercardshown)
        return;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier) {
        // The fade follows the ball carrier short of the goal line. At or past it the fade is left
        // alone; the last holder is used only when there is no carrier.
        if (carrier->body && carrier->body->pos[1] < GOALLINE)
            fadeto(carrier);
    } else {
        fadeto(BALL_player(ball.lastholder));
    }
}

void REF_endplaylong(int16_t delay, int16_t extra)
{
    // There is no check of extradelay here: a stoppage such as a time-out or the end of a period
    // replaces the delays already running.
    PlayFlags &= ~PLAYFLAG_PRESNAP;
    endcommon(delay, extra, 50);
    DISP_clearscorebar();
}

// ---------------------------------------------------------------------------------------------
// The clock tick

// The late player card of period 4: the better of the two sides' best players.
static void playercard()
{
    // This mode shows no card, but the latch is still set so that playover stops asking.
    if (EntryModeWord == ENTRYMODE_SITUATION) {
        playercardshown = 1;
        return;
    }
    int best[MATCH_SIDES] = {0, 0};
    int32_t score[MATCH_SIDES] = {0, 0};
    for (int side = 0; side < MATCH_SIDES; side++)
        if (const TeamRecord* team = TEAM_data(side)) {
            best[side] = STAT_bestplayer(*team);
            score[side] = STAT_teamplayerscore(*team, best[side]);
        }
    // Equal scores go to side 1. A side without a team record keeps score 0 and player 0.
    int side = score[0] > score[1] ? 0 : 1;
    DISP_setfade(TEAM_readbe16(side, best[side]));
    queue(DISP_evplayercard, 350, side, best[side]);
    queue(DISP_evclosebox, 1);
    playercardshown = 1;
}

// The dead-ball delay has run out: the play is over.
static void playover()
{
    // Shifts the random range to be centred on 0, from about -16384 to 16384, so the sound comes
    // from either side.
    int32_t pan = int32_t(RAND_range(0, 32768, RAND_HERE)) - 16384;
    if (periodended)
        SND_playeffectat(16, 127, pan, -200);
    else
        MSND_cue11(pan);
    hurryup = 0;
    ballkicker = nullptr;
    DISP_clearsidebanners();
    REF_officialsolid(false);
    // After a change of possession or a kickoff, a game clock still running is stopped here.
    if ((PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_TWOCHANGES) || gamestate.down == DOWN_KICKOFF) &&
        (PlayFlags & PLAYFLAG_GAMECLOCK))
        REF_whistle(WHISTLE_SNAP);
    // The first time a play runs out it is adjudicated; PLAYFLAG_ADJUDICATED then makes later
    // dead-ball delays, such as that of a time-out, skip this work and look only for an open
    // penalty.
    if (!(PlayFlags & PLAYFLAG_ADJUDICATED)) {
        gamestate.event.op = EVENT_PLAYOVER;
        GAME_logevent();
        // Not 0 yet: REF_ballatspot stays false on it, so a mode 2 play clock set during the
        // adjudication does not start early. It becomes 0 at the end of this function.
        gamestate.deadballdelay = 1;
        JOY_endpassaim();
        if (PlayFlags & PLAYFLAG_RECEIVERICONS)
            JOY_hidereceivericons();
        PLAYER_fatigueafterplay();
        REF_officialtoball();
        // With the ball no longer live, the two-minute warning and the end of the period, which
        // REF_clocktick checks right after this function, can go ahead in the same tick.
        PlayFlags &= ~PLAYFLAG_BALLLIVE;
        // The two-minute mark passed during the play: the clock waits for the snap.
        if (lateperiod() && gamestate.secondsleft <= TWOMINUTES && gamestate.periodlength > TWOMINUTES &&
            gamestate.twominutemark > TWOMINUTES)
            REF_whistle(WHISTLE_SNAP);
        REF_runadjudicate();
        PlayFlags |= PLAYFLAG_ADJUDICATED;
    } else {
        // A flag still undecided after the first ruling: the measurement is closed and the play
        // clock stopped before the result is worked out again.
        if (PEN_flagpending() && !PEN_done()) {
            REF_endmeasure();
            REF_stopplayclock();
            REF_runadjudicate();
        }
        REF_officialtoball();
    }
    // The card waits for a stopped game clock. It is queued before DISP_runevent below, so it is
    // already in the queue when that runs.
    if (!(PlayFlags & PLAYFLAG_GAMECLOCK) && !playercardshown && gamestate.gamephase == PHASE_PERIOD4 &&
        gamestate.secondsleft <= PLAYERCARD_SECONDS)
        playercard();
    if (!DISP_getmsgactive())
        DISP_runevent();
    gamestate.passtarget = nullptr;
    PlayFlags &= ~(PLAYFLAG_CROSSEDLINE | PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_READORDER | PLAYFLAG_KICKPLAY |
                   PLAYFLAG_OWNENDZONE | PLAYFLAG_READORDERKIND);
    // At 0 REF_clocktick skips the dead-ball branch, so the play is not ended a second time.
    gamestate.deadballdelay = 0;
    ASSIGNO_resetall();
}

static void twominutewarning()
{
    if (!lateperiod())
        return;
    // Above the mark the seconds are only noted. A twominutemark above TWOMINUTES therefore means
    // the warning is still owed in this period.
    if (gamestate.secondsleft > TWOMINUTES) {
        gamestate.twominutemark = gamestate.secondsleft;
        return;
    }
    // A live ball puts the warning off without losing it, since twominutemark stays above the mark
    // until the ball is dead. Periods no longer than TWOMINUTES get no warning.
    if (gamestate.twominutemark > TWOMINUTES && !(PlayFlags & PLAYFLAG_BALLLIVE) &&
        gamestate.periodlength > TWOMINUTES) {
        REF_whistle(WHISTLE_SNAP);
        // Sets the dead-ball delay before the play clock is set: REF_ballatspot is then false, so
        // mode 2 leaves the play clock waiting.
        REF_endplaylong(40, 210);
        REF_stopplayclock();
        REF_setplayclock(PLAYCLOCK_SHORT, 2);
        queue(DISP_evtwominute, 175);
        commentgameevent(19, 0, 0);
        // Now at or below TWOMINUTES, which keeps the warning from repeating on the next tick.
        gamestate.twominutemark = gamestate.secondsleft;
    }
}

static void gameclock(int32_t ticks)
{
    if (!(PlayFlags & PLAYFLAG_GAMECLOCK) || gamestate.secondsleft <= 0)
        return;
    int32_t take = ticks;
    // The accelerated clock runs only in play-calling screen state 3 and while fastrunoff lasts.
    // Four ticks are taken for each real one, but the budget falls by the real ticks alone.
    if (pcallscreen == 3 && gamestate.acceleratedclock && gamestate.fastrunoff > 0) {
        take = 4 * ticks;
        gamestate.fastrunoff = int16_t(gamestate.fastrunoff - ticks);
    }
    gamestate.clockticks = int16_t(gamestate.clockticks - take);
    // A second is taken when the ticks fall below 0, not at 0, and the overshoot carries over: 1
    // tick left less 3 gives -2, so the next second starts at tickspersecond - 2. One call takes
    // at most one second.
    if (gamestate.clockticks >= 0)
        return;
    gamestate.clockticks = int16_t(gamestate.clockticks + gamestate.tickspersecond);
    // Practice holds secondsleft, though the ticks and the time of possession below still count.
    if (!practice()) {
        gamestate.secondsleft--;
        if (gamestate.secondsleft == 0)
            REF_whistle(WHISTLE_SNAP);
    }
    if (TeamRecord* team = TEAM_data(offenceside))
        team->teamtotals[TEAMSTAT_POSSESSION] = int16_t(uint16_t(team->teamtotals[TEAMSTAT_POSSESSION]) + 1);
}

static void playclock(int32_t ticks)
{
    if (!(PlayFlags & PLAYFLAG_PLAYCLOCK))
        return;
    gamestate.playclockticks = int16_t(gamestate.playclockticks - ticks);
    if (gamestate.playclockticks < 0) {
        gamestate.playclockticks = int16_t(gamestate.playclockticks + gamestate.tickspersecond);
        gamestate.playclock--;
    }
    if (!practice() && USET_byte(USET_PLAYCLOCK)) {
        // Stopping the clock first makes the delay of game a single call. The whistle stops the
        // game clock as well.
        if (gamestate.playclock <= 0) {
            gamestate.playclock = 0;
            REF_stopplayclock();
            REF_whistle(WHISTLE_SNAP);
            PEN_rolldelay();
        }
    } else if (gamestate.playclock <= 0 || gamestate.playclock > PLAYCLOCK_SHORT) {
        // Without the option the play clock only keeps cycling.
        gamestate.playclock = PLAYCLOCK_SHORT;
        setat = PLAYCLOCK_SHORT - 1;
    }
}

void REF_clocktick(int32_t ticks)
{
    // The extra between-plays delay runs down with the steps, not below 0.
    if (extradelay > 0)
        extradelay = int16_t(extradelay > ticks ? extradelay - ticks : 0);
    // Above 0 the delay counts down; -1 marks a play that is due to end but is held by the
    // play-calling screen, and it is tried again on each tick.
    if (gamestate.deadballdelay != 0) {
        if (gamestate.deadballdelay > 0)
            gamestate.deadballdelay = int16_t(gamestate.deadballdelay - ticks);
        if (gamestate.deadballdelay <= 0) {
            if (pcallscreen == 0)
                playover();
            else
                gamestate.deadballdelay = -1;   // still due: the play is over once the screen is down
        }
    }
    twominutewarning();
    // The period ends only with a dead ball and the extra delay gone. In periods 2 and 4 and
    // overtime a down to be replayed keeps it open. The clocks run further below, so reaching zero
    // is acted on in the next tick.
    if (!(PlayFlags & PLAYFLAG_BALLLIVE) && gamestate.secondsleft <= 0 && extradelay == 0 &&
        !((lateperiod() || gamestate.gamephase == PHASE_OVERTIME) && (PlayFlags & PLAYFLAG_REPLAYDOWN)))
        REF_endperiod();
    // An open challenge box freezes both clocks, but not the delays and checks above.
    if (DISP_haschallengebox())
        return;
    gameclock(ticks);
    playclock(ticks);
}

void REF_update()
{
    REF_clocktick(frameticks);
    // Both delays must be exactly 0, so a play waiting at -1 does not run the live-ball rules
    // either.
    if ((PlayFlags & PLAYFLAG_BALLLIVE) && extradelay == 0 && gamestate.deadballdelay == 0)
        REF_liveball();
}

// ---------------------------------------------------------------------------------------------
// Periods

void REF_endperiod()
{
    // A period change after the game is over starts no further period.
    if (gamestate.down == DOWN_TRY || periodended || gamestate.gamephase >= PHASE_GAMEOVER)
        return;
    // Only announces the end and starts the delays; the phase itself changes in REF_newquarter. A
    // try blocks the end, so it is played out with no time left.
    DISP_clearscorebar();
    REF_stopplayclock();
    queue(DISP_evendperiod, 50, gamestate.gamephase);
    if (gamestate.gamephase == PHASE_PERIOD1 || gamestate.gamephase == PHASE_PERIOD3)
        queue(DISP_evtrivia, 1, gamestate.gamephase);
    REF_endplaylong(40, 210);
    periodended = 1;
    MARKER_refresh();
}

static bool seasongame() { return EntryModeWord == ENTRYMODE_SEASON; }

static void settimeouts(int16_t count)
{
    for (int side = 0; side < MATCH_SIDES; side++)
        if (TeamRecord* team = TEAM_data(side))
            team->timeouts = count;
}

static int16_t nextperiod(int16_t period)
{
    switch (period) {
    // Overtime is followed by another overtime while SEAS_isover() is true, otherwise by the end
    // of the game.
    case PHASE_OVERTIME:
        return SEAS_isover() ? PHASE_OVERTIME : PHASE_GAMEOVER;
    case PHASE_PERIOD4: {
        if (seasongame())
            SEAS_simweek();
        TeamRecord* a = TEAM_data(0);
        TeamRecord* b = TEAM_data(1);
        // Both team records are needed for a tie. 21-21 leads to overtime, 21-20 to the end of the
        // game; a demo ends even when tied.
        bool tied = a && b && a->score == b->score;
        return tied && EntryModeWord != ENTRYMODE_DEMO ? PHASE_OVERTIME : PHASE_GAMEOVER;
    }
    case PHASE_ENDGAME:
        return PHASE_ENDGAME;
    default:
        return int16_t(period + 1);
    }
}

// The teams change ends; the ball spot and the line to gain keep their values.
static void changeends()
{
    GAME_flipfield();
    ball.spotx = -ball.spotx;
    ball.spoty = -ball.spoty;
    gamestate.linetogain = -gamestate.linetogain;
}

static void secondhalf()
{
    PlayFlags &= ~PLAYFLAG_FREEKICK;
    // Blocks time-outs through REF_cantimeout for as long as it is set.
    PlayFlags |= PLAYFLAG_QUARTERSTART;
    // The opening receiver kicks the second half.
    bool loserhasball = cointosswinner == 0 ? offenceside == 1 : offenceside == 0;
    // True when the side on offence is not the coin-toss winner. The swap puts the winner on
    // offence, and the play books are loaded after it because offenceside and defenceside have
    // changed.
    if (loserhasball) {
        TEAM_swappossession();
        GAME_flipfield();
        TEAM_loadbook0(offenceside);
        TEAM_loadbook1(defenceside);
    }
    requesthalftime();
    PLAYER_fatiguerecoverall(99);
    settimeouts(3);
    STAT_redzoneresult();
    STAT_drivebegin();
    STAT_setdrivelogbyte(255);
    AI_setupteams();
}

// The pre-game start again, before the first overtime period.
static void overtimeintro(DispEvent*)
{
    if (arcademode)
        GAME_quickstart(0);
    else
        GAME_pregameintro(0);
}

static void firstovertime()
{
    PlayFlags &= ~PLAYFLAG_FREEKICK;
    // Overtime starts from a fixed position: view not mirrored and side 0 on offence.
    if (viewmirrored(mainview()))
        GAME_flipfield();
    if (offenceside != 0)
        TEAM_swappossession();
    queue(overtimeintro, 1);
    gamestate.down = DOWN_KICKOFF;
    // A season game from week 17 on gets three time-outs a side; week 16, or a game outside the
    // season, gets two.
    settimeouts(seasongame() && SEAS_week() >= SEASON_PLAYOFFWEEK ? 3 : 2);
}

void REF_newquarter()
{
    minutewarning = -1;
    periodended = 0;
    PCALL_reset();
    INJ_countdown();
    if (seasongame())
        SEAS_simweek();
    // A drive banner still up goes with the period (its word is an item number, -1 none).
    if (int16_t* drive = DRIVE_getstate(); drive && *drive != -1)
        DRIVE_hide();
    // Kept because gamephase is overwritten below, and the old phase tells the first overtime from
    // a further one.
    int16_t old = gamestate.gamephase;
    int16_t period = nextperiod(old);
    commentplayerevent(2, 21, old);
    gamestate.gamephase = period;
    // Leaves before the clock reset, so the final seconds stay as they were and no new period is
    // set up.
    if (period == PHASE_GAMEOVER) {
        REF_stopplayclock();
        queue(DISP_evscorechecks, 15);
        return;
    }
    REF_resetclock(false);
    // Period 3 and the first overtime are set up afresh; periods 2 and 4 and further overtimes
    // continue play with the ends changed.
    if (period == PHASE_PERIOD3)
        secondhalf();
    else if (period == PHASE_OVERTIME && old != PHASE_OVERTIME)
        firstovertime();
    else if (period == PHASE_PERIOD2 || period == PHASE_PERIOD4 || period == PHASE_OVERTIME)
        changeends();
    // With the play clock stopped, REF_setplayclock writes the new value straight to the count
    // instead of only leaving it pending.
    REF_stopplayclock();
    REF_setplayclock(PLAYCLOCK_SHORT, 2);
    if (old == PHASE_OVERTIME && period == PHASE_OVERTIME) {
        STAT_clocksub();
        STAT_clockmark();
    }
    PEN_reset();
    ObjRecord* body = BALL_body();
    // The spot may have moved with the change of ends. An official is sent only if none has the
    // ball and the ball lies off its spot on either axis.
    if (ball.state == BALL_ATSPOT && !gamestate.ballofficial && body &&
        (body->pos[0] != ball.spotx || body->pos[1] != ball.spoty))
        REF_officialtoball();
    DISP_clearsidebanners();
}

// ---------------------------------------------------------------------------------------------
// Time-outs

bool REF_cantimeout(int side)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || uint16_t(team->timeouts) == 0)
        return false;
    // A time-out flag of either side blocks both, so a second one cannot follow while it is set.
    if (PlayFlags & (PLAYFLAG_QUARTERSTART | PLAYFLAG_BALLLIVE | PLAYFLAG_TIMEOUT0 | PLAYFLAG_TIMEOUT1))
        return false;
    // With no time left, a time-out is possible only before a try or a replayed down.
    if (gamestate.secondsleft <= 0)
        return gamestate.down == DOWN_TRY || (PlayFlags & PLAYFLAG_REPLAYDOWN);
    return true;
}

int16_t REF_timeout(int side)
{
    // A refused request changes nothing and returns 0.
    if (!REF_cantimeout(side))
        return 0;
    TeamRecord* team = TEAM_data(side);
    team->timeouts = int16_t(uint16_t(team->timeouts) - 1);
    REF_whistle(WHISTLE_SNAP);
    // Set before the time-out display is queued: mode 1 does not start the play clock while an
    // event waits.
    REF_setplayclock(PLAYCLOCK_LONG, 1);
    queue(DISP_evtimeout, 175, side, uint16_t(team->timeouts));
    // Shifting by the side relies on the flag of side 1 being the bit next above that of side 0.
    PlayFlags |= PLAYFLAG_TIMEOUT0 << side;
    PCALL_cleartimeoutrequest();
    REF_endplaylong(40, 210);
    PLAYER_fatiguerecoverall(10);
    PCALL_clearhold();
    REF_showsignal(41, 13);
    CHAL_closebox();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Measurement

void REF_endmeasure()
{
    if (!gamestate.measurementpending)
        return;
    PlayerRec* holder = gamestate.ballofficial;
    // With no official on the ball it is marked dead and one is sent for it. An official at the
    // spotting step in state 3 is put back to state 0 instead.
    if (!holder) {
        ball.state = BALL_DEAD;
        REF_officialtoball();
    } else if (ASSIGN_current(holder) == STEP_SPOT && holder->work[0] == 3) {
        holder->work[0] = 0;
    }
    // Cleared before the steps below; while it is set, REF_ballatspot is false and a mode 2 play
    // clock cannot start. It also makes a second call return at once.
    gamestate.measurementpending = 0;
    REF_placemarkers();
    if (!(PlayFlags & PLAYFLAG_BALLLIVE))
        DISP_waitqueue(15);
    CAM_setalltype(0);
    REF_applyresultwrap();
    REF_showsignal(0, 0);
}
