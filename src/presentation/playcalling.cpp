/*
 * Runs the play-calling screen as a state machine on pcallscreen, which PCALL_handler advances. A
 * normal opening goes through 1, 2, 3, 5, 6, 7 and back to 0; practice takes 1, 2, 11, 13, 8, 14
 * and returns to 1, so the screen opens again. The sides' status and flags live in pcallsides and
 * the rest in pcall: input leaves picks in pcall.chosen, and finish turns them into the match's
 * calls. The pause menu leaves through finish and comes back through enter(true), which keeps the
 * picks. PCALL_init has to come first, and PCALL_shutdown gives back the archive entries it
 * locked.
 */
#include "presentation/playcalling.h"

#include <cstring>

#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/controllers.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "match/clocks.h"
#include "match/coachmode.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/lockstep.h"
#include "match/player.h"
#include "match/playcalls.h"
#include "match/snap.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "net/session.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/pcalldraw.h"
#include "presentation/pcalmsg.h"
#include "presentation/resultcues.h"

// Indexed by PCALL_OFFENCE and PCALL_DEFENCE, not by team; PCALL_team translates.
PcallSide pcallsides[2];
PcallShared pcall;

// Presentation stream: the screen's browsing and camera choices, drawn in the fixed step alike on
// both machines and with or without a renderer.
static constexpr uint32_t PCALL_STREAM = 7;
static constexpr uint32_t MASK_MENU = 0x90000;
// How far left of its resting place a panel starts: one that rests at x = 100 starts at -520.
static constexpr int16_t OFFSCREEN = 320 + 300;
static constexpr int16_t PRACTICESHIFT = 50;
static constexpr int CUE_READY = 2;


static ObjList* screenlist;
static bool screenup;  // the screen object and its resources exist
// The archive whose declaration and diagram colours are held while the screen exists.
static uint16_t picturearchive = ARC_NONE;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool cutawayoption() { return USET_byte(USET_CUTAWAY) != 0; }
static bool bothset(uint32_t bits) { return (PlayFlags & bits) == bits; }
// True only when both flags are set. In this state the computer offence may wait longer and does
// not answer a user's pick at once.
static bool clockslow() { return bothset(PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO); }

void PCALL_resetstate() {
    PCALLDRAW_close();
    pcallscreen = 0;
    pcall.pausereturn = 0;
    // -1 means no pick yet; applycalls leaves such a side's call alone.
    pcall.chosen[0] = pcall.chosen[1] = -1;
    pcall.flipword = 0;
    pcall.modifier = 1;
    pcall.extra[0] = pcall.extra[1] = 255;
    for (PcallSide& side : pcallsides) {
        side.prevstatus = 1;
        side.flags = 0;
    }
    // The countdown is kept as a character, '5' down to '0', with '-' for none; hurrycount holds
    // the ticks left of the current digit.
    pcall.hurry = '5';
    pcall.hurrycount = 90;
}

// The screen's declaration and diagram colours, held while the screen exists. Without them (no
// archive, or entries that fail their check) the screen still runs, from the built-in rest places,
// and draws nothing.
static void lockdeclaration(uint16_t archive) {
    PCALLDRAW_usedecl(nullptr);
    picturearchive = ARC_NONE;
    if (archive == ARC_NONE) return;
    const auto* decl = static_cast<const uint8_t*>(ARC_lockentry(archive, PCALLDECL_ENTRY));
    const auto* colours = static_cast<const uint8_t*>(ARC_lockentry(archive, PCALLCOLOURS_ENTRY));
    // Remembered before the declaration is checked, so releasedeclaration gives both entries back
    // even when the check refuses them.
    picturearchive = archive;
    PcallDecl read;
    if (PCALLDRAW_readdecl(decl, decl ? ARC_entrysize(archive, PCALLDECL_ENTRY) : 0, colours,
                           colours ? ARC_entrysize(archive, PCALLCOLOURS_ENTRY) : 0, &read))
        PCALLDRAW_usedecl(&read);
    else
        format_message("PCALL_init - BAD SCREEN DECLARATION\n");
}

static void releasedeclaration() {
    // The drawing lets go of the declaration before the entries behind it are released.
    PCALLDRAW_usedecl(nullptr);
    if (picturearchive == ARC_NONE) return;
    ARC_releaseentry(picturearchive, PCALLDECL_ENTRY);
    ARC_releaseentry(picturearchive, PCALLCOLOURS_ENTRY);
    picturearchive = ARC_NONE;
}

