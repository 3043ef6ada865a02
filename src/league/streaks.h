// Hot and cold streaks: before a match set up from the front end, a few players of each game team
// have their ratings raised or lowered by ten percent in the game team's copy of their records.
#pragma once

struct TeamRecord;

// Gives the team its streaks; draws on stream 0.
void STREAK_assign(TeamRecord& team);
