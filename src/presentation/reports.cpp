/*
 * Runs the reports shown between plays as a first-in, first-out queue of events, each a routine
 * with three integer arguments and a tick count. DISP_runevent takes one event when the busy word
 * is clear, calls its routine on a copy and loads the wait counter from the count the routine left
 * there. Routines that put up a box, or must hold the queue, set the busy word, and no further
 * event starts until it is cleared. Some routines queue follow-ups or push themselves back to the
 * front, which is how waits and the run of challenge boxes repeat. The state is file-wide, so
 * DISP_resetqueue or DISP_clearmatch has to run before a new game's events are queued.
 */
#include "presentation/reports.h"

#include <cstdio>
#include <cstring>

#include "assign/assign.h"
#include "engine/debug.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/stadiums.h"
#include "match/adjudicate.h"
#include "match/resultservices.h"
#include "match/player.h"
#include "match/state.h"
#include "modes/challengeeval.h"
#include "modes/challenges.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/drivesummary.h"
#include "presentation/reportboxes.h"
#include "presentation/resultcues.h"
#include "presentation/results.h"
#include "presentation/trivia.h"

// Live events fill indexes 0 to queuelength - 1 with no gaps, the next to run at index 0.
static DispEvent queue[DISP_QUEUESIZE];
static int16_t queuelength;
static int16_t busy;            // a box or banner put up by an event is on screen
// Loaded by DISP_runevent and lowered by DISP_waitqueue; DISP_runevent itself tests only the busy
// word, so respecting this count is up to the caller.
static int16_t waitcounter;     // ticks left for the event that ran last
static int16_t challengebox = -1;
// The last challenge row shown, from which the next search goes on; -1 before the first,
// CHALLENGE_DONE or more when there are none left.
static int16_t challengecursor;
static int32_t challengeslot;
static uint8_t celebwait;       // the display waits for the touchdown celebration
static uint8_t passreceiver;   // the celebration camera takes the receiver of every other pass

constexpr int16_t ISOCAM_HOLDTICKS = 360;
constexpr uint16_t SEASONMODE = 1;
constexpr int REGULARWEEKS = 17;
constexpr int CENTREMSG_ENDOFGAME = 8;
constexpr uint16_t ENDPERIOD_HOLD = 175;   // ticks, the hold of a result box
constexpr uint16_t ENTRYMODE_EDITOR = 13;
constexpr uint32_t PRESENTATION_STREAM = 7;
constexpr int16_t CHALLENGE_DONE = 100;
constexpr int32_t CHALLENGE_LINES = 4;
constexpr int32_t CHALLENGE_WIDTH = 260;

// ---------------------------------------------------------------------------------------------
// The queue

int32_t DISP_queueevent(const DispEvent& event)
{
    if (queuelength >= DISP_QUEUESIZE) {
        format_message("DISP_queueevent - QUEUE FULL\n");
        return 0;
    }
    queue[queuelength++] = event;
    return 1;
}

// Puts an event ahead of those already waiting. Two pushes in a row run in reverse order: push B,
// then A, and A runs first. A full queue drops the event and returns 0.
int32_t DISP_pusheventfront(const DispEvent& event)
{
    if (queuelength >= DISP_QUEUESIZE) {
        format_message("DISP_pusheventfront - QUEUE FULL\n");
        return 0;
    }
    // The ranges overlap, so this must be memmove. The full-queue test above guarantees the slot
    // that the last event moves into.
    std::memmove(&queue[1], &queue[0], sizeof(DispEvent) * size_t(queuelength));
    queue[0] = event;
    queuelength++;
    return 1;
}

// The caller must have checked that the queue isn't empty; with a length of 0 the count would drop
// to -1 and the move size would be wrong.
static DispEvent takefirst()
{
    DispEvent first = queue[0];
    queuelength--;
    std::memmove(&queue[0], &queue[1], sizeof(DispEvent) * size_t(queuelength));
    return first;
}