void PCALL_init(ObjList* list, uint16_t archive) {
    std::memset(pcallsides, 0, sizeof pcallsides);
    // Clearing comes before PCALL_resetstate, which sets the defaults that are not zero, such as
    // -1 for the picks.
    std::memset(&pcall, 0, sizeof pcall);
    lockdeclaration(archive);
    screenlist = list;
    // 255 stands for neither side.
    pcall.mouseside = 255;
    pcall.session = lockstep.session && lockstep.session();
    if (pcall.session) PCALLMSG_open();
    screenup = true;
    PCALL_resetstate();
}

void PCALL_shutdown() {
    if (pcallsides[PCALL_OFFENCE].flags & PCF_ONSCREEN) PCALL_startslideout();
    PCALLDRAW_close();
    std::memset(pcall.diagram, 0, sizeof pcall.diagram);
    PCALLMSG_close();
    // Comes after PCALLDRAW_close, so the screen is no longer open when its declaration and
    // colours go.
    releasedeclaration();
    screenlist = nullptr;
    screenup = false;
    pcall.session = 0;
}

// Keeps the game clock's reading at the snap; PCALL_clockransincesnap compares it with the present
// one to tell whether any time has run off.
void PCALL_snapped() {
    pcall.snapmarked = 1;
    pcall.snapclock[0] = int16_t(gamestate.gamephase);
    pcall.snapclock[1] = gamestate.secondsleft;
    pcall.snapclock[2] = gamestate.clockticks;
}

bool PCALL_clockransincesnap() {
    // False until the first snap after PCALL_init, since there is no reading to compare with.
    return pcall.snapmarked && (pcall.snapclock[0] != int16_t(gamestate.gamephase) ||
                                pcall.snapclock[1] != gamestate.secondsleft || pcall.snapclock[2] != gamestate.clockticks);
}

void PCALL_cleartimeoutrequest() {}
void PCALL_clearhold() {}

bool PCALL_ready() { return pcall.readyplayed != 0; }

void PCALL_readycue() {
    // Sounds at most once an opening, because enter clears the flag. PCALL_ready reads the same
    // flag and so stays false on kickoffs.
    if (pcall.readyplayed || gamestate.down == DOWN_KICKOFF || AI_countready() != 0) return;
    pcall.readyplayed = 1;
    SND_playeffect(CUE_READY, 127, 16);
}

void PCALL_callside(int side) {
    pcallsides[side].status = PCSTATUS_CALLED;
    // In practice one side's call is enough to end the choosing; in state 3, choose waits until
    // both sides have called.
    if (pcallscreen == 11) pcallscreen = 13;
}

// The computer offence's call delay: 60 ticks for a quick snap, 630 while the game clock runs with
// the two-second snap and 14 seconds or more on it, else 270; plus a draw below 180. It decides when
// the snap comes, so it is drawn on the match's stream.
static int16_t calldelay() {
    int16_t delay = 270;
    if (PlayFlags & PLAYFLAG_QUICKSNAP)
        delay = 60;
    else if (clockslow() && gamestate.secondsleft >= 14)
        delay = 630;
    return int16_t(delay + RAND_range(0, 180, RAND_HERE));
}

void PCALL_computerdelay(int32_t ticks) {
    PcallSide& off = pcallsides[PCALL_OFFENCE];
    PcallSide& def = pcallsides[PCALL_DEFENCE];
    if (off.status != PCSTATUS_COMPUTER) return;
    bool defencepicked = def.status == PCSTATUS_CALLED || (def.flags & PCF_PICKED);
    // A user defence that has already picked cuts the wait short, except while the clock is slow;
    // then the delay runs to its end.
    if (def.status != PCSTATUS_COMPUTER && defencepicked && !clockslow()) {
        PCALL_callside(PCALL_OFFENCE);
        PCALL_readycue();
        return;
    }
    pcall.calldelay = int16_t(pcall.calldelay - ticks);
    if (pcall.calldelay >= 0) return;
    if (def.status == PCSTATUS_COMPUTER) {
        PCALL_callside(PCALL_OFFENCE);
        off.flags |= PCF_LOCKED;
        PCALL_readycue();
    } else {
        // Against a user the call is only marked as picked; switchpanels turns it into a call
        // during choose and decides there whether the side shows as ready.
        off.flags |= PCF_PICKED;
    }
}

