/*
 * Keeps season and career statistics, players of the week and all-time records in blocks of the
 * save slots. STAT_attachseason comes first: until it finds a block, statblock gives null and
 * STAT_get reads 0. After a game STAT_seasonupdate adds both teams' lines to the season block, and
 * CSTT_store later adds those records to the career block. STAT_recordindex turns a player id into
 * the record number that both blocks share, so moves must change records and player index
 * together. The shared statmode decides whether the team readers see the current game or the
 * season.
 */
#include "league/seasonstats.h"

#include "engine/savestore.h"
#include "league/boxscore.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "league/statrecords.h"

#include <algorithm>
#include <cstring>

// Callbacks into the rest of the game. Each one is optional and is tested before it is called,
// with a fallback such as 0 or skipping the step.
StatisticsServices StatisticsHooks;

static uint16_t statmode = STATMODE_NONE;
// Set only when an attached season is detached, so a match that follows a tournament can still be
// recognised as part of it.
static uint16_t prevmode = STATMODE_NONE;
static bool seasonattached;
// The slot found at attach time. Later touches go to this slot even if modeslot() has come to
// answer differently.
static int seasonslot = -1;
// The stored players of the week carry no score: the best scores of each week are kept here.
static constexpr int AWARDWEEKS = 17;
// Indexed by award table (0 offence, 1 defence) and week. The flag array tells a real score of 0
// from no score yet. Both live only in memory and start empty with the program.
static int32_t awardscore[2][AWARDWEEKS];
static bool awardscored[2][AWARDWEEKS];

static int modeslot() { return StatisticsHooks.modeslot ? StatisticsHooks.modeslot() : SAVE_seasonslot; }

// A block's data in a slot, only when the block is at least `size` bytes long.
static uint8_t* chunk(const char* tag, int slot, uint32_t size) {
    // A 12-byte header sits before the data, and the length at its offset 4 counts the header too.
    // A block asked for 100 bytes must therefore show at least 112 there.
    if (slot < 0) return nullptr;
    uint8_t* data = SAVE_findchunk(tag, slot);
    if (!data || LE_get32(data - 12 + 4) < size + 12) return nullptr;
    return data;
}

// Looks the block up on every call instead of keeping a pointer, so callers must expect null at
// any time and should fetch it anew for each operation.
static uint8_t* statblock() { return seasonattached ? chunk("STAT", seasonslot, STATBLOCK_SIZE) : nullptr; }

// ---------------------------------------------------------------------------------------------
// Mode and blocks

uint16_t STAT_mode() { return statmode; }
uint16_t STAT_prevmode() { return prevmode; }

// A match counts as a tournament game when the season detached before it was a tournament;
// teamlist and teamids depend on this to pick the right teams.
bool STAT_istournament() {
    return statmode == STATMODE_TOURNAMENT || (statmode == STATMODE_MATCH && prevmode == STATMODE_TOURNAMENT);
}

bool STAT_seasonkept() {
    return statmode == STATMODE_SEASON || statmode == STATMODE_TOURNAMENT || statmode == STATMODE_FANTASY;
}

// The size, when asked for, is 0 exactly when the returned pointer is null.
const uint8_t* STAT_seasonblock(uint32_t* size) {
    const uint8_t* block = statblock();
    if (size) *size = block ? STATBLOCK_SIZE : 0;
    return block;
}

void STAT_attachseason(uint16_t mode) {
    // The mode must be set before the build below, because teamlist and STAT_seasonfill choose
    // teams and free-agent records by it.
    statmode = mode;
    if (mode != STATMODE_MATCH) {
        seasonslot = modeslot();
        // Attaching is refused when the block is missing or too short; every season access then
        // goes through a null statblock.
        seasonattached = chunk("STAT", seasonslot, STATBLOCK_SIZE) != nullptr;
        STAT_seasonbuild();
        return;
    }
    // Match mode leaves the attachment as it was and only clears the players' game statistics,
    // except when a game is being resumed, whose figures must survive.
    if (!(StatisticsHooks.resuming && StatisticsHooks.resuming()) && StatisticsHooks.clearplayers)
        StatisticsHooks.clearplayers();
}

// Touches the block while the slot is still attached, then remembers the mode for
// STAT_istournament. Without an attached season prevmode keeps its old value, but the mode still
// ends as none.
void STAT_detachseason() {
    if (seasonattached) {
        SAVE_touchblock(seasonslot, "STAT");
        seasonattached = false;
        prevmode = statmode;
    }
    statmode = STATMODE_NONE;
}

// Unlike STAT_detachseason this keeps the season attached and the mode unchanged.
void STAT_releaseseason() {
    if (seasonattached) SAVE_touchblock(seasonslot, "STAT");
}

// The team list of the statistics: the tournament's in tournament mode, else the league's.
static const uint16_t* teamlist() {
    if (STAT_istournament() && RosterHooks.tournamentteams) {
        const uint16_t* list = RosterHooks.tournamentteams();
        if (list) return list;
    }
    return ROST_leagueteams();
}

// Fills the block once: the marker shows that it is already laid out, so attaching an existing
// season does not wipe its figures.
void STAT_seasonbuild() {
    uint8_t* block = statblock();
    if (!block || LE_get32(block + STATOFF_MARKER) == STAT_BUILTMARKER) return;
    const uint16_t* teams = teamlist();
    STAT_seasonfill(teams ? LEAGUE_SLOTS : 0, teams);
    // Written after the fill, since STAT_seasonfill zeroes the whole block and would erase a
    // marker set earlier.
    LE_put32(block + STATOFF_MARKER, STAT_BUILTMARKER);
    SAVE_touchblock(seasonslot, "STAT");
}

void STAT_seasonreset() {
    uint8_t* block = statblock();
    if (!block) return;
    // Clearing the block also clears the marker, which is what lets STAT_seasonbuild run again
    // instead of returning early.
    std::memset(block, 0, STATBLOCK_SIZE);
    STAT_seasonbuild();
}

