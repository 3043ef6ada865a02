/*
 * Reads, checks, writes and edits roster files, which hold a table of entries leading to the team
 * table, the players of each team, the extra players, a header and depth charts. ROSTF_check
 * accepts raw bytes and describes them in a view, and ROSTF_encode builds the same layout from
 * memory. Editing works on one static store of players and statistics, while the team table,
 * header and charts stay in the roster database. beginrosteredit must fill that store first, and
 * endrosteredit saves or drops the work and frees it. A player's id is his position in the whole
 * list, so inserting or deleting one renumbers those after him.
 */
#include "league/rosterfile.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/depthchart.h"
#include "league/rosterdb.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// ROST_validfile accepts a file only if team 0 bears this name, so a file with that team renamed
// drops out of the file lists.
const char ROSTF_FIRSTTEAMNAME[] = "Harriers";

// ---------------------------------------------------------------------------------------------
// Format

uint16_t STATSREC_value(const PlayerStatsRec& stats, int n) {
    // A record holds ROSTF_STATSSIZE / 2 values; an index outside them reads as 0 instead of
    // running past the array.
    if (n < 0 || n >= int(ROSTF_STATSSIZE / 2)) return 0;
    // Statistics are stored high byte first, unlike the header and entry table: bytes 01 02 read
    // as 258.
    return uint16_t(stats.bytes[2 * n] << 8 | stats.bytes[2 * n + 1]);
}

// Must keep the byte order of STATSREC_value; an index outside the record is ignored.
void STATSREC_setvalue(PlayerStatsRec& stats, int n, uint16_t value) {
    if (n < 0 || n >= int(ROSTF_STATSSIZE / 2)) return;
    stats.bytes[2 * n] = uint8_t(value >> 8);
    stats.bytes[2 * n + 1] = uint8_t(value);
}

// Works byte by byte, so the file is little-endian on any host and p needs no alignment. Bits
// above 16 are dropped, which put32 relies on when it passes the whole value for the low half.
static void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
static void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
static uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Low half first: bytes 78 56 34 12 give 0x5678 | 0x1234 << 16 = 0x12345678. The cast comes before
// the shift so that the high half is not shifted as a signed int.
static uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }

// The offsets are the file format and must match ROST_headerfrombytes field for field. Writing
// each field apart keeps struct padding and host byte order out of the file.
void ROST_headertobytes(const RosterHeader& h, std::span<uint8_t, ROSTF_HEADERSIZE> out) {
    uint8_t* p = out.data();
    p[0] = h.day;
    p[1] = h.month;
    put16(p + 2, h.year);
    p[4] = h.millisecond;
    p[5] = h.second;
    p[6] = h.minute;
    p[7] = h.hour;
    put32(p + 8, h.fileid);
    put16(p + 12, h.kept12);
    put16(p + 14, h.charts);
    put32(p + 16, h.kept16);
    put16(p + 20, h.recordcount);
    put16(p + 22, h.kept22);
    put32(p + 24, h.extracount);
    put32(p + 28, h.firstextra);
    put32(p + 32, h.kept32);
}

// Takes the values as they come; ROSTF_check compares the counts with the entries afterwards.
void ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE> in, RosterHeader& h) {
    const uint8_t* p = in.data();
    h.day = p[0];
    h.month = p[1];
    h.year = get16(p + 2);
    h.millisecond = p[4];
    h.second = p[5];
    h.minute = p[6];
    h.hour = p[7];
    h.fileid = get32(p + 8);
    h.kept12 = get16(p + 12);
    h.charts = get16(p + 14);
    h.kept16 = get32(p + 16);
    h.recordcount = get16(p + 20);
    h.kept22 = get16(p + 22);
    h.extracount = get32(p + 24);
    h.firstextra = get32(p + 28);
    h.kept32 = get32(p + 32);
}

// Goes through the file form, so word n means bytes 4n to 4n + 3 of the stored header whatever the
// struct layout: word 6 is extracount, word 7 firstextra. A number outside the header gives 0.
uint32_t ROST_headerword(const RosterHeader& header, int n) {
    if (n < 0 || n >= int(ROSTF_HEADERSIZE / 4)) return 0;
    uint8_t bytes[ROSTF_HEADERSIZE];
    ROST_headertobytes(header, std::span<uint8_t, ROSTF_HEADERSIZE>(bytes));
    return get32(bytes + 4 * n);
}

// Returns false in every case, so a check can report and leave in one statement. Formats may use
// fewer than the three numbers, since printf ignores surplus arguments. Without an error buffer
// the refusal is silent.
static bool refuse(char* error, size_t errorsize, const char* name, const char* format, uint32_t a = 0,
                   uint32_t b = 0, uint32_t c = 0) {
    if (error && errorsize) {
        char reason[160];
        std::snprintf(reason, sizeof reason, format, a, b, c);
        std::snprintf(error, errorsize, "ROSTER FILE %s REFUSED: %s", name ? name : "?", reason);
    }
    return false;
}