// Works out each panel's rest and start place and puts it at rest plus offset: 0 is in place,
// -OFFSCREEN is the start of the slide. Without a declaration the built-in places serve; practice
// moves them 50 to the left.
static void placepanels(int16_t offset) {
    int16_t shift = practice() ? int16_t(-PRACTICESHIFT) : int16_t(0);
    for (int i = 0; i < PCALL_PANELS; i++) {
        const PcallDecl* decl = PCALLDRAW_decl();
        pcall.panelrest[i] = int16_t((decl ? decl->restx[i] : PCALL_RESTX[i]) + shift);
        pcall.panelfrom[i] = int16_t(pcall.panelrest[i] - OFFSCREEN);
        pcall.panelx[i] = int16_t(pcall.panelrest[i] + offset);
    }
}

static void sidestatuses(bool reentry) {
    for (int side = 0; side < 2; side++) {
        PcallSide& s = pcallsides[side];
        // PCALL_openmenu saved these statuses, so a side that had already called is still called
        // after the menu.
        if (reentry)
            s.status = s.prevstatus;
        else if (practice())
            s.status = PCSTATUS_NONE;
        else
            s.status = PCALL_user(side) ? PCSTATUS_USER : PCSTATUS_COMPUTER;
    }
}

// The practice hand-over: the other team takes the screen's user side.
static void practicehandover(bool frompick) {
    pcall.flipword = 0;
    if (frompick) pcallsides[PCALL_DEFENCE].flags |= uint16_t(arcademode ? PCF_FORMATION : PCF_BACK);
    pcall.practiceside = uint8_t(pcall.practiceside ^ 1);
    pcall.mouseside = 255;
}

static void enter(bool reentry) {
    PcallSide& off = pcallsides[PCALL_OFFENCE];
    PcallSide& def = pcallsides[PCALL_DEFENCE];
    // Arcade mode has no choice on a kickoff: the screen closes before anything has been changed.
    if (arcademode && gamestate.down == DOWN_KICKOFF) {
        pcallscreen = 0;
        return;
    }
    CTRL_restoreall();
    // The sideline cut-away kinds are a presentation choice: the screen's own stream.
    if (gamestate.down != DOWN_KICKOFF && EntryModeWord != ENTRYMODE_DEMO && cutawayoption())
        CAM_sidelinecut(pcall.session ? 6 : int32_t(RAND_range(PCALL_STREAM, 2, RAND_HERE) & 1));
    if (gamestate.down == DOWN_KICKOFF && (PlayFlags & PLAYFLAG_FREEKICK) && cutawayoption()) {
        SIDE_endcamera();
        CAM_sidelinecut(4 + int32_t(RAND_range(PCALL_STREAM, 2, RAND_HERE) & 1));
    }
    off.flags = uint16_t(off.flags & ~PCF_READY);
    def.flags = uint16_t(def.flags & ~PCF_READY);
    pcall.readyplayed = 0;
    DISP_hideoverlay();
    JOY_setuserteams();
    pcall.mouseside = 255;
    for (int side = 0; side < 2; side++) {
        int c = PCALL_user(side) ? AI_usercontroller(PCALL_team(side)) : -1;
        // A remote controller never gets the mouse side. If both sides qualify, the later index
        // keeps it.
        if (c >= 0 && iscontrollertype5(c) && !controllerisremote(c)) pcall.mouseside = uint8_t(side);
    }
    // A return from the menu goes on with the digit it left, a new opening starts at '5', and a
    // new kickoff has no countdown.
    if (gamestate.down != DOWN_KICKOFF || reentry)
        pcall.hurry = reentry ? pcall.hurry : '5';
    else
        pcall.hurry = '-';
    // The practice's sub-mode: 1 makes a new play, 2 practises one against a play of the other side.
    pcall.practicemode = practice() ? practicesubmode : 0;
    if (practice() && !reentry) {
        if (practicekind == 2 || practicekind == 3) gamestate.down = DOWN_KICKOFF;
        PlayFlags |= PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE;
        for (PcallSide& s : pcallsides) s.status = s.prevstatus = 0;
    }
    PCALL_entercursors(reentry);
    sidestatuses(reentry);
    for (int side = 0; side < 2; side++) {
        pcallsides[side].browse = 0;
        pcallsides[side].highlight = 0;
        PCALL_drawdiagrams(side);
        PCALL_formationpreview(side);
    }
    PCALL_scoretexts();
    PCALL_buttonlabels();
    // The menu comes back in state 10, so a computer offence gets a fresh delay after a pause too.
    if (!PCALL_user(PCALL_OFFENCE) && pcallscreen != 4) pcall.calldelay = calldelay();
    // Only a new opening drops the picks and the flip; coming back from the menu keeps them.
    if (!reentry) {
        pcall.flipword = 0;
        pcall.extra[PCALL_OFFENCE] = 0;
        pcall.modifier = 1;
        pcall.hurrycount = 90;
        pcall.chosen[0] = pcall.chosen[1] = -1;
    }
    // The panels start off the left edge with their rest places as targets, and slidein then
    // closes the gap.
    placepanels(int16_t(-OFFSCREEN));
    for (int i = 0; i < PCALL_PANELS; i++) pcall.paneltarget[i] = pcall.panelrest[i];
    if (practice() && !reentry &&
        ((pcall.practicemode == 2 && practicekind == 1) || (pcall.practicemode == 1 && practicekind == 0)))
        practicehandover(false);
    NET_syncpoint("PCENTER", 1);
    pcallscreen = reentry ? 9 : 2;
    PCALLDRAW_open(screenlist);
}