// Return records are 8 bytes: a roster slot number followed by three 16-bit figures. Kick returns
// have two records a team, so team 3, record 1 is the eighth one, at byte 56 of its area.
static uint8_t* kickreturn(uint8_t* block, int t, int n) { return block + STATOFF_KICKRETURNS + (t * 2 + n) * 8; }
static uint8_t* puntreturn(uint8_t* block, int t) { return block + STATOFF_PUNTRETURNS + t * 8; }

// Lays out an empty season: each roster row gets a record whose kind follows the player's
// position, and position 0 stands in for an empty row. With a count of 0 the team records stay
// zeroed, but the return records are still marked free.
void STAT_seasonfill(int count, const uint16_t* teams) {
    uint8_t* block = statblock();
    if (!block) return;
    std::memset(block, 0, STATBLOCK_SIZE);
    count = std::clamp(count, 0, LEAGUE_SLOTS);
    for (int t = 0; t < count; t++) {
        uint16_t ids[ROSTER_SLOTS];
        TEAM_loadroster(teams[t], ids);
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            int position = ids[s] == PLAYERID_NONE ? 0 : PLAYER_poscode(*ROST_player(ids[s]));
            STATREC_setkind(block + (t * ROSTER_SLOTS + s) * STATREC_SIZE, position);
        }
    }
    // Runs over all league positions, not just `count`. A zeroed return record would otherwise
    // look as if it belonged to roster slot 0.
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        LE_put16(kickreturn(block, t, 0), uint16_t(RETURN_FREESLOT));
        LE_put16(kickreturn(block, t, 1), uint16_t(RETURN_FREESLOT));
        LE_put16(puntreturn(block, t), uint16_t(RETURN_FREESLOT));
    }
    // In season mode the free-agent entries have records of their own.
    const uint16_t* freeagents = ROST_freeagentlist();
    if (statmode == STATMODE_SEASON && freeagents)
        for (int k = 0; k < FREEAGENT_COUNT && freeagents[k] != PLAYERID_NONE; k++)
            STATREC_setkind(block + (STAT_FREEAGENTBASE + k) * STATREC_SIZE,
                            PLAYER_poscode(*ROST_player(freeagents[k])));
}

// ---------------------------------------------------------------------------------------------
// Record index

uint16_t TEAM_index(uint16_t teamid) {
    const uint16_t* teams = teamlist();
    for (int t = 0; teams && t < LEAGUE_SLOTS; t++)
        if (teams[t] == teamid) return uint16_t(t);
    return 0xFFFF;
}

// The ids of league position t: the attached roster block's list, else the team's roster.
static void teamids(int t, uint16_t* ids) {
    std::fill_n(ids, ROSTER_SLOTS, PLAYERID_NONE);
    const RosterBlock* block = ROST_block();
    if (block && !STAT_istournament()) {
        std::copy_n(block->teams[t].ids, ROSTER_SLOTS, ids);
        return;
    }
    const uint16_t* teams = teamlist();
    if (teams) TEAM_loadroster(teams[t], ids);
}

// Searches the whole list without stopping at an empty entry; a player who is not listed has no
// record.
static uint16_t freeagentindex(uint16_t id) {
    const uint16_t* list = ROST_freeagentlist();
    for (int k = 0; list && k < FREEAGENT_COUNT; k++)
        if (list[k] == id) return uint16_t(STAT_FREEAGENTBASE + k);
    return STAT_NORECORD;
}

// Maps a player id to his record number. Team rows come first, at team position times ROSTER_SLOTS
// plus row, and free agents start at STAT_FREEAGENTBASE. The player index supplies team and slot,
// so it must be up to date; STAT_NORECORD means that the player has no place.
uint16_t STAT_recordindex(uint16_t id) {
    if (id == PLAYERID_NONE) return STAT_NORECORD;
    PIDX_open();
    uint8_t team = PIDX_team(id);
    uint8_t slot = PIDX_slot(id);
    PIDX_close();
    bool created = id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST;
    // A player without a team is looked up in the free-agent list itself; the slot from the index
    // is not used for him.
    if (team == PIDX_NONE) return freeagentindex(id);
    // the index names teams by the league list's id at the team's position, in every mode
    const uint16_t* league = ROST_leagueteams();
    int t = 0;
    while (league && t < LEAGUE_SLOTS && league[t] != team) t++;
    if (!league || t == LEAGUE_SLOTS) return STAT_NORECORD;
    if (!created) return slot < ROSTER_SLOTS ? uint16_t(t * ROSTER_SLOTS + slot) : STAT_NORECORD;
    // The index gives a created player's created slot: find his row in the team's list.
    uint16_t ids[ROSTER_SLOTS];
    teamids(t, ids);
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (ids[s] == id) return uint16_t(t * ROSTER_SLOTS + s);
    // A created player missing from the list of the team that the index names may still be held as
    // a free agent.
    return freeagentindex(id);
}

// The one bounds check on record numbers: STAT_NORECORD and a null block both end as a null
// record.
static uint8_t* recordat(uint8_t* block, uint32_t index) {
    return block && index < uint32_t(STAT_RECORDCOUNT) ? block + index * STATREC_SIZE : nullptr;
}

uint8_t* STAT_seasonrecord(uint16_t id) {
    uint8_t* block = statblock();
    return block ? recordat(block, STAT_recordindex(id)) : nullptr;
}

// Index of a league slot's row, or of free-agent entry `row` for slot 255.
static uint32_t placeindex(int slot, int row) {
    if (slot == 255) return row >= 0 && row < FREEAGENT_COUNT ? uint32_t(STAT_FREEAGENTBASE + row) : STAT_NORECORD;
    if (slot < 0 || slot >= LEAGUE_SLOTS || row < 0 || row >= ROSTER_SLOTS) return STAT_NORECORD;
    return uint32_t(slot * ROSTER_SLOTS + row);
}

// ---------------------------------------------------------------------------------------------
// Return records

