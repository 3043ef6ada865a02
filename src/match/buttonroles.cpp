/*
 * Turns a controller and a role into a button word: the controller's slot picks a layout through
 * SLOTLAYOUT, which picks the row of BUTTONLAYOUT; slot 7, for example, reads row 2.
 */
#include "match/buttonroles.h"

uint8_t buttonlayoutslot[BUTTON_CONTROLLERS];

// Slots 0, 4, 5 play layout 0; 1, 6 layout 1; 2, 7 layout 2; 3, 8 layout 3.
static constexpr uint8_t SLOTLAYOUT[BUTTON_LAYOUTSLOTS] = {0, 1, 2, 3, 0, 0, 1, 2, 3};

int JOY_buttonlayout(int controller)
{
    if (controller < 0 || controller >= BUTTON_CONTROLLERS)
        return 0;
    uint8_t slot = buttonlayoutslot[controller];
    return slot < BUTTON_LAYOUTSLOTS ? SLOTLAYOUT[slot] : 0;
}

uint32_t JOY_rolebutton(int controller, int role)
{
    if (role < 0 || role >= BUTTON_ROLES)
        return 0;
    return BUTTONLAYOUT[JOY_buttonlayout(controller)][role];
}