// A text field of a team header must end within its room.
static bool textok(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The checks run from the outside in, and later ones rely on earlier ones having passed. The view
// is written only when all of them succeed, so a refused file leaves the caller's view untouched.
// The view points into the given bytes, which must therefore outlive it.
bool ROSTF_check(const uint8_t* bytes, size_t size, const char* name, RosterFileView* view, char* error,
                 size_t errorsize) {
    RosterFileView v{};
    if (!bytes || size < ROSTF_TABLESIZE)
        return refuse(error, errorsize, name, "%u BYTES IS TOO SHORT FOR THE ENTRY TABLE", uint32_t(size));
    // Offsets and sizes are 32-bit from here on; a larger size would wrap in the cast below.
    if (size > UINT32_MAX) return refuse(error, errorsize, name, "FILE TOO LARGE");
    v.bytes = bytes;
    v.size = uint32_t(size);
    for (uint32_t i = 0; i < ROSTF_ENTRIES; ++i) {
        ArchiveEntry entry = ARC_tableentry(bytes, i);
        // Players and teams are read straight from the file's bytes, which a packed entry would
        // not allow.
        if (ARC_ispacked(entry)) return refuse(error, errorsize, name, "ENTRY %u IS PACKED", i);
        // An entry may not overlap the table itself, and this holds for empty entries too.
        if (!ARC_checkentry(entry, size) || entry.offset < ROSTF_TABLESIZE)
            return refuse(error, errorsize, name, "ENTRY %u (OFFSET %u, SIZE %u) LIES OUTSIDE THE FILE", i,
                          entry.offset, entry.size);
        v.offset[i] = entry.offset;
        v.entrysize[i] = entry.size;
    }

    uint32_t teambytes = v.entrysize[0];
    if (teambytes % TEAM_ENTRYSIZE != 0)
        return refuse(error, errorsize, name, "TEAM TABLE SIZE %u IS NOT A WHOLE NUMBER OF TEAMS", teambytes);
    // The division is exact, because the remainder was refused just above.
    uint32_t teams = teambytes / TEAM_ENTRYSIZE;
    if (teams < uint32_t(LEAGUE_SLOTS) || teams > ROSTF_TEAMS)
        return refuse(error, errorsize, name, "TEAM COUNT %u IS NOT %u..%u", teams, LEAGUE_SLOTS, ROSTF_TEAMS);
    v.teamcount = uint16_t(teams);

    uint32_t players = 0;
    // Entry t + 1 holds the players of team t; entry 0 is the team table. All ROSTF_TEAMS entries
    // are visited, even those beyond the team count.
    for (uint32_t t = 0; t < ROSTF_TEAMS; ++t) {
        uint32_t bytesize = v.entrysize[t + 1];
        if (bytesize % ROSTF_ELEMENTSIZE != 0)
            return refuse(error, errorsize, name, "PLAYER ENTRY %u SIZE %u IS NOT A WHOLE NUMBER OF ELEMENTS",
                          t + 1, bytesize);
        uint32_t count = bytesize / ROSTF_ELEMENTSIZE;
        if (count > uint32_t(ROSTER_SLOTS))
            return refuse(error, errorsize, name, "TEAM %u HAS %u PLAYERS, MORE THAN %u", t, count, ROSTER_SLOTS);
        // A team number past the end of the team table must have an empty player entry, or its
        // players would belong to no list.
        if (t >= teams && count != 0)
            return refuse(error, errorsize, name, "TEAM %u HAS PLAYERS BUT NO TEAM ENTRY", t);
        v.playercount[t] = uint16_t(count);
        players += count;
    }
    // Extra players follow the last team player, so the sum is the first extra id. With 1700 team
    // players and 100 extras, ids 0..1699 belong to teams and 1700..1799 are extras.
    v.firstextra = players;
    uint32_t extrabytes = v.entrysize[ROSTF_EXTRAENTRY];
    if (extrabytes % ROSTF_ELEMENTSIZE != 0)
        return refuse(error, errorsize, name, "EXTRA-PLAYER SIZE %u IS NOT A WHOLE NUMBER OF ELEMENTS", extrabytes);
    uint32_t extras = extrabytes / ROSTF_ELEMENTSIZE;
    if (extras > ROSTF_EXTRAMAX)
        return refuse(error, errorsize, name, "%u EXTRA PLAYERS, MORE THAN %u", extras, ROSTF_EXTRAMAX);
    v.extracount = uint16_t(extras);

    // The size must be proved before the fixed-size span below is made over these bytes.
    if (v.entrysize[ROSTF_HEADERENTRY] != ROSTF_HEADERSIZE)
        return refuse(error, errorsize, name, "HEADER SIZE %u IS NOT %u", v.entrysize[ROSTF_HEADERENTRY],
                      ROSTF_HEADERSIZE);
    ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE>(bytes + v.offset[ROSTF_HEADERENTRY],
                                                                    ROSTF_HEADERSIZE),
                         v.header);
    uint32_t chartbytes = v.entrysize[ROSTF_CHARTSENTRY];
    if (chartbytes != 0 && chartbytes != ROSTF_CHARTSSIZE)
        return refuse(error, errorsize, name, "CHART SIZE %u IS NOT %u", chartbytes, ROSTF_CHARTSSIZE);
    // Charts are optional: an empty entry is accepted, as long as the header does not claim that
    // charts are stored.
    v.haschartsentry = chartbytes == ROSTF_CHARTSSIZE;
    if (v.header.charts != 0 && !v.haschartsentry)
        return refuse(error, errorsize, name, "THE HEADER NAMES STORED CHARTS THAT ARE MISSING");
    // The header repeats counts that the entry sizes already give. They must agree, because the
    // editor later finds the extra players through the header alone.
    if (v.header.extracount != extras || v.header.firstextra != players)
        return refuse(error, errorsize, name, "HEADER COUNTS (%u EXTRA, FIRST %u) DISAGREE WITH THE ENTRIES",
                      v.header.extracount, v.header.firstextra);

    // Every team's list names its own elements, in order: the ids of a file are the positions of
    // the elements in entries 1..224 taken together.
    const uint8_t* table = bytes + v.offset[0];
    // The id that the current team's first player must have. If team 0 has 53 players, team 1's
    // list has to read 53, 54, 55 and so on.
    uint32_t start = 0;
    for (uint32_t t = 0; t < teams; ++t) {
        TeamEntry entry;
        TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(table + t * TEAM_ENTRYSIZE, TEAM_ENTRYSIZE),
                            entry);
        const TeamHeader& h = entry.header;
        // Names are used as C strings later, for example by ROST_validfile, so each needs its zero
        // byte inside its own field.
        if (!textok(h.name, sizeof h.name) || !textok(h.statname, sizeof h.statname) ||
            !textok(h.location1, sizeof h.location1) || !textok(h.location2, sizeof h.location2) ||
            !textok(h.shortname, sizeof h.shortname))
            return refuse(error, errorsize, name, "A NAME OF TEAM %u IS NOT TERMINATED", t);
        uint32_t count = v.playercount[t];
        for (uint32_t k = 0; k < uint32_t(ROSTER_SLOTS); ++k) {
            uint16_t id = entry.ids[k];
            // Slots after the last player must all be empty, so a list has no gap and no more ids
            // than the entry has elements.
            if (k >= count) {
                if (id != PLAYERID_NONE)
                    return refuse(error, errorsize, name, "TEAM %u LISTS %u PLAYERS BUT HAS %u", t, k + 1, count);
                continue;
            }
            // Tested before the order check so that an id naming no player at all gets its own
            // message.
            if (id >= players + extras)
                return refuse(error, errorsize, name, "ID %u OF TEAM %u IS NOT BELOW THE PLAYER COUNT %u", id, t,
                              players + extras);
            if (id != start + k)
                return refuse(error, errorsize, name, "ID %u OF TEAM %u DOES NOT NAME ITS PLAYER %u", id, t, start + k);
        }
        start += count;
    }
    if (view) *view = v;
    return true;
}

