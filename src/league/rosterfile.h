// Roster files and the roster editor's store. A roster file is an archive of 227 entries: the team
// table (223 team entries), each team's players (53-byte record and 68-byte statistics per player),
// the extra players, a 36-byte header that identifies the file, and the 31 stored depth charts.
// The editor keeps a whole file in memory (every player of every team, with statistics), edits it
// and writes it back through a temporary name, so a failed write never loses the old file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "league/players.h"

// ---------------------------------------------------------------------------------------------
// Format

static constexpr uint32_t ROSTF_ENTRIES = 227;
static constexpr uint32_t ROSTF_TABLESIZE = ROSTF_ENTRIES * 12;  // 2724
static constexpr uint32_t ROSTF_TEAMS = 223;                     // team ids 0..222
static constexpr uint32_t ROSTF_EXTRAENTRY = 224;                // the extra players
static constexpr uint32_t ROSTF_HEADERENTRY = 225;
static constexpr uint32_t ROSTF_CHARTSENTRY = 226;
static constexpr uint32_t ROSTF_STATSSIZE = 68;                  // 34 big-endian 16-bit values
static constexpr uint32_t ROSTF_ELEMENTSIZE = PLAYER_ENTRYSIZE + ROSTF_STATSSIZE;  // 121
static constexpr uint32_t ROSTF_EXTRAMAX = 128;
static constexpr uint32_t ROSTF_HEADERSIZE = 36;
static constexpr uint32_t ROSTF_CHARTCOUNT = 31;
static constexpr uint32_t ROSTF_CHARTSSIZE = ROSTF_CHARTCOUNT * sizeof(DepthChart);  // 3100
static constexpr uint32_t ROSTF_MAXPLAYERS = ROSTF_TEAMS * ROSTER_SLOTS + ROSTF_EXTRAMAX;  // 12,393

// A player's statistics as stored: 34 unsigned 16-bit values, big-endian.
struct PlayerStatsRec {
    uint8_t bytes[ROSTF_STATSSIZE];
};
static_assert(sizeof(PlayerStatsRec) == ROSTF_STATSSIZE);
uint16_t STATSREC_value(const PlayerStatsRec& stats, int n);
void STATSREC_setvalue(PlayerStatsRec& stats, int n, uint16_t value);

// The file's header. Natural alignment gives exactly the stored offsets; it goes to and from bytes
// through ROST_headertobytes / ROST_headerfrombytes (little-endian).
struct RosterHeader {
    uint8_t day;            // 0: 1..31
    uint8_t month;          // 1: 1..12
    uint16_t year;          // 2
    uint8_t millisecond;    // 4: low byte of the milliseconds
    uint8_t second;         // 5
    uint8_t minute;         // 6
    uint8_t hour;           // 7
    uint32_t fileid;        // 8: kept as read
    uint16_t kept12;        // 12
    uint16_t charts;        // 14: 1 when entry 226 carries the stored charts
    uint32_t kept16;        // 16
    uint16_t recordcount;   // 20
    uint16_t kept22;        // 22
    uint32_t extracount;    // 24: players in entry 224
    uint32_t firstextra;    // 28: player elements in entries 1..223 together
    uint32_t kept32;        // 32
};
static_assert(sizeof(RosterHeader) == ROSTF_HEADERSIZE);
void ROST_headertobytes(const RosterHeader& header, std::span<uint8_t, ROSTF_HEADERSIZE> out);
void ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE> in, RosterHeader& header);
// Word n (0..8) of the header's stored bytes, little-endian; words 0 and 1 identify a file.
uint32_t ROST_headerword(const RosterHeader& header, int n);

// A whole roster file checked and taken apart. Offsets point into the bytes the view was made
// from; every entry is stored (an archive's packed entries are unpacked before the check).
struct RosterFileView {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t offset[ROSTF_ENTRIES];
    uint32_t entrysize[ROSTF_ENTRIES];
    uint16_t teamcount;                 // entry 0 size / 221
    uint16_t playercount[ROSTF_TEAMS];  // elements of entries 1..223
    uint16_t extracount;                // elements of entry 224
    uint32_t firstextra;                // elements of entries 1..223 together
    RosterHeader header;
    bool haschartsentry;                // entry 226 holds 31 charts
};

