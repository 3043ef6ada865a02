// The fantasy league as the season code reads it while a league is played: its record's team count,
// week and team table, and its calendar (regular weeks, then the play-off rounds).
#pragma once
#include <cstdint>

// Fields of the fantasy league's record (the game-mode data's FantasyRecord).
enum : uint32_t {
    FANREC_TEAMCOUNT = 2,   // byte: 8 or 16
    FANREC_WEEK = 3,        // byte: the current week, 255 before league play
    FANREC_NAMES = 5,       // 16 x 12 bytes
    FANREC_HUMAN = 197,     // 16 bytes
    FANREC_TEAMIDS = 214,   // 16 x u16: the league team id of each fantasy team
};
static constexpr int FAN_MAXTEAMS = 16;

// 8 or 16 while a league is in use, 0 otherwise.
int FAN_teamcount();
// The weeks of the round-robin: 6 for 8 teams, 10 for 16, -1 without a league.
int FAN_regularweeks();
// The first play-off week (the same count): the week and the record's week byte are compared with it.
int FAN_playoffteams();
// The number of games of a week: half the teams in a regular week, then the play-off rounds down to
// the final's one game; 0 without a league.
int FAN_playoffslot(int week);
// The league team id of fantasy team slot n, -1 for no such slot.
int FAN_team(int slot);
// After a league is loaded: its standings rebuilt. Before it is saved: its play-off pairings set.
void FAN_standings();
void FAN_playoffs();
