// Button roles of the match: each controller plays with one of four button layouts, chosen by its
// layout slot (set by the controller set-up screens); a layout gives the button word of each role.
// The pre-snap controls and the human control of players read the same table.
#pragma once
#include <cstdint>

enum : int {
    ROLE_AUDIBLE = 0,    // audible
    ROLE_SNAP = 1,       // snap / next player
    ROLE_HOTROUTE = 2,
    ROLE_SWITCH = 3,     // switch / previous player / quarterback gesture
    ROLE_LOOKA = 4,      // first look (offence) / next defensive variant (defence)
    ROLE_LOOKB = 5,      // second look (offence) / hold toggle (defence)
    ROLE_CROWD = 6,      // quarterback's crowd gesture / practice reset
    ROLE_RESPOT = 7,     // practice re-spot
    BUTTON_ROLES = 8,
};
constexpr int BUTTON_LAYOUTS = 4;
constexpr int BUTTON_LAYOUTSLOTS = 9;
constexpr int BUTTON_CONTROLLERS = 16;

inline constexpr uint32_t BUTTONLAYOUT[BUTTON_LAYOUTS][BUTTON_ROLES] = {
    {0x80000000, 0x40000000, 0x10000000, 0x20000000, 0x4000000, 0x8000000, 0x2000000, 0x1000000},
    {0x20000000, 0x40000000, 0x10000000, 0x80000000, 0x4000000, 0x8000000, 0x1000000, 0x2000000},
    {0x20000000, 0x40000000, 0x10000000, 0x80000000, 0x4000000, 0x8000000, 0x2000000, 0x1000000},
    {0x80000000, 0x40000000, 0x10000000, 0x20000000, 0x4000000, 0x8000000, 0x1000000, 0x2000000},
};

// The layout slot (0..8) of each controller.
extern uint8_t buttonlayoutslot[BUTTON_CONTROLLERS];

// The layout (0..3) of a controller; a controller or slot out of range plays layout 0.
int JOY_buttonlayout(int controller);
// The button word of a role on the controller's layout (0 for a role out of range).
uint32_t JOY_rolebutton(int controller, int role);