void DISP_takeevent(DispEvent* out)
{
    if (queuelength == 0) {
        *out = DispEvent{nullptr, {0, 0, 0}, 0};
        return;
    }
    DispEvent first = takefirst();
    // A camera hold gives way to whatever waits behind it: [hold, A, B] returns A and leaves [B,
    // hold]. Taking the hold out first frees the slot it is put back into, so this can't overflow.
    // Only one swap is made, so a second hold right behind the first is returned as it is.
    if (first.routine == DISP_evisocamhold && queuelength > 0) {
        queue[queuelength++] = first;
        first = takefirst();
    }
    *out = first;
}

void DISP_runevent()
{
    if (busy)
        return;
    DispEvent event;
    DISP_takeevent(&event);
    // An empty queue still leaves a wait of one tick.
    if (!event.routine) {
        waitcounter = 1;
        return;
    }
    // The event is already out of the queue here, so its routine may queue or push others freely.
    // The count is read only afterwards because routines change it, and a wait counter set inside
    // a routine is overwritten.
    event.routine(&event);
    waitcounter = int16_t(event.count);
}

void DISP_setmsgactive(int32_t flag) { busy = int16_t(flag); }
int32_t DISP_getmsgactive() { return busy; }
bool DISP_haseventqueued() { return queuelength > 0; }
int16_t DISP_queuelength() { return queuelength; }
bool DISP_haschallengebox() { return challengebox != -1; }
int16_t DISP_waitcounter() { return waitcounter; }
void DISP_setwaitcounter(int16_t ticks) { waitcounter = ticks; }

// Goes further than DISP_resetqueue: it also drops the wait, the result and the alternation of
// passer and receiver, which a plain queue reset keeps.
void DISP_clearmatch()
{
    DISP_resetqueue();
    waitcounter = 0;
    DISP_clearresult();
    passreceiver = 0;
}

void DISP_resetqueue()
{
    // Record events never run give back their name copies.
    DISP_freenames();
    queuelength = 0;
    busy = 0;
    challengebox = -1;
    // Before row 0: the first box of a game looks from row 0 on.
    challengecursor = -1;
    challengeslot = 0;
    celebwait = 0;
}

void DISP_waitqueue(int16_t ticks)
{
    if (waitcounter <= 0)
        return;
    // A running wait never ends at zero here: 10 less 4 leaves 6, but 3 less 5 gives -2 and is set
    // to 15. A counter already at zero or below is left alone.
    waitcounter = int16_t(waitcounter - ticks);
    if (waitcounter < 1)
        waitcounter = 15;
}

static bool hascelebrationchoice(const PlayerRec* player)
{
    for (const AssignmentCommand& command : player->queue)
        if (command.code == STEP_TDCHOICE)
            return true;
    return false;
}

// Does nothing unless DISP_evwaitceleb started the wait. The busy word is set again on each call
// while the touchdown player still has a STEP_TDCHOICE command queued; the first call without one
// clears both flags and lets the queue go on.
void DISP_celebrationwait()
{
    if (!celebwait)
        return;
    PlayerRec* player = TDANIM_getplayer();
    if (player && hascelebrationchoice(player)) {
        busy = 1;
        return;
    }
    busy = 0;
    celebwait = 0;
}

