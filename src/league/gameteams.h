// Game teams: filling the two game team records from two team ids before a match (header, player
// ids and records from wherever the team lives, jersey repair, depth chart, score and time-outs),
// the league variant that reloads league teams from the attached league save, the choice and
// loading of both sides' playbooks, team pictures and colours, and the league's default order and
// divisions.
#pragma once
#include <cstdint>

#include "league/depthchart.h"
#include "league/players.h"

struct ObjRecord;

// Statistics mode word: where the figures shown come from.
static constexpr uint16_t STATMODE_MATCH = 0;
static constexpr uint16_t STATMODE_SEASON = 1;
static constexpr uint16_t STATMODE_TOURNAMENT = 2;
static constexpr uint16_t STATMODE_NONE = 3;
static constexpr uint16_t STATMODE_FANTASY = 4;

// Handles of the built-in placement blocks that stand in for a side's current play block until a
// play is chosen (the play-call module owns the blocks).
static constexpr uint32_t PLAYBLOCK_DEFAULTOFFENCE = 1;
static constexpr uint32_t PLAYBLOCK_DEFAULTDEFENCE = 2;

static constexpr int TEAM_COLOURS = 71;
static constexpr uint16_t TEAM_MISSINGUNIFORM = 153;  // uniform team of a custom team with no record

// The uniform variant of each game team side (0 home, 1 away): -1 automatic, else which of the
// team's two uniforms it wears. The pre-game exchange carries it between the machines.
// PLACEHOLDER: set by the playbook choice screen (IG-2): the game team record's own word, read when
// the jerseys are picked.
extern int16_t uniformvariant[2];
static constexpr int16_t UNIFORM_AUTOMATIC = -1;
static constexpr int16_t UNIFORM_VARIANTS = 2;

// A custom team's players as its store keeps them.
struct CustomTeamParts {
    int16_t order[ROSTER_SLOTS];        // slot number of each used slot, -1 for a free one
    PlayerEntry players[ROSTER_SLOTS];  // used slots first; a free slot has jersey 255
    DepthChart chart;
};

// Services of other modules that filling the game teams consults, set by those modules at
// start-up. A null routine answers as stated.
struct GameTeamServices {
    // The statistics mode word (STAT_mode); null: STATMODE_NONE.
    uint16_t (*statmode)();
    // Tournament statistics are in force (STAT_istournament); null: the mode is STATMODE_TOURNAMENT.
    bool (*istournament)();
    // The tournament's team count and its n-th team id; null: no teams.
    int (*tournamentcount)();
    uint16_t (*tournamentteam)(int n);
    // Completes a league player's record from his franchise contract (FRAN_setcontractinfo) with
    // his team and roster slot from the player index; null: left as it is.
    void (*setcontractinfo)(uint8_t team, uint8_t slot, uint16_t id, PlayerEntry& record);
    // The parts of a loaded custom team (getcustomteam); null or false: not loaded.
    bool (*customteam)(uint16_t teamid, CustomTeamParts& out);
    // The season's league slot of the team being loaded: the slot whose "ROST" entry it uses;
    // null or 255: none.
    uint8_t (*seasonteamslot)(uint16_t teamid);
    // Copies the season's injuries into both game teams (INJ_toteams); null: nothing.
    void (*injuriestoteams)();
    // The arcade-style flag of the match settings; null: off.
    bool (*arcadestyle)();
    // The wait overlay and one pass of the main loop (openwaitbox, closewaitbox, stepframe).
    void (*openwaitbox)();
    void (*closewaitbox)();
    void (*stepframe)();
    // The picture object of a standard team and the one shared by custom teams
    // (getcustomteamimage); null: none.
    ObjRecord* (*teampicture)(uint16_t teamid);
    ObjRecord* (*customteamimage)();
};
extern GameTeamServices GameTeamHooks;

uint16_t GAME_statmode();
bool GAME_istournament();

// ---------------------------------------------------------------------------------------------
// Filling the game teams

// Fills both game teams (side 0 visitors, side 1 home). With `loadfiles` the roster files are
// read for the league save first and closed again at the end.
void GAME_setupteams(uint16_t team0, uint16_t team1, int loadfiles);
// The variant for a loaded league save: league teams (ids 0..30) come from its "ROST" chunk.
void GAME_loadteams(uint16_t team0, uint16_t team1);

// A team's 55 ids (0xFFFF for empty rows); a standard team outside the league is first moved into
// league slot 0.
void TEAM_loadroster(uint16_t teamid, uint16_t* ids);
// The 55 records of the ids, then duplicate jerseys repaired (the earlier player keeps his).
void TEAM_loadplayers(uint16_t teamid, const uint16_t* ids, PlayerEntry* records);
// A team's records straight from its roster-file entry (or custom team); unused records all 255.
void ROST_loadteamplayers(uint16_t teamid, PlayerEntry* records);
// Id i = i for each filled record, 0xFFFF for each empty one (jersey 255).
void ROST_copyids(uint16_t* ids, const PlayerEntry* records);
// The team's depth chart: the league save's, the custom team's, the roster file's, or one built.
void DEPTH_load(uint16_t teamid, DepthChart& chart, const uint16_t* ids, const PlayerEntry* records);

// ---------------------------------------------------------------------------------------------
// Playbooks

void TEAM_pickplaybooks();
void TEAM_setplaybook(int side, int index);
void TEAM_loadbook0(int side);
void TEAM_loadbook1(int side);

// ---------------------------------------------------------------------------------------------
// Pictures, colours, lists and the league

ObjRecord* TEAM_imageobject(uint16_t teamid);
// The team's colour as 0xRRGGBB; an id beyond every table gives its own value.
uint32_t TEAM_colour(uint16_t teamid);
// The record (ROST_player) of the (n+1)-th listed id whose position byte equals `position`
// (-1 = any); null when there are fewer.
const PlayerEntry* PLIST_nthatposition(const uint16_t* ids, int n, int position);
void LEAGUE_defaultorder();
void LEAGUE_initdivisions();
// The league's default alignment of league slot 0..30: conference 0 or 1 (divisions of 6, 5 and 5
// teams in conference 1, three of 5 in conference 0) and division 0..2; 255 for another slot.
uint8_t LEAGUE_slotconference(int slot);
uint8_t LEAGUE_slotdivision(int slot);
