// The roster database: the in-memory league. Which 31 teams make up the league, the player records
// of their players and of the league's extra players (the league array), the open roster file
// that supplies them, its stored depth charts, and, while a league save is loaded, that save's
// "ROST" chunk (each league team's ids and chart, plus the free-agent list) and "CREA" chunk (the
// created players). On top of it sit the player and team lists that the screens use and the
// roster changes that move players between teams and the free-agent list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "league/players.h"
#include "league/rosterfile.h"

// ---------------------------------------------------------------------------------------------
// Save chunks

// One league team's entry of the "ROST" chunk: its 55 ids (0xFFFF empty) and its depth chart.
struct RosterBlockTeam {
    uint16_t ids[ROSTER_SLOTS];
    DepthChart chart;
};
static_assert(sizeof(RosterBlockTeam) == 210);

// The "ROST" chunk: 6766 bytes used of 6768, little-endian like the save image.
struct RosterBlock {
    RosterBlockTeam teams[LEAGUE_SLOTS];
    uint16_t freeagents[FREEAGENT_COUNT];  // 0xFFFF free
    uint8_t unused[2];
};
static_assert(sizeof(RosterBlock) == 6768 && alignof(RosterBlock) == 2);

// The "CREA" chunk: created id 0x8000 + n is record n; jersey 255 = free.
struct CreatedPlayerTable {
    PlayerEntry records[CREATED_COUNT];
};
static_assert(sizeof(CreatedPlayerTable) == 6784);

// ---------------------------------------------------------------------------------------------
// Services of modules built on top of this one (statistics, injuries, custom teams, the game modes,
// the interface), set at start-up by the program. A null routine answers as stated.
struct RosterServices {
    // The next listed player id after `id` (0xFFFF starts), 0xFFFF at the end (STAT_nextlisted);
    // null: league ids 0..1832 in order.
    uint16_t (*nextlisted)(uint16_t id);
    // Whether season statistics are kept (limits league-wide lists to 880 players).
    bool (*seasonstats)();
    // A player's statistic for a descriptor (TEXT_careerstatvalue); `flags` are the filter's
    // (0x80 career totals). Null: 0.
    int32_t (*statvalue)(const void* descriptor, uint16_t id, const PlayerEntry& record, uint32_t flags);
    // A team statistic of a league slot (STAT_teamstatvalue); `flags` are the filter's (0x2000 game
    // statistics, else season totals). Null: 0.
    int32_t (*teamstatvalue)(const void* descriptor, int slot, uint32_t flags);
    // A category value of a player for the threshold filter (career totals with `career`).
    int32_t (*categoryvalue)(uint16_t id, int category, bool career);
    // Whether the player is available to play (INJ_playeravailable); null: everyone is.
    bool (*available)(uint16_t id);
    // Position group membership (POS_ingroup); null: POS_ingroupcode.
    bool (*ingroup)(int group, int position);
    // Lets the screen draw a frame during a long list (UI_frame).
    void (*frame)();
    // Season statistics follow players (STAT_swapplayers, STAT_clearplayer).
    void (*swapstats)(int slota, int rowa, int slotb, int rowb);
    void (*clearstats)(int slot, int row);
    // Completes a record from the franchise data (free-agent or contract data).
    void (*franchiserecord)(uint16_t id, PlayerEntry& record);
    // Asks a yes/no question; null: "YES".
    bool (*confirm)(const char* question);
    // A custom team's records from its store (getcustomteamentry); -1 when the team is not a
    // custom team, else the count filled. Null: no custom teams.
    int (*customrecords)(uint16_t teamid, PlayerEntry* records);
    // The tournament's team list (LEAGUE_SLOTS ids) while tournament statistics are kept; null or
    // a null result: the league list.
    const uint16_t* (*tournamentteams)();
};
extern RosterServices RosterHooks;

// Builds a chart from a team's 55 records in slot order (an empty record is no player).
void ROST_buildchart(const PlayerEntry* records, DepthChart& chart);

// ---------------------------------------------------------------------------------------------
// Roster file and league array

// The folder whose "ROSTERS\" folder holds the roster files, and where a plain name is also
// looked for: the program folder (getdatapath) unless set; tests set their own (null resets).
void ROST_setdatafolder(const char* folder);
std::string ROST_datafolder();

// Opens the roster file `name` (a plain file name found by the archive search: the program
// folder and its "rosters\" folder). A file that breaks the format is refused with a debug
// message naming it, and the database stays closed.
bool ROST_open(const char* name);
void ROST_close();
void ROST_closeall(int saveslot);
bool ROST_isopen();
void ROST_refresh();
void ROST_setleagueteam(int slot, uint16_t teamid);
void TEAM_setleagueteam(int slot, uint16_t teamid);
void TEAM_clearslot(int slot);
void ROST_clearloaded();
bool ROST_isteamloaded(uint16_t teamid);
bool ROST_isuptodate();
// Fills records (55) with the team's players in list order; the count read.
int ROST_readteamentry(uint16_t teamid, PlayerEntry* records);
// Copies the team's statistics records in list order (up to 55); the count copied.
int ROST_readteamstats(uint16_t teamid, PlayerStatsRec* out);
bool ROST_findfile(uint32_t word0, uint32_t word1, char* name, size_t namesize);
void ROST_loadfiles();
bool DATE_store(int saveslot, const RosterHeader& header);
// The file's element data of entry 1..226 (size in *size), null when not open or out of range.
const uint8_t* ROST_fileentry(uint32_t entry, uint32_t* size);

