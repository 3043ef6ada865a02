// Pop-ups as the match steps them.
#pragma once

// The input step of the top pop-up when it takes input.
void POPUP_input();
