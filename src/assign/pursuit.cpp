#include "assign/steproutines.h"

// PLACEHOLDER: the defensive pursuit, alignment, lunge, block shedding, knock-down and jam steps are not
// built: each such step ends at once, so the figure falls through to the next queued step.

int16_t ASSIGND_pursuestart(PlayerRec*) { return 1; }
int16_t ASSIGND_pursue(PlayerRec*) { return 1; }
int16_t ASSIGND_shadowcarrier(PlayerRec*) { return 1; }
int16_t ASSIGND_alignstart(PlayerRec*) { return 1; }
int16_t ASSIGND_align(PlayerRec*) { return 1; }
int16_t ASSIGND_lungestart(PlayerRec*) { return 1; }
int16_t ASSIGND_lunge(PlayerRec*) { return 1; }
int16_t ASSIGND_shedstart(PlayerRec*) { return 1; }
int16_t ASSIGND_shed(PlayerRec*) { return 1; }
int16_t ASSIGND_knockdownstart(PlayerRec*) { return 1; }
int16_t ASSIGND_knockdown(PlayerRec*) { return 1; }
int16_t ASSIGND_jam(PlayerRec*) { return 1; }

int16_t ASSIGND_clearwork(PlayerRec* player)
{
    player->work[0] = player->work[1] = player->work[2] = 0;
    return 0;
}
