// Tournaments: a single-elimination bracket of 8 or 16 teams, played one game at a time. The record
// shares the game-mode data and the "SEAS" block with the season and is told apart by its magic;
// while it runs the statistics are kept in tournament mode.
#pragma once
#include <cstddef>
#include <cstdint>

#include "modes/modes.h"
#include "modes/seasonrec.h"

static constexpr int TOURN_MAXTEAMS = 16;
static constexpr int TOURN_GAMESLOTS = 120;
static constexpr int TOURN_NAMESIZE = 14;
static constexpr uint8_t TOURN_DECIDED = 8;

enum : uint8_t { TOURN_BYSCORE = 0, TOURN_SECONDWINS = 1, TOURN_FIRSTWINS = 2 };

#pragma pack(push, 1)
struct TournParticipant {
    char name[TOURN_NAMESIZE];
    uint8_t team;       // league team index
    uint8_t spare;
};
struct TournamentRec {
    uint16_t magic;                         // TOURNAMENT_MAGIC while in use
    uint8_t byte2;
    uint8_t current;                        // current game index
    uint8_t teamcount;                      // 8 or 16
    uint8_t spare5[2];
    TournParticipant participants[TOURN_MAXTEAMS];
    // {first slot (255 none), second slot, first score, second score, status (0 / 8 decided), 1}
    ScheduleEntry games[TOURN_GAMESLOTS];
    uint8_t spare983[240];
    uint16_t quarterlength;                 // seconds
    uint8_t skill;
    uint8_t setting1226;
    uint8_t mercy;                          // a game ends at this lead; 0 none
    uint8_t override[TOURN_GAMESLOTS];      // TOURN_BYSCORE, TOURN_SECONDWINS, TOURN_FIRSTWINS
};
#pragma pack(pop)
static_assert(sizeof(TournamentRec) == TOURNREC_SIZE);
static_assert(offsetof(TournamentRec, participants) == 7 && offsetof(TournamentRec, games) == 263);
static_assert(offsetof(TournamentRec, quarterlength) == 1223 && offsetof(TournamentRec, override) == 1228);

// The record in the game-mode data.
TournamentRec& TOURN_record();

// Checks a tournament record's team count, current game and game slots; false (with the reason in
// `why`) for one that would index outside the bracket.
bool TOURN_validate(const TournamentRec& record, const char** why);

// Starts a tournament of `teamcount` (8 or 16) teams: any franchise, season or earlier tournament is
// left, the participants are named "PLR 1".. and take teams 0.., the bracket is reset.
void TOURN_start(int teamcount);
void TOURN_reset();
// Resumes a record that SEAS_load took from "SEAS".
void TOURN_load();
void TOURN_setupteams();
void TOURN_applyteams();
void TOURN_setteamcontrol(int team, int16_t value);
int16_t TOURN_teamcontrol(int team);
void TOURN_reloadrosters();
void TOURN_finish();
// Records the current game: a forfeit (override byte already set) only decides it; a quit match
// leaves it to be played; else the game teams' scores are stored. A finished round fills the next.
void TOURN_recordresult(int forfeit);
// The winning slot of a game.
int TOURN_winner(int game);
int TOURN_round();
int TOURN_roundfirstgame();
int TOURN_roundlastgame();
int TOURN_numrounds();
