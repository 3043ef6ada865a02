#include "presentation/resultcues.h"

#include "match/ball.h"
#include "presentation/cameras.h"
#include "presentation/playcalling.h"
#include "presentation/sideline.h"

// The cut-away replaces whatever shot runs: the isolated camera and a sideline shot still up end first,
// so their view scales and callbacks are undone before the stadium point's own. The caller draws the
// kind from a presentation stream; nothing here touches the match.
void CAM_sidelinecut(int32_t kind)
{
    ISOCAM_stop();
    SIDE_endcamera();
    SIDE_startcamera(BALL_body(), kind);
}
// Whether the last practice play was called on the play-calling screen.
uint8_t PCALL_resultdisplay() { return pcall.resultcalled; }
uint8_t DISP_teamcarddue() { return 0; }
void DISP_clearteamcard() {}
