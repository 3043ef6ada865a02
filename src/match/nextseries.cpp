#include "match/nextseries.h"
#include "scene/commentary.h"

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/launch.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/clocks.h"
#include "match/cpuscripts.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/humancontrol.h"
#include "match/intro.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/matchrand.h"
#include "match/officials.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "ui/pointer.h"
#include "match/playscripts.h"
#include "match/presnap.h"
#include "match/state.h"
#include "menus/practice.h"
#include "presentation/cameras.h"
#include "presentation/celebration.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/pylons.h"
#include "presentation/presentation.h"
#include "presentation/reports.h"
#include "presentation/substitutions.h"
#include "presentation/matchsounds.h"

uint8_t presentationskippable;
int8_t minutewarning = -1;
int16_t cointosswinner;

namespace {

constexpr int16_t BETWEENPLAYS_STEPS = 4;
constexpr int16_t CPUTIMEOUT_TICKS = 60;
constexpr int16_t PLAYCLOCK_START = 40;
constexpr int16_t MESSAGE_HOLD = 15;
constexpr int16_t MESSAGE_CLEAR = 16;
constexpr uint32_t TIMEOUT_BUTTON = 0x10000;
constexpr uint32_t MATCH_CONTROLLERMASK = 0x90000;
constexpr uint8_t STEP_CLOCKPLAY = 42;
constexpr uint8_t STEP_OFFICIALDUTY = 66;
constexpr uint8_t STEP_MARKERDUTY = 72;
constexpr int16_t CAMERAPHASE_DEMO = 7;
constexpr int AUDIBLE_FREEKICK = 0;
constexpr int AUDIBLE_NOHUDDLE = 1;
constexpr int AUDIBLE_KICKOFF = 2;
constexpr uint32_t PRACTICE_KEEPCALLS = PRACTICEREQ_KEEPCALLS;

bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
bool playeditor() { return practice() && practicesubmode == 1; }
bool demogame() { return EntryModeWord == ENTRYMODE_DEMO; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
int bookof(int side) { return side == int(offenceside) ? 0 : 1; }

int16_t scoreof(int side)
{
    const TeamRecord* team = TEAM_data(side);
    return team ? team->score : 0;
}

int16_t cameraphase() { return demogame() ? CAMERAPHASE_DEMO : int16_t(USET_byte(USET_CAMERA)); }

// The play of a book's default-call entry and the slot that entry names.
int16_t entryplay(int side, uint32_t entry, int* slot)
{
    int book = bookof(side);
    uint32_t named = PLAYBK_audible(book, entry);
    *slot = int(named & PLAYW_SLOT);
    uint32_t index = PLAYBK_findplay(book, named);
    return index < PLAYBK_playcount(book) ? int16_t(index) : int16_t(0);
}

// The side's current play: the slot a book entry names.
static void takeslot(int side, int slot)
{
    if (TeamRecord* team = TEAM_data(side)) {
        team->playslot = int16_t(slot);
        TEAM_setplay(side, slot, false);
    }
}

// The calls and current plays of a kickoff: each side's book's kickoff entry.
void kickoffcalls(bool setslots)
{
    for (int side = 0; side < MATCH_SIDES; side++) {
        int slot = 0;
        AI_setcall(side, entryplay(side, AUDIBLE_KICKOFF, &slot));
        if (setslots)
            takeslot(side, slot);
    }
}

// Each side on its book's kickoff places, no call made.
static void kickoffplaces()
{
    for (int side = 0; side < MATCH_SIDES; side++) {
        int slot = 0;
        entryplay(side, AUDIBLE_KICKOFF, &slot);
        takeslot(side, slot);
    }
}

// The offence's no-huddle play: the first with a clock-play step 42 with parameter 2, else the first
// that is not a kicking play; -1 in a book with neither.
int16_t nohuddleplay()
{
    uint32_t count = PLAYBK_playcount(0);
    for (uint32_t i = 0; i < count; i++)
        if (AI_playhas(0, i, STEP_CLOCKPLAY, 2))
            return int16_t(i);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* h = PLAYBK_playhdr(0, i);
        if (h && PLAYBK_playhdrsize(0, i) >= PLAY_HEADERSIZE &&
            ((h[PLAYHDR_WORD] | h[PLAYHDR_WORD + 1] << 8) & PLAYW_KIND) >> 13 != PLAYKIND_KICK)
            return int16_t(i);
    }
    return -1;
}

void nohuddle()
{
    hurryup = 1;
    PLAYER_resetforplay();
}

// The no-huddle call with the book's no-huddle slot set on the team.
void nohuddleslot()
{
    int slot = 0;
    entryplay(offenceside, AUDIBLE_NOHUDDLE, &slot);
    if (TeamRecord* team = TEAM_data(offenceside)) {
        team->playslot = int16_t(slot);
        TEAM_setplay(offenceside, slot, false);
    }
    coach.motioncrossing = 0;
}

bool clockrunning() { return (PlayFlags & PLAYFLAG_GAMECLOCK) || gamestate.whistlelevel == WHISTLE_READY; }

// Every player goes back to the computer and no controller holds anyone.
void releasecontrol()
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
            if (PlayerRec* p = PLAYER_get(side, slot))
                PLAYER_releasecontrol(p);
    for (PlayerRec*& held : gamestate.controlled)
        held = nullptr;
}

