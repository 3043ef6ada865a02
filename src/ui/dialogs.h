// Dialogs: a pane that opens over whatever screen is running. It takes a free slot of the current
// pane set, slides in, gets the focus and, when modal, runs the screen's frame loop inside the caller
// until it has a result. One dialog is open at a time.
#pragma once
#include "ui/screenkit.h"

#include <cstdint>

struct ScreenDef;

// DialogRec flags.
enum : uint32_t {
    DLGF_MODAL = 0x01,
    DLGF_NOINPUT = 0x02,      // ignore all input
    DLGF_LIST = 0x04,         // list mode
    DLGF_PASSCONFIRM = 0x10,  // code 9 reaches the own event routine
    DLGF_NOBACK = 0x0400,     // back does not cancel (message boxes)
};
constexpr uint8_t DLG_PENDING = 253, DLG_CANCELLED = 254;
constexpr uint32_t DLG_TEXTS = 181, DLG_PICTURES = 35;
constexpr uint16_t DLG_BACKDROP = 520, DLG_BACKDROPPANES = 552;
constexpr uint16_t DLG_BACKDROPLAYER = 5, DLG_PANELLAYER = 4;
constexpr uint32_t DLG_SCREENFLAGS = 0x60020000;

struct DialogWork;
struct DialogRec {
    MenuWidgetDecl* menu;     // the frame and its button menu, or null
    int16_t valuecount;
    int16_t firstword;        // value i becomes text slot firstword + i
    const char* const* values;
    ScreenDef* own;           // init, event and exit run inside the dialog's; its controller drives the screen
    uint8_t savedcontroller;
    uint8_t unused[4];
    void (*afteropen)(DialogWork* work);
    uint32_t flags;           // DLGF_*
};

// The dialog pane's state (one dialog at a time, so it lives here rather than in the pane's buffer).
struct DialogWork {
    MenuWidget widget;
    const char* texts[DLG_TEXTS];
    KitTexts textlist;
    DialogRec* rec;
    ObjRecord* pictures[DLG_PICTURES];
    KitPictures picturelist;
    uint8_t waitbox;          // a wait box was open and closed for the dialog
    ObjRecord* backdrop;
};

extern ScreenDef DLG_screen;

// Opens the dialog; when modal returns only once the result has left 253. A dialog asked for while
// one is open, or with no screen to open it over, is refused as cancelled (254).
uint8_t DLG_open(DialogRec* rec);
void DLG_close();
void DLG_setresult(uint8_t result);
uint8_t DLG_result();
bool DLG_isopen();
DialogWork* DLG_state();
void DLG_bindbuttons(ObjRecord* panel);
int16_t DLG_listinput(DialogWork* work, Control* argument, int16_t code);

void DLG_init(void* work);
int16_t DLG_event(void* work, Control* argument, int16_t code);
void DLG_exit(void* work);
