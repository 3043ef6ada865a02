/*
 * Runs what the user sees and can ask for around the snap: camera looks, hints, instant replay,
 * practice controls, play art and information boxes. AI_presnappanel is the hub: practice goes to
 * its own controls, while other games show or hide the art and banners and then look for a replay
 * request. In practice, AI_practicespot hands an official to the user and AI_practicereset ends
 * that and puts the ball down, with practicerespot linking the two. AI_presnapboxes remembers what
 * it has shown in three file-level words, which AI_resetpresnapboxes clears.
 */
#include "match/presnap.h"

#include <algorithm>

#include "assign/assign.h"
#include "engine/controllers.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/clocks.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/humancontrol.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/nextseries.h"
#include "match/officials.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/snap.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "presentation/cameras.h"
#include "presentation/celebration.h"
#include "presentation/display.h"
#include "presentation/gameanim.h"
#include "presentation/fielddressing.h"
#include "presentation/hints.h"
#include "presentation/matchsounds.h"
#include "presentation/replay.h"
#include "presentation/statboxes.h"
#include "league/gamestats.h"

int32_t practicecamera;
uint32_t practicerequest;
uint8_t practiceuser;
uint8_t practicerespot;
uint8_t practicekeep[2];
uint8_t practicesavedcontrols;
uint8_t practiceinjuries;
int32_t practicespot[2] = {-1, -1};
// The high four bits ask for the offence's art and the low four for the defence's, so 0x10 shows
// the offence only.
uint8_t playartoption;
uint8_t teambanneroption;

static constexpr uint32_t REPLAYBUTTON = 0x1000000;
static constexpr uint32_t REPLAYMASK = 0x8090000;
static constexpr int16_t VIEWKIND_LOOK = 10;
static constexpr int16_t VIEWKIND_FOLLOW = 0;
static constexpr int16_t VIEWKIND_SET = 16;
static constexpr uint8_t CODE_FIELDGOAL = 33;
static constexpr uint32_t BODY_USERHELD = 0x10000;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool playeditor() { return practice() && practicesubmode == 1; }
static bool netplay() { return lockstep.session && lockstep.session(); }
static bool balldead() { return !(PlayFlags & PLAYFLAG_BALLLIVE); }
static bool begun() { return !(PlayFlags & PLAYFLAG_NOTBEGUN); }
static bool kickpractice() { return practicekind == 2 || practicekind == 3; }

static void hideall()
{
    PLAYART_hideboth();
    PANEL_teambanner(0, 0);
    PANEL_teambanner(0, 1);
}

// ---------------------------------------------------------------------------------------------
// Looks and hints

static void look(int kind, int controller)
{
    (void)kind;
    (void)controller;
    if (HOTRTE_busy())
        return;
    if (playeditor()) {
        // Once the look view is on, the first test fails, so the camera is stepped and switched
        // once and not on every call.
        if (maincamera.viewkind != VIEWKIND_LOOK && maincamera.target == BALL_body() &&
            sidestate[offenceside] == SIDESTATE_SET && AI_countready() == 0) {
            CAM_step(&maincamera);
            CAM_setalltype(VIEWKIND_LOOK);
        }
        return;
    }
    // Only the follow and set views give way to the look view; a camera of another kind, such as a
    // kick's aiming view, is left alone.
    if ((maincamera.viewkind == VIEWKIND_FOLLOW || maincamera.viewkind == VIEWKIND_SET) && REF_ballatspot())
        CAM_setalltype(VIEWKIND_LOOK);
}

void AI_presnapviewa(int controller) { look(0, controller); }
void AI_presnapviewb(int controller) { look(1, controller); }

// Scrimmage plays request hint 1, kicks with code 33 hint 2, other kicks from scrimmage hint 3 and
// kickoffs hint 0. A free kick requests none.
void AI_presnaphints()
{
    if (!HINT_allowed() || AI_countready() != 1)
        return;
    if (!(PlayFlags & PLAYFLAG_KICKPLAY))
        HINT_request(1);
    else if (gamestate.down != DOWN_KICKOFF)
        HINT_request(PLAY_anyassign(offenceside, CODE_FIELDGOAL) ? 2 : 3);
    else if (!(PlayFlags & PLAYFLAG_FREEKICK))
        HINT_request(0);
}

// ---------------------------------------------------------------------------------------------
// Instant replay