// Each elapsed tick moves every panel an eighth of its remaining way, at least one pixel; in a
// network session the panels jump. True when all have arrived.
static bool slide(int32_t ticks) {
    bool arrived = true;
    for (int i = 0; i < PCALL_PANELS; i++) {
        int16_t& x = pcall.panelx[i];
        int16_t target = pcall.paneltarget[i];
        // Jumping makes the arrival independent of how many ticks a step covers.
        if (pcall.session) {
            x = target;
            continue;
        }
        for (int32_t t = 0; t < ticks && x != target; t++) {
            // With 620 to go the first step is 77 and the next 67. Under 8 pixels the division
            // gives 0, and the single pixel below makes sure the panel arrives.
            int16_t step = int16_t((target - x) / 8);
            if (step == 0) step = target > x ? 1 : -1;
            x = int16_t(x + step);
        }
        if (x != target) arrived = false;
    }
    return arrived;
}

static void slidein(int32_t ticks) {
    if (!slide(ticks)) return;
    // Lifts the mask finish set only now that the panels have arrived, just before a choosing
    // state begins.
    setcontrollermask(0);
    placepanels(0);
    // The offence's record carries this flag for the whole screen; PCALL_startslideout and
    // PCALL_shutdown test it there.
    pcallsides[PCALL_OFFENCE].flags |= PCF_ONSCREEN;
    PCALL_buttonlabels();
    for (int side = 0; side < 2; side++)
        if (!(pcallsides[side].flags & PCF_FORMPHASE)) PCALL_drawdiagrams(side);
    pcallscreen = practice() ? 11 : 3;
    TRACE_add("pcall", "choosing offence=%s defence=%s", PCALL_user(PCALL_OFFENCE) ? "user" : "computer",
              PCALL_user(PCALL_DEFENCE) ? "user" : "computer");
}

void PCALL_startslideout() {
    PcallSide& off = pcallsides[PCALL_OFFENCE];
    bool practicestate = pcallscreen == 13;
    if (off.flags & PCF_ONSCREEN) {
        pcall.mouseside = 255;
        for (int i = 0; i < PCALL_PANELS; i++) pcall.paneltarget[i] = pcall.panelfrom[i];
        pcallscreen = practicestate ? 8 : 6;
        return;
    }
    // With no panels on screen there is nothing to slide, so the screen closes at once and finish
    // does not run.
    pcallscreen = 0;
    if (practice()) REF_setplayclock(25, 0);
}

static void finish();

static void slideout(int32_t ticks) {
    if (!slide(ticks)) return;
    pcallsides[PCALL_OFFENCE].flags = uint16_t(pcallsides[PCALL_OFFENCE].flags & ~PCF_ONSCREEN);
    // Practice keeps its own pair of states here, so finish can tell from 14 that the screen is to
    // open again.
    pcallscreen = pcallscreen == 8 ? 14 : 7;
}

