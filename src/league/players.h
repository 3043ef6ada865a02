// Player and team records: the 53-byte player record, the 111-byte team header, the 221-byte team
// entry of a roster file and the 12,476-byte team record of a game; player ids and their ranges,
// lookups by id, the free-agent and created-player lists, jersey numbers, position groups and the
// two game teams.
//
// The player record and the team header hold only bytes, so their in-memory form is their stored
// form. The team entry and the team record hold typed fields in memory and go to bytes (and come
// back) through the serialisers below, which place every field at its stored offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "league/depthchart.h"

// ---------------------------------------------------------------------------------------------
// Sizes, counts and player ids

static constexpr uint32_t PLAYER_ENTRYSIZE = 53;
static constexpr uint32_t TEAM_HEADERSIZE = 111;
static constexpr uint32_t TEAM_ENTRYSIZE = 221;
static constexpr uint32_t TEAM_RECORDSIZE = 12476;

static constexpr int ROSTER_SLOTS = 55;           // players per team
static constexpr int LEAGUE_SLOTS = 31;           // teams in the league
static constexpr int LEAGUE_PLAYERS = 1833;       // league array: 31 x 55 team players + 128 extras
static constexpr int FREEAGENT_COUNT = 128;
static constexpr int CREATED_COUNT = 128;
static constexpr int RATING_COUNT = 23;
static constexpr int POSITION_CODES = 23;         // 0..22; 23 and 24 are depth positions only

static constexpr uint16_t PLAYERID_LEAGUELAST = 1704;   // league slot x 55 + roster slot
static constexpr uint16_t PLAYERID_EXTRAFIRST = 1705;   // the 128 extra players
static constexpr uint16_t PLAYERID_EXTRALAST = 1832;
static constexpr uint16_t PLAYERID_PROSPECTFIRST = 1961;  // draft prospects (franchise)
static constexpr uint16_t PLAYERID_PROSPECTLAST = 7761;
static constexpr uint16_t PLAYERID_DELETED = 7999;      // the "DELETED" placeholder
static constexpr uint16_t PLAYERID_CREATEDFIRST = 0x8000;  // created players: slot = id - 0x8000
static constexpr uint16_t PLAYERID_CREATEDLAST = 0x807F;
static constexpr uint16_t PLAYERID_NONE = 0xFFFF;       // empty list entry

static constexpr uint8_t JERSEY_EMPTY = 255;      // jersey of an empty record
static constexpr uint8_t POSITION_EMPTYCODE = 63; // position code (low 6 bits) of an empty record

// Position codes (position byte, low 6 bits).
enum PositionCode : uint8_t {
    POS_QB, POS_HB, POS_FB, POS_WR, POS_TE, POS_LT, POS_LG, POS_C, POS_RG, POS_RT,
    POS_LE, POS_RE, POS_DT, POS_LOLB, POS_LILB, POS_RILB, POS_ROLB, POS_LCB, POS_RCB, POS_FS,
    POS_SS, POS_K, POS_P, POS_KR, POS_PR
};
static constexpr uint8_t POSBIT_PUNTRETURNER = 0x40;  // may be named punt returner
static constexpr uint8_t POSBIT_KICKRETURNER = 0x80;  // may be named kick returner

// Rating indices (0..22) of `PlayerEntry::ratings`.
enum RatingIndex : uint8_t {
    RATING_WEIGHT, RATING_HEIGHT, RATING_STRENGTH, RATING_AGILITY, RATING_TOPSPEED,
    RATING_ACCELERATION, RATING_AWARENESS, RATING_CATCHING, RATING_CARRYING, RATING_THROWPOWER,
    RATING_THROWACCURACY, RATING_KICKPOWER, RATING_KICKACCURACY, RATING_BREAKTACKLE, RATING_TACKLE,
    RATING_IMPORTANCE, RATING_PASSBLOCK, RATING_RUNBLOCK, RATING_INJURY, RATING_HANDEDNESS,
    RATING_UNNAMED20, RATING_SALARY, RATING_YEARSPRO
};

