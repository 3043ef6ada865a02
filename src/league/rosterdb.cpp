/*
 * Opens one roster file as a checked byte image and decodes it into a team table and a league
 * array of player records, one block per league slot with the extra players after them. ROST_open
 * must succeed before ROST_refresh can fill that array, and publish copies the current pointers
 * into RosterState for other modules. The save side works on chunks named "ROST", "CREA" and
 * "DATE": the first is edited in place through `attached`, the second through an allocated copy.
 * Player lists filter and sort over the league or one team, and roster changes edit a TeamRecord,
 * then copy its ids into the attached block.
 */
#include "league/rosterdb.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

RosterServices RosterHooks;

// The largest roster file: the table, 223 teams, 12,393 players, the header and the charts.
static constexpr uint32_t MAXFILESIZE = ROSTF_TABLESIZE + ROSTF_TEAMS * TEAM_ENTRYSIZE +
                                        ROSTF_MAXPLAYERS * ROSTF_ELEMENTSIZE + ROSTF_HEADERSIZE + ROSTF_CHARTSSIZE;
// A slot holding this mark differs from the team wanted there, so ROST_refresh reads it again.
static constexpr uint16_t NOTLOADED = 0xFFFF;

// The open file, checked whole when opened: its bytes stay here so that every later read is of
// what was checked.
static std::vector<uint8_t> fileimage;
static RosterFileView fileview;
static bool fileopen;
static TeamEntry* teamtable;
static PlayerEntry* leaguearray;
static uint16_t leagueteams[LEAGUE_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                             16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
static uint16_t leaguecount = LEAGUE_SLOTS;
// The team whose records now fill each block of leaguearray. It is kept apart from leagueteams,
// which says what is wanted, so that ROST_refresh can reread just the blocks that differ.
static uint16_t loadedteams[LEAGUE_SLOTS];
static RosterHeader header;
static DepthChart storedcharts[ROSTF_CHARTCOUNT];
// Set once storedcharts holds usable charts. Closing a file does not clear it, so a later file
// without charts keeps the ones already here.
static uint8_t chartspresent;
// Set by ROST_refresh; cleared when a file closes or when TEAM_setleagueteam changes a slot
// without reading it.
static uint8_t uptodate;
static uint16_t firstextraid = PLAYERID_EXTRAFIRST;
// Points into the save chunk's own memory, so it is not freed here; it is dropped in ROST_release.
static RosterBlock* attached;
static int createdmode;
static int createdslot = 2;
// An allocated copy of the "CREA" chunk. Changes to it reach the save when ROST_usecreatedonly
// leaves mode 1, or through ROST_storecreated.
static CreatedPlayerTable* createdtable;
static char currentname[ROST_NAMESIZE] = "ROSTDATA";
static std::string datafolder;
static bool datafolderset;

// Must follow any change to the pointers it copies, or readers of RosterState would go on using
// freed memory or a released block.
static void publish() {
    RosterState.league = leaguearray;
    RosterState.teams = teamtable;
    RosterState.teamcount = teamtable ? fileview.teamcount : 0;
    RosterState.freeagents = attached ? attached->freeagents : nullptr;
    RosterState.created = createdtable ? createdtable->records : nullptr;
    RosterState.createdmode = uint16_t(createdmode);
    RosterState.leagueteams = leagueteams;
}

// Sets every byte to 255, the form an empty player record takes here.
static void fillempty(PlayerEntry* records, size_t count) {
    std::fill_n(reinterpret_cast<uint8_t*>(records), sizeof(PlayerEntry) * count, uint8_t(255));
}

static std::string upper(std::string text) {
    // The cast matters: toupper on a negative char value is undefined, and bytes above 127 are
    // negative where char is signed.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Files

void ROST_setdatafolder(const char* folder) {
    // Null goes back to the program's data path, while an empty string counts as a set folder and
    // gives paths relative to the current one.
    datafolderset = folder != nullptr;
    datafolder = folder ? folder : "";
    if (!datafolder.empty() && datafolder.back() != '/' && datafolder.back() != '\\') datafolder += '/';
}

std::string ROST_datafolder() {
    if (datafolderset) return datafolder;
    const char* program = getdatapath();
    return program ? program : "";
}

// Unpacks the packed entries of an archive into a stored copy with the same table order.
static bool unpackentries(std::vector<uint8_t>& bytes) {
    // Bytes too short to hold a table are left as they are; ROST_open and ROST_findfile put them
    // through ROSTF_check next.
    if (bytes.size() < ROSTF_TABLESIZE) return true;
    bool packed = false;
    // Summed in 64 bits so that the entries' 32-bit sizes cannot wrap and slip under the limit
    // below.
    uint64_t total = ROSTF_TABLESIZE;
    for (uint32_t i = 0; i < ROSTF_ENTRIES; ++i) {
        ArchiveEntry entry = ARC_tableentry(bytes.data(), i);
        // Updated before the entry is checked, so a bad packed entry refuses the file at once. A
        // bad stored entry with no packed one before it returns the bytes unchanged for the caller
        // to check.
        packed = packed || ARC_ispacked(entry);
        if (!ARC_checkentry(entry, bytes.size())) return !packed;
        total += entry.size;
    }
    if (!packed) return true;
    // The sizes come from the file itself, so they are bounded before the output is allocated; a
    // small packed file could otherwise claim a huge one.
    if (total > MAXFILESIZE) return false;
    std::vector<uint8_t> out(total);
    uint32_t offset = ROSTF_TABLESIZE;
    for (uint32_t i = 0; i < ROSTF_ENTRIES; ++i) {
        ArchiveEntry entry = ARC_tableentry(bytes.data(), i);
        uint8_t* target = out.data() + offset;
        if (ARC_ispacked(entry)) {
            // The top bit of packedsize is not part of the length, so it is masked off before
            // unpacking.
            if (!ARC_unpackmemory(target, entry.size, bytes.data() + entry.offset, entry.packedsize & 0x7FFFFFFFu))
                return false;
        } else if (entry.size) {
            std::memcpy(target, bytes.data() + entry.offset, entry.size);
        }
        // Rewrites the 12-byte table row as three little-endian words: the new offset, the
        // unpacked size, and zero for the packed size. Offset 0x1234 is stored as 34 12 00 00. The
        // source table in `bytes` stays untouched, since later rows are still read from it.
        uint8_t* row = out.data() + i * 12;
        for (int b = 0; b < 4; ++b) {
            row[b] = uint8_t(offset >> (8 * b));
            row[4 + b] = uint8_t(entry.size >> (8 * b));
            row[8 + b] = 0;
        }
        offset += entry.size;
    }
    bytes = std::move(out);
    return true;
}

// Returns an empty vector for every failure: a null path, a file that cannot be opened, an empty
// or oversized one, a short read or bad packing. Callers therefore need to test only for empty.
// The content itself is not judged here; that is left to ROSTF_check.
std::vector<uint8_t> ROSTF_readfile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!path) return bytes;
    int fd = PLAT_open(path, PLATFILE_READ);
    if (fd < 0) return bytes;
    int64_t size = PLAT_filesize(fd);
    if (size > 0 && size <= int64_t(MAXFILESIZE)) {
        bytes.resize(size_t(size));
        if (PLAT_pread(fd, bytes.data(), uint32_t(size), 0) != size) bytes.clear();
    }
    PLAT_close(fd);
    if (!unpackentries(bytes)) bytes.clear();
    return bytes;
}