// Tells whether a waiting event refers to the player, by comparing encoded arguments. The player
// card keeps its player in args[1], the celebration events in args[0]. Events queued with -1 for
// no player can't match, since negative arguments are turned away first.
bool DISP_eventnames(const PlayerRec* player)
{
    int32_t arg = DISP_playerarg(player);
    if (arg < 0)
        return false;
    for (int16_t i = 0; i < queuelength; i++) {
        const DispEvent& event = queue[i];
        if (event.routine == DISP_evcelebcam || event.routine == DISP_evwaitceleb) {
            if (event.args[0] == arg)
                return true;
        } else if (event.routine == DISP_evplayercard && event.args[1] == arg) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Player arguments

int32_t DISP_playerarg(const PlayerRec* player)
{
    // Packs side and slot into one integer for an event argument, with officials numbered from
    // MATCH_PLAYERS on. Side 1, slot 3 becomes MATCH_SIDEPLAYERS + 3, which DISP_argplayer divides
    // back into 1 and 3. Both functions must change together.
    if (!player)
        return -1;
    if (player->side == PLAYERSIDE_OFFICIAL)
        return MATCH_PLAYERS + player->slot;
    return player->side * MATCH_SIDEPLAYERS + player->slot;
}

PlayerRec* DISP_argplayer(int32_t arg)
{
    if (arg < 0)
        return nullptr;
    if (arg >= MATCH_PLAYERS)
        return PLAYER_get(PLAYERSIDE_OFFICIAL, arg - MATCH_PLAYERS);
    return PLAYER_get(arg / MATCH_SIDEPLAYERS, arg % MATCH_SIDEPLAYERS);
}

// ---------------------------------------------------------------------------------------------
// Events. Each keeps its count and sets the busy word where it shows a box.

static void showsbox(DispEvent*) { busy = 1; }

void DISP_evresult(DispEvent* event)
{
    DISP_showresult();
    showsbox(event);
}

// Shows nothing but still stops the queue until the busy word is cleared.
void DISP_evdone(DispEvent*) { busy = 1; }

void DISP_evwaitceleb(DispEvent* event)
{
    PlayerRec* player = DISP_argplayer(event->args[0]);
    // Without a named player the wait is handed to DISP_celebrationwait through celebwait. A named
    // player holds the queue only if he is celebrating at this moment; otherwise just the event's
    // count applies.
    if (!player) {
        busy = 1;
        celebwait = 1;
        return;
    }
    if (ASSIGN_current(player) == STEP_CELEBRATE) {
        busy = 1;
        CELEB_setstate(player, 2);
    }
}

// The player the result is about, by its kind; null for none.
static PlayerRec* resultplayer()
{
    const ResultMsg& result = *DISP_resultmsg();
    switch (result.kind) {
    case 1:
        return result.value <= 0 ? result.player2 : result.player;
    case 2:
        // Flips on every call, so call this once per result. After DISP_clearmatch the first such
        // result gives player2, the next player.
        passreceiver ^= 1;
        return passreceiver ? result.player2 : result.player;
    case 9:
    case 18:
        return result.player2;
    case 5:
    case 7:
    case 11:
        return nullptr;
    // 0x7FFE is 32766, so kinds 13 and 14 both give no player for it; kind 13 also rules out
    // anything larger, which kind 14 accepts.
    case 13:
        return result.returnvalue <= 32765 ? result.player2 : nullptr;
    case 14:
        return result.returnvalue != 0x7FFE ? result.player2 : nullptr;
    default:
        return result.player;
    }
}

static PlayerRec* celebrating()
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* player = PLAYER_get(side, slot);
            if (player && ASSIGN_current(player) == STEP_CELEBRATE)
                return player;
        }
    return nullptr;
}

void DISP_evcelebcam(DispEvent* event)
{
    // The camera event itself holds the queue for one tick, whichever branch follows. The choice
    // goes from the player named in the event, to one found celebrating, to the result's player,
    // and only the last depends on a draw.
    event->count = 1;
    if (TDANIM_getstate() != 0 || CELEB_teamside() != 0)
        return;
    if (PlayerRec* player = DISP_argplayer(event->args[0])) {
        ISOCAM_start(player, event->args[1]);
        return;
    }
    if (PlayerRec* player = celebrating()) {
        ISOCAM_start(player, 1);
        return;
    }
    PlayerRec* player = resultplayer();
    if (!player)
        return;
    // The result's player was picked before the draw, so the alternation in resultplayer moves on
    // even when no camera starts. Draws below 15 start it in arcade mode, below 33 otherwise.
    uint32_t draw = RAND_range(0, 100, RAND_HERE);
    if (draw < (arcademode ? 15u : 33u))
        ISOCAM_start(player, 7);
}