void preparebothteams()
{
    TEAM_prepareplay(offenceside);
    if (!(practice() && practicekeep[defenceside & 1]))
        TEAM_prepareplay(defenceside);
    JOY_endpassaim();
    ASSIGN_prepareteam(offenceside);
    ASSIGN_prepareteam(defenceside);
}

// A walker's target: step 1 before a walk skips its wait; a walk puts him on the spot at once.
void warp(PlayerRec* p)
{
    if (!p || !p->body)
        return;
    uint8_t step = ASSIGN_current(p);
    if (step == STEP_WAIT && (p->queue[1].code == STEP_WALK || p->queue[1].code == STEP_TARGET)) {
        ASSIGN_pop(p);
        ASSIGN_start(p);
        step = ASSIGN_current(p);
    }
    if (step != STEP_WALK && step != STEP_TARGET)
        return;
    p->body->pos[0] = p->work[0];
    p->body->pos[1] = p->work[1];
    p->body->vel[0] = p->body->vel[1] = p->body->vel[2] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The dead-ball flow

void AI_deadballflow()
{
    // A play that has been adjudicated starts the flow once the dead-ball delay is over: the result
    // application leaves the adjudicated flag, and the end of the play clears it.
    if (deadballtimer == 0 && (PlayFlags & PLAYFLAG_ADJUDICATED) && !(PlayFlags & PLAYFLAG_BALLLIVE) &&
        gamestate.deadballdelay == 0 && pcallscreen == 0)
        deadballtimer = 1;
    // Once the game is over the reports still queued (the drive summary, the score checks that end
    // the match) run whatever stopped the flow: a period ended under an open screen left it at 0.
    const bool endreports =
        gamestate.gamephase >= PHASE_GAMEOVER && (DISP_getmsgactive() || DISP_haseventqueued());
    if ((deadballtimer == 0 || pcallscreen != 0) && !endreports)
        return;
    int32_t ticks = frameticks;
    deadballtimer = int16_t(deadballtimer - ticks);
    if (deadballtimer > 0) {
        int16_t wait = DISP_waitcounter();
        if (wait > 0)
            DISP_setwaitcounter(int16_t(wait - ticks <= 0 ? MESSAGE_HOLD : wait - ticks));
        return;
    }
    if (PEN_flagpending() && !PEN_done()) {
        deadballtimer = 0;
        REF_endplayspot(40, 210);
        return;
    }
    if (DISP_getmsgactive() || DISP_haseventqueued()) {
        if (!DISP_getmsgactive())
            DISP_runevent();
        deadballtimer = 1;
        int16_t wait = int16_t(DISP_waitcounter() - ticks);
        DISP_setwaitcounter(wait);
        if (wait < MESSAGE_CLEAR) {
            DISP_clearbanner();
            DISP_clearscorebar();
            // "MEASURING..." stays while the chains are out: the wait for it runs a step at a time.
            if (!gamestate.measurementpending)
                DISP_clearmsg2();
            // The box goes, the busy word stays until the count runs out.
            DISP_dropmsgbox();
        }
        if (wait <= 0)
            DISP_setmsgactive(0);
        return;
    }
    if (PlayFlags & PLAYFLAG_HALFTIME) {
        deadballtimer = 1;
        return;
    }
    // A flag ruled on after the play waits for its panel's decision. With nothing left to decide it
    // (its panel never queued: a full report queue, a match without the league's links) it is
    // enforced, the panel's own default: left pending, it keeps the officials from spotting the
    // ball, so the offence never lines up and the match stands until the period ends.
    if (PEN_flagcount() != 0 && PEN_done())
        PEN_enforce();
    if (gamestate.playclockstart == 1 || REF_ballatspot())
        REF_startplayclock();
    bool scrimmage = !kickoff();
    AI_endofplay();
    AI_presnapboxes();
    if (scrimmage)
        ISOCAM_stop();
}

void AI_endofplay()
{
    PYLON_reset();
    CELEB_endall();
    VISSUB_pickrunner();
    ARCADE_update();
    MSND_cancel31();
    MSND_setplayphase(1);
    PlayFlags &= ~PLAYFLAGS_ENDPLAYCLEAR;
    hurryup = 0;
    DISP_clearbanner();
    DISP_clearmsgbox();
    PLAYER_resetforplay();
    // The last play's snap or pitch receiver would otherwise steer by his facing in the next
    // play, which a kickoff (no snap) never resets.
    gamestate.snapreceiver = nullptr;
    ASSIGND_clearflag80();
    if (PlayFlags & PLAYFLAG_RECEIVERICONS)
        JOY_hidereceivericons();
    deadballtimer = 0;
    betweenplaysdelay = BETWEENPLAYS_STEPS;

    bool keep = practice() && (practicerequest & PRACTICE_KEEPCALLS);
    bool more = (PlayFlags & PLAYFLAG_REPLAYDOWN) || gamestate.secondsleft > 0 || gamestate.down == DOWN_TRY;
    if (pcallscreen == 0 && more) {
        JOY_setuserteams();
        AI_cpucallplays();
        cputimeoutclock = 0;
        if (!hurryup && !keep) {
            pcallscreen = 1;
            coach.sidesset = 0;
        }
        if (keep) {
            for (int side = 0; side < MATCH_SIDES; side++) {
                bool own = side == int(offenceside);
                int16_t call = own ? coach.rememberedoffence : coach.remembereddefence;
                int8_t slot = own ? coach.rememberedoffslot : coach.remembereddefslot;
                if (practicekeep[side & 1]) {
                    call = 0;
                    slot = 0;
                }
                AI_setcall(side, call);
                AI_setaudibleslot(side, slot);
            }
            coach.sidesset = 0;
            SUB_placeplayers(0);
            SUB_placeplayers(1);
        }
    }
    ANIM_startoverlay(1);
    commentpresnap();

    if (!hurryup) {
        if (kickoff()) {
            ASSIGN_setpace(1);
            kickoffplaces();
        } else {
            if (TeamRecord* team = TEAM_data(offenceside))
                team->playblock = PLAYBLOCK_HUDDLEOFFENCE;
            if (TeamRecord* team = TEAM_data(defenceside))
                team->playblock = PLAYBLOCK_HUDDLEDEFENCE;
            uint8_t pace = 1;
            int16_t period = gamestate.gamephase;
            if (period != PHASE_PERIOD1 && period != PHASE_PERIOD3) {
                if (period == PHASE_PERIOD2 && gamestate.secondsleft <= TWOMINUTES)
                    pace = 2;
                if (scoreof(offenceside) <= scoreof(defenceside) && gamestate.secondsleft < 300)
                    pace = 2;
            }
            ASSIGN_setpace(pace);
        }
        sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
        preparebothteams();
        JOY_indicatorsoff();
        releasecontrol();
        CAM_setalltype(1);
    } else {
        preparebothteams();
        betweenplaysdelay = BETWEENPLAYS_STEPS;
        releasecontrol();
        AI_sideready(offenceside);
        AI_sideready(defenceside);
        ASSIGN_setpace(2);
        CAM_setalltype(0);
    }
    if (practice())
        CAM_setalltype(0);
    if (playeditor())
        ASSIGN_setpace(2);
    coach.qbidle = 0;
}

// ---------------------------------------------------------------------------------------------
// The computer's calls

void AI_cpucallplays()
{
    if (practice())
        return;
    int off = offenceside;
    int def = defenceside;
    bool kick = kickoff();
    bool madenohuddle = false;
    bool existing = coach.offencecall != -1;
    // At a kickoff a side that the script leaves without a call kicks or returns with its book's
    // kickoff play.
    if (kick)
        kickoffcalls(false);
    int user = AI_usercontroller(off);
    if (user >= 0) {
        uint32_t held = gamestate.stepbuttons[user];
        bool snap = AI_snapbutton(user, held) && !HOTRTE_busy();
        bool nohuddlerole = !arcademode && (held & JOY_rolebutton(user, ROLE_SWITCH));
        if (!snap) {
            if (!nohuddlerole) {
                uint16_t r = PCALL_runoffense(PCALLTYPE_CALL);
                if (r != PCALL_NOCALL || !kick)
                    AI_setcall(off, r == PCALL_NOHUDDLE || r == PCALL_NOCALL ? int16_t(-1)
                                                                             : int16_t(r & CALL_PLAY));
                AI_setaudibleslot(off, -1);
            } else if (existing && clockrunning()) {
                int16_t play = nohuddleplay();
                if (play >= 0) {
                    nohuddle();
                    madenohuddle = true;
                    AI_setcall(off, play);
                    nohuddleslot();
                }
            }
        } else if (existing && clockrunning()) {
            SIDE_endcamera();
            ISOCAM_stop();
            nohuddle();
            madenohuddle = true;
        }
    } else {
        uint16_t r = PCALL_runoffense(PCALLTYPE_CALL);
        if (r == PCALL_NOHUDDLE && existing) {
            nohuddle();
            madenohuddle = true;
        } else if (r != PCALL_NOCALL || !kick) {
            int16_t call = r == PCALL_NOHUDDLE || r == PCALL_NOCALL ? int16_t(-1) : int16_t(r & CALL_PLAY);
            AI_setcall(off, call);
            if (call >= 0 && PLAY_hasassign2()) {
                nohuddle();
                madenohuddle = true;
                nohuddleslot();
            } else if (call >= 0) {
                int slot = PCALL_runoffense(PCALLTYPE_CHECK) & PLAYW_SLOT;
                AI_setaudibleslot(off, int8_t(slot));
                if (!kick && PLAYBK_slotusable(0, uint32_t(slot))) {
                    bool mirror = false;
                    if (ball.spotx > 0)
                        mirror = RAND(100) < 75;
                    if (!mirror)
                        mirror = RAND(100) < 25;
                    if (mirror)
                        AI_setcall(off, int16_t(call | CALL_VARIANT));
                }
            }
        }
    }
    // --force-play: a computer offence runs the chosen play on every down (never a kick's try).
    // Its formation is the play's own: the slot the script checked for its own call would line the
    // play up in another formation.
    if (user < 0 && launchoptions.forceplay >= 0 && gamestate.down >= 1 && !madenohuddle) {
        AI_setcall(off, int16_t(launchoptions.forceplay));
        AI_setaudibleslot(off, -1);
    }
    if (madenohuddle)
        return;
    if (AI_usercontroller(def) >= 0) {
        uint16_t r = PCALL_rundefense(PCALLTYPE_CALL);
        coach.defaultdefence = r == PCALL_NOCALL ? coach.defaultdefence : int16_t(r & CALL_PLAY);
        if (!kick)
            AI_setcall(def, -1);
    } else if (PlayFlags & PLAYFLAG_FREEKICK) {
        int slot = 0;
        AI_setcall(def, entryplay(def, AUDIBLE_FREEKICK, &slot));
    } else {
        uint16_t r = PCALL_rundefense(PCALLTYPE_CALL);
        if (r != PCALL_NOCALL || !kick)
            AI_setcall(def, r == PCALL_NOCALL ? int16_t(-1) : int16_t(r & CALL_PLAY));
    }
    AI_setaudibleslot(def, -1);
}

void AI_setupnextplay()
{
    PLAYER_resetforplay();
    if (PlayFlags & PLAYFLAG_RECEIVERICONS)
        JOY_hidereceivericons();
    if (kickoff()) {
        kickoffplaces();
        VISSUB_start(0, 1);
        VISSUB_start(1, 1);
    } else {
        // A try: no play is called yet, so both teams line up on the built-in places.
        if (TeamRecord* team = TEAM_data(offenceside))
            team->playblock = PLAYBLOCK_DEFAULTOFFENCE;
        if (TeamRecord* team = TEAM_data(defenceside))
            team->playblock = PLAYBLOCK_DEFAULTDEFENCE;
    }
    preparebothteams();
    JOY_indicatorsoff();
    releasecontrol();
    CAM_setalltype(0);
}

// ---------------------------------------------------------------------------------------------
// The kickoff set-up and the first play

void AI_setupteams()
{
    CELEB_endall();
    VISSUB_pickrunner();
    ARCADE_update();
    if (STAT_drive().plays != 0) {
        STAT_driveend();
        DISP_queueevent(DispEvent{DISP_evdrivesummary, {0, 0, 0}, 0});
    }
    gamestate.down = DOWN_KICKOFF;
    kickoffcalls(!(PlayFlags & PLAYFLAG_FREEKICK));
    ball.spotx = 0;
    ball.spoty = 20 * YARD;
    snapat = 25;
    JOY_setplayflags();
    if (deadballtimer == 0)
        deadballtimer = 1;
    MARKER_setvisible(false);
    sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
    VISSUB_start(0, 1);
    VISSUB_start(1, 1);
    ANIM_startoverlay(1);
}

static constexpr int32_t POINTERMODE_MATCH = 6;

// The mouse acts as the match's stick (cursor mode 6); entered once, not stacked play after play.
static void matchpointer()
{
    if (MOUSE_currentmode() != POINTERMODE_MATCH)
        MOUSE_setmode(POINTERMODE_MATCH);
}

int32_t GAME_beginplay(int32_t)
{
    matchpointer();
    setcontrollermask(MATCH_CONTROLLERMASK);
    REF_officialtoball();
    deadballtimer = 0;
    REF_setplayclock(PLAYCLOCK_START, 1);
    CAM_settarget(0, BALL_body());
    CAM_settarget(1, BALL_body());
    CAM_setmodeforphase(&maincamera, cameraphase());
    DISP_setmsgactive(0);
    sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
    TEAM_loadbook0(offenceside);
    TEAM_loadbook1(defenceside);
    JOY_setplayflags();
    JOY_setuserteams();
    AI_endofplay();
    GAME_warptospots();
    REF_setplayclock(PLAYCLOCK_START, 1);
    DISP_setmsgactive(0);
    SUB_placeplayers(0);
    SUB_placeplayers(1);
    PlayFlags &= ~PLAYFLAG_NOTBEGUN;
    SIDE_endcamera();
    if (EntryModeWord == ENTRYMODE_SITUATION)
        SIDE_startcamera(BALL_body(), 4);
    restarting = 0;
    return 0;
}

int32_t GAME_resetfield(int32_t)
{
    matchpointer();
    setcontrollermask(MATCH_CONTROLLERMASK);
    for (int i = 0; i < 4; i++) {
        ASSIGN_give(&gamestate.officials[i], ASSIGN_cmd(STEP_OFFICIALDUTY));
        ASSIGN_give(&gamestate.officials[4 + i], ASSIGN_cmd(STEP_MARKERDUTY));
    }
    REF_officialtoball();
    gamestate.indicatorson = 1;
    deadballtimer = 0;
    if (possessiondraw == 0)
        TEAM_swappossession();
    if (directiondraw == 1)
        GAME_flipfield();
    // The side that kicks off now receives the second half's kickoff.
    cointosswinner = int16_t(defenceside);
    TEAM_loadbook0(offenceside);
    TEAM_loadbook1(defenceside);
    if (practice()) {
        if (PRACTICE_playon()) {
            AI_setupteams();
            pcallscreen = 1;
        } else {
            AI_endofplay();
        }
    } else {
        AI_setupteams();
        SIDE_endcamera();
        ISOCAM_stop();
        SIDE_startcamera(BALL_body(), 4);
    }
    CAM_settarget(&maincamera, BALL_body());
    CAM_setmodeforphase(&maincamera, practice() ? int16_t(practicecamera) : cameraphase());
    REF_setplayclock(PLAYCLOCK_START, 1);
    DISP_setmsgactive(0);
    SUB_placeplayers(0);
    SUB_placeplayers(1);
    restarting = 0;
    PlayFlags &= ~PLAYFLAG_NOTBEGUN;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Time-outs

void AI_timeoutbutton(int side)
{
    if (practice() || PEN_flagpending() || side < 0 || side >= MATCH_SIDES)
        return;
    // In network play a press counts only when the time-out channel delivers it on both machines at
    // the same frame; that channel is not here yet, and a press taken on one machine would split
    // the match.
    if (lockstep.session && lockstep.session())
        return;
    bool pressed = false;
    int listed = 0;
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END && listed < 16; i++, listed++) {
        uint8_t c = ctrlactive[i];
        if (c < MATCH_CONTROLLERS && c < sizeof ctrlside && ctrlside[c] == side &&
            (gamestate.stepbuttons[c] & TIMEOUT_BUTTON))
            pressed = true;
    }
    if (!pressed)
        return;
    bool screen = pcallscreen == 0 || pcallscreen == 2 || pcallscreen == 3;
    if (screen && gamestate.gamephase != PHASE_ENDGAME && REF_cantimeout(side) && !(PlayFlags & PLAYFLAG_NOTBEGUN))
        REF_timeout(side);
}

void AI_cputimeouts()
{
    if (practice() || kickoff() || (PlayFlags & PLAYFLAG_BALLLIVE) || gamestate.secondsleft <= 0)
        return;
    if (gamestate.gamephase == PHASE_OVERTIME && scoreof(0) != scoreof(1))
        return;
    cputimeoutclock = int16_t(cputimeoutclock - frameticks);
    if (cputimeoutclock >= 0)
        return;
    cputimeoutclock = CPUTIMEOUT_TICKS;
    for (int side : {int(offenceside), int(defenceside)}) {
        if (AI_usercontroller(side) >= 0)
            continue;
        uint16_t r = side == int(offenceside) ? PCALL_runoffense(PCALLTYPE_TIMEOUT) : PCALL_rundefense(PCALLTYPE_TIMEOUT);
        if (r == PCALL_TIMEOUTCALL) {
            REF_timeout(side);
            PlayFlags &= ~PLAYFLAG_PRESNAP;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Minute warnings

void AI_minutewarnings()
{
    // The announcements (the commentary's minute calls) wait for the commentary; the marks move on.
    int16_t length = gamestate.periodlength;
    int16_t left = gamestate.secondsleft;
    if (minutewarning == -1) {
        if (length == 600 || (left >= 600 && left <= 615))
            minutewarning = 10;
        else if (length < 600)
            minutewarning = 5;
        return;
    }
    // From each mark to the next: a period shorter than the mark skips it, else the next is
    // announced within 15 seconds after its minute.
    static constexpr int8_t NEXT[][2] = {{10, 5}, {5, 3}, {3, 2}, {2, 1}};
    for (const auto& mark : NEXT) {
        if (minutewarning != mark[0])
            continue;
        int16_t window = int16_t(mark[1] * 60);
        if (mark[0] != 10 && length < mark[0] * 60)
            minutewarning = mark[1];
        else if (left >= window && left <= window + 15)
            minutewarning = mark[1];
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Skipping the presentation and walkers

void GAME_skippresentation()
{
    if (demogame() || (PlayFlags & PLAYFLAG_BALLLIVE) || !presentationskippable)
        return;
    if (arcademode)
        SIDE_endcamera();
    DRIVE_hide();
    GAME_warptospots();
    presentationskippable = 0;
}

void GAME_warptospots()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        warp(p);
        p->runrequest = 0;
    }
    for (int i = 0; i < 4; i++)
        warp(&gamestate.officials[i]);
}