// The column heading of rating 0..22 on line 0 or 1 ("STRE" over "NGTH"); a one-line heading has an
// empty second line, rating 20 a blank heading, and anything else gives "".
const char* RATING_heading(int rating, int line);

// ---------------------------------------------------------------------------------------------
// Records

// One player, 53 bytes, stored exactly like this. Multi-byte fields are big-endian byte pairs:
// read and write them with the accessors below.
struct PlayerEntry {
    char name[13];           // 0: upper-case, NUL-terminated, at most 12 characters
    uint8_t jersey;          // 13: 1..99, 255 = empty record
    uint8_t position;        // 14: low 6 bits position code; bit 6 punt returner, bit 7 kick returner
    uint8_t ratings[RATING_COUNT];  // 15..37: rating 0 = weight - 145, 1 = height in inches, ...
    uint8_t contractyears;   // 38: contract years left (franchise)
    uint8_t age;             // 39: age value
    uint8_t unnamed40;       // 40
    uint8_t careercurve;     // 41: career-curve index 0..19
    uint8_t appearance;      // 42: position group code (tens) plus variant
    uint8_t season;          // 43: season in which the player was created
    uint8_t portrait[2];     // 44: portrait id, big-endian
    uint8_t zero[3];         // 46: zero in every record the system makes
    uint8_t speech[2];       // 49: speech id, big-endian; above 900 not spoken
    uint8_t identity[2];     // 51: player identity, compared for equality only
};
static_assert(sizeof(PlayerEntry) == PLAYER_ENTRYSIZE);
static_assert(offsetof(PlayerEntry, jersey) == 13 && offsetof(PlayerEntry, position) == 14);
static_assert(offsetof(PlayerEntry, ratings) == 15 && offsetof(PlayerEntry, contractyears) == 38);
static_assert(offsetof(PlayerEntry, portrait) == 44 && offsetof(PlayerEntry, speech) == 49);
static_assert(offsetof(PlayerEntry, identity) == 51);

uint16_t PLAYER_portrait(const PlayerEntry& player);
void PLAYER_setportrait(PlayerEntry& player, uint16_t value);
uint16_t PLAYER_speech(const PlayerEntry& player);
void PLAYER_setspeech(PlayerEntry& player, uint16_t value);
uint16_t PLAYER_identity(const PlayerEntry& player);
void PLAYER_setidentity(PlayerEntry& player, uint16_t value);
inline int PLAYER_poscode(const PlayerEntry& player) { return player.position & 0x3F; }
inline bool PLAYER_isempty(const PlayerEntry& player) { return player.jersey == JERSEY_EMPTY; }

// One team's header, 111 bytes, stored exactly like this.
struct TeamHeader {
    uint8_t teamid;          // 0
    char name[21];           // 1: name printed in box-score lines
    char statname[21];       // 22: name used in statistics-line templates
    char location2[21];      // 43: second part of the location text
    char location1[21];      // 64: first part ("first, second")
    char shortname[9];       // 85: abbreviation
    uint8_t coachA;          // 94: 0..31
    uint8_t coachB;          // 95: 0..31
    uint8_t conference;      // 96: 0 or 1
    uint8_t division;        // 97: 0..2
    uint8_t stadium;         // 98: home stadium id
    uint8_t unused99;        // 99
    uint8_t windchance;      // 100
    uint8_t rainchance;      // 101
    uint8_t snowchance;      // 102
    uint8_t cpudefence;      // 103: computer-coach value read when defending
    uint8_t cpuoffence;      // 104: computer-coach value read with the ball
    uint8_t simkind[2];      // 105 go-for-it, 106 run tendency: the game simulation's play-kind choice
    uint8_t unused107[2];    // 107, 108
    uint8_t offbook;         // 109: offensive playbook index
    uint8_t defbook;         // 110: defensive playbook index
};
static_assert(sizeof(TeamHeader) == TEAM_HEADERSIZE);
static_assert(offsetof(TeamHeader, shortname) == 85 && offsetof(TeamHeader, coachA) == 94);
static_assert(offsetof(TeamHeader, stadium) == 98 && offsetof(TeamHeader, windchance) == 100);
static_assert(offsetof(TeamHeader, offbook) == 109 && offsetof(TeamHeader, defbook) == 110);

