// The season's services to the league: the statistics' week, games and players-of-the-week rows,
// the save files' mode markers and season blocks, the roster update's season kind.
#pragma once

// Fills the season's routines into the league's service tables (after they were reset).
void SEAS_connect();
