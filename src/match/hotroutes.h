// Hot routes: before the snap the user on offence may change the route of up to five receivers of a
// pass play. He presses the hot-route button, picks a receiver with that receiver's button and a
// route with a direction; the choices wait as pending hot routes and replace the receivers' remaining
// routes at the snap.
#pragma once
#include <cstdint>

#include "match/humancontrol.h"
#include "match/playerrec.h"

constexpr int HOTRTE_RECEIVERS = 5;
constexpr int HOTRTE_KINDS = 4;
constexpr int HOTRTE_ROUTESTEPS = 7;   // the longest route and its ending zero step

enum : uint8_t { HOTRTE_IDLE = 0, HOTRTE_CHOOSERECEIVER = 1, HOTRTE_CHOOSEROUTE = 2, HOTRTE_DONE = 4 };

struct HotRouteState {
    uint8_t state;                          // HOTRTE_IDLE ...
    int8_t receivers[HOTRTE_RECEIVERS];     // per receiver index: the slot with a pending route; -1 none
    int8_t kinds[HOTRTE_RECEIVERS];         // per receiver index: the route kind 0..3; -1 none
    int8_t current;                         // the receiver index being chosen; -1 none
    uint8_t modeon;                         // the hot-route display is up
    uint32_t lastbuttons;                   // the offence controller's buttons at the last look
    uint32_t heldmask;                      // receiver and route buttons used, busy while held
    uint8_t savedcontrols;                  // the coach-mode flag at the last reset
    uint8_t savedstate[2];                  // the controller's control-state bytes while the mode is on
};
extern HotRouteState hotroute;

// The receiver buttons, by receiver index, and the direction bits of the route kinds 0..3.
inline constexpr const uint32_t* HOTRTE_RECEIVERBUTTONS = RECEIVERBUTTONS;
inline constexpr uint32_t HOTRTE_KINDBUTTONS[HOTRTE_KINDS] = {0x800000, 0x200000, 0x100000, 0x400000};

// At each match start: idle, mode off, nothing pending, the coach-mode flag taken.
void HOTRTE_reset();
// Once per step before the snap: the hot-route mode's buttons and display.
void HOTRTE_update();
// At the snap: each pending route replaces its receiver's remaining route.
void HOTRTE_applyall();
// The player's pending route, ended by a zero step (only the zero step when he has none).
void HOTRTE_routefor(const PlayerRec* player, AssignmentCommand (&steps)[HOTRTE_ROUTESTEPS]);
// Non-zero while the mode is on or a used receiver or route button is still held.
int HOTRTE_busy();
// For the pause menu: drop the choice being made and leave the mode; take the display down and
// put it back up (re-reading the buttons).
void HOTRTE_cancel();
void HOTRTE_suspend();
void HOTRTE_resume();
// Before the snap: the offence controller's hot-route button counts as seen.
void HOTRTE_holdbuttons();
// 1 unless the coach-mode flag was set at the last reset.
int HOTRTE_labelsallowed();
