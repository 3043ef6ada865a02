#include "presentation/resultcues.h"

#include "presentation/cameras.h"
#include "presentation/playcalling.h"

// PLACEHOLDER: no sound cues or sideline cut-away.

void MSND_teamcue() {}
void MSND_cue41(int32_t, int32_t) {}
void MSND_setplayphase(int32_t) {}
void CAM_sidelinecut(int32_t) {}
// Whether the last practice play was called on the play-calling screen.
uint8_t PCALL_resultdisplay() { return pcall.resultcalled; }
uint8_t DISP_teamcarddue() { return 0; }
void DISP_clearteamcard() {}