void DISP_evtwominute(DispEvent* event)
{
    DISP_clearboxes();
    DISP_showcentremsg(9);
    showsbox(event);
}

// The centre message at the end of a period, from the phase before the next period starts.
static int32_t endperiodmessage(int32_t period, int16_t phase)
{
    int16_t score0 = TEAM_game0() ? TEAM_game0()->score : 0;
    int16_t score1 = TEAM_game1() ? TEAM_game1()->score : 0;
    bool regular = EntryModeWord == SEASONMODE && SEAS_week() < REGULARWEEKS;
    // A tie after overtime ends the game only in a regular-season week; elsewhere it gets the
    // period's own message. Period 1 gives message 3, and a tied period 4 gives 6. A team that
    // isn't there counts as 0 points.
    if (phase == PHASE_GAMEOVER || ((phase == PHASE_PERIOD4 || phase == PHASE_OVERTIME) && score0 != score1) ||
        (phase == PHASE_OVERTIME && regular))
        return CENTREMSG_ENDOFGAME;
    return period + 2;
}

void DISP_evendperiod(DispEvent* event)
{
    int32_t period = event->args[0];
    // Must be read before REF_newquarter moves the match on, or the message would be chosen from
    // the wrong phase.
    int16_t phase = gamestate.gamephase;
    DISP_clearboxes();
    REF_newquarter();
    DISP_showcentremsg(endperiodmessage(period, phase));
    // The cut-away's kind is a presentation choice: stream 7, never the match's stream 0.
    if (period <= PHASE_OVERTIME)
        CAM_sidelinecut(4 + int32_t(RAND_next(PRESENTATION_STREAM, RAND_HERE) & 1));
    // The message holds the screen as long as a result box, long enough to be read: without the
    // busy word the next report ran at once and took it down, and the queued count alone leaves it
    // up for about half a second.
    busy = 1;
    // A floor, not a fixed value: a queued count of 30 becomes 175, while 300 stays.
    if (event->count < ENDPERIOD_HOLD)
        event->count = ENDPERIOD_HOLD;
}

// After the first quarter the question alone, after the third the answering and the answer; then
// trivia is done for the match.
void DISP_evtrivia(DispEvent* event)
{
    int32_t period = event ? event->args[0] : 0;
    if (period == 1)
        TRIVIA_run(1);
    else if (period == 3) {
        TRIVIA_run(2);
        TRIVIA_free();
        TRIVIA_disable();
    }
}

void DISP_evdrivesummary(DispEvent* event)
{
    if (EntryModeWord == ENTRYMODE_EDITOR) {
        event->count = 1;
        return;
    }
    DRIVE_show(event);
}

void DISP_evscorechecks(DispEvent*)
{
    // Goes to the back, so reports already waiting run before the game over. The busy word set
    // below keeps it from starting until this report is released.
    DISP_queueevent(DispEvent{DISP_evgameover, {0, 0, 0}, 0});
    CHAL_evaluate(2, 0, 0);
    busy = 1;
}

void DISP_evgameover(DispEvent*)
{
    busy = 1;
    gamestate.gamephase = PHASE_ENDSEQUENCE;
}

// Polls for the measurement: while it is pending, the event puts a fresh copy of itself at the
// front, so nothing behind it can run. When started by DISP_runevent, its own slot has just been
// freed for that push.
void DISP_evwaitgame(DispEvent* event)
{
    if (!gamestate.measurementpending)
        return;
    busy = 1;
    event->count = 1;
    DISP_pusheventfront(DispEvent{DISP_evwaitgame, {0, 0, 0}, 1});
}

void DISP_evisocamhold(DispEvent* event)
{
    // args[0] is the frame at which the hold began, so time spent behind other events counts
    // towards the 360. Begun at frame 1000 and run at 1100, it holds 260 ticks; run at 1400 it
    // would be -40 and becomes 1. The 64-bit subtraction lets the result go negative instead of
    // wrapping.
    int64_t left = int64_t(ISOCAM_HOLDTICKS) - (int64_t(framecounter) - int64_t(uint32_t(event->args[0])));
    event->count = uint16_t(left < 1 ? 1 : left > ISOCAM_HOLDTICKS ? ISOCAM_HOLDTICKS : left);
}

