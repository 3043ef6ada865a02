// Message boxes the lower layers ask for: a YES/NO question, and the device retry prompt shown
// on the open screen.
#pragma once

// 0 when YES is chosen, 1 for NO, -1 when the box is left otherwise. Null lines are left out.
int MSGBOX_yesno(const char* line1, const char* line2, const char* line3);
// A box of up to three lines with an OK button. Null lines are left out.
void MSGBOX_ok(const char* line1, const char* line2, const char* line3);
// The device retry prompt on the open screen: 4 for "RETRY", 2 for "CANCEL", or 0 when no screen
// can show it (the caller then uses the system box).
int SCR_retryprompt(const char* message);