struct ReturnKind {
    int first;    // first category: returns, yards, touchdowns follow
    int records;  // records per team
};
// Kick returns use categories 40 to 42 and punt returns 43 to 45. The record counts must agree
// with the layout in kickreturn and puntreturn.
static constexpr ReturnKind KICKRETURNS = {40, 2};
static constexpr ReturnKind PUNTRETURNS = {43, 1};

static uint8_t* returnrecord(uint8_t* block, const ReturnKind& kind, int t, int n) {
    return kind.records == 2 ? kickreturn(block, t, n) : puntreturn(block, t);
}

// Also serves to find an unused record, by searching for RETURN_FREESLOT as the slot. The number
// is read as signed so that this mark compares equal.
static uint8_t* findreturn(uint8_t* block, const ReturnKind& kind, int t, int slot) {
    for (int n = 0; n < kind.records; n++) {
        uint8_t* r = returnrecord(block, kind, t, n);
        if (int16_t(LE_get16(r)) == slot) return r;
    }
    return nullptr;
}

// Adds one game's returns to the player's record. He claims a free record only if one of his three
// figures is nonzero, so players who returned nothing do not use up the few records. When none is
// free the figures are dropped.
static void addreturns(uint8_t* block, const ReturnKind& kind, int t, int slot, const int16_t* line) {
    uint8_t* r = findreturn(block, kind, t, slot);
    bool any = line[kind.first] || line[kind.first + 1] || line[kind.first + 2];
    if (!r && any) {
        r = findreturn(block, kind, t, RETURN_FREESLOT);
        if (r) {
            std::memset(r, 0, 8);
            LE_put16(r, uint16_t(slot));
        }
    }
    if (!r) return;
    for (int f = 0; f < 3; f++) {
        int32_t sum = int32_t(LE_get16(r + 2 + 2 * f)) + line[kind.first + f];
        // The figures are unsigned 16-bit and stop at the top instead of wrapping: 65530 plus 10
        // is stored as 65535.
        LE_put16(r + 2 + 2 * f, sum < 0 || sum > 0xFFFF ? 0xFFFF : uint32_t(sum));
    }
}

// A return figure of a league position's roster slot (categories 40-45); 0 without a record.
static int32_t returnvalue(uint8_t* block, int t, int slot, int category) {
    const ReturnKind& kind = category < PUNTRETURNS.first ? KICKRETURNS : PUNTRETURNS;
    uint8_t* r = findreturn(block, kind, t, slot);
    // The figures start after the 2-byte slot number. Category 44 is a punt return figure, 44 - 43
    // = 1, so it is read at byte 4.
    return r ? LE_get16(r + 2 + 2 * (category - kind.first)) : 0;
}

// Moves a return record of (t, slot) to (t2, slot2): same team, only the slot number changes.
static void movereturns(uint8_t* block, int t, int slot, int t2, int slot2) {
    for (const ReturnKind* kind : {&KICKRETURNS, &PUNTRETURNS}) {
        uint8_t* r = findreturn(block, *kind, t, slot);
        if (!r) continue;
        if (t == t2) {
            LE_put16(r, uint16_t(slot2));
            continue;
        }
        uint8_t* free = t2 >= 0 ? findreturn(block, *kind, t2, RETURN_FREESLOT) : nullptr;
        if (free) {
            std::memcpy(free, r, 8);
            LE_put16(free, uint16_t(slot2));
        }
        // Runs whether or not the copy found room, so the old team never keeps figures for a row
        // the player has left.
        std::memset(r, 0, 8);
        LE_put16(r, uint16_t(RETURN_FREESLOT));
    }
}

// ---------------------------------------------------------------------------------------------
// Players moving

static constexpr int PARKEDSLOT = 1000;

static void swaprecords(uint8_t* block, uint32_t a, uint32_t b) {
    uint8_t* ra = recordat(block, a);
    uint8_t* rb = recordat(block, b);
    if (ra && rb) std::swap_ranges(ra, ra + STATREC_SIZE, rb);
}

// The career block only when its marker says it has been built. Player moves and CSTT_value skip
// an unbuilt one, as CSTT_build will fill it from the rosters anyway.
static uint8_t* builtcareer() {
    uint8_t* block = CSTT_block();
    return block && LE_get32(block + CSTTOFF_MARKER) == STAT_BUILTMARKER ? block : nullptr;
}

// Reads the attached roster block only; without one every place counts as empty.
static uint16_t idat(int slot, int row) {
    const RosterBlock* block = ROST_block();
    if (!block) return PLAYERID_NONE;
    if (slot == 255) return row >= 0 && row < FREEAGENT_COUNT ? block->freeagents[row] : PLAYERID_NONE;
    return slot >= 0 && slot < LEAGUE_SLOTS && row >= 0 && row < ROSTER_SLOTS ? block->teams[slot].ids[row]
                                                                                 : PLAYERID_NONE;
}

// Exchanges two places, where slot 255 means the free-agent list. Season records, career records
// and player index change together, since STAT_recordindex would otherwise lead an id to the other
// player's figures. If either place is invalid nothing is changed.
void STAT_swapplayers(int slota, int rowa, int slotb, int rowb) {
    uint32_t a = placeindex(slota, rowa), b = placeindex(slotb, rowb);
    if (a == STAT_NORECORD || b == STAT_NORECORD) return;
    if (uint8_t* block = statblock()) {
        swaprecords(block, a, b);
        if (slota != 255 && slotb != 255) {
            // exchange through a slot number no record holds, so neither move undoes the other
            movereturns(block, slota, rowa, slotb, PARKEDSLOT);
            movereturns(block, slotb, rowb, slota, rowa);
            movereturns(block, slotb, PARKEDSLOT, slotb, rowb);
        }
    }
    if (uint8_t* career = builtcareer()) swaprecords(career, a, b);
    PIDX_open();
    PIDX_swap(idat(slota, rowa), idat(slotb, rowb));
    PIDX_close();
}

