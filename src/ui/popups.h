// Pop-ups as the match steps them.
#pragma once

// The input step of the top pop-up when it takes input.
void POPUP_input();
struct Popup;
// The top pop-up, or none; closing none does nothing.
Popup* POPUP_top();
void POPUP_close(Popup* popup);