int AI_replayrequest()
{
    if (netplay() || pcallscreen != 0 || (PlayFlags & PLAYFLAG_PRESNAP) || betweenplaysdelay != 0)
        return -1;
    // The list ends at its marker or at the end of the array. The first controller in list order
    // that holds the button wins, and the bound keeps an odd entry from indexing past the button
    // words.
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        int c = ctrlactive[i];
        if (c < MATCH_CONTROLLERS && (gamestate.stepbuttons[c] & REPLAYBUTTON))
            return c;
    }
    return -1;
}

// Clears messages, overlays, sounds and the sideline camera before REPLAY_begin, and brings the
// overlay and sound back only afterwards. The controller is noted first, so the replay belongs to
// whoever asked.
void AI_instantreplay()
{
    int c = AI_replayrequest();
    if (c < 0 || !REPLAY_isavailable())
        return;
    replaycontroller = c;
    CELEB_endall();
    ANIM_stopoverlay(0);
    DISP_clearmsgbox();
    DISP_hideoverlay();
    DISP_runmodal();
    MSND_stopall();
    JOY_clearnamelabels();
    SIDE_endcamera();
    ISOCAM_stop();
    REPLAY_begin();
    setcontrollermask(REPLAYMASK);
    DISP_showoverlay();
    DISP_update();
    MSND_resume();
}

// ---------------------------------------------------------------------------------------------
// Practice

static PlayerRec* officialinstep(uint8_t code)
{
    // Only the step in progress, entry 0, is compared; a matching step further down the queue does
    // not count.
    for (int i = 0; i < 4; i++)
        if (gamestate.officials[i].queue[0].code == code)
            return &gamestate.officials[i];
    return nullptr;
}

static void clampedspot(int32_t out[2])
{
    out[0] = std::clamp(ball.spotx, -PRACTICE_SPOTXMAX, PRACTICE_SPOTXMAX);
    out[1] = std::clamp(ball.spoty, -PRACTICE_SPOTYMAX, PRACTICE_SPOTYMAX);
}

void AI_practicespot()
{
    if (kickpractice())
        return;
    // Set before the early return, so asking again while the user already has an official just
    // keeps the respot pending.
    practicerespot = 1;
    if (officialinstep(STEP_USEROFFICIAL))
        return;
    int32_t spot[2];
    clampedspot(spot);
    ball.spotx = spot[0];
    ball.spoty = spot[1];
    // The body and the marker move together with the spot words, and either object may be absent.
    for (ObjRecord* object : {BALL_body(), gamestate.ballspotmarker}) {
        if (!object)
            continue;
        object->pos[0] = spot[0];
        object->pos[1] = spot[1];
    }
    practicespot[0] = spot[0];
    practicespot[1] = spot[1];
    if (ObjRecord* body = BALL_body()) {
        body->pos[2] = 0;
        body->vel[0] = body->vel[1] = body->vel[2] = 0;
    }
    ball.targetx = BALL_NOTARGET;
    ball.spin[0] = ball.spin[1] = ball.spin[2] = 0;
    JOY_endpassaim();
    DISP_hidetimer();
    gamestate.down = 1;
    if (MENU_practiceplayon())
        practicerequest &= ~PRACTICEREQ_KEEPCALLS;
    PlayFlags &= ~(PLAYFLAG_KICKPLAY | PLAYFLAG_PRESNAP);
    REF_endplay(40, 210);
    DISP_clearmsg2();
    REF_officialtoball();
    // The official is recognised by his fetch step, so this must come after REF_officialtoball;
    // his fetch is then replaced by user control.
    if (PlayerRec* official = officialinstep(STEP_FETCH))
        ASSIGN_give(official, ASSIGN_cmd(STEP_USEROFFICIAL));
}

// Ends a practice play or a respot. The ball first goes to the clamped spot; if a respot was
// pending, the position BALL_position then reports becomes the new spot and the marker follows it.
// Kick practice restarts at the kickoff down, other kinds at first down.
void AI_practicereset()
{
    JOY_endpassaim();
    gamestate.down = kickpractice() ? DOWN_KICKOFF : 1;
    practicerequest &= ~PRACTICEREQ_KEEPCALLS;
    PlayFlags &= ~(PLAYFLAG_KICKPLAY | PLAYFLAG_BALLLIVE);
    ball.state = BALL_ATSPOT;
    int32_t spot[2];
    clampedspot(spot);
    ObjRecord* body = BALL_body();
    if (body) {
        body->pos[0] = spot[0];
        body->pos[1] = spot[1];
        body->pos[2] = 0;
    }
    DISP_hidetimer();
    if (practicerespot) {
        int32_t where[3];
        BALL_position(where);
        practicespot[0] = ball.spotx = where[0];
        practicespot[1] = ball.spoty = where[1];
        if (ObjRecord* marker = gamestate.ballspotmarker) {
            marker->pos[0] = where[0];
            marker->pos[1] = where[1];
        }
    }
    BALL_release(BALL_DEAD);
    // Undoes the user's control: the controller and the held flag are cleared before the official
    // is told to stand.
    if (PlayerRec* official = officialinstep(STEP_USEROFFICIAL)) {
        official->controller = 0;
        if (official->body)
            official->body->flags &= ~BODY_USERHELD;
        ASSIGN_give(official, ASSIGN_cmd(STEP_OFFICIALSTAND));
    }
    gamestate.ballofficial = nullptr;
    practicerespot = 0;
    AI_resetpracticecalls();
}