// The user sides' picks become the match's calls; the computer's calls are the scripts' own.
static void applycalls() {
    for (int side = 0; side < 2; side++) {
        if (!PCALL_user(side) || pcall.chosen[side] < 0) continue;
        int16_t word = pcall.chosen[side];
        // The defence hands over only the play bits of its word, while the offence's word goes
        // through whole.
        if (side == PCALL_DEFENCE) word = int16_t(word & CALL_PLAY);
        AI_setcall(PCALL_team(side), word);
    }
    if (practice()) pcall.resultcalled = pcall.chosen[PCALL_OFFENCE] >= 0;
}

static void finish() {
    bool practicestate = pcallscreen == 14;
    PLAYDIAG_setroutes(true);
    for (PcallSide& s : pcallsides) s.prevstatus = s.status;
    applycalls();
    setcontrollermask(MASK_MENU);
    // State 4 means that the pause menu is about to open, and the play clock must not start for
    // that. Otherwise it starts only with time left on it and the ball at its spot.
    if (pcallscreen != 4 && gamestate.playclock > 0 && REF_ballatspot()) REF_startplayclock();
    // Gives back the running game clock that choose took away once the offence had called.
    if (pcall.clocksaved) PlayFlags |= PLAYFLAG_GAMECLOCK;
    pcall.clocksaved = 0;
    pcall.lastcomputer = pcallsides[PCALL_OFFENCE].status != PCSTATUS_NONE && !PCALL_user(PCALL_OFFENCE);
    PCALLDRAW_close();
    if (practicestate) {
        PLAYART_hideboth();
        // State 1 makes the next PCALL_handler call open the screen for another practice play.
        pcallscreen = 1;
    } else {
        pcallscreen = 0;
    }
    // The sideline shot ends here when the screen's cut-away started it, and also when the clock has
    // stood since the snap (a shot another path started during a stoppage: a situation's start, a
    // resumed game): otherwise it would stay through the snap.
    if (gamestate.down != DOWN_KICKOFF &&
        (cutawayoption() || (gamestate.gamephase <= PHASE_OVERTIME && !PCALL_clockransincesnap())))
        SIDE_endcamera();
    DISP_showoverlay();
    TRACE_add("pcall", "done");
    NET_syncpoint("PCSHUTDOWN", 2);
}

// Panel switching of one side after its input.
static void switchpanels(int side) {
    PcallSide& s = pcallsides[side];
    PcallSide& other = pcallsides[side ^ 1];
    // Each request flag is used up here. PCF_FORMATION takes the phase flag off and asks for a
    // redraw, PCF_BACK sets it, and with both present PCF_BACK wins because it comes second.
    if (s.flags & PCF_FORMATION) {
        s.flags = uint16_t(s.flags & ~(PCF_FORMATION | PCF_FORMPHASE));
        s.flags |= PCF_REDRAW;
    }
    if (s.flags & PCF_BACK) {
        s.flags = uint16_t(s.flags & ~PCF_BACK);
        s.flags |= PCF_FORMPHASE;
    }
    if (s.flags & PCF_PICKED) {
        s.flags = uint16_t(s.flags & ~PCF_PICKED);
        s.status = PCSTATUS_CALLED;
        s.flags |= PCF_LOCKED;
        // The side shows as ready only if it has to wait: for a user still choosing, or for a
        // computer that takes its time while the clock is slow.
        bool waits = other.status == PCSTATUS_USER ||
                     (other.status == PCSTATUS_COMPUTER && clockslow() && !practice());
        if (waits) s.flags |= PCF_READY;
    }
}