// Copies a player's records to a new place, overwriting what was there; the old place keeps its
// copy until something clears or overwrites it. Team 255 means the free-agent list.
void STAT_moveplayer(uint16_t id, uint16_t team, uint16_t row) {
    uint32_t to = team == 255 ? placeindex(255, row) : placeindex(TEAM_index(team), row);
    // Has to be found before PIDX_set below, which changes the place that this lookup returns.
    uint32_t from = STAT_recordindex(id);
    if (to == STAT_NORECORD) return;
    if (from != STAT_NORECORD && from != to) {
        for (uint8_t* block : {statblock(), builtcareer()})
            if (block) std::memcpy(block + to * STATREC_SIZE, block + from * STATREC_SIZE, STATREC_SIZE);
        uint8_t* block = statblock();
        if (block && from < uint32_t(STAT_FREEAGENTBASE)) {
            // Records at or above STAT_FREEAGENTBASE belong to no team; -1 tells movereturns to
            // release the return record without a new home.
            int tonew = to < uint32_t(STAT_FREEAGENTBASE) ? int(to / ROSTER_SLOTS) : -1;
            movereturns(block, int(from / ROSTER_SLOTS), int(from % ROSTER_SLOTS), tonew, int(to % ROSTER_SLOTS));
        }
    }
    // The index is updated even if the player had no record before, so his later games are
    // credited to the new place.
    PIDX_open();
    PIDX_set(id, uint8_t(team), uint8_t(row));
    PIDX_close();
}

// Empties the place in both blocks, then sets the kind for whoever the roster block lists there
// now. The roster must therefore be changed before this call if the new player's position is to
// count.
void STAT_clearplayer(int slot, int row) {
    uint32_t index = placeindex(slot, row);
    if (index == STAT_NORECORD) return;
    uint16_t id = idat(slot, row);
    int position = id == PLAYERID_NONE ? 0 : PLAYER_poscode(*ROST_player(id));
    for (uint8_t* block : {statblock(), builtcareer()}) {
        if (!block) continue;
        std::memset(block + index * STATREC_SIZE, 0, STATREC_SIZE);
        STATREC_setkind(block + index * STATREC_SIZE, position);
    }
}

// ---------------------------------------------------------------------------------------------
// Career block

uint8_t* CSTT_block() { return chunk("CSTT", modeslot(), CSTTBLOCK_SIZE); }

// Clears only the marker: builtcareer then ignores the block, and the next CSTT_build makes it
// afresh.
void CSTT_invalidate() {
    if (uint8_t* block = CSTT_block()) {
        LE_put32(block + CSTTOFF_MARKER, 0);
        SAVE_touchblock(modeslot(), "CSTT");
    }
}

// Roster-file statistics of an extra player (entry 224), null when the file has none.
static const PlayerStatsRec* extrastats(uint16_t id) {
    if (id < PLAYERID_EXTRAFIRST || id > PLAYERID_EXTRALAST) return nullptr;
    uint32_t size = 0;
    const uint8_t* entry = ROST_fileentry(224, &size);
    // Each element holds the player entry first and his statistics after it, hence
    // PLAYER_ENTRYSIZE on top. The third extra player starts at 2 * ROSTF_ELEMENTSIZE.
    uint32_t at = uint32_t(id - PLAYERID_EXTRAFIRST) * ROSTF_ELEMENTSIZE + PLAYER_ENTRYSIZE;
    if (!entry || at + ROSTF_STATSSIZE > size) return nullptr;
    return reinterpret_cast<const PlayerStatsRec*>(entry + at);
}

// Builds past-season figures from the roster file, once per marker. Records are laid out as in the
// season block, so one index serves both.
void CSTT_build() {
    uint8_t* block = CSTT_block();
    if (!block || LE_get32(block + CSTTOFF_MARKER) == STAT_BUILTMARKER) return;
    std::memset(block, 0, CSTTBLOCK_SIZE);
    const uint16_t* teams = ROST_leagueteams();
    for (int t = 0; teams && t < LEAGUE_SLOTS; t++) {
        PlayerEntry records[ROSTER_SLOTS];
        PlayerStatsRec stats[ROSTER_SLOTS];
        // Takes the smaller count, so a row is filled only when both its player entry and its
        // statistics were read; the others become empty records of kind 0.
        int count = std::min(ROST_readteamentry(teams[t], records), ROST_readteamstats(teams[t], stats));
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            uint8_t* record = block + (t * ROSTER_SLOTS + s) * STATREC_SIZE;
            if (s < count && !PLAYER_isempty(records[s]))
                STATREC_init(record, PLAYER_poscode(records[s]), &stats[s]);
            else
                STATREC_setkind(record, 0);
        }
    }
    const uint16_t* freeagents = ROST_freeagentlist();
    for (int k = 0; freeagents && k < FREEAGENT_COUNT && freeagents[k] != PLAYERID_NONE; k++)
        STATREC_init(block + (STAT_FREEAGENTBASE + k) * STATREC_SIZE, PLAYER_poscode(*ROST_player(freeagents[k])),
                     extrastats(freeagents[k]));
    LE_put32(block + CSTTOFF_MARKER, STAT_BUILTMARKER);
    SAVE_touchblock(modeslot(), "CSTT");
}

// Adds every season record to the career record with the same number. The season is not cleared
// here, so a second call would add it twice, and until STAT_seasonreset runs CSTT_value counts the
// season in both parts. Team totals and return records are not carried over.
void CSTT_store() {
    uint8_t* career = CSTT_block();
    uint8_t* season = statblock();
    if (!career || !season) return;
    for (int i = 0; i < STAT_RECORDCOUNT; i++)
        STATREC_addrecord(career + i * STATREC_SIZE, season + i * STATREC_SIZE);
    SAVE_touchblock(modeslot(), "CSTT");
}

// ---------------------------------------------------------------------------------------------
// All-time records

static constexpr uint32_t AREC_HOLDER = 0, AREC_VALUE = 182, AREC_PORTRAIT = 210, AREC_TEAM = 266,
                          AREC_NAME = 280, AREC_JERSEY = 462;