// ---------------------------------------------------------------------------------------------
// Completed challenges

void DISP_evchallengebox(DispEvent* event)
{
    if (challengecursor >= CHALLENGE_DONE)
        return;
    // The cursor and slot persist between events, so each call goes on from the last challenge
    // shown.
    challengecursor = int16_t(CHAL_nextcompleted(&challengeslot, challengecursor));
    if (challengecursor >= CHALLENGE_DONE)
        return;
    // Twenty rows make a level: row 45 belongs to level 2.
    int32_t level = challengecursor / 20;
    char value[16];
    std::snprintf(value, sizeof value, "%d", CHAL_getlevelvalue(level, 0));
    // The slot is the user's controller; the name is his profile's.
    const int32_t user = CHAL_slotprofile(challengeslot);
    const char* profile = user != 255 ? PROF_name(user) : nullptr;
    const char* args[2] = {value, profile && *profile ? profile : "NO NAME 1"};
    char lines[CHALLENGE_LINES][128];
    int32_t count = DISP_formatlines(CHAL_getentry(challengecursor), nullptr, 0, CHALLENGE_WIDTH, lines,
                                     CHALLENGE_LINES);
    const char* texts[2 + CHALLENGE_LINES];
    texts[0] = args[0];
    texts[1] = args[1];
    // The box gets a fixed six texts, so lines the wrapped entry didn't fill are passed as empty
    // strings.
    for (int32_t i = 0; i < CHALLENGE_LINES; i++)
        texts[2 + i] = i < count ? lines[i] : "";
    DISP_clearboxes();
    challengebox = DISP_msgbox(DISPPIC_CHALLENGEBOX, -1, texts, 2 + CHALLENGE_LINES, nullptr, nullptr);
    DISP_setmsgboxitem(challengebox);
    showsbox(event);
}

void DISP_hidechallengebox()
{
    // Clears the message box only when a challenge box is recorded, so another report's box is
    // left up.
    if (challengebox != -1)
        DISP_clearmsgbox();
    challengebox = -1;
}

void DISP_closechallengebox(DispEvent*)
{
    DISP_hidechallengebox();
    if (challengecursor >= CHALLENGE_DONE)
        return;
    // Both go back to the front only while the queue takes them both: a full queue ends the loop.
    if (DISP_queuelength() + 2 > DISP_QUEUESIZE)
        return;
    // The close is pushed first so that the box lands ahead of it: the next box runs with a count
    // of 300, then this routine again. The chain stops when the box event moves the cursor to
    // CHALLENGE_DONE or beyond.
    DISP_pusheventfront(DispEvent{DISP_closechallengebox, {0, 0, 0}, 1});
    DISP_pusheventfront(DispEvent{DISP_evchallengebox, {0, 0, 0}, 300});
}

int16_t DISP_challengecursor() { return challengecursor; }

// ---------------------------------------------------------------------------------------------
// Arguments the league's report hooks learn after queuing

void DISP_setlastarg(DispEventFn routine, int32_t arg, int32_t value)
{
    if (arg < 0 || arg > 2)
        return;
    // Searches from the newest event back, so only the latest match changes. An event that has
    // already been taken can't be reached, and with no match nothing happens.
    for (int32_t i = queuelength - 1; i >= 0; i--)
        if (queue[i].routine == routine) {
            queue[i].args[arg] = value;
            return;
        }
}

void DISP_dropmsgbox()
{
    DISP_removemsgbox();
    DISP_endportrait();
    DISP_destroycard();
}

// Used before a new report draws its own message. It leaves challengebox as it is;
// DISP_hidechallengebox and DISP_resetqueue set that back to -1.
void DISP_clearboxes()
{
    DISP_clearbanner();
    DISP_clearmsg2();
    DISP_clearmsgbox();
}
