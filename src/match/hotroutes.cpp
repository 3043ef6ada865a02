/*
 * Lets the offence's controller replace receivers' routes before the snap. HOTRTE_update steps
 * through idle, receiver choice, route choice and done, one receiver per entry, and stores the
 * choices in the shared hotroute record. HOTRTE_applyall later turns them into assignments and
 * clears them. Entering the mode saves the controller state and changes camera and icons; leaving
 * it puts them back. HOTRTE_reset has to come first, since it records the control setting that is
 * restored later.
 */
#include "match/hotroutes.h"

#include <cstdlib>

#include "assign/assign.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/coachmode.h"
#include "match/humancontrol.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/matchsounds.h"
#include "assign/offence.h"

HotRouteState hotroute;

static constexpr int32_t ENTERSOUNDS = 4;
static constexpr int32_t CHOSENSOUNDS = 5;
static constexpr int32_t CAMERA_HOTROUTE = 3;
static constexpr int32_t CAMERA_NORMAL = 0;
static constexpr int16_t VIEWKIND_LOOK = 10;
static constexpr uint32_t UP = 0x100000, DOWN = 0x400000;
static constexpr int32_t OVERBALL = 3 * YARD / 4;
static constexpr uint8_t CODE_HOTROUTE = 15;

// The four routes: legs take p1 in quarter yards and p2 as a direction / 32.
static constexpr AssignmentCommand ROUTES[HOTRTE_KINDS][HOTRTE_ROUTESTEPS] = {
    {{29, {20, 0, 0}}, {10, {20, 96, 0}}, {15, {0, 0, 0}}},
    {{29, {20, 0, 0}}, {10, {20, 32, 0}}, {15, {0, 0, 0}}},
    {{29, {100, 0, 0}}, {15, {0, 0, 0}}},
    {{29, {16, 0, 0}}, {10, {1, 16, 0}}, {10, {1, 32, 0}}, {10, {1, 48, 0}}, {10, {1, 64, 0}}, {15, {0, 0, 0}}},
};

static int offencecontroller() { return AI_usercontroller(offenceside); }

// The offence controller's buttons; an analogue stick off centre gives its up or down from y.
static uint32_t readbuttons(int c)
{
    // With no offence controller the index is negative and reads as no buttons, so callers can
    // pass it unchecked.
    if (c < 0 || c >= MATCH_CONTROLLERS)
        return 0;
    uint32_t buttons = gamestate.stepbuttons[c];
    const CtrlInput& input = gamestate.inputs[c];
    if (input.analog && (input.x != 16 || input.y != 16)) {
        if (input.y < 16)
            buttons = (buttons | UP) & ~DOWN;
        else if (input.y > 16)
            buttons = (buttons | DOWN) & ~UP;
    }
    return buttons;
}

// Asked on every update, not just at entry: once it turns false, a choice under way is dropped and
// the mode is left.
static bool entryallowed()
{
    return sidestate[offenceside] == SIDESTATE_SET && (PlayFlags & PLAYFLAG_PRESNAP) && offencecontroller() >= 0 &&
           audiblepending[offenceside] == 0 && maincamera.viewkind != VIEWKIND_LOOK &&
           !(PlayFlags & PLAYFLAG_KICKPLAY) && !(EntryModeWord == ENTRYMODE_PRACTICE && practicesubmode == 1);
}

// The play's receivers in receiver order (at most five).
static int receivercount() { return offencedata.readcount < HOTRTE_RECEIVERS ? offencedata.readcount : HOTRTE_RECEIVERS; }

// In receivers, kinds and current, -1 stands for no choice.
static void clearchoices()
{
    for (int i = 0; i < HOTRTE_RECEIVERS; i++)
        hotroute.receivers[i] = hotroute.kinds[i] = -1;
    hotroute.current = -1;
}

static void dropchoice(uint32_t buttons)
{
    if (hotroute.current >= 0 && hotroute.current < HOTRTE_RECEIVERS) {
        hotroute.receivers[hotroute.current] = -1;
        hotroute.kinds[hotroute.current] = -1;
    }
    hotroute.current = -1;
    hotroute.lastbuttons = buttons;
    CTRL_setsaved(hotroute.savedcontrols);
    PLAYART_hide(PLAYART_OFFENCE);
}