// A plain roster name is looked for beside the program, then in its "ROSTERS" folder.
static std::string locate(const char* name) {
    std::string base = ROST_datafolder();
    for (const char* folder : {"", "ROSTERS/"}) {
        std::string path = PLAT_resolvepath(base + folder + name);
        // A directory with the wanted name is passed over, so the search can go on to the next
        // folder.
        if (PLAT_exists(path.c_str()) && !PLAT_isdirectory(path.c_str())) return path;
    }
    return {};
}

// The pointer leads into fileimage and holds until the file is closed or replaced. On failure the
// result is null and the size, if asked for, is 0.
const uint8_t* ROST_fileentry(uint32_t entry, uint32_t* size) {
    if (size) *size = 0;
    if (!fileopen || entry >= ROSTF_ENTRIES) return nullptr;
    if (size) *size = fileview.entrysize[entry];
    return fileimage.data() + fileview.offset[entry];
}

// The ids handed to DEPTH_build are positions within `records`, not league player ids, with
// PLAYERID_NONE for empty records.
void ROST_buildchart(const PlayerEntry* records, DepthChart& chart) {
    uint16_t ids[ROSTER_SLOTS];
    for (int n = 0; n < ROSTER_SLOTS; ++n) ids[n] = PLAYER_isempty(records[n]) ? PLAYERID_NONE : uint16_t(n);
    DEPTH_build(chart, ids, records);
}

bool ROST_open(const char* name) {
    if (!ROST_nameok(name)) {
        format_message("ROST_open - ROSTER FILE NAME %s REFUSED\n", name ? name : "(NONE)");
        return false;
    }
    std::string path = locate(name);
    if (path.empty()) {
        format_message("ROST_open - ROSTER FILE %s NOT FOUND\n", name);
        return false;
    }
    std::vector<uint8_t> bytes = ROSTF_readfile(path.c_str());
    if (bytes.empty()) {
        format_message("ROST_open - ROSTER FILE %s REFUSED: UNREADABLE, TOO LARGE OR BADLY PACKED\n", name);
        return false;
    }
    RosterFileView view;
    char error[256];
    if (!ROSTF_check(bytes.data(), bytes.size(), name, &view, error, sizeof error)) {
        format_message("ROST_open - %s\n", error);
        return false;
    }
    // Up to here the new file has lived in locals, so a missing or refused file leaves the one
    // already open untouched. From here on the old one is gone.
    ROST_close();
    fileimage = std::move(bytes);
    fileview = view;
    fileview.bytes = fileimage.data();
    teamtable = static_cast<TeamEntry*>(MEM_alloc(0, uint32_t(sizeof(TeamEntry) * fileview.teamcount)));
    leaguearray = static_cast<PlayerEntry*>(MEM_alloc(0, uint32_t(sizeof(PlayerEntry) * LEAGUE_PLAYERS)));
    if (!teamtable || !leaguearray) {
        MEM_free(0, teamtable);
        MEM_free(0, leaguearray);
        teamtable = nullptr;
        leaguearray = nullptr;
        fileimage.clear();
        return false;
    }
    // Entry 0 is the team table; the players of team t are in entry t + 1, as ROST_readteamentry
    // relies on.
    const uint8_t* table = fileimage.data() + fileview.offset[0];
    for (uint32_t t = 0; t < fileview.teamcount; ++t)
        TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(table + t * TEAM_ENTRYSIZE, TEAM_ENTRYSIZE),
                            teamtable[t]);
    fillempty(leaguearray, LEAGUE_PLAYERS);
    // Must be set before ROST_refresh, which returns at once while no file is open.
    // ROST_clearloaded comes between them because loadedteams can still name teams read from the
    // previous file, whose records have just been replaced by empty ones.
    fileopen = true;
    publish();
    ROST_clearloaded();
    ROST_refresh();
    header = fileview.header;
    // Charts in the file win; failing that, charts already present are kept; failing that, they
    // are built from leaguearray, which is why this comes after ROST_refresh.
    if (header.charts != 0) {
        std::memcpy(storedcharts, fileimage.data() + fileview.offset[ROSTF_CHARTSENTRY], ROSTF_CHARTSSIZE);
        chartspresent = 1;
    } else if (!chartspresent) {
        for (int slot = 0; slot < LEAGUE_SLOTS; ++slot)
            ROST_buildchart(leaguearray + slot * ROSTER_SLOTS, storedcharts[slot]);
        chartspresent = 1;
    }
    return true;
}

// Does nothing when no tables are held, so a second call is harmless. The charts, the header and
// the league team list outlive the file.
void ROST_close() {
    if (leaguearray && teamtable) {
        MEM_free(0, teamtable);
        MEM_free(0, leaguearray);
        teamtable = nullptr;
        leaguearray = nullptr;
        fileimage.clear();
        fileimage.shrink_to_fit();
        fileopen = false;
        uptodate = 0;
        publish();
    }
}

