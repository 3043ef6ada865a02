// Player and team ratings: a player's stored ratings turned into one number per position, the
// displayed text of any rating, the salary value of a player, and team ratings over a depth chart.
#pragma once
#include <cstddef>
#include <cstdint>

#include "league/players.h"

static constexpr int RATING_POSITION = 255;   // selector: the position rating

// Selector 0..22: the stored rating (rating 0 as the weight in pounds); 255: the position rating at
// the player's own position, clamped to 0..255.
int PLAYER_rating(const PlayerEntry* records, int index, int selector);
// The same, with the position rating unclamped (it can fall below 0 or exceed 255).
int PLAYER_ratingpos(const PlayerEntry* records, int index, int selector);
// With selector 255 the clamped rating the player would have at `position` (0..24); a position
// code above 24 rates 0.
int PLAYER_ratingclamped(const PlayerEntry* records, int index, int position, int selector);
// The unclamped position rating of a player at depth position 0..24; 0 above 24.
int PLAYER_positionrating(const PlayerEntry& player, int position);
// The rating as text (at most 7 characters and the NUL); `size` is the room in `text`.
void PLAYER_ratingtext(const PlayerEntry* records, int index, char* text, size_t size, int selector);
int PLAYER_salaryvalue(const PlayerEntry& record);

// Team ratings 0..100 over the record's depth chart.
int TEAM_offrating(const TeamRecord& team);
int TEAM_defrating(const TeamRecord& team, bool singletackle);
int TEAM_strating(const TeamRecord& team);
int TEAM_overall(const TeamRecord& team, bool singletackle);
// The overall rating of three team ratings: (3 offence + 3 defence + special teams) / 7, rounded.
int TEAM_overallof(int offence, int defence, int special);