// The practice user's presses since his last look.
static uint32_t practicepresses()
{
    uint8_t c = practiceuser;
    if (c >= MATCH_CONTROLLERS)
        return 0;
    uint32_t buttons = gamestate.stepbuttons[c];
    // Keeps buttons that are down now but were not at the last call: 0110 followed by 0011 leaves
    // 0001. The call stores the new state, so a second one in the same pass would lose the
    // presses.
    uint32_t fresh = buttons & ~gamestate.practiceprevbuttons;
    gamestate.practiceprevbuttons = buttons;
    return fresh;
}

static void playeditorcontrols()
{
    if (practicerequest & PRACTICEREQ_RECOMPILE) {
        AI_endofplay();
        practicerequest &= ~PRACTICEREQ_RECOMPILE;
    }
    int side = practicekind == 1 ? offenceside : defenceside;
    int artside = practicekind == 1 ? PLAYART_OFFENCE : PLAYART_DEFENCE;
    // Taken before the early returns, so a press made while the panel is closed is used up and
    // does not act once it opens.
    uint32_t fresh = practicepresses();
    if (pcallscreen != 0 || practicerespot || deadballtimer != 0) {
        PANEL_show(0, side);
        PLAYART_hide(artside);
        return;
    }
    bool idle = side == int(offenceside) ? AI_countready() == 0 : AI_countdefbusy() == 0;
    if (sidestate[side] != SIDESTATE_SET || !idle)
        return;
    // With the receiver icons up only the panel is closed; the art is left as it was.
    if (PlayFlags & PLAYFLAG_RECEIVERICONS) {
        PANEL_show(0, side);
        return;
    }
    PANEL_show(1, side);
    PLAYART_show(artside, PLAYART_NOGREY);
    PANEL_handleinput(fresh, side);
}

static void practicecontrols()
{
    // Requests stay pending while the ball is live. Respot is served before reset, so if both are
    // set the reset also ends the respot in this pass.
    if (balldead()) {
        if (practicerequest & PRACTICEREQ_RESPOT) {
            practicerequest &= ~PRACTICEREQ_RESPOT;
            AI_practicespot();
        }
        if (practicerequest & PRACTICEREQ_RESET) {
            practicerequest &= ~PRACTICEREQ_RESET;
            REF_endplay(5, 15);
            AI_practicereset();
        }
    }
    if (playeditor()) {
        playeditorcontrols();
        return;
    }
    uint32_t fresh = practicepresses();
    int c = practiceuser;
    if ((fresh & JOY_rolebutton(c, ROLE_RESPOT)) && pcallscreen == 0 && balldead() && !MENU_practiceplayon() &&
        !HOTRTE_busy()) {
        AI_practicespot();
    } else if ((fresh & JOY_rolebutton(c, ROLE_CROWD)) && balldead() && begun() &&
               !(PlayFlags & PLAYFLAG_RECEIVERICONS)) {
        REF_endplay(5, 15);
        AI_practicereset();
    }
    if (MENU_practicedisplay() && balldead() && begun() && pcallscreen == 0 && deadballtimer == 0) {
        // Kinds 1 and 2 show the offence's art, kinds 0 and 3 the defence's. Returning here skips
        // the hideall below, which clears the screen in the remaining cases.
        if ((practicekind == 1 || practicekind == 2) && sidestate[offenceside] == SIDESTATE_SET) {
            PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
            PANEL_teambanner(1, 0);
            return;
        }
        if ((practicekind == 0 || practicekind == 3) && sidestate[defenceside] == SIDESTATE_SET &&
            AI_countdefbusy() == 0) {
            PLAYART_show(PLAYART_DEFENCE, PLAYART_NOGREY);
            if (!HINT_allowed())
                PANEL_teambanner(1, 1);
            return;
        }
    }
    hideall();
}

// ---------------------------------------------------------------------------------------------
// The panel