// Builds the whole file in memory, or returns an empty vector when the parts break the format. The
// tests mirror ROSTF_check, so the lists must already number the players consecutively, team by
// team.
std::vector<uint8_t> ROSTF_encode(const RosterFileParts& parts) {
    if (!parts.teams || parts.teamcount < LEAGUE_SLOTS || parts.teamcount > ROSTF_TEAMS ||
        parts.extracount > ROSTF_EXTRAMAX || !parts.charts)
        return {};
    uint32_t counts[ROSTF_TEAMS] = {};
    uint32_t players = 0;
    for (uint32_t t = 0; t < parts.teamcount; ++t) {
        const uint16_t* ids = parts.teams[t].ids;
        uint32_t count = 0;
        while (count < uint32_t(ROSTER_SLOTS) && ids[count] != PLAYERID_NONE) {
            // The running total is the only id allowed here: after 53 players in team 0, team 1
            // must start with 53.
            if (ids[count] != players + count) return {};
            ++count;
        }
        // The count stopped at the first empty slot; an id after that gap would be lost from the
        // file, so the parts are refused.
        for (uint32_t k = count; k < uint32_t(ROSTER_SLOTS); ++k)
            if (ids[k] != PLAYERID_NONE) return {};
        counts[t] = count;
        players += count;
    }
    uint32_t total = players + parts.extracount;
    // Missing arrays are acceptable only when there is no player to write.
    if (total && (!parts.players || !parts.stats)) return {};

    uint32_t sizes[ROSTF_ENTRIES] = {};
    sizes[0] = parts.teamcount * TEAM_ENTRYSIZE;
    // Teams beyond teamcount keep a count of 0 and so get an empty entry, as ROSTF_check demands.
    for (uint32_t t = 0; t < ROSTF_TEAMS; ++t) sizes[t + 1] = counts[t] * ROSTF_ELEMENTSIZE;
    sizes[ROSTF_EXTRAENTRY] = parts.extracount * ROSTF_ELEMENTSIZE;
    sizes[ROSTF_HEADERENTRY] = ROSTF_HEADERSIZE;
    sizes[ROSTF_CHARTSENTRY] = ROSTF_CHARTSSIZE;
    uint32_t filesize = ROSTF_TABLESIZE;
    for (uint32_t s : sizes) filesize += s;

    std::vector<uint8_t> out(filesize, 0);
    uint32_t offset = ROSTF_TABLESIZE;
    // Each entry starts where the one before ends: sizes of 100 and 40 put entry 1 at 100 and
    // entry 2 at 140 past the table. An empty entry shares its offset with the next one.
    for (uint32_t i = 0; i < ROSTF_ENTRIES; ++i) {
        put32(&out[i * 12], offset);
        put32(&out[i * 12 + 4], sizes[i]);
        put32(&out[i * 12 + 8], 0);
        offset += sizes[i];
    }
    uint8_t* p = out.data() + ROSTF_TABLESIZE;
    // From here p runs through the file without looking at the table, so the order of writing must
    // be the order of the entries: teams, players, extras, header, charts.
    for (uint32_t t = 0; t < parts.teamcount; ++t, p += TEAM_ENTRYSIZE)
        TEAM_entrytobytes(parts.teams[t], std::span<uint8_t, TEAM_ENTRYSIZE>(p, TEAM_ENTRYSIZE));
    // One loop covers all player entries, because parts.players holds the teams' players in id
    // order with the extras right behind them.
    for (uint32_t i = 0; i < total; ++i, p += ROSTF_ELEMENTSIZE) {
        PLAYER_tobytes(parts.players[i], std::span<uint8_t, PLAYER_ENTRYSIZE>(p, PLAYER_ENTRYSIZE));
        std::memcpy(p + PLAYER_ENTRYSIZE, parts.stats[i].bytes, ROSTF_STATSSIZE);
    }
    // The counts are taken from what was really written, not from the caller's header, so the file
    // agrees with itself.
    RosterHeader header = parts.header;
    header.extracount = parts.extracount;
    header.firstextra = players;
    ROST_headertobytes(header, std::span<uint8_t, ROSTF_HEADERSIZE>(p, ROSTF_HEADERSIZE));
    p += ROSTF_HEADERSIZE;
    // The charts are written even when the header's charts field is 0; on loading, that field
    // decides whether they are used.
    std::memcpy(p, parts.charts, ROSTF_CHARTSSIZE);
    return out;
}