// Also leaves created mode, which writes the created table to `saveslot` if one is held; it must
// therefore be the slot that mode was entered with.
void ROST_closeall(int saveslot) {
    ROST_close();
    ROST_usecreated(0, saveslot);
}

bool ROST_isopen() { return fileopen; }

// The customrecords hook is asked first, even with no file open; a negative answer sends the
// request on to the file. Records past the returned count are left as they were, which is why
// readslot empties the block beforehand.
int ROST_readteamentry(uint16_t teamid, PlayerEntry* records) {
    if (!records) return 0;
    if (RosterHooks.customrecords) {
        int custom = RosterHooks.customrecords(teamid, records);
        if (custom >= 0) return std::min(custom, ROSTER_SLOTS);
    }
    if (!fileopen || teamid >= fileview.teamcount) return 0;
    int count = fileview.playercount[teamid];
    const uint8_t* data = fileimage.data() + fileview.offset[teamid + 1];
    // Each element in the file is a player record followed by its statistics, so the step is
    // ROSTF_ELEMENTSIZE although PLAYER_ENTRYSIZE bytes are decoded. ROST_readteamstats takes the
    // other part.
    for (int k = 0; k < count; ++k)
        PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE>(data + k * ROSTF_ELEMENTSIZE, PLAYER_ENTRYSIZE),
                         records[k]);
    return count;
}

// Reads from the open file alone: the customrecords hook is not asked, and an id at or past the
// file's team count gives 0.
int ROST_readteamstats(uint16_t teamid, PlayerStatsRec* out) {
    if (!out || !fileopen || teamid >= fileview.teamcount) return 0;
    int count = fileview.playercount[teamid];
    const uint8_t* data = fileimage.data() + fileview.offset[teamid + 1];
    for (int k = 0; k < count; ++k)
        std::memcpy(out[k].bytes, data + k * ROSTF_ELEMENTSIZE + PLAYER_ENTRYSIZE, ROSTF_STATSSIZE);
    return count;
}

static void readslot(int slot, uint16_t teamid) {
    PlayerEntry* records = leaguearray + slot * ROSTER_SLOTS;
    fillempty(records, ROSTER_SLOTS);
    ROST_readteamentry(teamid, records);
    // Marked even if no records were found, so an unknown team leaves an empty block.
    loadedteams[slot] = teamid;
}

// Brings leaguearray in line with the wanted teams. A tournament list, when the hook gives one,
// replaces leagueteams for this pass, and the extra players are then left alone.
void ROST_refresh() {
    if (!fileopen) return;
    const uint16_t* tournament = RosterHooks.tournamentteams ? RosterHooks.tournamentteams() : nullptr;
    const uint16_t* list = tournament ? tournament : leagueteams;
    for (int slot = 0; slot < leaguecount && slot < LEAGUE_SLOTS; ++slot) {
        // A custom team's store may have changed since it was read, so it is always read again.
        bool custom = !tournament && iscustomteam(list[slot]);
        if (loadedteams[slot] != list[slot] || custom) readslot(slot, list[slot]);
    }
    if (!tournament) {
        PlayerEntry* extras = leaguearray + PLAYERID_EXTRAFIRST;
        // Emptied first, so that a file with fewer extra players leaves none behind from the last
        // one.
        fillempty(extras, FREEAGENT_COUNT);
        const uint8_t* data = fileimage.data() + fileview.offset[ROSTF_EXTRAENTRY];
        for (int k = 0; k < fileview.extracount; ++k)
            PLAYER_frombytes(
                std::span<const uint8_t, PLAYER_ENTRYSIZE>(data + k * ROSTF_ELEMENTSIZE, PLAYER_ENTRYSIZE), extras[k]);
    }
    uptodate = 1;
}

// Reads the team into its block at once, unlike TEAM_setleagueteam, which just records the wish
// and marks the array out of date until the next ROST_refresh.
void ROST_setleagueteam(int slot, uint16_t teamid) {
    if (slot < 0 || slot >= LEAGUE_SLOTS) return;
    leagueteams[slot] = teamid;
    if (fileopen) readslot(slot, teamid);
}

void TEAM_setleagueteam(int slot, uint16_t teamid) {
    if (slot < 0 || slot >= LEAGUE_SLOTS) return;
    if (leagueteams[slot] != teamid) uptodate = 0;
    leagueteams[slot] = teamid;
}

// Makes the next ROST_refresh read this slot again, even if its team is unchanged.
void TEAM_clearslot(int slot) {
    if (slot >= 0 && slot < LEAGUE_SLOTS) loadedteams[slot] = NOTLOADED;
}

void ROST_clearloaded() {
    for (uint16_t& team : loadedteams) team = NOTLOADED;
}

bool ROST_isteamloaded(uint16_t teamid) {
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot)
        if (loadedteams[slot] == teamid) return true;
    return false;
}

bool ROST_isuptodate() { return uptodate != 0; }

bool ROST_findfile(uint32_t word0, uint32_t word1, char* name, size_t namesize) {
    std::vector<PlatDirEntry> entries;
    if (!PLAT_listdir((ROST_datafolder() + "ROSTERS").c_str(), &entries)) return false;
    // Several files can carry the same two header words; sorting by name makes the choice the same
    // whatever order the directory is listed in.
    std::sort(entries.begin(), entries.end(),
              [](const PlatDirEntry& a, const PlatDirEntry& b) { return a.name < b.name; });
    for (const PlatDirEntry& entry : entries) {
        // A length of at least 5 demands one character or more before the ".DAT".
        if (entry.directory || entry.name.size() < 5 || upper(entry.name.substr(entry.name.size() - 4)) != ".DAT")
            continue;
        std::string path = ROST_datafolder() + "ROSTERS/" + entry.name;
        std::vector<uint8_t> bytes = ROSTF_readfile(path.c_str());
        RosterFileView view;
        char error[256];
        if (bytes.empty() || !ROSTF_check(bytes.data(), bytes.size(), entry.name.c_str(), &view, error, sizeof error))
            continue;
        if (ROST_headerword(view.header, 0) != word0 || ROST_headerword(view.header, 1) != word1) continue;
        if (name && namesize) {
            // A long name is cut to fit. strncpy adds no NUL when it fills the room, so one is set
            // below.
            std::strncpy(name, upper(entry.name).c_str(), namesize - 1);
            name[namesize - 1] = 0;
        }
        return true;
    }
    return false;
}