// Whether a local controller plays for the side.
static bool localcontrollerfor(int side)
{
    // Remote controllers are passed over, so in a network game the answer can differ between the
    // machines.
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        int c = ctrlactive[i];
        if (c < int(sizeof ctrlside) && !controllerisremote(c) && ctrlside[c] == side)
            return true;
    }
    return false;
}

void AI_presnappanel()
{
    if (practice()) {
        practicecontrols();
        return;
    }
    if (EntryModeWord == ENTRYMODE_DEMO)
        return;
    if (!balldead() || !begun()) {
        hideall();
        return;
    }
    if (sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET && gamestate.secondsleft > 0 &&
        (PlayFlags & PLAYFLAG_PRESNAP)) {
        bool offence = playartoption & 0xF0;
        bool defence = playartoption & 0x0F;
        // In network play a nonzero option no longer chooses the sides: art appears just for the
        // sides with a local controller, so a remote opponent's play is not drawn.
        if (netplay() && playartoption) {
            offence = localcontrollerfor(offenceside);
            defence = localcontrollerfor(defenceside);
        }
        if (offence)
            PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
        if (defence)
            PLAYART_show(PLAYART_DEFENCE, PLAYART_NOGREY);
        if (teambanneroption & 0x0F) {
            PANEL_teambanner(1, 0);
            PANEL_teambanner(1, 1);
        }
    } else {
        PLAYART_hideboth();
        PANEL_teambanner(0, 0);
    }
    // AI_replayrequest refuses while PLAYFLAG_PRESNAP is set, so no replay can start when the art
    // branch above was taken.
    AI_instantreplay();
}

// ---------------------------------------------------------------------------------------------
// The boxes before the snap

static uint8_t milestonecount;      // every other milestone of a passer, runner or receiver compares
static int16_t teamlineperiod;      // the last period whose first scrimmage down showed a team line
static int16_t redzoneside = -1;    // the side whose drive has shown the red-zone box

static constexpr int32_t REDZONE = 30 * YARD;
static constexpr uint16_t ENTRYMODE_SEASONGAME = 1;

// Tries a milestone, then a team line, then the red-zone box, and leaves after the first that
// appears; the play clock is what remains. An item of -1 means a box could not be shown, so the
// next choice gets its turn.
void AI_presnapboxes()
{
    DISP_showscorebar();
    const StatNote& note = STAT_note();
    if (note.kind == 1) {
        const TeamRecord* team = TEAM_data(note.side);
        int position = team && note.row < ROSTER_SLOTS ? PLAYER_poscode(team->players[note.row]) : -1;
        int16_t item = -1;
        // The counter moves only when the position matches, because the test stops early
        // otherwise. The first such milestone sees 0 and skips the leaders, the second sees 1 and
        // shows them.
        if ((position == 0 || position == 1 || position == 3) && (milestonecount++ & 1))
            item = DISP_showleaders();
        if (item == -1 && EntryModeWord == ENTRYMODE_SEASONGAME)
            item = DISP_showleaderbox(note.code, note.side, note.row);
        if (item == -1)
            item = DISP_showstatbox(note.category, note.side, note.row);
        // The note is dropped even if no box appeared, so the same milestone is not tried again.
        STAT_clearnote();
        DISP_setpresnapbox(item, 1, PRESNAP_MILESTONETICKS);
        if (item != -1)
            return;
    }
    int16_t period = gamestate.gamephase;
    if (period >= 2 && period <= 4 && period != teamlineperiod && gamestate.down >= 1) {
        // Recorded before the attempt, so a period whose line fails is not retried. Period 3 reads
        // LINES[1], the third downs.
        teamlineperiod = period;
        static const int32_t LINES[3] = {3, 2, 6};   // first downs, third downs, time of possession
        int16_t item = DISP_showstatline(LINES[period - 2]);
        if (item != -1) {
            DISP_setpresnapbox(item, 0, 0);
            return;
        }
    }
    if (gamestate.down >= 1 && ball.spoty >= REDZONE && redzoneside != int16_t(offenceside)) {
        // Noted before showing, so the box is tried once per drive. It is armed again when the
        // other side has the ball or, below, when the ball is back outside the zone.
        redzoneside = int16_t(offenceside);
        int16_t item = DISP_showstatline(1);
        if (item != -1) {
            DISP_setpresnapbox(item, 0, 0);
            return;
        }
    }
    if (ball.spoty < REDZONE)
        redzoneside = -1;
    DISP_showplayclock();
}

void AI_resetpresnapboxes()
{
    milestonecount = 0;
    teamlineperiod = 0;
    // -1 and not 0, since 0 is a real side.
    redzoneside = -1;
}
