// The 16-bit message and input codes that screens' event routines and controls' message routines
// receive.
#pragma once
#include <cstdint>

enum : int16_t {
    UICODE_UP = 0,
    UICODE_DOWN = 1,
    UICODE_LEFT = 2,
    UICODE_RIGHT = 3,
    UICODE_BUTTON4 = 4,  // further pad buttons 4..7, handled by the screens
    UICODE_BUTTON5 = 5,
    UICODE_BUTTON6 = 6,
    UICODE_BUTTON7 = 7,
    UICODE_CONFIRM = 9,
    UICODE_GAINFOCUS = 11,
    UICODE_LOSEFOCUS = 12,
    UICODE_SLIDEOUT = 13,    // the set is being left
    UICODE_PANEOUT = 14,     // a pane has slid out
    UICODE_SLIDEIN = 15,     // slide in starts
    UICODE_SLIDEDONE = 16,   // slide in has finished
    UICODE_WAITDONE = 17,    // a wait begun with SCR_startwait has finished
    UICODE_REMOVED = 18,     // a control was removed by back
    UICODE_HELP = 19,
    UICODE_BACK = 20,
    UICODE_NEXTCONTROL = 21,
    UICODE_GRIDUP = 22,
    UICODE_GRIDDOWN = 23,
    UICODE_GRIDLEFT = 24,
    UICODE_GRIDRIGHT = 25,
    UICODE_SWALLOWED = 26,
    UICODE_NOTMINE = 27,
    UICODE_NONE = 29,
    UICODE_OPTIONCHANGED = 30,
    UICODE_OPTIONLEFT = 31,
    UICODE_OPTIONRIGHT = 32,
    UICODE_ACCEPT = 34,
    UICODE_SWITCHPANE = 35,
    UICODE_TYPEDKEY = 36,
    UICODE_PAGEUP = 37,
    UICODE_PAGEDOWN = 38,
    UICODE_CLOSEPANE = 41,   // pane-manager messages 41..55
};