bool DATE_store(int saveslot, const RosterHeader& stored) {
    uint8_t bytes[ROSTF_HEADERSIZE];
    ROST_headertobytes(stored, std::span<uint8_t, ROSTF_HEADERSIZE>(bytes));
    return SAVE_writeblock(bytes, saveslot, "DATE");
}

// The slot's "DATE" chunk; a missing chunk or one never written (all zero) gives false.
static bool readdate(int saveslot, RosterHeader& out) {
    uint8_t bytes[ROSTF_HEADERSIZE] = {};
    if (saveslot < 0 || !SAVE_readblock(bytes, saveslot, "DATE")) return false;
    if (std::all_of(bytes, bytes + ROSTF_HEADERSIZE, [](uint8_t b) { return b == 0; })) return false;
    ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE>(bytes), out);
    return true;
}

// Opens the roster that the season slot was made with, found through its "DATE" chunk, or else the
// shipped file. If the opened header then differs from the stored one, the season's "ROST" chunk
// is cleared and, with the player index open, rebuilt from the new file. The new header is stored
// last, so the next call finds the two equal.
void ROST_loadfiles() {
    leaguecount = LEAGUE_SLOTS;
    int slot = SAVE_seasonslot;
    RosterHeader date{};
    std::string file = "ROSTDATA.DAT";
    char found[256];
    if (readdate(slot, date) &&
        ROST_findfile(ROST_headerword(date, 0), ROST_headerword(date, 1), found, sizeof found))
        file = found;
    // Closing first means that if no file can be opened, none stays open; ROST_open alone would
    // keep the old one.
    ROST_close();
    if (!ROST_open(file.c_str())) {
        // The user's file was found by its header but is refused: the shipped file stands in.
        if (file == "ROSTDATA.DAT" || !ROST_open("ROSTDATA.DAT")) return;
        file = "ROSTDATA.DAT";
    }
    std::string name = file;
    // "MYTEAMS.DAT" becomes "MYTEAMS".
    if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".DAT") name.resize(name.size() - 4);
    ROST_setcurrentname(name.c_str());
    if (!readdate(slot, date)) return;
    bool same = true;
    // The search matched on the first two words; here the whole header must agree before the saved
    // block is taken to fit this file.
    for (int w = 0; w < int(ROSTF_HEADERSIZE / 4); ++w) same = same && ROST_headerword(date, w) == ROST_headerword(header, w);
    if (same) return;
    SAVE_clearblock(slot, "ROST");
    ROST_clearloaded();
    ROST_refresh();
    if (PIDX_isopen()) ROST_load(slot, 1);
    DATE_store(slot, header);
}

PlayerEntry* ROST_leaguearray() { return leaguearray; }
const uint16_t* ROST_leagueteams() { return leagueteams; }
uint16_t ROST_leaguecount() { return leaguecount; }

void ROST_setleaguecount(uint16_t count) { leaguecount = std::min<uint16_t>(count, LEAGUE_SLOTS); }
uint16_t ROST_firstextraid() { return firstextraid; }
TeamEntry* ROST_teamtable() { return teamtable; }
const char* ROST_currentname() { return currentname; }

void ROST_setcurrentname(const char* name) {
    if (!name) return;
    std::strncpy(currentname, name, sizeof currentname - 1);
    currentname[sizeof currentname - 1] = 0;
}

// ---------------------------------------------------------------------------------------------
// League save chunks

int ROST_leagueslot(uint16_t teamid) {
    // Searches the league list even during a tournament. The first match wins if a team is listed
    // twice, and -1 means it has no slot.
    for (int s = 0; s < leaguecount && s < LEAGUE_SLOTS; ++s)
        if (leagueteams[s] == teamid) return s;
    return -1;
}

// The chunk is used in place as a RosterBlock, so one at an unsuitable alignment is treated as if
// it were absent.
static RosterBlock* blockof(int saveslot) {
    uint8_t* data = SAVE_findchunk("ROST", saveslot);
    if (!data || reinterpret_cast<uintptr_t>(data) % alignof(RosterBlock) != 0) return nullptr;
    return reinterpret_cast<RosterBlock*>(data);
}

RosterBlock* ROST_attach(int saveslot) {
    attached = blockof(saveslot);
    publish();
    return attached;
}

// Edits through `attached` go straight into the chunk's memory, so the chunk is touched here, as
// they end. `saveslot` must be the slot that was attached.
void ROST_release(int saveslot) {
    SAVE_touchblock(saveslot, "ROST");
    attached = nullptr;
    publish();
}

RosterBlock* ROST_block() { return attached; }