static void entermode(int c)
{
    MSND_playlist(ENTERSOUNDS);
    DISP_showteamlabel(offenceside);
    // The two state bytes are copied before they are zeroed, as leavemode writes the copies back.
    uint8_t* state = JOY_ctrlstate(c);
    hotroute.savedstate[0] = state[0];
    hotroute.savedstate[1] = state[1];
    state[0] = state[1] = 0;
    CTRL_setsaved(0);
    JOY_showreceivericons();
    CAM_setalltype(CAMERA_HOTROUTE);
    SIDE_endcamera();
    ISOCAM_stop();
    hotroute.modeon = 1;
    hotroute.heldmask = 0;
}

static void leavemode(int c)
{
    CAM_setalltype(CAMERA_NORMAL);
    // The saved copies hold good just while the mode is on, so without this test a second call
    // would write old state over the controller's.
    if (hotroute.modeon) {
        DISP_clearsidebanner(offenceside);
        CTRL_setsaved(hotroute.savedcontrols);
        JOY_hidereceivericons();
        uint8_t* state = JOY_ctrlstate(c);
        state[0] = hotroute.savedstate[0];
        state[1] = hotroute.savedstate[1];
        CAM_setalltype(CAMERA_NORMAL);
    }
    hotroute.modeon = 0;
    hotroute.state = HOTRTE_IDLE;
}

// savedcontrols is taken from the live setting, which entermode sets to 0, so this belongs where
// the mode is off.
void HOTRTE_reset()
{
    hotroute.state = HOTRTE_IDLE;
    hotroute.modeon = 0;
    hotroute.lastbuttons = 0;
    hotroute.heldmask = 0;
    hotroute.savedcontrols = CTRL_issaved() ? 1 : 0;
    clearchoices();
}

void HOTRTE_update()
{
    int c = offencecontroller();
    uint32_t buttons = readbuttons(c);
    // Buttons down now but not at the last update, so holding one acts once.
    uint32_t fresh = buttons & ~hotroute.lastbuttons;
    uint32_t modebutton = c >= 0 ? JOY_rolebutton(c, ROLE_HOTROUTE) : 0;
    bool allowed = entryallowed();
    if (hotroute.modeon && maincamera.viewkind != CAMERA_HOTROUTE)
        CAM_setalltype(CAMERA_HOTROUTE);
    switch (hotroute.state) {
    case HOTRTE_IDLE:
        if (!allowed) {
            if (hotroute.modeon)
                leavemode(c);
            // Idle with entry no longer allowed wipes the stored choices. HOTRTE_applyall
            // therefore has to run before the first idle update after the pre-snap state ends.
            clearchoices();
        } else if (fresh & modebutton) {
            entermode(c);
            hotroute.state = HOTRTE_CHOOSERECEIVER;
        }
        hotroute.lastbuttons = buttons;
        return;
    case HOTRTE_CHOOSERECEIVER:
        if ((fresh & modebutton) || !allowed) {
            dropchoice(buttons);
            hotroute.state = HOTRTE_DONE;
            return;
        }
        for (int i = 0; i < receivercount(); i++) {
            // With several receiver buttons pressed at once the lowest index wins. The button
            // joins heldmask, which keeps HOTRTE_busy at 1 until it is released.
            if (fresh & HOTRTE_RECEIVERBUTTONS[i]) {
                hotroute.current = int8_t(i);
                hotroute.heldmask |= HOTRTE_RECEIVERBUTTONS[i];
                hotroute.state = HOTRTE_CHOOSEROUTE;
                break;
            }
        }
        hotroute.lastbuttons = buttons;
        return;
    case HOTRTE_CHOOSEROUTE:
        if ((fresh & modebutton) || !allowed) {
            dropchoice(buttons);
            hotroute.state = HOTRTE_DONE;
            return;
        }
        for (int kind = 0; kind < HOTRTE_KINDS; kind++) {
            if (!(fresh & HOTRTE_KINDBUTTONS[kind]))
                continue;
            int r = hotroute.current;
            if (r >= 0 && r < HOTRTE_RECEIVERS) {
                // The choice is stored as the receiver's slot in the side, looked up from his
                // place in the reading order, because HOTRTE_applyall fetches players by slot.
                hotroute.receivers[r] = int8_t(offencedata.readslots[r]);
                hotroute.kinds[r] = int8_t(kind);
            }
            MSND_playlist(CHOSENSOUNDS);
            PLAYART_hide(PLAYART_OFFENCE);
            hotroute.heldmask |= HOTRTE_KINDBUTTONS[kind];
            hotroute.state = HOTRTE_DONE;
            break;
        }
        hotroute.lastbuttons = buttons;
        return;
    // HOTRTE_DONE lasts until the next update, which restores everything and returns to idle. A
    // stored choice stays.
    default:
        leavemode(c);
        hotroute.lastbuttons = buttons;
        return;
    }
}