// A roster file's (or custom team's) entry for one team: header and 55 player ids, used first,
// 0xFFFF for the rest. Stored as 221 bytes, ids little-endian (TEAM_entrytobytes).
struct TeamEntry {
    TeamHeader header;
    uint16_t ids[ROSTER_SLOTS];
};

// Offsets of the team record's stored fields.
enum TeamRecordOffset : uint32_t {
    TRO_HEADER = 0, TRO_OFFBOOKENTRY = 111, TRO_DEFBOOKENTRY = 115, TRO_OFFBOOKTAG = 119,
    TRO_DEFBOOKTAG = 123, TRO_CHOSENBOOK = 127, TRO_FLAGS = 129, TRO_PROFILE = 131, TRO_IDS = 133,
    TRO_PLAYERS = 243, TRO_PLAYERSTATE = 3158, TRO_OFFROWS = 3378, TRO_DEFROWS = 5127,
    TRO_OFFSLOTS = 5952, TRO_DEFSLOTS = 5953, TRO_DEPTH = 5954, TRO_ONFIELD = 6054,
    TRO_STATS = 6076, TRO_PLAYLOG = 12016, TRO_TEAMTOTALS = 12138, TRO_PLAYBUFFER = 12184,
    TRO_COUNTERS = 12230, TRO_INJURIES = 12236, TRO_SCORE = 12252, TRO_TIMEOUTS = 12254,
    TRO_CALLS1 = 12256, TRO_CALLS2 = 12332, TRO_WORD12408 = 12408, TRO_PLAYBLOCK = 12410,
    TRO_PLAYRECORD = 12414, TRO_PLAYSLOT = 12418, TRO_RESERVED = 12420, TRO_ART = 12458,
    TRO_UNIFORM = 12474
};

static constexpr int FORMATION_ROWSIZE = 33;
static constexpr int OFFENCE_ROWS = 53;
static constexpr int DEFENCE_ROWS = 25;
static constexpr int STAT_CATEGORIES = 54;
static constexpr int TEAMSTAT_CATEGORIES = 23;
static constexpr int PLAYLOG_ENTRIES = 30;
static constexpr int CALL_PAIRS = 19;

// One team for a game. Where the stored form held pointers into the running program (current play
// block and record, art objects) this record keeps handles, 0 = none; they are the owning
// modules' indices, never addresses.
struct TeamRecord {
    TeamHeader header;
    uint32_t offbookentry;          // offensive playbook archive entry
    uint32_t defbookentry;          // defensive playbook archive entry
    uint32_t offbooktag;            // tags handed to the playbook loader (0)
    uint32_t defbooktag;
    int16_t chosenbook;             // offensive playbook picked by the user, -1 = the team's own
    uint16_t flags;                 // bit 0: a user profile is attached
    int16_t profile;                // profile index
    uint16_t ids[ROSTER_SLOTS];     // 0xFFFF = empty
    PlayerEntry players[ROSTER_SLOTS];  // parallel to ids; an empty slot has jersey 255
    uint8_t playerstate[ROSTER_SLOTS][4];  // byte 0 fatigue 0..99
    uint8_t offrows[OFFENCE_ROWS][FORMATION_ROWSIZE];
    uint8_t defrows[DEFENCE_ROWS][FORMATION_ROWSIZE];
    uint8_t offslots;               // offensive play slots in use
    uint8_t defslots;               // defensive play slots in use
    DepthChart depth;
    int16_t onfield[11];            // roster slot per on-field slot
    int16_t stats[ROSTER_SLOTS][STAT_CATEGORIES];
    int16_t playlogcount;           // play statistics log: count, then 30 entries of 4 bytes
    uint8_t playlog[PLAYLOG_ENTRIES][4];
    int16_t teamtotals[TEAMSTAT_CATEGORIES];
    int16_t playbuffer[TEAMSTAT_CATEGORIES];
    uint8_t counters[6];
    uint8_t injuries[4][4];         // four injury slots of 4 bytes
    int16_t score;
    int16_t timeouts;
    uint16_t calls1[CALL_PAIRS][2]; // play-call table, first run (defensive book first)
    uint16_t calls2[CALL_PAIRS][2]; // second run
    uint16_t word12408;
    uint32_t playblock;             // handle: the side's current play block
    uint32_t playrecord;            // handle: the side's current play record, 0 = none
    int16_t playslot;               // current play slot
    uint8_t reserved[38];
    uint32_t art[4];                // handles of the team's art objects
    uint16_t uniform;               // 0 or 1: which uniform the team wears
};