// Refills the save slot's "ROST" block from the current league teams. With `reset` 1 the free
// agent list is rebuilt as well; with any value the "CREA" chunk, if present, is emptied.
void ROST_load(int saveslot, int reset) {
    // Set even when the slot has no block. With 31 teams of 55 players this gives 1705.
    firstextraid = uint16_t(leaguecount * ROSTER_SLOTS);
    RosterBlock* block = blockof(saveslot);
    if (!block) return;
    PlayerEntry records[ROSTER_SLOTS];
    for (int i = 0; i < LEAGUE_SLOTS; ++i) {
        RosterBlockTeam& entry = block->teams[i];
        if (i < leaguecount) {
            fillempty(records, ROSTER_SLOTS);
            uint16_t teamid = leagueteams[i];
            // The order is needed: the ids read first select the player records, and the depth
            // chart is then loaded with both.
            TEAM_loadroster(teamid, entry.ids);
            TEAM_loadplayers(teamid, entry.ids, records);
            DEPTH_load(teamid, entry.chart, entry.ids, records);
        } else {
            fillempty(records, ROSTER_SLOTS);
            ROST_buildchart(records, entry.chart);
        }
    }
    if (!chartspresent) {
        for (int i = 0; i < LEAGUE_SLOTS; ++i) storedcharts[i] = block->teams[i].chart;
        chartspresent = 1;
    }
    if (reset == 1) {
        std::fill(std::begin(block->freeagents), std::end(block->freeagents), PLAYERID_NONE);
        // Outside created mode an extra player keeps the place of his own number, so the list can
        // have gaps: with extras 0 and 2 filled, place 1 holds PLAYERID_NONE. In created mode the
        // list is copied from the attached block instead.
        if (!createdmode) {
            for (int n = 0; n < FREEAGENT_COUNT; ++n) {
                bool filled = leaguearray && !PLAYER_isempty(leaguearray[PLAYERID_EXTRAFIRST + n]);
                block->freeagents[n] = filled ? uint16_t(PLAYERID_EXTRAFIRST + n) : PLAYERID_NONE;
            }
        } else if (attached && attached != block) {
            std::memcpy(block->freeagents, attached->freeagents, sizeof block->freeagents);
        }
    }
    SAVE_touchblock(saveslot, "ROST");
    if (uint8_t* created = SAVE_findchunk("CREA", saveslot)) {
        std::memset(created, 255, sizeof(CreatedPlayerTable));
        SAVE_touchblock(saveslot, "CREA");
    }
}

void ROST_copyentry(RosterBlockTeam& entry, const uint16_t* ids) {
    if (ids) std::memcpy(entry.ids, ids, sizeof entry.ids);
}

// Copies the ids alone; the chart in the block is not changed, and a team without a league slot is
// ignored.
void ROST_copyteam(RosterBlock* block, const TeamRecord& team) {
    int slot = ROST_leagueslot(team.header.teamid);
    if (block && slot >= 0) ROST_copyentry(block->teams[slot], team.ids);
}

uint16_t ROST_teamplayerid(uint16_t teamid, int n) {
    int slot = ROST_leagueslot(teamid);
    if (!attached || slot < 0 || n < 0 || n >= ROSTER_SLOTS) return PLAYERID_NONE;
    return attached->teams[slot].ids[n];
}

// Mode 1 loads the "CREA" chunk into the table, and a failed read gives an empty table of 255s.
// Calling it again in mode 1 reads the chunk afresh over unsaved changes. Any other mode writes
// the table back to `saveslot` and frees it; with no table held, nothing is written.
void ROST_usecreatedonly(int mode, int saveslot) {
    if (mode == 1) {
        if (!createdtable) createdtable = static_cast<CreatedPlayerTable*>(MEM_alloc(0, sizeof(CreatedPlayerTable)));
        if (createdtable && !SAVE_readblock(createdtable, saveslot, "CREA"))
            std::memset(createdtable, 255, sizeof(CreatedPlayerTable));
    } else if (createdtable) {
        SAVE_writeblock(createdtable, saveslot, "CREA");
        MEM_free(0, createdtable);
        createdtable = nullptr;
    }
    createdmode = mode;
    publish();
}

// Mode 1 attaches the slot's block and loads its created table; other modes undo both. Leaving
// must name the slot used on entry, since the table is written to the slot passed here.
void ROST_usecreated(int mode, int saveslot) {
    if (mode == 1) {
        ROST_attach(saveslot);
        ROST_usecreatedonly(1, saveslot);
        createdslot = saveslot;
    } else {
        if (attached) ROST_release(saveslot);
        ROST_usecreatedonly(mode, saveslot);
        createdslot = 2;
    }
    createdmode = mode;
    publish();
}

// Entering created mode on the source makes its block the attached one, so ROST_load copies the
// source's free agents into the destination.
void ROST_storecreated(int destination, int source) {
    ROST_usecreated(1, source);
    ROST_load(destination, 1);
    // Must follow ROST_load, which has just filled the destination's "CREA" chunk with 255.
    if (createdtable) SAVE_writeblock(createdtable, destination, "CREA");
    ROST_usecreated(0, source);
}

int ROST_createdmode() { return createdmode; }

const RosterHeader& ROST_header() { return header; }
void ROST_setheader(const RosterHeader& replacement) { header = replacement; }
DepthChart* DEPTH_leaguecharts() { return storedcharts; }
DepthChart* DEPTH_leagueslot(int n) { return n >= 0 && n < int(ROSTF_CHARTCOUNT) ? &storedcharts[n] : nullptr; }

// The id is used directly as a chart number, not looked up in leagueteams.
bool TEAM_getinfoslot(uint16_t teamid, DepthChart& out) {
    if (!chartspresent || teamid >= ROSTF_CHARTCOUNT) return false;
    out = storedcharts[teamid];
    return true;
}

// Charts 0..30 exist; slot 31 names no chart and is ignored.
void TEAM_setinfoslot(int n, const DepthChart& chart) {
    if (n >= 0 && n < int(ROSTF_CHARTCOUNT)) storedcharts[n] = chart;
}

bool ROST_hascustom() { return chartspresent != 0; }
void ROST_setcustom() { chartspresent = 1; }
// The charts themselves stay in memory; clearing the flag lets the next ROST_open or ROST_load
// fill them anew.
void ROST_clearcustom() { chartspresent = 0; }

// ---------------------------------------------------------------------------------------------
// Player lists

PlayerList* PLIST_new(uint16_t capacity) {
    auto* list = static_cast<PlayerList*>(MEM_alloc(0, sizeof(PlayerList)));
    // Capacity 0 still allocates one element, to avoid asking for zero bytes, but the list itself
    // stays at capacity 0 and takes no entries.
    uint32_t room = std::max<uint32_t>(capacity, 1);
    list->capacity = capacity;
    list->count = 0;
    list->values = static_cast<uint32_t*>(MEM_alloc(0, room * sizeof(uint32_t)));
    list->keys = static_cast<int32_t*>(MEM_alloc(0, room * sizeof(int32_t)));
    return list;
}

void PLIST_free(PlayerList* list) {
    if (!list) return;
    MEM_free(0, list->values);
    MEM_free(0, list->keys);
    MEM_free(0, list);
}

