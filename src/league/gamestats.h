// The match's statistics as the match start, the replay and the end call them: the players' game
// lines, the season block attached to the match and the per-play yards word.
#pragma once
#include <cstdint>

// Clears both game teams' player statistics.
void STAT_clearplayers();
// Attaches the season statistics for the mode (0: a match starts).
void STAT_attachseason(int32_t mode);
void STAT_detachseason();
// The yards word the per-play statistics keep after a play.
int32_t STAT_afterplayyards();