// Keeps a name usable as a single file inside the roster folder: 1 to 63 characters, without
// separators, a drive colon or control characters. Two dots in a row are refused anywhere, so
// "A..B" fails too. The cast keeps characters above 127 from counting as negative and thus as
// below 32.
bool ROST_nameok(const char* name) {
    if (!name || !*name) return false;
    size_t length = std::strlen(name);
    if (length > 63) return false;
    if (std::strstr(name, "..")) return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The editor's store

namespace {
// The four blocks exist together or not at all. A null players pointer means that no editing is
// under way, and the functions below test just that.
struct EditStore {
    PlayerEntry* players;
    PlayerStatsRec* stats;
    PlayerEntry* backupplayers;
    DepthChart* backupcharts;
};
}  // namespace

static EditStore store;
// Handed out for PLAYERID_DELETED, so a caller that writes through the pointer does not change the
// database's own record.
static PlayerEntry deletedrecord;
// The one buffer behind getrosterplayercopy; its content lasts until the next successful call.
static PlayerEntry copyrecord;
static const char TEMPNAME[] = "__TEMP__";
static const char TEMPEXT[] = ".TMP";

// Clearing the pointers is what ends the editing state, since ROST_editing looks at nothing else.
static void freestore() {
    MEM_free(0, store.players);
    MEM_free(0, store.stats);
    MEM_free(0, store.backupplayers);
    MEM_free(0, store.backupcharts);
    store = EditStore{};
}

// Called after each full load and each successful write, so the backup charts are those of the
// last loaded or written file; endrosteredit returns to them when the edit is dropped.
static void refreshbackups() {
    if (!store.players) return;
    std::memcpy(store.backupplayers, store.players, sizeof(PlayerEntry) * ROSTF_MAXPLAYERS);
    std::memcpy(store.backupcharts, DEPTH_leaguecharts(), ROSTF_CHARTSSIZE);
}

bool ROST_editing() { return store.players != nullptr; }
PlayerEntry* getrosterplayers() { return store.players; }
PlayerStatsRec* getrosterstats() { return store.stats; }
const char* getrosterfilename() { return ROST_currentname(); }

// Held to the array size, so that a header value cannot lead an index past the store.
static uint32_t firstextra() { return std::min<uint32_t>(ROST_header().firstextra, ROSTF_MAXPLAYERS); }
// Bounded twice: by the limit on extra players and by the room left behind the team players.
static uint32_t extracount() {
    return std::min<uint32_t>(ROST_header().extracount, std::min<uint32_t>(ROSTF_EXTRAMAX, ROSTF_MAXPLAYERS - firstextra()));
}
// Copies the current header first, so that the date and the kept fields survive the change of the
// two counts.
static void setcounts(uint32_t first, uint32_t extras) {
    RosterHeader header = ROST_header();
    header.firstextra = first;
    header.extracount = extras;
    ROST_setheader(header);
}

// The parts are simply joined, so the data folder must already end in a separator, and the name
// should have passed ROST_nameok.
static std::string rosterpath(const char* name, const char* extension) {
    return ROST_datafolder() + "ROSTERS/" + name + (extension ? extension : "");
}

static std::string upper(std::string text) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 may
    // be; hence the cast.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Replaces the open file and the store's contents. A bad name or a missing store is noticed before
// anything closes, but once ROST_close has run, a failed open leaves the database closed while the
// store keeps its old players.
bool ROST_loadall(const char* name, const char* extension, bool writedate) {
    if (!ROST_nameok(name) || !store.players) return false;
    std::string file = std::string(name) + (extension ? extension : "");
    ROST_close();
    if (!ROST_open(file.c_str())) return false;
    // A record of 255 bytes has jersey 255 and counts as empty, so the places after the last
    // player read as free.
    std::fill_n(reinterpret_cast<uint8_t*>(store.players), sizeof(PlayerEntry) * ROSTF_MAXPLAYERS, uint8_t(255));
    std::memset(store.stats, 0, sizeof(PlayerStatsRec) * ROSTF_MAXPLAYERS);
    uint32_t index = 0;
    // Walking the entries in order without gaps makes the store index equal to the player's id in
    // the file.
    for (uint32_t entry = 1; entry <= ROSTF_EXTRAENTRY; ++entry) {
        uint32_t size = 0;
        const uint8_t* data = ROST_fileentry(entry, &size);
        // Only whole elements are taken, each a player record followed by its statistics.
        for (uint32_t e = 0; data && e + ROSTF_ELEMENTSIZE <= size && index < ROSTF_MAXPLAYERS;
             e += ROSTF_ELEMENTSIZE, ++index) {
            PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE>(data + e, PLAYER_ENTRYSIZE), store.players[index]);
            std::memcpy(store.stats[index].bytes, data + e + PLAYER_ENTRYSIZE, ROSTF_STATSSIZE);
        }
    }
    const RosterHeader& header = ROST_header();
    // Without a settings slot in use there is nowhere to keep the date, so it is skipped.
    if (writedate && SAVE_settingsslot >= 0) DATE_store(SAVE_settingsslot, header);
    if (header.charts != 0) {
        uint32_t size = 0;
        const uint8_t* charts = ROST_fileentry(ROSTF_CHARTSENTRY, &size);
        if (charts && size == ROSTF_CHARTSSIZE) std::memcpy(DEPTH_leaguecharts(), charts, ROSTF_CHARTSSIZE);
        ROST_setcustom();
    } else {
        // The chart memory is left as it was; the cleared flag tells ROST_editload to build new
        // charts.
        ROST_clearcustom();
    }
    // Has to follow the chart copy above, or the backup would hold the previous file's charts.
    refreshbackups();
    return true;
}

static void stamp(RosterHeader& header) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime may return null; the fields then keep their zeros instead of being read through a
    // null pointer.
    if (const std::tm* t = std::localtime(&seconds)) local = *t;
    header.day = uint8_t(local.tm_mday);
    // The C library counts months from 0 and years from 1900: tm_mon 0 is stored as 1, tm_year 100
    // as 2000.
    header.month = uint8_t(local.tm_mon + 1);
    header.year = uint16_t(local.tm_year + 1900);
    header.millisecond = uint8_t(millis);
    header.second = uint8_t(local.tm_sec);
    header.minute = uint8_t(local.tm_min);
    header.hour = uint8_t(local.tm_hour);
    // Records whether the charts in memory count as the league's own, which ROST_loadall reads
    // back to decide whether to use them.
    header.charts = ROST_hascustom() ? 1 : 0;
}

