/*
 * Turns the ticks of each displayed frame into simulation steps, obtains input for each step from
 * the local controllers or the lockstep link, and then acts on the match phase. While steps run,
 * frameticks holds the length of one step; afterwards it holds the frame's total again, so its
 * meaning depends on where it is read. Ticks simulated too far ahead are carried to the next frame
 * as stepdebt, and pauseowner links the input step to the pause menu. Network code is reached
 * through the lockstep table, apart from the pause channel, which has to be registered before
 * pause requests can travel. Replays shown in the middle of a step keep that step's frameticks.
 */
#include "match/gameloop.h"

#include <algorithm>

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "match/fieldmarks.h"
#include "match/gameframe.h"
#include "match/gamestart.h"
#include "match/inputframes.h"
#include "match/intro.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/nextseries.h"
#include "match/state.h"
#include "match/statecheck.h"
#include "match/wrapup.h"
#include "menus/ingamemenus.h"
#include "net/session.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/reports.h"
#include "presentation/fielddressing.h"
#include "presentation/hints.h"
#include "presentation/replay.h"
#include "presentation/scoreboard.h"
#include "presentation/trivia.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "ui/popups.h"
#include "render/matchdisplay.h"
#include "net/netstart.h"
#include "match/humancontrol.h"
#include "league/gamestats.h"
#include "league/seasonstats.h"
#include "match/player.h"
#include "league/players.h"

// The yards word the per-play statistics leave after a pass play, read by the replay commentary.
int32_t afterplayyards;

static bool sessionexists() { return NET_statetag() != NETSTATE_OFFLINE; }

LockstepOps GAME_sessionops()
{
    // The entries are positional, so their order must match the members of LockstepOps.
    return LockstepOps{sessionexists,      NET_statetag,      NET_syncpointstep, NET_deliverupto,
                       NET_peektimed,      NET_setbusy,       NET_close,         NET_resetlockstep,
                       NET_recvinput,      NET_sendinput,     NET_pace,          NET_latencysetup};
}

LockstepOps lockstep = GAME_sessionops();

static int32_t stepdebt;          // ticks simulated ahead of the frames
static int32_t stallticks;        // network watch: ticks without a step
static int32_t averageframe;      // ms, the latency estimate's average frame time
static int32_t netstatus;         // NETSTATUS_*
static int32_t lastpauseanswer = -1;   // network: JOY_pauserequest at the previous step
// Indexed by NETSTATUS_*. Slot 0 stays null because that status has no picture, so users test the
// pointer first.
static ObjRecord* statusicons[5];
static MsgHandler* pausechannel;
static int8_t pausemailbox = -1;  // the pause request delivered on the pause channel, -1 none

// Pictures of pix01.dat for the network status icons, by status (-1 = none).
static const int32_t STATUSPICTURES[5] = {-1, 505, 506, 507, 508};
static constexpr int32_t STATUSICON_INSET = 72;
static constexpr int32_t EFFECT_LINKLOST = 48;
static constexpr int32_t EFFECT_LINKBACK = 46;
// Stall limits in ticks. At the 60 ticks a second GAME_netlatency reckons with, they are 1, 2 and
// 5 seconds.
static constexpr int32_t STALL_BUSY = 60;
static constexpr int32_t STALL_WAITING = 120;
static constexpr int32_t STALL_WAITINGSTART = 300;
// An agreement point completed with value 1 (the step reports value + 3): the ring starts afresh.
static constexpr int32_t SYNCPOINT_CLEARRING = 1 + 3;

// A table without a session function counts as local play.
static bool netplay() { return lockstep.session && lockstep.session(); }

int32_t GAME_stepdebt() { return stepdebt; }
void GAME_setstepdebt(int32_t debt) { stepdebt = debt; }
int32_t GAME_netstatusvalue() { return netstatus; }

void GAME_resetloop()
{
    stepdebt = 0;
    stallticks = 0;
    netstatus = NETSTATUS_NONE;
    lastpauseanswer = -1;
    pausemailbox = -1;
}

// Pause requests are stamped: both machines, the requester included, take one at the same agreed
// step. Requests delivered at one step arrive in an order that differs between the machines, so
// the lowest controller number waiting wins, whatever the order.
static void pausereceive(MsgHandler*, const uint8_t* data, uint32_t length, int32_t)
{
    // Values from 0x80 up would turn negative as int8_t and clash with -1, the empty mark.
    // Requests from 3 and then 1 leave 1, and so do 1 and then 3.
    if (length >= 1 && data[0] < 0x80 && (pausemailbox < 0 || int8_t(data[0]) < pausemailbox))
        pausemailbox = int8_t(data[0]);
}