// Resets the whole filter, including the exclusions and threshold, so PLIST_setsource has to be
// called after it. The pointers are borrowed and must outlive the filter's use.
void PFILTER_init(PlayerFilter* filter, uint32_t flags, const uint8_t* descriptor, uint16_t selector,
                  const TeamRecord* team) {
    if (!filter) return;
    *filter = PlayerFilter{};
    filter->flags = flags;
    filter->descriptor = descriptor;
    filter->selector = selector;
    filter->team = team;
}

void PLIST_setsource(PlayerFilter* filter, const uint8_t* exclusionbits, const uint8_t* exclusionbytes,
                     int32_t threshold) {
    if (!filter) return;
    filter->exclusionbits = exclusionbits;
    filter->exclusionbytes = exclusionbytes;
    filter->threshold = threshold;
}

// Keys and values are parallel arrays and must move together, or a key would end up with another
// player's value.
static void exchange(PlayerList* list, int a, int b) {
    std::swap(list->keys[a], list->keys[b]);
    std::swap(list->values[a], list->values[b]);
}

// Not stable: in descending order, keys 5, 5, 9 swap the first with the last, which reverses the
// two equal entries.
static void exchangesort(PlayerList* list, bool ascending) {
    for (int i = 0; i < list->count; ++i)
        for (int k = i + 1; k < list->count; ++k)
            if (ascending ? list->keys[i] > list->keys[k] : list->keys[i] < list->keys[k]) exchange(list, i, k);
}

// Partitions around the middle key, recurses into the left part and loops on the right. The pivot
// is copied because exchanges can move it. Descending 4, 9, 7 has pivot 9: the first two swap to
// 9, 4, 7, then the right part 4, 7 swaps to give 9, 7, 4.
static void quicksort(PlayerList* list, int first, int last, bool ascending) {
    const int32_t* keys = list->keys;
    while (first < last) {
        int32_t pivot = keys[(first + last) / 2];
        int i = first, j = last;
        while (i <= j) {
            if (ascending) {
                while (keys[i] < pivot && i < last) ++i;
                while (keys[j] > pivot && j > first) --j;
            } else {
                while (keys[i] > pivot && i < last) ++i;
                while (keys[j] < pivot && j > first) --j;
            }
            if (i <= j) {
                if (i != j) exchange(list, i, j);
                ++i;
                --j;
            }
        }
        if (first < j) quicksort(list, first, j, ascending);
        first = i;
    }
}

// The low four bits of `mode` choose ascending when nonzero, and bits 8 to 11 the method: 0x101 is
// an ascending quicksort. Methods other than 0 and 1 leave the order alone, as does a list shorter
// than two.
void PLIST_sort(PlayerList* list, int mode) {
    if (!list || list->count < 2) return;
    bool ascending = (mode & 0xF) != 0;
    switch ((mode >> 8) & 0xF) {
    case 0: exchangesort(list, ascending); break;
    case 1: quicksort(list, 0, list->count - 1, ascending); break;
    default: break;
    }
}

// Keeps an ordered list of the best `capacity` entries, placing a new one after those with an
// equal key. With capacity 3 and descending keys 9, 7, 5, a new 7 goes to place 2 and pushes out
// the 5, while a new 4 would go to place 3 and is dropped.
void PLIST_insert(PlayerList* list, uint32_t value, int32_t key, bool ascending) {
    if (!list || list->capacity == 0) return;
    int at = 0;
    while (at < list->count && !(ascending ? list->keys[at] > key : list->keys[at] < key)) ++at;
    if (at >= list->capacity) return;
    // Dropping the last entry before the shift keeps the first write inside the arrays.
    if (list->count == list->capacity) --list->count;
    for (int k = list->count; k > at; --k) {
        list->keys[k] = list->keys[k - 1];
        list->values[k] = list->values[k - 1];
    }
    list->keys[at] = key;
    list->values[at] = value;
    ++list->count;
}

// A negative slot passes, so a player whose team has no league slot is not shut out by the
// conference filter. Otherwise the division, 0 to 2, shifts the conference's first flag to the one
// that must be set.
bool PFILTER_teamok(int slot, uint32_t flags) {
    if (slot < 0) return true;
    if (slot >= leaguecount || slot >= LEAGUE_SLOTS) return false;
    const TeamEntry* team = TEAM_headerptr(leagueteams[slot]);
    if (!team || team->header.division > 2) return false;
    if (team->header.conference == 1) return (flags & (PFILTER_CONF1DIV0 << team->header.division)) != 0;
    if (team->header.conference == 0) return (flags & (PFILTER_CONF0DIV0 << team->header.division)) != 0;
    return false;
}