// Encodes everything before touching the disk, so rosters that break a limit leave the existing
// file alone. The stored date and the backups change only after the write has succeeded.
bool ROST_writefile(const char* name, const char* extension, bool writedate) {
    // Leaves before the message below, which prints the name with %s and must not get a null.
    if (!name || !*name) return false;
    if (!ROST_nameok(name) || !store.players || !ROST_isopen()) {
        format_message("ROST_writefile - ROSTER FILE %s NOT WRITTEN: BAD NAME OR NOTHING LOADED\n", name);
        return false;
    }
    RosterHeader header = ROST_header();
    // A file called TEMP, in any case, keeps the date and charts field of the loaded header. The
    // editor's own "__TEMP__" is a different name and is stamped.
    if (upper(name) != "TEMP") stamp(header);
    RosterFileParts parts{};
    parts.teams = ROST_teamtable();
    parts.teamcount = RosterState.teamcount;
    parts.players = store.players;
    parts.stats = store.stats;
    parts.extracount = extracount();
    parts.header = header;
    parts.charts = DEPTH_leaguecharts();
    std::vector<uint8_t> bytes = ROSTF_encode(parts);
    std::string path = rosterpath(name, extension);
    if (bytes.empty()) {
        format_message("ROST_writefile - ROSTER FILE %s NOT WRITTEN: THE ROSTERS BREAK THE FILE'S LIMITS\n", path.c_str());
        return false;
    }
    PLAT_makedirs((ROST_datafolder() + "ROSTERS").c_str());
    if (!PLAT_writefilesafely(path.c_str(), bytes.data(), bytes.size())) {
        format_message("ROST_writefile - ROSTER FILE %s NOT WRITTEN (ERROR %d); THE OLD FILE IS KEPT\n", path.c_str(),
                       PLAT_lasterror());
        return false;
    }
    // ROSTF_encode set the counts in its own copy of the header, so they are repeated here for the
    // stored date to match the file.
    header.extracount = parts.extracount;
    header.firstextra = firstextra();
    if (writedate && SAVE_settingsslot >= 0) DATE_store(SAVE_settingsslot, header);
    refreshbackups();
    return true;
}

bool ROST_deletefile(const char* name, const char* extension) {
    if (!ROST_nameok(name)) return false;
    return PLAT_delete(rosterpath(name, extension).c_str());
}

// Cuts at the first point, so "MINE.DAT" and "MINE.OLD.DAT" both become MINE.DAT. A name that
// starts with a point becomes empty, and ROST_writefile refuses it.
bool ROST_saveas(const char* name) {
    if (!name) return false;
    std::string cut(name);
    size_t point = cut.find('.');
    if (point != std::string::npos) cut.resize(point);
    // The file is replaced by the safe write's rename, never deleted first: a failed write keeps it.
    return ROST_writefile(cut.c_str(), ".DAT", true);
}

// Existing blocks are reused with their contents. If one of the four allocations fails, the others
// are given back, so the store is never half there.
static bool allocstore() {
    if (store.players) return true;
    store.players = static_cast<PlayerEntry*>(MEM_alloc(0, sizeof(PlayerEntry) * ROSTF_MAXPLAYERS));
    store.stats = static_cast<PlayerStatsRec*>(MEM_alloc(0, sizeof(PlayerStatsRec) * ROSTF_MAXPLAYERS));
    store.backupplayers = static_cast<PlayerEntry*>(MEM_alloc(0, sizeof(PlayerEntry) * ROSTF_MAXPLAYERS));
    store.backupcharts = static_cast<DepthChart*>(MEM_alloc(0, ROSTF_CHARTSSIZE));
    if (!store.players || !store.stats || !store.backupplayers || !store.backupcharts) {
        freestore();
        return false;
    }
    return true;
}

// Puts the store through a full write and reload, after which the temporary file is the open one
// and the file the user chose is no longer in use during editing.
static bool writeandloadtemp() {
    return ROST_writefile(TEMPNAME, TEMPEXT, false) && ROST_loadall(TEMPNAME, TEMPEXT, false);
}

bool beginrosteredit() {
    if (!allocstore()) return false;
    ROST_setcurrentname("ROSTDATA");
    if (!ROST_loadall("ROSTDATA", ".DAT", true)) {
        freestore();
        return false;
    }
    // Must come before the write: the stamp copies this flag into the temporary file's header, and
    // the reload then takes the charts back and sets the flag again.
    ROST_setcustom();
    if (!writeandloadtemp()) {
        freestore();
        return false;
    }
    return true;
}

bool ROST_editload(const char* name) {
    if (!store.players || !ROST_nameok(name)) return false;
    if (!ROST_loadall(name, ".DAT", true)) return false;
    // Set only after the load succeeded, so a failed one keeps the former name for the final save.
    ROST_setcurrentname(name);
    ROST_deletefile(TEMPNAME, TEMPEXT);
    // The file had no stored charts, so one is built for each of the first LEAGUE_SLOTS teams from
    // its players. The slot number serves as the team id here.
    if (!ROST_hascustom()) {
        PlayerEntry records[ROSTER_SLOTS];
        for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) {
            DepthChart& chart = *DEPTH_leagueslot(slot);
            // Emptied for each team, so that no player of the team before can get into this chart.
            std::fill_n(reinterpret_cast<uint8_t*>(records), sizeof records, uint8_t(255));
            ROST_readteamentry(uint16_t(slot), records);
            ROST_buildchart(records, chart);
        }
        ROST_setcustom();
        // ROST_loadall made its backup before these charts existed, so it is taken again.
        refreshbackups();
    }
    return writeandloadtemp();
}

