// Message boxes the lower layers ask for: a YES/NO question, and the device retry prompt shown
// on the open screen.
#pragma once
#include <cstdint>

// 0 when YES is chosen, 1 for NO, -1 when the box is left otherwise. Null lines are left out.
int MSGBOX_yesno(const char* line1, const char* line2, const char* line3);
// A box of up to three lines with an OK button. Null lines are left out.
void MSGBOX_ok(const char* line1, const char* line2, const char* line3);
// The device retry prompt on the open screen: 4 for "RETRY", 2 for "CANCEL", or 0 when no screen
// can show it (the caller then uses the system box).
int SCR_retryprompt(const char* message);

// A message-box descriptor: three lines (text pointers or TextRef values, null none), up to four
// button captions, flags (bit 0 modal, bits 8-9 the default button), the result callback with its
// context, and the frame picture (-1 the default frame).
struct MsgBoxDesc {
    const char* lines[3];
    const char* buttons[4];
    uint32_t flags;
    void (*callback)(void* context, int result);
    void* context;
    int16_t frame;
};
// Clears a descriptor (frame -1).
void MSGBOX_init(MsgBoxDesc* desc);
// The context handed to the callback of the box on screen.
void MSGBOX_setcontext(void* context);
// Shows a box without waiting; its callback gets the button (0 the first) or -1.
void MSGBOX_show(const MsgBoxDesc* desc);
bool MSGBOX_isactive();
// The box on screen, null when none.
const MsgBoxDesc* MSGBOX_shown();
// Closes the box on screen, then calls its callback (cleared first) with the result.
void MSGBOX_finish(int result);