// ---------------------------------------------------------------------------------------------
// Serialisers: records to their stored bytes and back. Every field goes to its stored offset;
// multi-byte fields outside player records are little-endian.

void PLAYER_tobytes(const PlayerEntry& player, std::span<uint8_t, PLAYER_ENTRYSIZE> out);
void PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE> in, PlayerEntry& player);
void TEAM_headertobytes(const TeamHeader& header, std::span<uint8_t, TEAM_HEADERSIZE> out);
void TEAM_headerfrombytes(std::span<const uint8_t, TEAM_HEADERSIZE> in, TeamHeader& header);
void TEAM_entrytobytes(const TeamEntry& entry, std::span<uint8_t, TEAM_ENTRYSIZE> out);
void TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE> in, TeamEntry& entry);
void TEAM_recordtobytes(const TeamRecord& record, std::span<uint8_t, TEAM_RECORDSIZE> out);
void TEAM_recordfrombytes(std::span<const uint8_t, TEAM_RECORDSIZE> in, TeamRecord& record);

// ---------------------------------------------------------------------------------------------
// Tables of the roster database that these lookups read. The roster database and the roster file
// fill this record (and keep what it points at alive); a null table reads as absent.
struct RosterTables {
    PlayerEntry* league;        // league player array, LEAGUE_PLAYERS records
    const TeamEntry* teams;     // the open roster file's team table
    uint16_t teamcount;         // entries in `teams` (223 for a full file)
    uint16_t* freeagents;       // the attached roster block's free-agent list, FREEAGENT_COUNT ids
    PlayerEntry* created;       // the attached created-player table, CREATED_COUNT records
    uint16_t createdmode;       // created-player mode word: 0 off, 1 on
    const uint16_t* leagueteams; // team ids by league slot, LEAGUE_SLOTS entries
};
extern RosterTables RosterState;

// Services of other modules that the records consult, reached through routines that those modules
// set at start-up (some of them live in higher subsystems). A null routine answers "none": no
// franchise, no custom team, no statistics to move, no user at the controls, an exhibition game.
struct LeagueServices {
    // Non-zero while a franchise is active (FRAN_getactive).
    bool (*franchiseactive)();
    // Fills the record of draft prospect `id` (DRAFT_makeprospect): the empty record when no
    // franchise is loaded. Prospect ids resolve through it whenever it is set.
    void (*makeprospect)(PlayerEntry& out, uint16_t id);
    // Puts the franchise's coaching values into header bytes 94 and 95 (FRAN_getteamfields).
    void (*getteamfields)(uint16_t teamid, TeamRecord& record);
    // The custom team's entry, null when that custom team is not loaded (getcustomteamentry).
    const TeamEntry* (*customteamentry)(uint16_t teamid);
    // The season statistics follow a player to another row (STAT_moveplayer).
    void (*moveplayer)(uint16_t id, uint16_t team, uint16_t row);
    // Match words: `PlayFlags`, the entry mode word and the settings' skill level.
    uint32_t (*playflags)();
    uint16_t (*entrymode)();
    uint8_t (*skilllevel)();
};
extern LeagueServices LeagueHooks;
// Whether a franchise is active (false without the routine).
bool LEAGUE_franchiseactive();

static constexpr uint32_t PLAYFLAG_USEROFFENCE = 0x2;
static constexpr uint32_t PLAYFLAG_USERDEFENCE = 0x4;
static constexpr uint16_t ENTRYMODE_DEMO = 4;

