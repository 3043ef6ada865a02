// The league's order: league slots ranked by their standings, ties broken by the season's finished
// games, six play-off seeds per conference and each team's play-off status.
#pragma once
#include <cstdint>

struct SeasonRec;
struct PlayerList;

// Conference and division bytes of a league slot's team (header bytes 96 and 97); 255 for a slot
// that holds no team.
int SEAS_slotconference(int slot);
int SEAS_slotdivision(int slot);

// The slot ranked higher, -1 when level: more points (2 x wins + ties), then fewer games.
int SEAS_comparestanding(int a, int b);
void SEAS_sortteams(int16_t* list, int n);
int SEAS_tiebreak(const int16_t* list, int n);
void SEAS_seeddivwinners(SeasonRec& record);
void SEAS_seedwildcards(SeasonRec& record);
void SEAS_seeddivwinners2(SeasonRec& record);
void SEAS_seedwildcards2(SeasonRec& record);
// 2 top seed clinched, 1 division clinched, 0 play-off place clinched, -1 undecided, -2 eliminated.
int SEAS_divisionrank(int slot);
// The 31 slots by standing value (ties + 32 + 2 x (wins - losses)), then point difference.
PlayerList* SEAS_standingslist();
// The 31 league teams by overall (kind 12) or defence (kind 8) rating.
PlayerList* SEAS_ratinglist(int kind);
// The slot's position in such a list, moved back over earlier entries of equal value.
int SEAS_listrank(const PlayerList* list, int slot);