// Checks a whole roster file in memory: the table (227 entries, each inside the file, none
// packed), the team table (a whole number of 221-byte entries, at most 223), every player entry
// (whole 121-byte elements, at most 55 per team and 128 extra players), the header (36 bytes), the
// charts (0 or 3100 bytes), and every team's id list (the used ids first, each below the file's
// player count). True and the view, or false and a message that names the file.
bool ROSTF_check(const uint8_t* bytes, size_t size, const char* name, RosterFileView* view, char* error,
                 size_t errorsize);

// A roster file's bytes as stored (packed entries unpacked); empty when it cannot be read, an entry
// does not unpack, or it is larger than any roster file can be.
std::vector<uint8_t> ROSTF_readfile(const char* path);

// The parts of a roster file, for writing one.
struct RosterFileParts {
    const TeamEntry* teams;             // teamcount entries
    uint16_t teamcount;
    const PlayerEntry* players;         // in file order: team 0's players first, then the extras
    const PlayerStatsRec* stats;        // parallel to players
    uint32_t extracount;
    RosterHeader header;                // written as it stands
    const DepthChart* charts;           // 31 charts
};
// The file's bytes: the table with consecutive stored entries from 2724, then the entries. Each
// team's element count is its list's count of used ids. Empty when the parts break the format's
// limits (more than 223 teams, a list of more than 55, more than 128 extras, an id out of order).
std::vector<uint8_t> ROSTF_encode(const RosterFileParts& parts);

// ---------------------------------------------------------------------------------------------
// Names: a roster name is a plain file name. Names with a path separator, a drive colon or "..",
// empty names and names longer than 63 characters are refused.
static constexpr size_t ROST_NAMESIZE = 400;
bool ROST_nameok(const char* name);

// ---------------------------------------------------------------------------------------------
// Edit session

// Allocates the store, loads "ROSTDATA" (writing "DATE"), marks the stored charts present, writes
// the temporary copy "__TEMP__.TMP" and opens it as the roster file. False when that fails.
bool beginrosteredit();
bool ROST_editload(const char* name);
// Commit writes the file of the current name ("ROSTDATA" becomes "CURRENT"); without commit the
// stored charts are restored. The file of that name is opened again as the game's roster file,
// the temporary file deleted and the store freed. False when writing or reopening failed.
bool endrosteredit(bool commit);
bool ROST_saveas(const char* name);
bool ROST_deletefile(const char* name, const char* extension);
const char* getrosterfilename();
PlayerEntry* getrosterplayers();
PlayerStatsRec* getrosterstats();
bool ROST_editing();

// Reading and writing
bool ROST_loadall(const char* name, const char* extension, bool writedate);
// Writes "ROSTERS\" name extension from the store and the open file's team table; the old file
// survives a failed write (which is reported with a debug message and gives false).
bool ROST_writefile(const char* name, const char* extension, bool writedate);
int ROST_countfiles();
bool ROST_filebyindex(int index, char* shortname, size_t shortsize, char* fullname, size_t fullsize);
uint32_t ROST_filesize(int index);
uint32_t ROST_validfile(const char* path);
// The first team nickname of the shipped roster: a file whose first team has another name is not
// offered.
extern const char ROSTF_FIRSTTEAMNAME[];

// Editor operations
PlayerEntry* getrosterplayer(uint16_t id);
const PlayerEntry* getrosterplayercopy(uint16_t id);
void copyrosterplayer(uint16_t id, PlayerEntry& out);
void copyteamplayerids(uint16_t teamid, uint16_t* out);
void copyplayersbyid(const uint16_t* ids, PlayerEntry* records);
int countcreatedplayers();
uint16_t createdplayerid(int n);
int addcreatedplayer(const PlayerEntry& record);
int copytocreatedplayer(uint16_t index);
void deletecreatedplayer(uint16_t id);
int insertrosterplayer(uint16_t teamid, const PlayerEntry& record);
void deleterosterplayer(uint16_t id);
void releaserosterplayer(TeamRecord& team, int slot, int freeagententry);
void confirmrostertrade(int slota, uint16_t teama, int slotb, uint16_t teamb);