// Applies the filter's tests in turn and leaves the player's record in `record`, which playerkey
// then uses. In league mode the player is found by `id` and `teamslot` is ignored; in team mode
// the record comes from the roster slot.
bool PLIST_playerok(const PlayerFilter* filter, uint16_t id, int teamslot, PlayerEntry& record) {
    if (!filter) return false;
    uint32_t flags = filter->flags;
    bool league = (flags & PFILTER_LEAGUE) != 0;
    if (league) {
        record = *ROST_player(id);
        // Works on the caller's copy, so the shared league record keeps its own values.
        if (LEAGUE_franchiseactive() && RosterHooks.franchiserecord) RosterHooks.franchiserecord(id, record);
    } else {
        if (!filter->team || teamslot < 0 || teamslot >= ROSTER_SLOTS) return false;
        record = filter->team->players[teamslot];
    }
    // Exclusion tables are indexed by player id in a league list but by roster slot in a team
    // list. In the bit form, index 21 is bit 5 of byte 2.
    uint32_t index = league ? id : uint32_t(teamslot);
    if ((flags & PFILTER_EXCLUDEBYTES) && filter->exclusionbytes && filter->exclusionbytes[index]) return false;
    if ((flags & PFILTER_EXCLUDEBITS) && filter->exclusionbits && (filter->exclusionbits[index >> 3] >> (index & 7) & 1))
        return false;
    if ((flags & PFILTER_ROOKIES) && record.ratings[RATING_YEARSPRO] != 0) return false;
    if (league) {
        // The player's team comes from the player index, since trades, releases and signings move
        // players away from the slots their ids were given in; without an index, league ids
        // 0..1704 belong to the league slot of their number and every other player to no team.
        bool onteam;
        int slot;
        if (PIDX_isopen()) {
            uint8_t teamid = PIDX_team(id);
            onteam = teamid != PIDX_NONE;
            slot = onteam ? ROST_leagueslot(teamid) : -1;
        } else {
            onteam = id <= PLAYERID_LEAGUELAST;
            slot = id / ROSTER_SLOTS;
        }
        if (!onteam) {
            if (!(flags & PFILTER_FREEAGENTS)) return false;
        } else if ((flags & PFILTER_CONFERENCES) && !PFILTER_teamok(slot, flags)) {
            return false;
        }
    }
    if (flags & PFILTER_POSITION) {
        // Selectors 23 and 24 are not position codes: they test the two top bits of the position
        // byte. Codes below 23 must match exactly.
        if (filter->selector == 23 && !(record.position & 0x80)) return false;
        if (filter->selector == 24 && !(record.position & 0x40)) return false;
        if (filter->selector < 23 && PLAYER_poscode(record) != filter->selector) return false;
    }
    // Without the `available` hook nobody counts as injured, so the list comes out empty.
    if ((flags & PFILTER_INJURED) && (!RosterHooks.available || RosterHooks.available(id))) return false;
    if (flags & PFILTER_GROUP) {
        bool in = RosterHooks.ingroup ? RosterHooks.ingroup(filter->selector, PLAYER_poscode(record))
                                      : POS_ingroupcode(filter->selector, PLAYER_poscode(record));
        if (!in) return false;
    }
    if (flags & PFILTER_THRESHOLD) {
        // With this flag the pointer holds a request, not exclusions: byte 2 is the category
        // unless it is 255, in which case byte 1 is. The value must be strictly above the
        // threshold, and the plain statistic test is then skipped.
        const uint8_t* request = filter->exclusionbytes;
        int category = request ? (request[2] == 255 ? request[1] : request[2]) : 0;
        int32_t value = RosterHooks.categoryvalue
                            ? RosterHooks.categoryvalue(id, category, (flags & PFILTER_CAREER) != 0)
                            : 0;
        if (value <= filter->threshold) return false;
    } else if (flags & PFILTER_STAT) {
        int32_t value = RosterHooks.statvalue ? RosterHooks.statvalue(filter->descriptor, id, record, flags) : 0;
        if (value == 0) return false;
    }
    if (!league && filter->team->ids[teamslot] == PLAYERID_NONE) return false;
    return true;
}

// Picks the sort key in the order depth rank, position rating, statistic; the first flag found
// decides. A missing team or slot gives depth rank 255.
static int32_t playerkey(const PlayerFilter* filter, uint16_t id, int teamslot, const PlayerEntry& record) {
    uint32_t flags = filter->flags;
    if (flags & PFILTER_DEPTHKEY)
        return filter->team && teamslot >= 0 ? DEPTH_firstrank(*filter->team, teamslot, filter->selector) : 255;
    if (flags & PFILTER_RATINGKEY) return PLAYER_ratingclamped(&record, 0, filter->selector, RATING_POSITION);
    int32_t key = RosterHooks.statvalue ? RosterHooks.statvalue(filter->descriptor, id, record, flags) : 0;
    if ((flags & PFILTER_LEAGUE) && (flags & PFILTER_STAT) && filter->descriptor && filter->descriptor[0] == 2) {
        uint32_t bits = uint32_t(key);
        // When either 16-bit half has its top bit set, both halves go down by one: 0x80050003
        // becomes 0x80040002. With a low half of 0, subtracting 1 already borrows from the upper
        // half, so 0x80050000 becomes 0x8004FFFF; subtracting 0x10001 would lower the upper half
        // twice.
        if (bits & 0x80008000u) key = int32_t((bits & 0xFFFF) ? bits - 0x10001u : bits - 1u);
    }
    return key;
}

// The caller must release the result with PLIST_free. In insertion mode (2 in bits 8 to 11) every
// candidate is weighed and the best `capacity` are kept; otherwise collecting stops once the list
// is full and those entries are sorted, so they need not be the best.
PlayerList* PLIST_sorted(const PlayerFilter* filter, uint16_t capacity, int mode) {
    PlayerList* list = PLIST_new(capacity);
    if (!filter) return list;
    bool insertion = ((mode >> 8) & 0xF) == 2;
    bool ratinglist = (filter->flags & (PFILTER_RATINGKEY | PFILTER_DEPTHKEY)) != 0;
    // Rating and depth lists run in descending order; a statistic's descriptor chooses ascending
    // through a nonzero byte 3. The low bits of `mode` play no part.
    int order = ratinglist || !filter->descriptor ? 0 : filter->descriptor[3];
    bool league = (filter->flags & PFILTER_LEAGUE) != 0;
    PlayerEntry record;
    auto consider = [&](uint16_t id, int slot) {
        if (!PLIST_playerok(filter, id, slot, record)) return;
        int32_t key = playerkey(filter, id, slot, record);
        // A league list stores player ids and a team list stores roster slots, so readers must
        // know which kind they hold.
        uint32_t value = league ? id : uint32_t(slot);
        if (insertion) {
            PLIST_insert(list, value, key, order != 0);
        } else {
            list->keys[list->count] = key;
            list->values[list->count] = value;
            ++list->count;
        }
    };
    if (league) {
        int limit = RosterHooks.seasonstats && RosterHooks.seasonstats() ? 880 : LEAGUE_PLAYERS;
        uint16_t id = PLAYERID_NONE;
        for (int n = 0; n < limit; ++n) {
            if (!insertion && list->count >= list->capacity) break;
            // With the hook, the walk starts from PLAYERID_NONE and ends when that comes back; `n`
            // then merely counts steps and bounds the loop.
            id = RosterHooks.nextlisted ? RosterHooks.nextlisted(id) : uint16_t(n);
            if (id == PLAYERID_NONE) break;
            consider(id, -1);
        }
    } else if (filter->team) {
        for (int slot = 0; slot < ROSTER_SLOTS; ++slot) {
            if (!insertion && list->count >= list->capacity) break;
            consider(filter->team->ids[slot], slot);
        }
    }
    if (!insertion) PLIST_sort(list, (mode & 0xF00) | (order ? 1 : 0));
    return list;
}