void GAME_registerpausechannel()
{
    // The handler may have been freed with the others since the last match (the network's shutdown).
    pausechannel = NET_findhandler(NETKEY_PAUSE);
    // An existing handler is reused, so repeated matches don't add a second one under the same
    // key. If adding fails too, the pointer stays null and GAME_netstep sends no pause requests.
    if (!pausechannel)
        pausechannel = NET_addhandler(NETKEY_PAUSE);
    if (pausechannel)
        pausechannel->hook = pausereceive;
}

// ---------------------------------------------------------------------------------------------
// The frame

void GAME_framecallback() { GAME_frame(); }

int32_t demoexitcontroller = -1;

// The demo game ends at any button of the text-entry mapping; the controller pressed is kept for
// whoever takes over.
static bool demobutton()
{
    bool pressed = false;
    for (int32_t c = 0; c < controllercount && !pressed; c++) {
        // The controller's own mapping is put back whether or not it was pressed. The loop stops
        // at the first press, so the lowest-numbered controller is the one kept.
        uint32_t set = controllers[c].mapset;
        setcontrollermapset(c, 2);
        pressed = (getcontrollerpresses(c, nullptr) & DEMO_EXITMASK) != 0;
        setcontrollermapset(c, set);
        if (pressed)
            demoexitcontroller = c;
    }
    return pressed;
}

static void halftimecheck()
{
    if (!(PlayFlags & PLAYFLAG_HALFTIME))
        return;
    // Half time waits for the music cues to finish, except in output mode 0. Meanwhile the flag
    // stays set and GAME_fixedstep makes no steps, so the match stands still.
    if (SND_outputmode() != 0 && !musiccuesidle())
        return;
    // The session may run frames of its own and change frameticks, so this frame's value is saved
    // and put back.
    int32_t keep = frameticks;
    PlayFlags &= ~PLAYFLAG_HALFTIME;
    DISP_setmsgactive(0);
    PlayFlags &= ~PLAYFLAG_QUARTERSTART;
    halftimesession();
    frameticks = keep;
}

void GAME_frame()
{
    GAME_attractblink();
    streamframe();
    POPUP_input();
    // Set ahead of the steps; the switch on the phase below ends the match in this same frame.
    if (EntryModeWord == ENTRYMODE_DEMO && demobutton())
        gamestate.gamephase = PHASE_ENDGAME;
    GAME_fixedstep();
    SCORE_frame();
    if (!netplay() && gamestate.down == DOWN_KICKOFF && (getcontrollerbuttons(-1) & BUTTON_SKIP))
        GAME_skippresentation();
    if (PlayFlags & PLAYFLAG_AIMING)
        JOY_aimdisplay();
    MARKER_update();
    SIDE_sidelinebounce();
    updateframe();
    if (netplay())
        GAME_netlatency();
    TASK_tick();
    HINT_update();
    halftimecheck();

    // Several reasons to end can hold in one frame, such as PHASE_ENDGAME together with an exiting
    // application. GAME_end frees the match, so it must run once.
    bool ended = false;
    auto endmatch = [&ended]() {
        if (!ended) {
            ended = true;
            GAME_end();
        }
    };
    switch (gamestate.gamephase) {
    case PHASE_RESUME:
        TRIVIA_free();
        TRIVIA_disable();
        currentmode = GAME_nextperiod;
        GAME_publishsampler();
        return;
    case PHASE_ENDGAME:
        endmatch();
        break;
    case PHASE_ENDSEQUENCE:
        // The winner sequence needs a human side and a local controller. Otherwise the match is
        // torn down straight away.
        if ((!GAME_sidehuman(0) && !GAME_sidehuman(1)) || !GAME_haslocalcontroller())
            endmatch();
        else
            GAME_startendsequence();
        break;
    default:
        break;
    }
    // Loaded once, so both tests judge the same value even if it changes meanwhile. endnetgame is
    // asked just in the QUITASKED state, and its answer decides whether the quit goes ahead.
    uint32_t appstate = AppState.load();
    if (appstate == APPSTATE_EXITING) {
        // Set before endmatch, because GAME_end reads it to choose the next mode.
        EntryModeWord = ENTRYMODE_QUIT;
        endmatch();
    } else if (appstate == APPSTATE_QUITASKED && endnetgame()) {
        EntryModeWord = ENTRYMODE_QUIT;
        endmatch();
    }
    if (EntryModeWord == ENTRYMODE_QUIT)
        endmatch();
    GAME_publishsampler();
}

// ---------------------------------------------------------------------------------------------
// Fixed steps