struct DefaultRecord {
    int16_t value;
    const char* name;
    uint16_t portrait;
    uint8_t team;
    uint8_t jersey;
};
// Players of the data builder's league (portraits and ids as it numbers them).
static constexpr DefaultRecord DEFAULTRECORDS[ARECORDS] = {
    {71, "R. HALVORSEN", 1, 0, 12},  {62, "D. OKAFOR", 57, 1, 28},    {51, "T. BRANDT", 21, 2, 4},
    {58, "M. ESQUIVEL", 22, 3, 8},   {59, "J. LINDQVIST", 103, 4, 84}, {71, "C. ABERNATHY", 159, 5, 22},
    {347, "P. MARCHETTI", 221, 6, 9}, {203, "L. FONTAINE", 277, 7, 32}, {156, "K. IWASAKI", 333, 8, 81},
    {3, "A. DELACROIX", 400, 9, 24}, {3, "B. NAKAMURA", 445, 10, 91}, {4, "S. VANTERPOOL", 481, 11, 3},
    {10, "E. RASMUSSEN", 529, 12, 54}, {112, "G. TREMBLAY", 551, 13, 7},
};

// Kept in the settings slot, so these records do not depend on which season is attached.
uint8_t* STAT_records() { return chunk("AREC", SAVE_settingsslot, ARECBLOCK_SIZE); }

// The zeroed field and the copy limit of one byte less ensure a terminator; longer text is cut.
static void puttext(uint8_t* field, const char* text) {
    std::memset(field, 0, ARECORD_TEXT);
    std::memcpy(field, text, std::min<size_t>(std::strlen(text), ARECORD_TEXT - 1));
}

// Replaces all records with the defaults, including any that players have set.
void STAT_storerecords() {
    uint8_t* block = STAT_records();
    if (!block) return;
    std::memset(block, 0, ARECBLOCK_SIZE);
    for (int n = 0; n < ARECORDS; n++) {
        const DefaultRecord& d = DEFAULTRECORDS[n];
        puttext(block + AREC_HOLDER + n * ARECORD_TEXT, "CPU");
        LE_put16(block + AREC_VALUE + n * 2, uint16_t(d.value));
        LE_put32(block + AREC_PORTRAIT + n * 4, d.portrait);
        block[AREC_TEAM + n] = d.team;
        puttext(block + AREC_NAME + n * ARECORD_TEXT, d.name);
        block[AREC_JERSEY + n] = d.jersey;
    }
    SAVE_touchblock(SAVE_settingsslot, "AREC");
}

int16_t ARECORD_value(int record) {
    const uint8_t* block = STAT_records();
    return block && record >= 0 && record < ARECORDS ? int16_t(LE_get16(block + AREC_VALUE + record * 2)) : 0;
}

// The caller's buffer must hold ARECORD_TEXT bytes. A missing block or a bad record number gives
// an empty string.
static void gettext(uint32_t offset, int record, char* text) {
    const uint8_t* block = STAT_records();
    text[0] = 0;
    if (!block || record < 0 || record >= ARECORDS) return;
    const char* field = reinterpret_cast<const char*>(block + offset + record * ARECORD_TEXT);
    size_t n = strnlen(field, ARECORD_TEXT - 1);
    std::memcpy(text, field, n);
    text[n] = 0;
}

void ARECORD_holder(int record, char* text) { gettext(AREC_HOLDER, record, text); }
void ARECORD_name(int record, char* text) { gettext(AREC_NAME, record, text); }

// ---------------------------------------------------------------------------------------------
// Season update

static bool isyardage(int category) {
    return category == 5 || category == 10 || category == 14 || category == 16 || category == 24;
}

// Weeks count from 0, so in season mode weeks 0 to 16 are added and 17 onwards are not. Fantasy
// stops at its own playoff week, and without that callback no week counts. Other modes add every
// game.
static bool seasonweekcounts(int week) {
    if (statmode == STATMODE_SEASON) return week < 17;
    if (statmode == STATMODE_FANTASY)
        return week < (StatisticsHooks.fantasyplayoffs ? StatisticsHooks.fantasyplayoffs() : 0);
    return true;
}

static int32_t teamrowvalue(const uint8_t* block, int t, int category) {
    return int16_t(LE_get16(block + STATOFF_TEAMTOTALS + (t * STAT_TEAMVALUES + category) * 2));
}

// Adds one side's game to the season: team totals first, then each player's line. It needs match
// mode, since STAT_teamget reads the game only then. A team outside the current list is skipped
// entirely, its players included.
static void addteam(uint8_t* block, int side) {
    const TeamRecord* team = TEAM_data(side);
    uint16_t t = TEAM_index(team->header.teamid);
    if (t == 0xFFFF) return;
    for (int c = 0; c < STAT_TEAMVALUES; c++) {
        uint8_t* p = block + STATOFF_TEAMTOTALS + (t * STAT_TEAMVALUES + c) * 2;
        LE_put16(p, LE_get16(p) + uint32_t(STAT_teamget(side, c)));
    }
    for (int row = 0; row < ROSTER_SLOTS; row++) {
        uint16_t id = team->ids[row];
        if (id == PLAYERID_NONE) continue;
        const int16_t* line = team->stats[row];
        STAT_recordadd(recordat(block, STAT_recordindex(id)), line);
        uint16_t index = STAT_recordindex(id);
        // Return figures are kept per team, so they are added only when the player's record lies
        // in this team's rows.
        if (index < STAT_FREEAGENTBASE && index / ROSTER_SLOTS == t) {
            addreturns(block, KICKRETURNS, t, index % ROSTER_SLOTS, line);
            addreturns(block, PUNTRETURNS, t, index % ROSTER_SLOTS, line);
        }
    }
}