// Values are indexes into `records`, and a negative `position` accepts any. The capacity equals
// the clamped count, so the arrays cannot overflow.
PlayerList* PLIST_build(const PlayerEntry* records, int count, int selector, int position,
                        const uint8_t* exclusionbits) {
    count = std::clamp(count, 0, 0xFFFF);
    PlayerList* list = PLIST_new(uint16_t(count));
    for (int i = 0; records && i < count; ++i) {
        // Lets the frame hook run once per 100 records, at 99, 199 and so on. It comes before the
        // skips so that filtered records count too.
        if (i % 100 == 99 && RosterHooks.frame) RosterHooks.frame();
        if (PLAYER_isempty(records[i])) continue;
        if (position >= 0 && PLAYER_poscode(records[i]) != position) continue;
        if (exclusionbits && (exclusionbits[i >> 3] >> (i & 7) & 1)) continue;
        list->keys[list->count] = PLAYER_rating(records, i, selector);
        list->values[list->count] = uint32_t(i);
        ++list->count;
    }
    PLIST_sort(list, PLIST_QUICK);
    return list;
}

// Takes league slots in order until the list is full and sorts afterwards, so a capacity below the
// number of accepted teams gives the first ones, not the best.
PlayerList* PLIST_teamsbystat(const PlayerFilter* filter, uint16_t capacity, int mode) {
    PlayerList* list = PLIST_new(capacity);
    if (!filter) return list;
    for (int slot = 0; slot < leaguecount && slot < LEAGUE_SLOTS && list->count < list->capacity; ++slot) {
        if ((filter->flags & PFILTER_CONFERENCES) && !PFILTER_teamok(slot, filter->flags)) continue;
        list->keys[list->count] =
            RosterHooks.teamstatvalue ? RosterHooks.teamstatvalue(filter->descriptor, slot, filter->flags) : 0;
        list->values[list->count] = uint32_t(slot);
        ++list->count;
    }
    int category = 0;
    if (filter->descriptor)
        category = (filter->flags & PFILTER_TEAMSTATBYTE) ? filter->descriptor[1] + 5 : filter->descriptor[0];
    // These categories list the smallest value first. With the byte flag, a descriptor byte 1 of 3
    // gives category 8 and so ascending order; no descriptor gives category 0 and descending.
    bool ascending = category == 1 || category == 4 || category == 8 || (category >= 23 && category <= 30) ||
                     category == 33 || category == 34;
    PLIST_sort(list, (mode & 0xF00) | (ascending ? 1 : 0));
    return list;
}

// ---------------------------------------------------------------------------------------------
// Roster changes

static void writeback(const TeamRecord& team) {
    if (attached) ROST_copyteam(attached, team);
}

// Swaps the ids and records of two roster slots, with the statistics hook told by league slot, -1
// for a team outside the league. The depth charts are not altered.
void TEAM_tradeplayers(int slota, int slotb, TeamRecord& a, TeamRecord& b) {
    if (slota < 0 || slota >= ROSTER_SLOTS || slotb < 0 || slotb >= ROSTER_SLOTS) return;
    if (RosterHooks.swapstats)
        RosterHooks.swapstats(ROST_leagueslot(a.header.teamid), slota, ROST_leagueslot(b.header.teamid), slotb);
    std::swap(a.ids[slota], b.ids[slotb]);
    std::swap(a.players[slota], b.players[slotb]);
    writeback(a);
    writeback(b);
}

void ROST_removeplayer(TeamRecord& team, int slot) {
    if (slot < 0 || slot >= ROSTER_SLOTS) return;
    uint16_t id = team.ids[slot];
    // Done before the shift below, while `ids` still shows the old places: a player at r is
    // reported as moving to r - 1. The removed player goes to team 255 only if he is already in
    // the free agent list, so he must be added there before this call.
    if (LeagueHooks.moveplayer) {
        int entry = id == PLAYERID_NONE ? -1 : ROST_freeagentfind(id);
        if (entry >= 0) LeagueHooks.moveplayer(id, 255, uint16_t(entry));
        for (int r = slot + 1; r < ROSTER_SLOTS; ++r)
            if (team.ids[r] != PLAYERID_NONE) LeagueHooks.moveplayer(team.ids[r], team.header.teamid, uint16_t(r - 1));
    }
    for (int r = slot; r + 1 < ROSTER_SLOTS; ++r) {
        team.ids[r] = team.ids[r + 1];
        team.players[r] = team.players[r + 1];
    }
    team.ids[ROSTER_SLOTS - 1] = PLAYERID_NONE;
    // After the shift the last record still copies the one before it; the jersey value marks it as
    // empty.
    team.players[ROSTER_SLOTS - 1].jersey = JERSEY_EMPTY;
    writeback(team);
}

// Uses the first slot without an id and returns 0, with the team unchanged, when the roster is
// full. It does not take the player off the free agent list.
int ROST_addplayer(TeamRecord& team, uint16_t id, bool keepstats) {
    int slot = 0;
    while (slot < ROSTER_SLOTS && team.ids[slot] != PLAYERID_NONE) ++slot;
    if (slot == ROSTER_SLOTS) return 0;
    team.ids[slot] = id;
    if (keepstats) {
        if (LeagueHooks.moveplayer) LeagueHooks.moveplayer(id, team.header.teamid, uint16_t(slot));
    } else if (RosterHooks.clearstats) {
        RosterHooks.clearstats(ROST_leagueslot(team.header.teamid), slot);
    }
    // A copy, so the franchise hook below changes this team's record and not the shared one.
    team.players[slot] = *ROST_player(id);
    if (LEAGUE_franchiseactive() && RosterHooks.franchiserecord) RosterHooks.franchiserecord(id, team.players[slot]);
    writeback(team);
    return 1;
}
