// Message boxes: dialogs of up to three lines of text and up to four buttons, modal (the caller
// waits in a nested frame loop of the open screen) or with a result callback; a message without
// buttons that ignores input until the code closes it; and a text-entry prompt.
#pragma once
#include <cstdint>

// A message-box descriptor: three lines (text pointers or TextRef values, null none), up to four
// button captions, flags (MSGF_*), the result callback with its context, and the frame picture (-1
// the default frame). Lines and buttons are taken from the first on, without gaps.
struct MsgBoxDesc {
    const char* lines[3];
    const char* buttons[4];
    uint32_t flags;
    void (*callback)(void* context, int result);
    void* context;
    int16_t frame;
};

enum : uint32_t {
    MSGF_MODAL = 0x01,
    MSGF_NOINPUT = 0x02,
    MSGF_PASSCONFIRM = 0x10,
    MSGF_NOBACK = 0x0400,
};
constexpr uint32_t MSGF_DEFAULT(uint32_t button) { return (button & 3) << 8; }
constexpr uint16_t MSGBOX_FRAME = 752, MSGBOX_ENTRYFRAME = 760, MSGBOX_MESSAGEPANEL = 776, MSGBOX_CURSOR = 144;
constexpr uint8_t MSGBOX_LASTROWPART = 24;  // the buttons of the default frame end at this part
constexpr uint8_t MSGBOX_FIRSTPART = 21;
constexpr uint16_t MSGBOX_MESSAGELAYER = 4, MSGBOX_CURSORLAYER = 6;

// 0 when YES is chosen, 1 for NO (the default), -1 when the box is left otherwise.
int MSGBOX_yesno(const char* line1, const char* line2, const char* line3);
// A box of up to three lines with an OK button: 0, or -1 when left otherwise.
int MSGBOX_ok(const char* line1, const char* line2, const char* line3);
using MsgBoxCallback = void (*)(void* context, int result);
void MSGBOX_okcb(const char* line1, const char* line2, const char* line3, MsgBoxCallback callback);
void MSGBOX_yesnocb(const char* line1, const char* line2, const char* line3, MsgBoxCallback callback);
void MSGBOX_choice(const char* line1, const char* line2, const char* line3, MsgBoxCallback callback, int defaultno);
// No buttons, input ignored; closed by MSGBOX_cancel (the callback then gets -1).
void MSGBOX_message(const char* line1, const char* line2, const char* line3, MsgBoxCallback callback);
// Prompt lines 1 and 2, line 3 under them, and a row showing the buffer (maximum length bytes with
// its end); choosing the row edits it. The callback gets 0 with the text in the buffer, or -1 with
// the starting text put back.
void MSGBOX_textentry(const char* prompt1, const char* prompt2, const char* line3, char* buffer, int32_t maxlength,
                      MsgBoxCallback callback);
// The button (0-3), -1 when cancelled.
int MSGBOX_showmodal(const MsgBoxDesc* desc);
void MSGBOX_open(const MsgBoxDesc* desc);

// The device retry prompt on the open screen: 4 for "RETRY", 2 for "CANCEL", or 0 when no screen
// can show it (the caller then uses the system box).
int SCR_retryprompt(const char* message);

// Clears a descriptor (frame -1).
void MSGBOX_init(MsgBoxDesc* desc);
// The context handed to the callback of the box on screen.
void MSGBOX_setcontext(void* context);
// Shows a box without waiting; its callback gets the button (0 the first) or -1. With no screen
// open the box is held, not drawn, until MSGBOX_finish or MSGBOX_cancel.
void MSGBOX_show(const MsgBoxDesc* desc);
bool MSGBOX_isactive();
// The box on screen, null when none.
const MsgBoxDesc* MSGBOX_shown();
// Closes the box on screen, then calls its callback (cleared first) with the result.
void MSGBOX_finish(int result);
// When a box is active: MSGBOX_finish with -1.
void MSGBOX_cancel();

struct Control;
int16_t MSGBOX_event(void* work, Control* argument, int16_t code);
void MSGBOX_exit(void* work);