// Players of the week: the best offensive (positions 0-9) and defensive (10-20) player of the game.
static void playersoftheweek(int week) {
    // Also guards the score arrays, which have room for AWARDWEEKS weeks only.
    if (!StatisticsHooks.playerscore || !StatisticsHooks.setawardrow || week < 0 || week >= AWARDWEEKS) return;
    uint16_t saved = statmode;
    // The callbacks are handed this game's teams, and STAT_teamcat gives game figures for them
    // only in match mode. The mode is put back at the end, so no return may be added in between.
    statmode = STATMODE_MATCH;
    for (int table = 0; table < 2; table++) {
        int bestside = -1, bestrow = -1;
        int32_t best = 0;
        for (int side = 0; side < 2; side++) {
            const TeamRecord& team = *TEAM_data(side);
            for (int row = 0; row < ROSTER_SLOTS; row++) {
                if (team.ids[row] == PLAYERID_NONE) continue;
                int position = PLAYER_poscode(team.players[row]);
                // Table 0 skips positions above 9; table 1 skips those outside 10 to 20.
                if (table == 0 ? position > 9 : position < 10 || position > 20) continue;
                int32_t score = StatisticsHooks.playerscore(team, row);
                // The first candidate is taken whatever his score, so a best score of 0 or less
                // still wins. On a tie the earlier player stays.
                if (bestside < 0 || score > best) bestside = side, bestrow = row, best = score;
            }
        }
        if (bestside < 0) continue;
        uint8_t stored[STAT_AWARDROW];
        bool have = StatisticsHooks.getawardrow && StatisticsHooks.getawardrow(table, week, stored) &&
                    LE_get16(stored) != 0xFFFF;
        // The stored player stays only if his score is known and at least as good. A row whose
        // score is not in memory, as after a restart, is replaced by this game's best.
        if (have && awardscored[table][week] && awardscore[table][week] >= best) continue;
        const TeamRecord& team = *TEAM_data(bestside);
        int16_t values[5] = {};
        if (StatisticsHooks.statline) StatisticsHooks.statline(team, bestrow, values);
        uint8_t row[STAT_AWARDROW];
        // Row layout: player id in bytes 0-1, team in byte 2, then five 16-bit values from byte 3.
        // An id of 0xFFFF marks an empty row, as tested above.
        LE_put16(row, team.ids[bestrow]);
        row[2] = team.header.teamid;
        for (int v = 0; v < 5; v++) LE_put16(row + 3 + 2 * v, uint16_t(values[v]));
        StatisticsHooks.setawardrow(table, week, row);
        awardscore[table][week] = best;
        awardscored[table][week] = true;
    }
    statmode = saved;
}

// Run once for each finished game while its team data is still loaded; a second call would add
// everything again.
void STAT_seasonupdate() {
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        // Done before anything is added, because the season, the awards and the box score all come
        // after it.
        for (int row = 0; row < ROSTER_SLOTS; row++)
            for (int c = 0; c < STAT_CATEGORIES; c++)
                if (team->stats[row][c] < 0 && !isyardage(c)) team->stats[row][c] = 0;
    }
    int week = StatisticsHooks.seasonweek ? StatisticsHooks.seasonweek() : 0;
    uint8_t* block = statblock();
    PIDX_open();
    if (block && seasonweekcounts(week)) {
        // the team totals are read as in a match
        uint16_t saved = statmode;
        // In season mode STAT_teamget would return the stored totals, and adding them to
        // themselves would double them: 300 would become 600 whatever the game brought.
        statmode = STATMODE_MATCH;
        uint8_t* b = block;
        for (int side = 0; side < 2; side++) addteam(b, side);
        statmode = saved;
        SAVE_touchblock(seasonslot, "STAT");
    }
    if (statmode == STATMODE_SEASON) {
        // Box scores are kept through week 20, beyond the 17 weeks whose figures enter the season.
        // A team outside the list gives game -1, which stores nothing.
        if (week < 21 && StatisticsHooks.gameofteam) {
            uint16_t t = TEAM_index(TEAM_data(0)->header.teamid);
            int game = t == 0xFFFF ? -1 : StatisticsHooks.gameofteam(week, t);
            if (game >= 0) GSTT_store(week, game);
        }
        if (week < 17) playersoftheweek(week);
    }
    PIDX_close();
}

// ---------------------------------------------------------------------------------------------
// Readers

int32_t STAT_percent(int32_t a, int32_t b) { return b == 0 ? 0 : int32_t(int64_t(a) * 100 / b); }

// Packs a ratio with one decimal: the whole part in the upper 16 bits, the tenths digit in the
// lower. 7 over 2 gives q = 35, so 3 above and 5 below, or 0x30005. The digit is made positive so
// that a negative one cannot spill into the upper half.
int32_t STAT_ratiotenths(int32_t a, int32_t b) {
    if (b == 0) return 0;
    int64_t q = int64_t(a) * 10 / b;
    return int32_t(uint32_t(q / 10) << 16 | uint32_t(q % 10 < 0 ? -(q % 10) : q % 10));
}

int32_t STAT_get(uint16_t id, int category) {
    uint8_t* block = statblock();
    if (!block) return 0;
    uint16_t index = STAT_recordindex(id);
    // Return figures live in the team return records and not in the player's own record, so a free
    // agent reads 0.
    if (category >= 40 && category <= 45)
        return index < STAT_FREEAGENTBASE ? returnvalue(block, index / ROSTER_SLOTS, index % ROSTER_SLOTS, category) : 0;
    return STAT_recordget(recordat(block, index), category);
}