static void choose(int32_t ticks) {
    PcallSide& off = pcallsides[PCALL_OFFENCE];
    PcallSide& def = pcallsides[PCALL_DEFENCE];
    if (pcall.session)
        PCALL_input(ticks);
    else
        PCALL_localinput(ticks);
    if (off.flags & PCF_FLIP) {
        off.flags = uint16_t(off.flags & ~PCF_FLIP);
        // Modifier bit and flip word change together, so a second flip restores both.
        pcall.modifier ^= PCALL_FLIPBIT;
        pcall.flipword ^= 1;
        off.flags |= PCF_REDRAW;
    }
    switchpanels(PCALL_OFFENCE);
    switchpanels(PCALL_DEFENCE);
    PCALL_scoretexts();
    for (int side = 0; side < 2; side++) {
        PcallSide& s = pcallsides[side];
        if (s.flags & PCF_REDRAW) {
            s.flags = uint16_t(s.flags & ~PCF_REDRAW);
            PCALL_drawdiagrams(side);
        }
        if (s.flags & (PCF_HURRY2 | PCF_HURRY4)) {
            s.flags = uint16_t(s.flags & ~(PCF_HURRY2 | PCF_HURRY4));
            PCALL_formationpreview(side);
        }
    }
    // Handling the input may have moved the screen on; only the choosing states go further.
    if (pcallscreen != 3 && pcallscreen != 11 && pcallscreen != 13) return;
    // Everything below waits for the offence, so the defence's countdown does not start before the
    // offence has called.
    if (off.status != PCSTATUS_CALLED) return;
    if (def.status == PCSTATUS_COMPUTER) {
        PCALL_callside(PCALL_DEFENCE);
        PCALL_readycue();
    }
    REF_stopplayclock();
    // Done once per stop: later ticks find the flag already off and leave clocksaved set for
    // finish.
    if (PlayFlags & PLAYFLAG_GAMECLOCK) {
        pcall.clocksaved = 1;
        PlayFlags &= ~PLAYFLAG_GAMECLOCK;
    }
    if (def.status == PCSTATUS_USER) {
        if (pcall.hurry == '0') {
            if (!practice()) {
                // When time runs out, a defence without a pick has one made for it, so the call is
                // never left empty-handed by the countdown.
                if (pcall.chosen[PCALL_DEFENCE] < 0) PCALL_pickplay(PCALL_DEFENCE, -1);
                PCALL_callside(PCALL_DEFENCE);
            } else {
                pcall.hurry = '5';
            }
        } else if (pcall.hurry != '-') {
            // Adding 59 carries the overshoot into the next digit. In single ticks from 90, '5'
            // lasts 91 ticks (down to -1, then 58) and each later digit 59.
            pcall.hurrycount = int16_t(pcall.hurrycount - ticks);
            if (pcall.hurrycount < 0) {
                pcall.hurry = char(pcall.hurry - 1);
                pcall.hurrycount = int16_t(pcall.hurrycount + 59);
            }
        }
    }
    if (off.status == PCSTATUS_CALLED && def.status == PCSTATUS_CALLED)
        pcallscreen = pcallscreen == 3 ? 5 : 13;
}

// The in-game menu opened from the screen by a controller's pause button: refused while that
// controller's side is choosing a play. True when the menu ran.
bool PCALL_openmenu(int32_t controller) {
    for (int side = 0; side < 2; side++) {
        if (!PCALL_user(side) || AI_usercontroller(PCALL_team(side)) != controller) continue;
        // Only the side this controller plays for is tested: it must have locked its call or be in
        // the phase PCF_BACK leads to.
        if (!(pcallsides[side].flags & (PCF_FORMPHASE | PCF_LOCKED))) return false;
    }
    bool practicestate = pcallscreen == 11;
    for (PcallSide& s : pcallsides) {
        // enter(true) runs the cursor setup and takes the statuses from prevstatus, so both are
        // saved before the screen closes.
        s.saved = s.cursor;
        s.prevstatus = s.status;
    }
    setcontrollermask(MASK_MENU);
    placepanels(int16_t(-OFFSCREEN));
    pcallsides[PCALL_OFFENCE].flags = uint16_t(pcallsides[PCALL_OFFENCE].flags & ~PCF_ONSCREEN);
    // Set before finish, which in state 4 leaves the play clock alone; finish then writes 0, so
    // the menu's own state is set again after it.
    pcallscreen = 4;
    finish();
    pcallscreen = practicestate ? 12 : 4;
    pausesession(controller);
    setcontrollermask(0);
    // State 5 after the menu means that the screen is not wanted any more, so it closes without
    // being entered again.
    if (pcallscreen == 5) {
        pcallscreen = 0;
        return true;
    }
    pcallscreen = 10;
    enter(true);
    // Has to follow enter, whose cursor setup would otherwise have the last word.
    for (PcallSide& s : pcallsides) s.cursor = s.saved;
    return true;
}

// Runs one state's step per call; states without a case, such as 0, 4 and 12, only wait. The
// drawing is updated after the step, so it sees the new state.
void PCALL_handler(int32_t ticks) {
    switch (pcallscreen) {
    case 1: enter(false); break;
    case 10: enter(true); break;
    case 2:
    case 9: slidein(ticks); break;
    case 3:
    case 11: choose(ticks); break;
    case 5:
    case 13: PCALL_startslideout(); break;
    case 6:
    case 8: slideout(ticks); break;
    case 7:
    case 14: finish(); break;
    default: break;
    }
    PCALLDRAW_update();
}