// Saves or drops the edit, then reopens the named file in place of the temporary one. If the save
// fails, the reopening is skipped, but the temporary file and the store go all the same, so a
// false result also ends the edit.
bool endrosteredit(bool commit) {
    if (!store.players) return false;
    bool ok = true;
    std::string name = upper(ROST_currentname());
    if (commit) {
        // Edits made on top of ROSTDATA go to CURRENT, which leaves the ROSTDATA file itself
        // unchanged.
        if (name == "ROSTDATA") name = "CURRENT";
        ok = ROST_saveas(name.c_str());
        if (ok) ROST_setcurrentname(name.c_str());
    } else {
        // The charts live in the roster database and would survive freeing the store, so they are
        // put back by hand.
        std::memcpy(DEPTH_leaguecharts(), store.backupcharts, ROSTF_CHARTSSIZE);
    }
    if (ok) {
        std::string file = name + ".DAT";
        // Reopening also drops changes to the team table and header, which belong to the open
        // file.
        ROST_close();
        ok = ROST_open(file.c_str());
        if (ok) ROST_setcustom();
    }
    ROST_deletefile(TEMPNAME, TEMPEXT);
    freestore();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The files of the "ROSTERS" folder

namespace {
struct Listed {
    std::string name;
    uint64_t size;
};
}  // namespace

// A folder that cannot be read gives an empty list. Sorting gives the files a fixed order, so an
// index means the same file from call to call while the folder stays unchanged.
static std::vector<Listed> listfiles() {
    std::vector<Listed> found;
    std::vector<PlatDirEntry> entries;
    if (!PLAT_listdir((ROST_datafolder() + "ROSTERS").c_str(), &entries)) return found;
    for (const PlatDirEntry& entry : entries) {
        // Five characters is the shortest name with something before the extension, such as
        // "A.DAT".
        if (entry.directory || entry.name.size() < 5) continue;
        if (upper(entry.name.substr(entry.name.size() - 4)) != ".DAT") continue;
        found.push_back({entry.name, entry.size});
    }
    // Compares character codes, so lower-case names come after upper-case ones.
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return found;
}

// Reads and checks the complete file each time. The result is 0 for a file that is not accepted,
// otherwise a size figure; the callers in this module only test it against 0.
uint32_t ROST_validfile(const char* path) {
    std::vector<uint8_t> bytes = ROSTF_readfile(path);
    RosterFileView view;
    char error[256];
    if (bytes.empty() || !ROSTF_check(bytes.data(), bytes.size(), path, &view, error, sizeof error)) return 0;
    TeamEntry first;
    TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(bytes.data() + view.offset[0], TEAM_ENTRYSIZE), first);
    if (std::strncmp(first.header.name, ROSTF_FIRSTTEAMNAME, sizeof first.header.name) != 0) return 0;
    // Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
    auto round4 = [](uint32_t v) { return (v + 3) & ~3u; };
    return round4(view.entrysize[0]) + round4(view.entrysize[ROSTF_HEADERENTRY]) + 224 * round4(view.entrysize[1]);
}

// The index counts only files that pass ROST_validfile, in listing order. Each call lists the
// folder and checks files again up to the wanted one. On success the name in out is the full path.
static bool validbyindex(int index, Listed* out) {
    if (index < 0) return false;
    int n = 0;
    for (const Listed& file : listfiles()) {
        std::string path = ROST_datafolder() + "ROSTERS/" + file.name;
        if (!ROST_validfile(path.c_str())) continue;
        if (n++ == index) {
            *out = {path, file.size};
            return true;
        }
    }
    return false;
}

// Uses the same test as validbyindex, so the indexes 0 to count - 1 are the valid ones.
int ROST_countfiles() {
    int n = 0;
    for (const Listed& file : listfiles())
        if (ROST_validfile((ROST_datafolder() + "ROSTERS/" + file.name).c_str())) ++n;
    return n;
}

bool ROST_filebyindex(int index, char* shortname, size_t shortsize, char* fullname, size_t fullsize) {
    Listed file;
    if (!validbyindex(index, &file)) return false;
    std::string base = file.name.substr(file.name.find_last_of('/') + 1);
    // listfiles let through only names ending in the four characters of ".DAT", so cutting four is
    // correct.
    base = upper(base.substr(0, base.size() - 4));
    if (shortname && shortsize) std::snprintf(shortname, shortsize, "%s", base.c_str());
    // The folder part keeps its case: names are found case-insensitively, folders are not upper-cased.
    if (fullname && fullsize) std::snprintf(fullname, fullsize, "%s", file.name.c_str());
    return true;
}