// Each pair is a category and the one it is divided by, with 0 as games. Shorter rows are padded
// with zero pairs, so they must be read with the counts below.
static const StatMeasure CLASSMEASURES[11][STAT_CLASSCATEGORIES] = {
    {{5, 0}, {6, 0}, {4, 3}, {7, 3}},              // QB: yards and touchdowns a game, completions, interceptions
    {{10, 9}, {10, 0}, {11, 0}, {12, 9}, {14, 0}}, // HB: yards a carry and a game, touchdowns, fumbles, receiving
    {{10, 9}, {9, 0}, {13, 0}, {12, 9}},           // FB
    {{14, 13}, {13, 0}, {14, 0}, {15, 0}},         // WR: yards a catch, catches, yards, touchdowns
    {{13, 0}, {14, 0}, {15, 0}},                   // TE
    {{18, 0}, {17, 0}},                            // offensive line: sacks allowed and category 17 a game
    {{19, 0}, {20, 0}, {27, 0}},                   // defensive line: tackles, sacks, forced fumbles
    {{19, 0}, {20, 0}, {23, 0}, {46, 0}},          // linebackers
    {{19, 0}, {23, 0}, {46, 0}, {24, 0}},          // defensive backs
    {{30, 29}, {33, 32}, {47, 0}},                 // K: field goals and tries made, longest
    {{36, 35}, {37, 35}},                          // P: yards a punt, inside the 20
};
// One count for each row above; change both together, or padding pairs are taken for measures.
static const uint8_t CLASSMEASURECOUNT[11] = {4, 5, 4, 4, 3, 2, 3, 4, 4, 3, 2};

const StatMeasure* STAT_classmeasures(int cls, int* count) {
    bool known = cls >= 0 && cls < 11;
    *count = known ? CLASSMEASURECOUNT[cls] : 0;
    return known ? CLASSMEASURES[cls] : nullptr;
}

// Matches the category and its divisor together, so a new measure where a low figure is good has
// to be added here as well.
bool STAT_lessisbetter(StatMeasure m) {
    return (m.stat == 7 && m.per == 3) || (m.stat == 17 && m.per == 0) || (m.stat == 12 && m.per == 9) ||
           (m.stat == 18 && m.per == 0);
}

// The ratio in fixed point with 16 fraction bits, fine enough for comparing players: 7 over 2
// gives 229376, which is 3.5 * 65536. A divisor of 0 or below gives 0.
int64_t STAT_normalised(uint16_t id, StatMeasure m) {
    int64_t per = STAT_get(id, m.per);
    return per > 0 ? (int64_t(STAT_get(id, m.stat)) << 16) / per : 0;
}

int32_t STAT_pct(uint16_t id, int a, int b) { return STAT_percent(STAT_get(id, a), STAT_get(id, b)); }
int32_t STAT_tenths(uint16_t id, int a, int b) { return STAT_ratiotenths(STAT_get(id, a), STAT_get(id, b)); }

// Past seasons plus the running one. Without a built career block only the season counts.
int32_t CSTT_value(uint16_t id, int category) {
    uint8_t* career = builtcareer();
    int32_t past = career ? STATREC_careerget(recordat(career, STAT_recordindex(id)), category) : 0;
    return past + STAT_get(id, category);
}

int32_t CSTT_pct(uint16_t id, int a, int b) { return STAT_percent(CSTT_value(id, a), CSTT_value(id, b)); }
int32_t CSTT_tenths(uint16_t id, int a, int b) { return STAT_ratiotenths(CSTT_value(id, a), CSTT_value(id, b)); }

// The reader passed in decides between season and career figures; both feed categories 3 to 7 to
// the rating callback in that order.
static uint32_t rating(int32_t (*value)(uint16_t, int), uint16_t id) {
    if (!StatisticsHooks.rating) return 0;
    return StatisticsHooks.rating(value(id, 3), value(id, 4), value(id, 5), value(id, 6), value(id, 7));
}

uint32_t CSTT_passerrating(uint16_t id) { return rating(CSTT_value, id); }
uint32_t STAT_playerpasserrating(uint16_t id) { return rating(STAT_get, id); }

// In match mode this reads the game line of the row, otherwise the season record of the player in
// it. STAT_EMPTYROW lets callers tell an empty row from a figure of 0.
int32_t STAT_teamcat(const TeamRecord& team, int row, int category) {
    if (row < 0 || row >= ROSTER_SLOTS || team.ids[row] == PLAYERID_NONE) return STAT_EMPTYROW;
    if (statmode == STATMODE_MATCH) return category >= 0 && category < STAT_CATEGORIES ? team.stats[row][category] : 0;
    return STAT_get(team.ids[row], category);
}

int32_t STAT_teamplayer(int side, int row, int category) { return STAT_teamcat(*TEAM_data(side & 1), row, category); }

static bool emptyrow(const TeamRecord& team, int row) {
    return row < 0 || row >= ROSTER_SLOTS || team.ids[row] == PLAYERID_NONE;
}

int32_t STAT_slotpct(const TeamRecord& team, int row, int a, int b) {
    // Tested before dividing; otherwise two STAT_EMPTYROW marks would be divided as if they were
    // figures.
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    return STAT_percent(STAT_teamcat(team, row, a), STAT_teamcat(team, row, b));
}

int32_t STAT_slottenths(const TeamRecord& team, int row, int a, int b) {
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    return STAT_ratiotenths(STAT_teamcat(team, row, a), STAT_teamcat(team, row, b));
}

uint32_t STAT_seasonrating(const TeamRecord& team, int row) {
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    if (!StatisticsHooks.rating) return 0;
    auto v = [&](int c) { return STAT_teamcat(team, row, c); };
    return StatisticsHooks.rating(v(3), v(4), v(5), v(6), v(7));
}

int32_t CSTT_slotvalue(const TeamRecord& team, int row, int category) {
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    // The career records are not asked for return figures, so these always show as 0 here.
    if (category >= 40 && category <= 45) return 0;
    return CSTT_value(team.ids[row], category);
}

int32_t CSTT_slotpct(const TeamRecord& team, int row, int a, int b) {
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    return STAT_percent(CSTT_slotvalue(team, row, a), CSTT_slotvalue(team, row, b));
}

int32_t CSTT_slottenths(const TeamRecord& team, int row, int a, int b) {
    if (emptyrow(team, row)) return STAT_EMPTYROW;
    return STAT_ratiotenths(CSTT_slotvalue(team, row, a), CSTT_slotvalue(team, row, b));
}