// ---------------------------------------------------------------------------------------------
// Player records by id

// One static record, overwritten by the next call. 7999 gives the "DELETED" placeholder; an id
// that names no record (or a table that is absent) gives an empty record (jersey and position 255).
const PlayerEntry* ROST_player(uint16_t id);
// Fills the caller's record; 0xFFFF sets only jersey and position to 255.
void PLAYER_unpack(uint16_t id, PlayerEntry& out);
const TeamEntry* TEAM_headerptr(uint16_t teamid);
// Copies the team's header into the record; a team with no entry leaves a blank header (id set).
void TEAM_loadheader(uint16_t teamid, TeamRecord& record);
uint16_t ROST_teamcount();
PlayerEntry* TEAM_findplayerentry(TeamRecord& record, uint16_t id);
PlayerEntry* TEAM_playerbyid(int side, uint16_t id);
uint16_t TEAM_findplayer(const TeamRecord& record, uint16_t id);
uint16_t PLIST_find(const uint16_t* ids, uint16_t id);
int ROST_count(const uint16_t* ids);
uint16_t TEAM_readbe16(int side, int rosterslot);
// The portrait id of the roster player in on-field slot `place` (0..10) of game team `side`; a
// negative side stands for a null player and gives 0.
uint16_t PLAYER_readbe16(int side, int place);
uint16_t TEAM_payroll(const TeamRecord& record);

// ---------------------------------------------------------------------------------------------
// Game teams

TeamRecord* TEAM_game0();
TeamRecord* TEAM_game1();
TeamRecord* TEAM_data(int side);
int TEAM_gameside(const TeamRecord* record);
TeamRecord* TEAM_alloc();
void TEAM_release(TeamRecord* record);
int TEAM_recordcount();
void TEAM_setflag(int side);
void TEAM_clearflag(int side);
int TEAM_getflag(int side);
int DEPTH_slot(const TeamRecord& record, int rows, int row, int place);
int DEPTH_slothigh(const TeamRecord& record, int rows, int row, int place);
void TEAM_swappossession();
// The skill level 0..3 that governs a side's chances: the settings' level while a user controls the
// side, else the computer's own level. The assignment steps read it as the offence's control kind.
int TEAM_skilllevel(int side);

// The side in possession and the defending side, always each other's opposite.
extern uint16_t offenceside;
extern uint16_t defenceside;

// ---------------------------------------------------------------------------------------------
// Free-agent list (0xFFFF = free entry) and created-player table (jersey 255 = free record)

int ROST_freeagentslot();
uint16_t ROST_freeagentid(int n);
int ROST_freeagentfind(uint16_t id);
int ROST_freeagentadd(uint16_t id);
void ROST_freeagentremove(uint16_t id);
uint16_t* ROST_freeagentlist();

uint16_t ROST_createdstore(const PlayerEntry& record);
void ROST_createddelete(uint16_t id);
uint16_t ROST_creatednext(uint16_t id);
int ROST_createdcount();
PlayerEntry* ROST_createdblock();

// ---------------------------------------------------------------------------------------------
// Jersey numbers; `ids` and `records` are a team's 55 ids and records, null for no list.

int JERSEY_allowed(int position, int number);
int JERSEY_inuse(const uint16_t* ids, const PlayerEntry* records, int number);
int JERSEY_nextfree(const uint16_t* ids, const PlayerEntry* records, int position, int number);
int JERSEY_prevfree(const uint16_t* ids, const PlayerEntry* records, int position, int number);
int JERSEY_step(int position, int number, int step);
// The same searches over a list of `count` entries.
int JERSEY_nextfree(const uint16_t* ids, const PlayerEntry* records, int count, int position, int number);
int JERSEY_prevfree(const uint16_t* ids, const PlayerEntry* records, int count, int position, int number);

// ---------------------------------------------------------------------------------------------
// Positions

int POS_groupcode(int position);
int POS_groupvariants(int code);
int POS_codevariant(int code);
bool POS_ingroupcode(int code, int position);
bool TEAM_inspecialset(int teamid);
const char* POS_shortname(int position);