PlayerEntry* ROST_leaguearray();
const uint16_t* ROST_leagueteams();
uint16_t ROST_leaguecount();
// The league-list slot (below the count in use) that holds the team, -1 when none does.
int ROST_leagueslot(uint16_t teamid);
// Sets how many league-list slots are in use (at most LEAGUE_SLOTS).
void ROST_setleaguecount(uint16_t count);
uint16_t ROST_firstextraid();
// The team table of the open file, writable for the editor.
TeamEntry* ROST_teamtable();
const char* ROST_currentname();
void ROST_setcurrentname(const char* name);

// ---------------------------------------------------------------------------------------------
// League save chunks

RosterBlock* ROST_attach(int saveslot);
void ROST_release(int saveslot);
RosterBlock* ROST_block();
void ROST_load(int saveslot, int reset);
void ROST_copyteam(RosterBlock* block, const TeamRecord& team);
void ROST_copyentry(RosterBlockTeam& entry, const uint16_t* ids);
uint16_t ROST_teamplayerid(uint16_t teamid, int n);
void ROST_storecreated(int destination, int source);
void ROST_usecreated(int mode, int saveslot);
void ROST_usecreatedonly(int mode, int saveslot);
int ROST_createdmode();

const RosterHeader& ROST_header();
void ROST_setheader(const RosterHeader& header);
DepthChart* DEPTH_leaguecharts();
DepthChart* DEPTH_leagueslot(int n);
bool TEAM_getinfoslot(uint16_t teamid, DepthChart& out);
void TEAM_setinfoslot(int n, const DepthChart& chart);
bool ROST_hascustom();
void ROST_setcustom();
void ROST_clearcustom();

// ---------------------------------------------------------------------------------------------
// Player lists

struct PlayerList {
    uint16_t capacity;
    uint16_t count;
    uint32_t* values;   // player ids, roster slots or league slots
    int32_t* keys;
};

enum : uint32_t {
    PFILTER_LEAGUE = 0x1, PFILTER_FREEAGENTS = 0x2, PFILTER_STAT = 0x20, PFILTER_THRESHOLD = 0x40,
    PFILTER_CAREER = 0x80, PFILTER_POSITION = 0x100, PFILTER_GROUP = 0x200, PFILTER_DEPTHKEY = 0x400,
    PFILTER_EXCLUDEBYTES = 0x800, PFILTER_INJURED = 0x1000, PFILTER_TEAMSTATBYTE = 0x2000,
    PFILTER_RATINGKEY = 0x4000, PFILTER_EXCLUDEBITS = 0x8000, PFILTER_ROOKIES = 0x10000,
    PFILTER_CONF1DIV0 = 0x1000000, PFILTER_CONF1DIV1 = 0x2000000, PFILTER_CONF1DIV2 = 0x4000000,
    PFILTER_CONF0DIV0 = 0x10000000, PFILTER_CONF0DIV1 = 0x20000000, PFILTER_CONF0DIV2 = 0x40000000,
    PFILTER_CONFERENCES = 0x77000000,
};

// A statistic descriptor: byte 0 its type, byte 1 a category, byte 3 its sort order.
struct PlayerFilter {
    uint32_t flags;
    const uint8_t* descriptor;
    uint16_t selector;
    const TeamRecord* team;
    const uint8_t* exclusionbits;   // bit n excludes player n (flag 0x8000)
    const uint8_t* exclusionbytes;  // per player (flag 0x800), or the statistics request (0x40)
    int32_t threshold;
};

// Sort modes: bits 8-11 the sort, bits 0-3 the order (0 descending).
enum : int { PLIST_EXCHANGE = 0x000, PLIST_QUICK = 0x100, PLIST_INSERT = 0x200, PLIST_ASCENDING = 0x1 };

PlayerList* PLIST_new(uint16_t capacity);
void PLIST_free(PlayerList* list);
void PFILTER_init(PlayerFilter* filter, uint32_t flags, const uint8_t* descriptor, uint16_t selector,
                  const TeamRecord* team);
void PLIST_setsource(PlayerFilter* filter, const uint8_t* exclusionbits, const uint8_t* exclusionbytes,
                     int32_t threshold);
PlayerList* PLIST_build(const PlayerEntry* records, int count, int selector, int position,
                        const uint8_t* exclusionbits);
PlayerList* PLIST_sorted(const PlayerFilter* filter, uint16_t capacity, int mode);
PlayerList* PLIST_teamsbystat(const PlayerFilter* filter, uint16_t capacity, int mode);
void PLIST_sort(PlayerList* list, int mode);
// Mode-2 insertion of one pair (used by PLIST_sorted).
void PLIST_insert(PlayerList* list, uint32_t value, int32_t key, bool ascending);
bool PFILTER_teamok(int slot, uint32_t flags);
// Whether a candidate passes the filter; `record` receives the record that was tested.
bool PLIST_playerok(const PlayerFilter* filter, uint16_t id, int teamslot, PlayerEntry& record);

// ---------------------------------------------------------------------------------------------
// Roster changes on league teams' records; each writes the changed ids into the attached block.

void TEAM_tradeplayers(int slota, int slotb, TeamRecord& a, TeamRecord& b);
void ROST_removeplayer(TeamRecord& team, int slot);
int ROST_addplayer(TeamRecord& team, uint16_t id, bool keepstats);