void GAME_fixedstep()
{
    int32_t total = frameticks;
    int32_t remaining = 0;
    // Debt is paid first. A frame of 2 ticks against a debt of 3 makes no step and leaves 1; a
    // frame of 5 against 3 leaves 2 to simulate.
    if (total < stepdebt) {
        stepdebt -= total;
    } else {
        remaining = total - stepdebt;
        stepdebt = 0;
    }
    int32_t camerarounds = 0;
    while (remaining > 0) {
        // A step can change the mode, and then the rest of the frame's ticks must not run on a
        // match that has been left.
        if (currentmode != GAME_framecallback)
            break;
        // With a frozen camera the view callbacks run without a match step. The remainder is cut
        // to 3 first, so with steps of 2 a frame of 10 ticks goes 10, 3, 1, -1: three rounds,
        // however long the frame was.
        if (maincamera.flags & CAMF_FROZEN) {
            if (camerarounds++ >= CAMERAONLY_ROUNDS)
                break;
            frameticks = steptickmax;
            runviewcallbacks(GAME_mainview());
            if (remaining > 3)
                remaining = 3;
            else
                remaining -= steptickmax;
            continue;
        }
        if ((PlayFlags & PLAYFLAG_HALFTIME) || gamestate.gamephase == PHASE_ENDSEQUENCE)
            break;
        // A 0 ends the loop for this frame. Ticks not yet simulated are dropped, since a negative
        // remainder alone is carried over.
        int32_t step = GAME_netstep(remaining);
        if (step == 0)
            break;
        step = std::min(step, steptickmax);
        frameticks = step;
        // During an arcade kickoff under the sideline camera, a pause request skips the
        // presentation instead of pausing. The owner is released first, so pausegame below doesn't
        // see the request.
        if (arcademode && gamestate.down == DOWN_KICKOFF && SIDE_iscamera() && pauseowner >= 0) {
            pauseowner = PAUSE_RELEASE;
            GAME_skippresentation();
        }
        if (pausegame(pauseowner)) {
            pauseowner = PAUSE_RELEASE;
            audiblebuttons[0] = audiblebuttons[1] = ~0u;
            // The remainder is left as it was, so the step the pause interrupted is asked for
            // again.
            continue;
        }
        AI_gameframe();
        runviewcallbacks(nullptr);
        framecounter += uint32_t(step);
        // At the step a period ends, so that two machines in lockstep print the same game frame.
        STATECHECK_frame();
        GAME_publishsampler();
        // Catch-up on the last step owed: if the link already holds more input, the total grows
        // and the remainder stays, which adds a step. With steps of 2 this can lift a total of 28
        // to 30, where it stops. While plays are being called, a waiting play-call message is the
        // sign instead.
        if (netplay() && remaining <= step && total < CATCHUP_LIMIT) {
            bool more = pcallscreen ? lockstep.peektimed() == NETKEY_PLAYCALL : GAME_framesavailable() > 0;
            if (more) {
                total += step;
                continue;
            }
        }
        remaining -= step;
    }
    // A remainder equal to the total means that no step was made, which is how the watch
    // recognises a stall.
    GAME_netwatch(remaining, total);
    // Steps don't fit every frame: 5 ticks in steps of 2 go 5, 3, 1, -1, and the 1 tick too many
    // becomes debt.
    if (remaining < 0)
        stepdebt = -remaining;
    frameticks = total;
    ticktimers(total);
}

