#include "presentation/resultcues.h"

#include "presentation/cameras.h"
#include "presentation/playcalling.h"

// PLACEHOLDER: no sideline cut-away.

void CAM_sidelinecut(int32_t) {}
// Whether the last practice play was called on the play-calling screen.
uint8_t PCALL_resultdisplay() { return pcall.resultcalled; }
uint8_t DISP_teamcarddue() { return 0; }
void DISP_clearteamcard() {}
