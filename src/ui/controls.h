// The control manager: turns controller buttons into command codes once a frame, keeps the key
// repeat speed, and hands the codes to the focused control of the current chain; what the control
// leaves is the code for the pane. Each pane slot owns a chain of controls; one manager exists while
// a screen is open.
#pragma once
#include "ui/uicodes.h"

#include <cstdint>

struct Control;

// Control flags.
enum : uint8_t {
    CONTROL_DISABLED = 0x01,     // skipped when the focus moves to the next control
    CONTROL_OWNNEXT = 0x02,      // handles the next-control code itself
    CONTROL_BACKREMOVES = 0x04,  // removed by back when not first in its chain
    CONTROL_NOPOINTER = 0x10,    // not focused by the pointer
    CONTROL_CLICKCONFIRMS = 0x20,// a click on a row confirms it without the focus
    CONTROL_SWALLOWS = 0x40,     // while focused the pane receives no code
};

// Control types.
enum : uint8_t { CONTROLTYPE_MENU = 0, CONTROLTYPE_GRID = 1, CONTROLTYPE_EDIT = 2, CONTROLTYPE_COUNT = 3 };

struct ControlType {
    void (*create)(Control* control, const void* declaration);
    void (*destroy)(Control* control);
    int16_t (*message)(Control* control, int16_t code);
    void (*refresh)(Control* control, const void* declaration);
};

struct Control {
    Control* prev;
    Control* next;
    uint8_t type;
    uint8_t flags;     // CONTROL_*
    void* data;        // the type's state
    const char* help;  // string pointer or text reference shown on help; null = none
};

struct ControlEvent {
    ControlEvent* prev;
    ControlEvent* next;
    int16_t source;    // controller index; 0 for the framework's codes, -1 for codes posted by screens
    void* data;        // the control the code is addressed to, or null
    int32_t code;      // a 16-bit code stored sign-extended
    uint16_t held;     // 1: freed at the next flush; 0: posted, kept through one flush
};

constexpr int CTRL_EVENTPOOL = 50;

struct ControlManager {
    const ControlType* types;
    Control* focus;
    Control** chain;          // the current chain's head (it lives in a pane set)
    int16_t lastcode;
    uint16_t speedup;         // ticks
    uint16_t samecode;        // ticks
    int16_t latched;          // 1: read the latched buttons; 0: new presses only
    ControlEvent pool[CTRL_EVENTPOOL];
    uint8_t used[CTRL_EVENTPOOL];
    int16_t limit;
    int16_t count;
    ControlEvent* head;
    ControlEvent* tail;
};

// The button map: each controller button bit and its code, in the order codes are queued.
struct ButtonCode {
    uint32_t mask;
    int16_t code;
};
extern const ButtonCode CTRL_buttonmap[];
extern const ControlType CTRL_types[CONTROLTYPE_COUNT];

ControlManager* CTRL_init(int16_t limit, Control** chain);
bool CTRL_active();
void CTRL_shutdown(Control** chain);
ControlManager* CTRL_manager();

Control** CTRL_chain();
void CTRL_setchain(Control** chain);
void CTRL_freechain(Control** chain);
bool CTRL_inchain(Control* const* chain, const Control* control);

Control* CTRL_add(uint8_t type, const void* declaration);
void CTRL_remove(Control* control);
void CTRL_setfocus(Control* control);
Control* CTRL_getfocus();
void CTRL_putfocus(Control* control);
Control* CTRL_dropfocus();
bool CTRL_canfocus(const Control* control);
// mode 0 replaces, 1 sets, 2 toggles, 3 clears; other modes do nothing.
void CTRL_setflags(Control* control, uint8_t bits, int mode);
int16_t CTRL_message(Control* control, int16_t code);
int16_t CTRL_setlatched(int16_t value);

// The queue. The three adders return the event, or null when the queue is at its limit.
ControlEvent* CTRL_queueevent(int16_t source, int16_t code, void* data);
ControlEvent* CTRL_pushevent(int16_t source, int16_t code, void* data);
ControlEvent* CTRL_postevent(int16_t source, int16_t code, void* data);
// Unlinks and frees a queued event and returns the next; an event not queued is only marked 29.
ControlEvent* CTRL_removeevent(ControlEvent* event);
ControlEvent* CTRL_events();
// Frees every held event and marks every posted one held; returns the head.
ControlEvent* CTRL_flushevents();
const ControlEvent* CTRL_input();

int16_t CTRL_codeforbits(uint32_t bits);
void CTRL_queuebits(uint32_t bits, int16_t source);
bool CTRL_isdirection(int16_t code);

// Reads the controller (-1 all) into the queue.
void CTRL_poll(int32_t controller);
// Once a frame: the code left for the pane; *control receives the focused control.
int16_t CTRL_update(int32_t controller, Control** control);