int32_t GAME_netstep(int32_t remaining)
{
    if (!netplay()) {
        int32_t asking = JOY_pauserequest();
        // After a pause the owner stays at PAUSE_RELEASE until no controller asks any more, so a
        // button still held can't open the menu again.
        if (pauseowner == PAUSE_RELEASE) {
            if (asking < 0)
                pauseowner = PAUSE_NONE;
        } else if (pauseowner == PAUSE_NONE && asking >= 0) {
            pauseowner = int8_t(asking);
        }
        // Tells how far this step lies behind the present, at 16 ms a tick: 5 ticks remaining give
        // 64, 1 gives 0. The caller's remainder is above 0, so the subtraction can't wrap.
        GAME_applyinput(uint32_t(remaining - 1) * 16);
        return STEP_TICKS;
    }
    // The link has left the play state. The loss is shown, the link closed, and the team lists,
    // play flags and user teams rebuilt, between two APP_periodiclock calls that must stay paired.
    // This frame makes no further step.
    if (lockstep.statetag() != NETSTATE_PLAY) {
        APP_periodiclock(false);
        GAME_netstatus(NETSTATUSTAG_MODE, NETSTATUS_LOST);
        lockstep.close();
        // The side that reaches the end first closes the link: a link lost after the final whistle
        // ends nothing early.
        if (isonlinelobby() && !GAME_phaseover(gamestate.gamephase))
            setnetgameend(-1);
        JOY_buildteamlists();
        JOY_setplayflags();
        JOY_setuserteams();
        APP_periodiclock(true);
        return 0;
    }
    int32_t point = lockstep.syncpointstep();
    if (point == 0)
        return 0;
    if (point == SYNCPOINT_CLEARRING)
        GAME_inputcontrol(INPUTTAG_CLEAR);
    else
        GAME_inputcontrol(pcallscreen ? INPUTTAG_PAUSE : INPUTTAG_RESUME);
    // Must come before the mailbox is read below, since delivery is what fills it for this step.
    if (lockstep.deliverupto(framecounter))
        return 0;
    // A pause request travels on the pause channel as an edge of this machine's pause button, stamped
    // so that it starts at the same step on both machines; nothing waits here for the button's
    // release: a released pause is over at once on both machines (the drive banner and the centre
    // messages wait for no pause).
    if (pauseowner == PAUSE_RELEASE)
        pauseowner = PAUSE_NONE;
    if (pauseowner < 0) {
        if (pausemailbox >= 0) {
            pauseowner = pausemailbox;
            pausemailbox = -1;
        }
        if (pauseowner < 0) {
            int32_t asking = JOY_pauserequest();
            // The request is sent and not acted on here; the pause starts when it comes back
            // through the mailbox. Comparing with the previous answer sends a held button once.
            if (asking >= 0 && asking != lastpauseanswer && pausechannel && pausechannel->send) {
                uint8_t byte = uint8_t(asking);
                pausechannel->send(pausechannel, &byte, 1, 1);
            }
            lastpauseanswer = asking;
        }
    }
    if (framecounter >= NETAPPLY_FIRSTFRAME) {
        // With steps of 2, frame 100 takes a new input frame, 102 applies the current one again
        // and 104 takes the next. If none has arrived, the step is refused. No new ones are taken
        // on the play-calling screen.
        if (framecounter % 4 == 0 && !pcallscreen) {
            if (!GAME_applyinput(0))
                return 0;
        } else {
            JOY_applyframe(nullptr);
        }
    }
    return STEP_TICKS;
}

// ---------------------------------------------------------------------------------------------
// Network watch, status and latency

void GAME_netwatch(int32_t remaining, int32_t ticks)
{
    if (!netplay())
        return;
    // Stalled ticks add up over frames and go back to 0 at the first progress. Busy is tried
    // before waiting, and in the first 10 ticks of a match the longer limit applies, so a slow
    // start isn't reported early.
    if (remaining == ticks) {
        stallticks += ticks;
        if (stallticks > STALL_BUSY && lockstep.setbusy(0) > 0)
            GAME_netstatus(NETSTATUSTAG_MODE, NETSTATUS_BUSY);
        else if ((stallticks > STALL_WAITING && framecounter > 10) || stallticks > STALL_WAITINGSTART)
            GAME_netstatus(NETSTATUSTAG_MODE, NETSTATUS_WAITING);
    } else {
        GAME_netstatus(NETSTATUSTAG_MODE, NETSTATUS_RUNNING);
        stallticks = 0;
    }
}

void GAME_netstatus(uint32_t tag, int32_t status)
{
    switch (tag) {
    case NETSTATUSTAG_INIT:
        if (!netplay())
            return;
        for (int i = 0; i < 5; i++) {
            // Icons that already exist are kept, so a repeated 'init' makes no duplicates.
            if (STATUSPICTURES[i] < 0 || statusicons[i])
                continue;
            statusicons[i] = DISP_makeicon(STATUSPICTURES[i], screenwidth() - STATUSICON_INSET, 0);
        }
        netstatus = NETSTATUS_NONE;
        break;
    case NETSTATUSTAG_EXIT:
        for (ObjRecord*& icon : statusicons) {
            if (icon)
                DISP_freeicon(icon);
            icon = nullptr;
        }
        break;
    case NETSTATUSTAG_MODE:
        // An unchanged status does nothing, so its sound doesn't repeat each frame. The range test
        // also guards the index into statusicons.
        if (status == netstatus || status < 0 || status > NETSTATUS_LOST)
            return;
        if (statusicons[netstatus])
            OBJ_deactivate(statusicons[netstatus]);
        if (statusicons[status])
            OBJ_activate(statusicons[status]);
        // The link-back sound needs an earlier status other than none, which keeps the first start
        // silent. The old status is still needed here, so it is overwritten last.
        if (status == NETSTATUS_LOST)
            SND_playeffect(EFFECT_LINKLOST, 127, 16);
        else if (status == NETSTATUS_RUNNING && netstatus != NETSTATUS_NONE)
            SND_playeffect(EFFECT_LINKBACK, 127, 16);
        netstatus = status;
        break;
    default:
        break;
    }
}