// Here the index counts all non-empty .DAT files, without checking their contents. A size beyond
// 32 bits is reported as UINT32_MAX, and an index without a file as 0.
uint32_t ROST_filesize(int index) {
    int n = 0;
    for (const Listed& file : listfiles()) {
        if (file.size == 0) continue;
        if (n++ == index) return uint32_t(std::min<uint64_t>(file.size, UINT32_MAX));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Editor operations

PlayerEntry* getrosterplayer(uint16_t id) {
    if (id == PLAYERID_DELETED) {
        deletedrecord = *ROST_player(PLAYERID_DELETED);
        return &deletedrecord;
    }
    // In a franchise these ids stand for prospects, who are not in the store, so the store's
    // record of the same number must not be returned.
    if (LEAGUE_franchiseactive() && id >= PLAYERID_PROSPECTFIRST && id <= PLAYERID_PROSPECTLAST) return nullptr;
    if (!store.players || id >= ROSTF_MAXPLAYERS) return nullptr;
    // Points into the store itself: writes take effect at once, and after an insertion or deletion
    // the pointer may show a different player.
    return &store.players[id];
}

// A snapshot that edits do not reach; a caller needing two players at once must copy the first
// before asking for the second.
const PlayerEntry* getrosterplayercopy(uint16_t id) {
    const PlayerEntry* record = getrosterplayer(id);
    if (!record) return nullptr;
    copyrecord = *record;
    return &copyrecord;
}

void copyrosterplayer(uint16_t id, PlayerEntry& out) {
    const PlayerEntry* record = id == PLAYERID_NONE ? nullptr : getrosterplayer(id);
    if (record) {
        out = *record;
        return;
    }
    // With no record only these two fields are set, enough to mark the place as empty; the rest of
    // out keeps its old bytes.
    out.jersey = JERSEY_EMPTY;
    out.position = 255;
}

// Fills all 55 places in every case, with PLAYERID_NONE when no team table is open or the team id
// is beyond it.
void copyteamplayerids(uint16_t teamid, uint16_t* out) {
    if (!out) return;
    TeamEntry* teams = ROST_teamtable();
    uint16_t count = RosterState.teamcount;
    for (int k = 0; k < ROSTER_SLOTS; ++k)
        out[k] = teams && teamid < count ? teams[teamid].ids[k] : PLAYERID_NONE;
}

void copyplayersbyid(const uint16_t* ids, PlayerEntry* records) {
    if (!ids || !records) return;
    // Ends at the first empty id and leaves later records untouched, which is why callers fill the
    // array with 255 beforehand.
    for (int k = 0; k < ROSTER_SLOTS && ids[k] != PLAYERID_NONE; ++k) copyrosterplayer(ids[k], records[k]);
}

// Looks at the records themselves instead of the header's count, so an extra place that is empty
// is not counted.
int countcreatedplayers() {
    if (!store.players) return 0;
    uint32_t first = firstextra();
    int n = 0;
    for (uint32_t i = first; i < first + ROSTF_EXTRAMAX && i < ROSTF_MAXPLAYERS; ++i)
        if (!PLAYER_isempty(store.players[i])) ++n;
    return n;
}

// Plain arithmetic without a bound: with 1700 team players, n = 3 gives id 1703, whether or not
// that player exists.
uint16_t createdplayerid(int n) { return uint16_t(firstextra() + uint32_t(n)); }

// Appends behind the last extra player, so no existing id changes. The statistics are cleared
// because the place may hold leftovers. Returns 1 when added, 0 when full or not editing.
int addcreatedplayer(const PlayerEntry& record) {
    uint32_t extras = extracount();
    if (!store.players || extras >= ROSTF_EXTRAMAX || firstextra() + extras >= ROSTF_MAXPLAYERS) return 0;
    uint32_t at = firstextra() + extras;
    store.players[at] = record;
    std::memset(store.stats[at].bytes, 0, ROSTF_STATSSIZE);
    setcounts(firstextra(), extras + 1);
    return 1;
}

// Unlike addcreatedplayer this takes the statistics along. Returns the new number of extra
// players, or 255 when nothing was copied.
int copytocreatedplayer(uint16_t index) {
    uint32_t extras = extracount();
    if (!store.players || index >= ROSTF_MAXPLAYERS || extras >= ROSTF_EXTRAMAX ||
        firstextra() + extras >= ROSTF_MAXPLAYERS)
        return 255;
    uint32_t at = firstextra() + extras;
    store.players[at] = store.players[index];
    store.stats[at] = store.stats[index];
    setcounts(firstextra(), extras + 1);
    return int(extras + 1);
}

// Closes the gap by moving later extras down, so each of their ids drops by one. With first extra
// 1700 and 5 extras, deleting 1702 moves 1703 and 1704 down and empties 1704. Team lists need no
// change, as they name only players below the first extra.
void deletecreatedplayer(uint16_t id) {
    uint32_t first = firstextra(), extras = extracount();
    if (!store.players || id < first || id >= first + extras) return;
    uint32_t last = first + extras - 1;
    std::memmove(&store.players[id], &store.players[id + 1], sizeof(PlayerEntry) * (last - id));
    std::memmove(&store.stats[id], &store.stats[id + 1], sizeof(PlayerStatsRec) * (last - id));
    std::memset(&store.players[last], 255, sizeof(PlayerEntry));
    std::memset(&store.stats[last], 255, sizeof(PlayerStatsRec));
    setcounts(first, extras - 1);
}

static uint16_t fileteamcount() { return RosterState.teamcount; }

// Puts the player at the end of his team's stretch of the list, which moves everyone behind it up
// by one, extras included. Returns 0 without changes when the team is full, the store is full or
// nothing is being edited.
int insertrosterplayer(uint16_t teamid, const PlayerEntry& record) {
    TeamEntry* teams = ROST_teamtable();
    uint16_t count = fileteamcount();
    if (!store.players || !teams || teamid >= count) return 0;
    uint32_t first = firstextra(), extras = extracount();
    uint32_t total = first + extras;
    int listed = ROST_count(teams[teamid].ids);
    if (listed >= ROSTER_SLOTS || total >= ROSTF_MAXPLAYERS) return 0;
    // The new player's place: right after the team's last player; a team with none starts where
    // the teams before it end.
    uint32_t at = 0;
    // The sum includes the team itself: with 53 players in each of teams 0 and 1, a player added
    // to team 1 gets id 106, and the former 106 becomes 107.
    for (uint16_t t = 0; t <= teamid; ++t) at += uint32_t(ROST_count(teams[t].ids));
    std::memmove(&store.players[at + 1], &store.players[at], sizeof(PlayerEntry) * (total - at));
    std::memmove(&store.stats[at + 1], &store.stats[at], sizeof(PlayerStatsRec) * (total - at));
    // Ids must follow the records just moved. PLAYERID_NONE is left out, since adding 1 to it
    // would turn an empty slot into an id.
    for (uint16_t t = 0; t < count; ++t)
        for (uint16_t& id : teams[t].ids)
            if (id != PLAYERID_NONE && id >= at) ++id;
    // Comes after the renumbering, which would otherwise raise the new id as well.
    teams[teamid].ids[listed] = uint16_t(at);
    store.players[at] = record;
    std::memset(store.stats[at].bytes, 0, ROSTF_STATSSIZE);
    setcounts(first + 1, extras);
    return 1;
}

// Removes the player from the store and from every team list, and lowers all later ids by one to
// keep the numbering free of gaps. Extra players take the shorter way, as they are in no team
// list.
void deleterosterplayer(uint16_t id) {
    uint32_t first = firstextra(), extras = extracount();
    if (!store.players) return;
    if (id >= first) {
        deletecreatedplayer(id);
        return;
    }
    uint32_t last = first + extras - 1;
    std::memmove(&store.players[id], &store.players[id + 1], sizeof(PlayerEntry) * (last - id));
    std::memmove(&store.stats[id], &store.stats[id + 1], sizeof(PlayerStatsRec) * (last - id));
    std::memset(&store.players[last], 255, sizeof(PlayerEntry));
    std::memset(&store.stats[last], 0, sizeof(PlayerStatsRec));
    TeamEntry* teams = ROST_teamtable();
    for (uint16_t t = 0; teams && t < fileteamcount(); ++t) {
        uint16_t* ids = teams[t].ids;
        int out = 0;
        // Compacts the list in place: after deleting id 54, a list of 53, 54, 55 becomes 53, 54,
        // the second being the former 55. Writing never overtakes reading, because out is at most
        // k.
        for (int k = 0; k < ROSTER_SLOTS; ++k) {
            if (ids[k] == id) continue;
            uint16_t kept = ids[k];
            if (kept != PLAYERID_NONE && kept > id) --kept;
            ids[out++] = kept;
        }
        while (out < ROSTER_SLOTS) ids[out++] = PLAYERID_NONE;
    }
    // One team player fewer means that the extras start one place earlier; their number stays the
    // same.
    setcounts(first - 1, extras);
}

// Removes a player from the file's rosters and brings the team record, charts and attached block
// into line. The steps depend on order, because the deletion renumbers ids.
void releaserosterplayer(TeamRecord& team, int slot, int freeagententry) {
    if (!store.players || slot < 0 || slot >= ROSTER_SLOTS || team.ids[slot] == PLAYERID_NONE) return;
    uint16_t teamid = team.header.teamid;
    uint16_t id = team.ids[slot];
    // Called before the deletion, while the id still names this player. An entry of 255 means that
    // he is not moved to the free-agent list.
    if (freeagententry != 255 && LeagueHooks.moveplayer) LeagueHooks.moveplayer(id, 255, uint16_t(freeagententry));
    deleterosterplayer(id);
    int leagueslot = ROST_leagueslot(teamid);
    if (leagueslot >= 0) {
        // The league's chart is the one in the attached "ROST" entry; it becomes the stored chart.
        // The team record's own chart follows, as its ids are compacted below.
        RosterBlock* block = ROST_block();
        DEPTH_posbits(team.depth, slot, true);
        if (block) DEPTH_posbits(block->teams[leagueslot].chart, slot, true);
        const DepthChart& league = block ? block->teams[leagueslot].chart : team.depth;
        if (teamid < ROSTF_CHARTCOUNT) *DEPTH_leagueslot(teamid) = league;
    }
    // team.ids still holds the list from before the deletion, so r is the old slot and r - 1 the
    // new one. Going upwards, each player moves into the slot just left.
    for (int r = slot + 1; r < ROSTER_SLOTS && LeagueHooks.moveplayer; ++r)
        if (team.ids[r] != PLAYERID_NONE) LeagueHooks.moveplayer(team.ids[r], teamid, uint16_t(r - 1));
    // Fetches the renumbered list from the file's team table; the ids still in the record are out
    // of date by now.
    copyteamplayerids(teamid, team.ids);
    // copyplayersbyid stops at the end of the shorter list, so without this the last player would
    // remain in the record twice.
    std::fill_n(reinterpret_cast<uint8_t*>(team.players), sizeof team.players, uint8_t(255));
    copyplayersbyid(team.ids, team.players);
    if (leagueslot >= 0 && ROST_block()) ROST_copyteam(ROST_block(), team);
}

// Swaps the two records and their statistics and leaves the id lists alone. Each id then names the
// other player, and the consecutive numbering that the file format demands is kept.
void confirmrostertrade(int slota, uint16_t teama, int slotb, uint16_t teamb) {
    TeamEntry* teams = ROST_teamtable();
    uint16_t count = fileteamcount();
    if (!store.players || !teams || teama >= count || teamb >= count || slota < 0 || slota >= ROSTER_SLOTS ||
        slotb < 0 || slotb >= ROSTER_SLOTS)
        return;
    uint16_t a = teams[teama].ids[slota], b = teams[teamb].ids[slotb];
    // Both slots must name a record in the store, since the ids are used as indexes below.
    if (a >= ROSTF_MAXPLAYERS || b >= ROSTF_MAXPLAYERS) return;
    // One byte longer than the name field and cleared, so a name that fills its field still ends
    // in a zero.
    char namea[sizeof(PlayerEntry::name) + 1] = {}, nameb[sizeof(PlayerEntry::name) + 1] = {};
    std::memcpy(namea, store.players[a].name, sizeof store.players[a].name);
    std::memcpy(nameb, store.players[b].name, sizeof store.players[b].name);
    // "TRADE ~A FOR ~B?" with the two names in place of ~A and ~B.
    char question[64];
    std::snprintf(question, sizeof question, "TRADE %s FOR %s?", namea, nameb);
    if (RosterHooks.confirm && !RosterHooks.confirm(question)) return;
    std::swap(store.players[a], store.players[b]);
    std::swap(store.stats[a], store.stats[b]);
    // Equal positions mean that each player fits the other's place in the chart, so both charts
    // stay as they are.
    if (store.players[a].position == store.players[b].position) return;
    for (uint16_t teamid : {teama, teamb}) {
        // Only the first ROSTF_CHARTCOUNT teams have a stored chart to rebuild.
        if (teamid >= ROSTF_CHARTCOUNT) continue;
        PlayerEntry records[ROSTER_SLOTS];
        // Unused slots must read as empty, or ROST_buildchart would take leftover bytes for
        // players.
        std::fill_n(reinterpret_cast<uint8_t*>(records), sizeof records, uint8_t(255));
        copyplayersbyid(teams[teamid].ids, records);
        ROST_buildchart(records, *DEPTH_leagueslot(teamid));
    }
}