// A league position's season total; 33 is the return yards; a team outside the list reads 0.
static int32_t seasontotal(int t, int category) {
    const uint8_t* block = statblock();
    if (!block || t < 0 || t >= LEAGUE_SLOTS || category < 0) return 0;
    if (category == 33) return teamrowvalue(block, t, 10) - teamrowvalue(block, t, 0);
    return category < STAT_TEAMVALUES ? teamrowvalue(block, t, category) : 0;
}

// Category 0 gives games played from the callback and not stored total 0, so it can serve as the
// divisor for figures per game. STAT_teamget reads the stored total for it instead.
int32_t STAT_seasonslot(int slot, int category) {
    if (category >= 40 && category <= 45) return 0;
    if (category == 0) return StatisticsHooks.teamgames ? StatisticsHooks.teamgames(slot) : 0;
    return seasontotal(slot, category);
}

int32_t STAT_seasonslotpct(int slot, int a, int b) { return STAT_percent(STAT_seasonslot(slot, a), STAT_seasonslot(slot, b)); }
int32_t STAT_seasonslottenths(int slot, int a, int b) {
    return STAT_ratiotenths(STAT_seasonslot(slot, a), STAT_seasonslot(slot, b));
}

static int32_t sumplayers(const TeamRecord& team, int category) {
    int32_t sum = 0;
    for (int row = 0; row < ROSTER_SLOTS; row++) sum += team.stats[row][category];
    return sum;
}

// Outside match mode this is the stored season total. In a match, categories beyond the team's own
// totals are derived here, and addteam stores them too, so changing one also changes what later
// games add to a season.
int32_t STAT_teamget(int side, int category) {
    side &= 1;
    const TeamRecord& team = *TEAM_data(side);
    if (statmode != STATMODE_MATCH) return seasontotal(TEAM_index(team.header.teamid), category);
    if (category >= 0 && category < TEAMSTAT_CATEGORIES) return team.teamtotals[category];
    switch (category) {
    // The opponent's totals 0 to 3: category 25 reads the other side's category 2.
    case 23: case 24: case 25: case 26: return TEAM_data(side ^ 1)->teamtotals[category - 23];
    case 27: return sumplayers(team, 9) + sumplayers(team, 3);
    case 28: return sumplayers(team, 9);
    case 29: return sumplayers(team, 3);
    case 30: return sumplayers(team, 46);
    case 32: return team.score;
    case 33: return int32_t(team.teamtotals[10]) - team.teamtotals[0];
    default: return 0;
    }
}

int32_t STAT_teamratio(int side, int a, int b) { return STAT_percent(STAT_teamget(side, a), STAT_teamget(side, b)); }
int32_t STAT_teamratiotenths(int side, int a, int b) {
    return STAT_ratiotenths(STAT_teamget(side, a), STAT_teamget(side, b));
}

// ---------------------------------------------------------------------------------------------
// Player iteration

uint16_t STAT_nextid(int32_t id) {
    if (id < STAT_RECORDCOUNT - 1) return uint16_t(id < 0 ? 0 : id + 1);
    // then the created players (season mode), then the draft prospects
    int32_t createdfrom = PLAYERID_CREATEDFIRST, prospectfrom = PLAYERID_PROSPECTFIRST;
    if (id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST) {
        createdfrom = id + 1;
    } else if (id >= PLAYERID_PROSPECTFIRST && id <= PLAYERID_PROSPECTLAST) {
        // Past the last created id, so the loop below does not go back to the created players from
        // a prospect.
        createdfrom = PLAYERID_CREATEDLAST + 1;
        prospectfrom = id + 1;
    } else if (id >= STAT_RECORDCOUNT) {
        return PLAYERID_NONE;
    }
    const PlayerEntry* created = RosterState.created;
    for (int32_t c = createdfrom; statmode == STATMODE_SEASON && created && c <= PLAYERID_CREATEDLAST; c++)
        if (!PLAYER_isempty(created[c - PLAYERID_CREATEDFIRST])) return uint16_t(c);
    if (prospectfrom <= PLAYERID_PROSPECTLAST && StatisticsHooks.prospects && StatisticsHooks.prospects())
        return uint16_t(prospectfrom);
    return PLAYERID_NONE;
}

// Lists side 0 and then side 1 in row order. The given id is first located, and the search goes on
// from the row after it; an id in neither team ends the list.
static uint16_t nextingame(uint16_t id) {
    int side = 0, row = -1;
    if (id != PLAYERID_NONE) {
        side = -1;
        for (int s = 0; s < 2 && side < 0; s++)
            for (int r = 0; r < ROSTER_SLOTS; r++)
                if (TEAM_data(s)->ids[r] == id) {
                    side = s, row = r;
                    break;
                }
        if (side < 0) return PLAYERID_NONE;
    }
    // Resetting the row to -1 makes the second side start at its row 0.
    for (; side < 2; side++, row = -1)
        for (int r = row + 1; r < ROSTER_SLOTS; r++)
            if (TEAM_data(side)->ids[r] != PLAYERID_NONE) return TEAM_data(side)->ids[r];
    return PLAYERID_NONE;
}

// Pass PLAYERID_NONE to get the first player, then each result to get the next, until
// PLAYERID_NONE comes back. Keep the mode unchanged during the walk, since it selects which list
// is followed.
uint16_t STAT_nextlisted(uint16_t id) {
    if (statmode == STATMODE_MATCH) return nextingame(id);
    PIDX_open();
    uint16_t next = STAT_nextid(id == PLAYERID_NONE ? -1 : int32_t(id));
    // Skips ids that the index gives neither a team nor a slot; having either one is enough to be
    // listed.
    while (next != PLAYERID_NONE && PIDX_team(next) == PIDX_NONE && PIDX_slot(next) == PIDX_NONE)
        next = STAT_nextid(next);
    PIDX_close();
    return next;
}

int32_t STAT_categoryvalue(uint16_t id, int category, bool career) {
    return career ? CSTT_value(id, category) : STAT_get(id, category);
}