void GAME_netlatency()
{
    int32_t t = std::min<int32_t>(frameticks, CATCHUP_LIMIT);
    // A running average in which a frame of t ticks weighs t/60. With an old average of 33 ms, a
    // frame of 2 ticks gives 33 * 2 / 60 = 1 plus 58 * 33 / 60 = 31, so 32 after truncation. The
    // cap of 30 limits a slow frame to half the weight.
    averageframe = (t * 1000 / 60) * t / 60 + (60 - t) * averageframe / 60;
    APP_periodiclock(false);
    lockstep.latencysetup(&inputring.window, &inputring.inputdelay, averageframe, int32_t(INPUT_PERIOD));
    APP_periodiclock(true);
}

// ---------------------------------------------------------------------------------------------
// Instant replay during the match

static constexpr int32_t REPLAYKIND_AUTOMATIC = 19;
static constexpr int32_t REPLAYSTATE_PLAYING = 1;

int32_t GAME_replaycommentary(int32_t kind, int32_t value)
{
    // -2 queues no commentary at all, while -1 still queues the event, without a particular
    // detail.
    constexpr int32_t NONE = -2;
    bool istry = gamestate.down == DOWN_TRY;
    int32_t detail = -1;
    switch (kind) {
    case 8:
    case 20:
        detail = 6;
        break;
    case 10:
        // On a try, values below 4 give 9, values from 4 to 24 stay silent and larger ones give
        // 10.
        if (istry)
            detail = value < 4 ? 9 : value <= 24 ? NONE : 10;
        else
            detail = WRAP_getflag() ? 0 : -1;
        break;
    case 14:
        if (istry) {
            detail = value > 10 ? 12 : 11;
        } else {
            int32_t yards = afterplayyards;
            // Compares the value with the yards of the play: 20 against 8 gives 3, 20 against 15
            // gives -1, and 30 against 26 gives 2.
            detail = yards < 25 && value >= yards + 10 ? 3 : value > 24 ? 2 : -1;
        }
        break;
    case 23:
        detail = 4;
        break;
    case 27:
    case 28:
        detail = 5;
        break;
    case 31:
        detail = 8;
        break;
    case 41:
    case 44:
        detail = istry ? 13 : NONE;
        break;
    default:
        break;
    }
    if (detail != NONE)
        commentgameevent(30, detail, 0);
    return detail;
}

void GAME_showreplay(const ReplayRequest& request)
{
    if (!netplay() && (getcontrollerbuttons(-1) & BUTTON_SKIP))
        return;
    if (EntryModeWord == ENTRYMODE_PRACTICE)
        return;
    if (!REPLAY_isplaying())
        commentplayerevent(2, 13, 0);
    if (DISP_hasmsgbox()) {
        DISP_endmsgboxtimer();
        DISP_update();
    }
    // No replay starts inside another one, after the match has ended, or when REPLAY_replayed says
    // it has been shown.
    if (REPLAY_state() == REPLAYSTATE_PLAYING || gamestate.gamephase == PHASE_ENDGAME || REPLAY_replayed())
        return;
    if (request.kind != REPLAYKIND_AUTOMATIC)
        DISP_clearmsgbox();
    // What is hidden for the replay is noted, so that just that comes back. The overlay returns
    // when DISP_hideoverlay answered 0.
    bool overlayhidden = DISP_hideoverlay() != 0;
    bool scorebar = DISP_hasscorebar();
    if (scorebar)
        DISP_clearscorebar();
    if (request.kind == REPLAYKIND_AUTOMATIC) {
        // Splits the packed player: 261 is side 1, slot 5.
        REPLAY_play(request.sideslot >> 8, request.sideslot & 0xFF, request.passes, request.starttick);
    } else {
        GAME_replaycommentary(request.kind, request.value);
        REPLAY_playhighlight(request.sideslot >> 8, request.kind, request.sideslot & 0xFF);
    }
    DISP_clearmsg2();
    updateframe();
    updateframe();
    if (scorebar)
        DISP_showscorebar();
    if (!overlayhidden)
        DISP_showoverlay();
}

void GAME_replayentry(const ReplayRequest& request)
{
    // A replay draws frames of its own, which can change frameticks. The caller may be in the
    // middle of a step that still counts with the old value.
    int32_t keep = frameticks;
    GAME_showreplay(request);
    frameticks = keep;
}