// The queue ends at the first code 0 or at its full size, whichever comes first.
static bool hasqueued(const PlayerRec* p, uint8_t code)
{
    for (int i = 0; i < ASSIGN_QUEUESIZE && p->queue[i].code != 0; i++)
        if (p->queue[i].code == code)
            return true;
    return false;
}

// Changes a player just when his queue holds code 15 and he stands more than three quarters of a
// yard to either side of the ball. Without PLAYFLAG_NAMEDRECEIVERS the choices are thrown away
// unused.
void HOTRTE_applyall()
{
    if (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) {
        int32_t where[3];
        BALL_position(where);
        for (int i = 0; i < HOTRTE_RECEIVERS; i++) {
            int slot = hotroute.receivers[i];
            int kind = hotroute.kinds[i];
            // A slot from the play names a receiver only within the side's eleven.
            if (slot < 0 || slot >= MATCH_SIDEPLAYERS || kind < 0 || kind >= HOTRTE_KINDS)
                continue;
            PlayerRec* p = PLAYER_get(offenceside, slot);
            if (!p || !p->body || !hasqueued(p, CODE_HOTROUTE))
                continue;
            int64_t across = int64_t(p->body->pos[0]) - where[0];
            if (std::llabs(across) <= OVERBALL)
                continue;
            ASSIGN_clear(p);
            // Kind 0 runs 20 quarter yards, 5 yards, then 5 more in direction 96 * 32 = 3072. Kind
            // 3 runs 4 yards and turns in quarter-yard legs through 512, 1024 and 1536 to 2048.
            // Every route ends in code 15, so a changed player still passes hasqueued.
            const AssignmentCommand* route = ROUTES[kind];
            ASSIGN_give(p, route[0]);
            for (int s = 1; s < HOTRTE_ROUTESTEPS && route[s].code != 0; s++)
                ASSIGN_append(p, route[s]);
        }
    }
    clearchoices();
}

// Reads the stored choices, so it has an answer until they are cleared. The steps are zeroed
// first: a player with no choice gets all codes 0.
void HOTRTE_routefor(const PlayerRec* player, AssignmentCommand (&steps)[HOTRTE_ROUTESTEPS])
{
    for (AssignmentCommand& step : steps)
        step = AssignmentCommand{};
    if (!player || player->side != offenceside)
        return;
    for (int i = 0; i < HOTRTE_RECEIVERS; i++) {
        int kind = hotroute.kinds[i];
        if (hotroute.receivers[i] == player->slot && kind >= 0 && kind < HOTRTE_KINDS) {
            for (int s = 0; s < HOTRTE_ROUTESTEPS; s++)
                steps[s] = ROUTES[kind][s];
            return;
        }
    }
}

// Stays 1 after the mode ends while a button used in it is still down, so the same press can be
// kept from counting elsewhere. Once they are released the mask is dropped, and later presses are
// free.
int HOTRTE_busy()
{
    if (hotroute.modeon)
        return 1;
    if (hotroute.heldmask && (readbuttons(offencecontroller()) & hotroute.heldmask))
        return 1;
    hotroute.heldmask = 0;
    return 0;
}

// Goes straight to idle without passing through HOTRTE_DONE; the choice has to be dropped first,
// while current still names it.
void HOTRTE_cancel()
{
    int c = offencecontroller();
    dropchoice(readbuttons(c));
    leavemode(c);
}

// Keeps modeon, the state and the choices for HOTRTE_resume. HOTRTE_update would bring the
// hot-route camera back while modeon is set, so it shouldn't run in between.
void HOTRTE_suspend()
{
    if (!hotroute.modeon)
        return;
    JOY_hidereceivericons();
    CAM_setalltype(CAMERA_NORMAL);
}

void HOTRTE_resume()
{
    if (!hotroute.modeon)
        return;
    JOY_showreceivericons();
    CAM_setalltype(CAMERA_HOTROUTE);
    // Buttons already down on return count as old, so they choose nothing until pressed again.
    hotroute.lastbuttons = readbuttons(offencecontroller());
}

// Marks the mode button as already seen, so a press still held can't enter the mode at the next
// update.
void HOTRTE_holdbuttons()
{
    int c = offencecontroller();
    if (c >= 0)
        hotroute.lastbuttons |= JOY_rolebutton(c, ROLE_HOTROUTE);
}

int HOTRTE_labelsallowed() { return hotroute.savedcontrols ? 0 : 1; }
