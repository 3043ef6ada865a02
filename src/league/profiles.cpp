/*
 * Holds the user profiles in memory and moves their contents between save files, the two team
 * records and the playbooks. A profile is a flat byte image addressed through PROFO offsets, and
 * the editing calls act on the one record selected as current. PROF_init comes first, because it
 * allocates the table and fills it from the profile files; calls that need the table return
 * without effect when there is none. Line-ups travel to a team through PROF_applyrows or
 * PROF_unpackroster and back through PROF_storeteam. Custom plays take two steps:
 * PROF_installcustomplays compiles them into buffers, then PROF_installbook links those buffers
 * into a book's tree. PROF_eachslot adds a game's score to the profiles that have a controller.
 */
#include "league/profiles.h"

#include "league/gameteams.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"

#include <cstdio>
#include <cstring>

// Hooks into other modules. Each pointer is tested before use, and a null one drops the step that
// needs it.
ProfileServices profileservices;

namespace {

// controller[i] belongs to records[i], so the two arrays must move together. The list occupies
// indexes 0 to count - 1 without gaps, and the two records from PROF_MAXCOUNT on are reached
// through PROF_netrecord instead of the list.
struct ProfileTable {
    uint8_t count;
    uint8_t controller[PROF_RECORDS];
    UserProfile records[PROF_RECORDS];
};

ProfileTable* table;
// Either -1 for no selection or an index below count; PROF_delete adjusts it when records shift.
int current = -1;
uint8_t counter;
// The save format slot in use while PROF_save or PROF_load runs, and negative at other times.
// PROF_slot exposes it, for instance to a hook called in the middle of a load.
int loadslot = -1;

constexpr char EMPTYNAME[] = "EMPTY";
constexpr int OFFENCE_VALUES = OFFENCE_ROWS * 11;
constexpr int DEFENCE_VALUES = DEFENCE_ROWS * 11;
constexpr int LAST_ROSTERSLOT = ROSTER_SLOTS - 1;

// These four helpers fix the low byte first, whatever the host's byte order, and work at odd
// offsets, which the three-byte play order entries need.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }
void put32(uint8_t* p, uint32_t v) { put16(p, v); put16(p + 2, v >> 16); }

// Accepts unused records and the ones past the list too; callers that want a listed profile must
// also compare with count.
bool valid(int i) { return table && i >= 0 && i < PROF_RECORDS; }
UserProfile* cur() { return table && current >= 0 ? &table->records[current] : nullptr; }
void unsaved() { if (UserProfile* p = cur()) p->bytes[PROFO_SAVED] = 0; }

// Does no range check: the public callers test side and slot before they get here.
uint8_t* customslot(UserProfile& p, int side, int slot) {
    return p.bytes + (side == 0 ? PROFO_OFFPLAYS : PROFO_DEFPLAYS) + PROF_CUSTOMPLAYSIZE * slot;
}
// The slot's name is "EMPTY" (read within its field).
bool emptyslot(UserProfile& p, int side, int slot) {
    const uint8_t* name = customslot(p, side, slot) + CPLAY_NAME;
    return strncmp(reinterpret_cast<const char*>(name), EMPTYNAME, PROF_CUSTOMPLAYSIZE - CPLAY_NAME) == 0;
}
// Cuts the text to size - 1 characters and always ends it with a zero byte; null text becomes an
// empty name.
void nametofield(uint8_t* field, const char* text, size_t size) {
    std::snprintf(reinterpret_cast<char*>(field), size, "%s", text ? text : "");
}

bool arcade() { return GameTeamHooks.arcadestyle && GameTeamHooks.arcadestyle(); }
uint16_t entrymode() { return LeagueHooks.entrymode ? LeagueHooks.entrymode() : 0; }

// The starters of the team's rows in packing order: offence rows and places upward, then the
// defence rows and places downward from the last.
void collectstarters(const TeamRecord& team, uint8_t* off, uint8_t* def) {
    for (int r = 0; r < OFFENCE_ROWS; ++r)
        for (int k = 0; k < 11; ++k) off[11 * r + k] = team.offrows[r][ROW_STARTER + k];
    // Place k of row r lands at 11 * (DEFENCE_ROWS - 1 - r) + 10 - k, so def[0] is place 10 of the
    // last row. placestarters has to count the same way or the defence comes back scrambled.
    int n = 0;
    for (int r = DEFENCE_ROWS - 1; r >= 0; --r)
        for (int k = 10; k >= 0; --k) def[n++] = team.defrows[r][ROW_STARTER + k];
}
// Only starters are stored in a profile, so the current line-up is set to the same players and any
// substitutions in these rows are lost.
void placestarters(TeamRecord& team, const uint8_t* off, const uint8_t* def) {
    for (int r = 0; r < OFFENCE_ROWS; ++r)
        for (int k = 0; k < 11; ++k)
            team.offrows[r][ROW_STARTER + k] = team.offrows[r][ROW_CURRENT + k] = off[11 * r + k];
    int n = 0;
    for (int r = DEFENCE_ROWS - 1; r >= 0; --r)
        for (int k = 10; k >= 0; --k, ++n)
            team.defrows[r][ROW_STARTER + k] = team.defrows[r][ROW_CURRENT + k] = def[n];
}
// Replaces the team's depth chart and all its rows, but not its run calls, which runstoteam
// handles.
void unpackinto(const UserProfile& p, TeamRecord& team) {
    uint8_t off[OFFENCE_VALUES + 1], def[DEFENCE_VALUES + 1];
    std::memcpy(&team.depth, p.bytes + PROFO_DEPTH, sizeof(DepthChart));
    PROF_unpackvalues(p.bytes + PROFO_OFFROWS, OFFENCE_VALUES, off);
    PROF_unpackvalues(p.bytes + PROFO_DEFROWS, DEFENCE_VALUES, def);
    placestarters(team, off, def);
}

// Each pair k takes four bytes, two for each half h, in two separate tables. runstoteam relies on
// the same layout.
void runstoprofile(UserProfile& p, const TeamRecord& team) {
    for (int k = 0; k < PROF_OPTIONPAIRS; ++k)
        for (int h = 0; h < 2; ++h) {
            put16(p.bytes + PROFO_RUN1 + 4 * k + 2 * h, team.calls1[k][h]);
            put16(p.bytes + PROFO_RUN2 + 4 * k + 2 * h, team.calls2[k][h]);
        }
}
void runstoteam(const UserProfile& p, TeamRecord& team) {
    for (int k = 0; k < PROF_OPTIONPAIRS; ++k)
        for (int h = 0; h < 2; ++h) {
            team.calls1[k][h] = get16(p.bytes + PROFO_RUN1 + 4 * k + 2 * h);
            team.calls2[k][h] = get16(p.bytes + PROFO_RUN2 + 4 * k + 2 * h);
        }
}

// Node helpers: a node is u16 count, 2 bytes, then entries {flags, b, u16 w}. `room` is the
// number of entries of the node's own space: up to the next node or table of the book, so that a
// saved order never writes over what follows the node.
struct Node {
    uint8_t* p;
    int room;
};
constexpr uint32_t BOOK_HEADERWORDS = 7;
// Finds how many entries fit by looking for the nearest known start above the node: the option
// table, another node, or a table of the enclosing book. A null node means it is missing or
// overlaps a header. For a node at byte 100 with the next start at 132, the room is (132 - 100 -
// 4) / 4 = 7 entries.
Node treenode(const PlaybookTree& tree, int i) {
    uint8_t* p = PLAYBK_treenode(tree, i);
    if (!p) return {nullptr, 0};
    const uint32_t at = uint32_t(p - tree.base);
    const uint32_t nodes = PLAYBK_treenodecount(tree);
    const uint32_t nodetable = tree.offset + 8 + 4 * nodes;
    if (at < nodetable) return {nullptr, 0};   // over the tree's own header or node table
    uint32_t limit = tree.size;
    // Pulls the limit down to a start that lies beyond this node. Starts at or before the node,
    // its own included, don't count.
    auto bound = [&](uint32_t start) {
        if (start > at && start < limit) limit = start;
    };
    bound(get32(tree.base + tree.offset + 4));   // the option table
    for (uint32_t k = 0; k < nodes; ++k) bound(get32(tree.base + tree.offset + 8 + 4 * k));
    if (tree.offset != 0 && tree.size >= 4 * BOOK_HEADERWORDS) {   // a tree inside its book
        if (at < 4 * BOOK_HEADERWORDS) return {nullptr, 0};
        for (uint32_t w = 1; w < BOOK_HEADERWORDS; ++w) bound(get32(tree.base + 4 * w));
    }
    // Worked out in signed 64 bits, so a node too close to the limit gives a negative number and
    // room 0, where unsigned arithmetic would wrap to a huge room.
    int64_t left = int64_t(limit) - at - 4;
    return {p, left < 0 ? 0 : int(left / 4)};
}
uint8_t* entry(const Node& n, int k) { return n.p + 4 + 4 * k; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Six-bit packing

uint32_t PROF_packvalues(const uint8_t* values, int n, uint8_t* out) {
    auto six = [](uint8_t v) { return uint8_t(v == 255 ? 63 : v & 63); };
    uint32_t o = 0;
    for (int g = 0; 4 * g < n; ++g) {
        uint8_t x[4] = {};
        for (int k = 0; k < 4 && 4 * g + k < n; ++k) x[k] = six(values[4 * g + k]);
        // a short last group carries the previous group's fourth value once more
        if (4 * g + 3 >= n && g > 0) x[3] = six(values[4 * g - 1]);
        for (int k = 0; k < 3; ++k) out[o++] = uint8_t(x[k] | ((x[3] >> (4 - 2 * k)) & 3) << 6);
    }
    return o;
}

void PROF_unpackvalues(const uint8_t* in, int n, uint8_t* values) {
    // Numbers above the last roster slot turn into 255, which undoes the packing of 255 as 63 when
    // 63 is not itself a roster slot.
    auto wide = [](int v) { return uint8_t(v > LAST_ROSTERSLOT ? 255 : v); };
    for (int g = 0; 4 * g < n; ++g) {
        const uint8_t* b = in + 3 * g;
        int x3 = (b[0] >> 6) << 4 | (b[1] >> 6) << 2 | b[2] >> 6;
        for (int k = 0; k < 3 && 4 * g + k < n; ++k) values[4 * g + k] = wide(b[k] & 63);
        // In a short last group the fourth value is the repeat of the previous group's, so it goes
        // back to index 4 * g - 1 and nothing is written past n.
        if (4 * g + 3 < n) values[4 * g + 3] = wide(x3);
        else if (g > 0) values[4 * g - 1] = wide(x3);
    }
}

// ---------------------------------------------------------------------------------------------
// Table and selection

void PROF_init() {
    // A second call reuses the allocation but clears all the records, including unsaved ones,
    // before reading the files again.
    if (!table) table = new ProfileTable{};
    *table = {};
    std::memset(table->controller, PROF_NOCONTROLLER, sizeof table->controller);
    current = -1;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    SAVE_poll(&cursor);
    int files = SAVE_countkind(&cursor, SAVEKIND_PROFILE);
    // a file that fails to load leaves no gap: the next one goes into the same record
    for (int n = 0; n < files && table->count < PROF_MAXCOUNT; ++n) PROF_load(&cursor, table->count, n);
    SAVE_close(&cursor);
    SAVE_end(&cursor);
}

void PROF_shutdown() {
    delete table;
    table = nullptr;
    current = -1;
}

int PROF_count() { return table ? table->count : 0; }
UserProfile* PROF_record(int i) { return valid(i) ? &table->records[i] : nullptr; }
// The caller's array must have room for PROF_count() pointers. They point into the table, so a
// deletion changes what they refer to.
int PROF_listptrs(UserProfile** array) {
    for (int i = 0; i < PROF_count(); ++i) array[i] = &table->records[i];
    return PROF_count();
}
int PROF_slot() { return loadslot; }

// Any index outside the list clears the selection.
void PROF_select(int i) { current = valid(i) && i < table->count ? i : -1; }
UserProfile* PROF_current() { return cur(); }
void PROF_deselect() { current = -1; }
bool PROF_hascurrent() { return cur() != nullptr; }
bool PROF_iscurrent(int i) { return cur() && current == i; }
// Searches all the records, not just the listed ones. A pointer that is not in the table also
// gives 0, the same answer as the first record.
int PROF_indexof(const UserProfile* record) {
    for (int i = 0; table && i < PROF_RECORDS; ++i)
        if (&table->records[i] == record) return i;
    return 0;
}

int PROF_create() {
    if (!table || table->count >= PROF_MAXCOUNT) return -1;
    int i = table->count++;
    table->records[i] = {};
    // The new record has to be current before the next call, because PROF_clearcustomplays works
    // on the selection. Without that call the zeroed names would not read as "EMPTY" and the blank
    // slots would pass for real plays.
    current = i;
    PROF_clearcustomplays();
    return i;
}

// Closes the gap by moving later records down one place together with their controllers. With four
// profiles and record 3 current, deleting 1 moves 2 and 3 to 1 and 2, and current becomes 2.
// Indexes and pointers kept elsewhere to later records no longer match.
void PROF_delete(int i) {
    if (!table || i < 0 || i >= table->count) return;
    int last = table->count - 1;
    for (int k = i; k < last; ++k) {
        table->records[k] = table->records[k + 1];
        table->controller[k] = table->controller[k + 1];
    }
    table->records[last] = {};
    table->controller[last] = PROF_NOCONTROLLER;
    table->count = uint8_t(last);
    // the current pointer follows its record; a deleted current is deselected
    if (current == i) current = -1;
    else if (current > i) --current;
}

// Deletes the current record from memory and leaves nothing selected; it writes no file.
void PROF_commitcurrent() {
    if (cur()) PROF_delete(current);
}
void PROF_removecurrent() { PROF_commitcurrent(); }

// Ids with bit 15 set, negative ones among them, are ignored. Only the list records are searched,
// so the two net controllers keep their values.
void PROF_unassign(int controller) {
    if (!table || (controller & 0x8000)) return;
    for (int i = 0; i < PROF_MAXCOUNT; ++i)
        if (table->controller[i] == uint8_t(controller)) table->controller[i] = PROF_NOCONTROLLER;
}
void PROF_slotof(int controller, int i) {
    if (!valid(i)) return;
    // Releasing the controller first keeps it from belonging to two list records, in which case
    // PROF_find would return just the first.
    PROF_unassign(controller);
    table->controller[i] = uint8_t(controller);
}
void PROF_assign(int controller, int i) { PROF_slotof(controller, i); }
uint8_t PROF_slotid(int i) { return valid(i) ? table->controller[i] : PROF_NOCONTROLLER; }
// Clears the net controllers as well, unlike PROF_unassign.
void PROF_clearslots() {
    if (table) std::memset(table->controller, PROF_NOCONTROLLER, sizeof table->controller);
}
int PROF_activecount() {
    int n = 0;
    for (int i = 0; table && i < PROF_MAXCOUNT; ++i) n += table->controller[i] != PROF_NOCONTROLLER;
    return n;
}
UserProfile* PROF_find(int controller) {
    // The first test stops a search for the no-controller id from matching a profile that has
    // none.
    for (int i = 0; table && i < PROF_MAXCOUNT; ++i)
        if (table->controller[i] != PROF_NOCONTROLLER && table->controller[i] == uint8_t(controller))
            return &table->records[i];
    return nullptr;
}
uint8_t* PROF_recordsofid(int controller) {
    UserProfile* p = PROF_find(controller);
    return p ? p->bytes + PROFO_RECORDS : nullptr;
}
// The two net records sit right after the list, so n is 0 or 1 and the list's count and deletions
// don't affect them.
UserProfile* PROF_netrecord(int n) { return table && (n == 0 || n == 1) ? &table->records[PROF_MAXCOUNT + n] : nullptr; }
uint8_t* PROF_netcontroller(int n) { return table && (n == 0 || n == 1) ? &table->controller[PROF_MAXCOUNT + n] : nullptr; }
// Runs from 0 to 254 and back to 0, so 255 is never returned: after 254 comes 255 % 255 = 0.
uint8_t PROF_bumpcounter() { return counter = uint8_t((counter + 1) % 255); }

// ---------------------------------------------------------------------------------------------
// Fields of the current profile

void PROF_setname(const char* text) {
    if (UserProfile* p = cur()) {
        nametofield(p->bytes + PROFO_NAME, text, PROF_NAMESIZE);
        p->bytes[PROFO_SAVED] = 0;
    }
}
const char* PROF_name(int i) {
    if (!valid(i)) return "";
    // Ends the field inside the record itself, so a name with no terminator can't run into the
    // bytes after it. The returned pointer refers to the table and follows whatever is stored
    // there later.
    table->records[i].bytes[PROFO_NAME + PROF_NAMESIZE - 1] = 0;
    return reinterpret_cast<const char*>(table->records[i].bytes + PROFO_NAME);
}
void PROF_setsetting(uint16_t value) {
    if (UserProfile* p = cur()) put16(p->bytes + PROFO_SETTING, value), unsaved();
}
uint16_t PROF_getcursetting() { return cur() ? get16(cur()->bytes + PROFO_SETTING) : 0; }
uint16_t PROF_getsetting(int i) { return valid(i) ? get16(table->records[i].bytes + PROFO_SETTING) : 0; }
uint8_t PROF_getteam() { return cur() ? cur()->bytes[PROFO_TEAM] : 0; }
uint32_t PROF_getrosterid() { return cur() ? get32(cur()->bytes + PROFO_ROSTERID) : 0; }
void PROF_setrosterid(uint32_t id) {
    if (UserProfile* p = cur()) put32(p->bytes + PROFO_ROSTERID, id);
}
void PROF_setbookflag(uint8_t v) {
    if (UserProfile* p = cur()) p->bytes[PROFO_ORDERFLAG] = v, unsaved();
}
uint8_t PROF_getbookflag() { return cur() ? cur()->bytes[PROFO_ORDERFLAG] : 0; }
void PROF_setformbase(uint8_t v) {
    if (UserProfile* p = cur()) p->bytes[PROFO_FORMBASE] = v, unsaved();
}
void PROF_setformcount(uint8_t v) {
    if (UserProfile* p = cur()) p->bytes[PROFO_FORMCOUNT] = v, unsaved();
}
uint8_t PROF_getformcount() { return cur() ? cur()->bytes[PROFO_FORMCOUNT] : 0; }
// A pair of bytes for each formation, holding the number of its entries and the index of the first
// in the play order list. Writing through this pointer or the next one does not clear the saved
// byte.
uint8_t* PROF_bookforms() { return cur() ? cur()->bytes + PROFO_FORMORDER : nullptr; }
uint8_t* PROF_bookplays() { return cur() ? cur()->bytes + PROFO_PLAYORDER : nullptr; }
bool PROF_isunsaved(int i) { return valid(i) && i < table->count && table->records[i].bytes[PROFO_SAVED] == 0; }

void PROF_setcustomplay(int side, int slot, const uint8_t* data) {
    UserProfile* p = cur();
    if (!p || !data || (side != 0 && side != 1) || slot < 0 || slot >= PROF_CUSTOMPLAYS) return;
    std::memcpy(customslot(*p, side, slot), data, PROF_CUSTOMPLAYSIZE);
    unsaved();
}
uint8_t* PROF_customplay(int side, int slot) {
    UserProfile* p = cur();
    if (!p || (side != 0 && side != 1) || slot < 0 || slot >= PROF_CUSTOMPLAYS) return nullptr;
    return customslot(*p, side, slot);
}
// True means the slot is empty or does not exist, so false is the answer that promises a play.
bool PROF_customplayname(int side, int slot) {
    UserProfile* p = cur();
    if (!p || (side != 0 && side != 1) || slot < 0 || slot >= PROF_CUSTOMPLAYS) return true;
    return emptyslot(*p, side, slot);
}
// Marks the slots empty by name alone and leaves the other play bytes as they were. The copy
// includes the terminator, which the comparison in emptyslot needs to match.
void PROF_clearcustomplays() {
    UserProfile* p = cur();
    if (!p) return;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < PROF_CUSTOMPLAYS; ++k)
            std::memcpy(customslot(*p, side, k) + CPLAY_NAME, EMPTYNAME, sizeof EMPTYNAME);
    p->bytes[PROFO_SAVED] = 0;
}

// ---------------------------------------------------------------------------------------------
// Per-profile bits

int PROF_getbits(const uint8_t* bytes, int bit, int width) {
    int v = 0;
    for (int k = 0; k < width; ++k) {
        int at = bit + k;
        v = v << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1);
    }
    return v;
}
void PROF_setbits(uint8_t* bytes, int bit, int width, int value) {
    for (int k = 0; k < width; ++k) {
        int at = bit + k;
        uint8_t mask = uint8_t(0x80 >> (at % 8));
        if ((value >> (width - 1 - k)) & 1) bytes[at / 8] |= mask;
        else bytes[at / 8] &= uint8_t(~mask);
    }
}
// The area's 320 bits hold 106 whole fields, numbered 0 to 105; the last two bits stay unused.
static constexpr int BITS3_FIELDS = 40 * 8 / 3;
int PROF_getbits3(int i, int n) {
    if (!valid(i) || n < 0 || n >= BITS3_FIELDS) return 0;
    return PROF_getbits(table->records[i].bytes + PROFO_BITS3, 3 * n, 3);
}
void PROF_setbits3(int i, int n, int v) {
    if (valid(i) && n >= 0 && n < BITS3_FIELDS) PROF_setbits(table->records[i].bytes + PROFO_BITS3, 3 * n, 3, v);
}
uint8_t PROF_getcount(int i) { return valid(i) ? table->records[i].bytes[PROFO_COUNT] : 0; }
// Merges the seven words with OR, so calls for several profiles add up. The caller must clear
// words before the first call.
void PROF_getflagbits(uint32_t* words, int i) {
    if (!valid(i)) return;
    for (int k = 0; k < 7; ++k) words[k] |= get32(table->records[i].bytes + PROFO_FLAGWORDS + 4 * k);
}
void PROF_setflagbit(int i, int n) {
    if (!valid(i) || n < 0 || n >= 224) return;
    // Flags count from the top bit of each word: flag 33 is word 1, mask 0x40000000. Seven words
    // give the limit of 224.
    uint8_t* w = table->records[i].bytes + PROFO_FLAGWORDS + 4 * (n / 32);
    put32(w, get32(w) | 0x80000000u >> (n % 32));
}

// ---------------------------------------------------------------------------------------------
// Team settings

void PROF_loadteamroster(uint16_t team) {
    UserProfile* p = cur();
    if (!p) return;
    p->bytes[PROFO_TEAM] = uint8_t(team);
    // Scratch space shared by all calls, so two of them must not run at once. The profile receives
    // only the chart built from it; its packed rows stay unchanged.
    static TeamRecord temp;
    TEAM_loadroster(team, temp.ids);
    TEAM_loadplayers(team, temp.ids, temp.players);
    DepthChart chart;
    DEPTH_build(chart, temp.ids, temp.players);
    std::memcpy(p->bytes + PROFO_DEPTH, &chart, sizeof chart);
    p->bytes[PROFO_SAVED] = 0;
}

// Uses team 0 as the workspace: its depth chart, chosen book and rows are overwritten to work out
// the profile's line-up.
void PROF_applysettings() {
    UserProfile* p = cur();
    if (!p) return;
    bool opened = false;
    // A book that is already open is used as it is and left open; only one opened here is closed
    // again at the end.
    if (PLAYBK_state() == 0)
        opened = PLAYBK_open1(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, 0, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY);
    p->bytes[PROFO_SAVED] = 0;
    TeamRecord* team = TEAM_data(0);
    // Without a league chart, both the profile and team 0 keep the charts they had.
    if (DepthChart* chart = DEPTH_leagueslot(p->bytes[PROFO_TEAM])) {
        std::memcpy(p->bytes + PROFO_DEPTH, chart, sizeof *chart);
        team->depth = *chart;
    }
    team->chosenbook = int16_t(get16(p->bytes + PROFO_SETTING));
    // The book must be set before SUB_initteam runs, and the rows are packed last so that the
    // profile gets them as that call leaves them.
    TEAM_setplaybook(0, team->chosenbook);
    SUB_initteam(0);
    PROF_packrows(*team);
    if (opened) PLAYBK_close();
}

void PROF_packrows(const TeamRecord& team) {
    UserProfile* p = cur();
    if (!p) return;
    p->bytes[PROFO_SAVED] = 0;
    uint8_t off[OFFENCE_VALUES], def[DEFENCE_VALUES];
    collectstarters(team, off, def);
    PROF_packvalues(off, OFFENCE_VALUES, p->bytes + PROFO_OFFROWS);
    PROF_packvalues(def, DEFENCE_VALUES, p->bytes + PROFO_DEFROWS);
}

void PROF_storeteam(const TeamRecord& team) {
    UserProfile* p = cur();
    if (!p) return;
    std::memcpy(p->bytes + PROFO_DEPTH, &team.depth, sizeof(DepthChart));
    PROF_packrows(team);
    runstoprofile(*p, team);
}

// Copies back what PROF_storeteam saved, with none of the tests on team, book or mode that
// PROF_applyrows makes.
void PROF_unpackroster(TeamRecord& team) {
    UserProfile* p = cur();
    if (!p) return;
    unpackinto(*p, team);
    runstoteam(*p, team);
}

void PROF_applyrows(TeamRecord& team, int i) {
    if (!valid(i)) return;
    const UserProfile& p = table->records[i];
    // A chosen book of -1 matches any profile; otherwise it must equal the profile's setting,
    // because the stored rows belong to that book.
    if (team.chosenbook != -1 && team.chosenbook != int16_t(get16(p.bytes + PROFO_SETTING))) return;
    if (team.header.teamid != p.bytes[PROFO_TEAM] || arcade()) return;
    uint16_t mode = entrymode();
    bool switched = profileservices.profileswitch && profileservices.profileswitch();
    // Mode 13 applies the rows regardless of the switch hook; modes 2, 5 and 14 apply them only
    // while the hook is missing or answers false.
    bool applies = mode == 13 || ((mode == 2 || mode == 5 || mode == 14) && !switched);
    if (applies) unpackinto(p, team);
}

void PROF_applypairs(TeamRecord& team, int i) {
    if (valid(i) && !arcade()) runstoteam(table->records[i], team);
}

// Puts the profile's line-up back into the team's rows, except that a side with a custom play
// keeps the starters of its last slot's row. They are copied out first because PROF_applyrows
// rewrites all the rows.
void AI_startofplayprofiles(int t) {
    TeamRecord* team = TEAM_data(t);
    if (!team || !(team->flags & 1)) return;
    uint8_t kept[2][11];
    int keptrow[2] = {-1, -1};
    for (int n = 0; n < 2; ++n) {
        if (!PLAYBK_iscustom(n)) continue;
        uint32_t slots = PLAYBK_slotcount(n);
        uint8_t* row = slots ? DEPTH_row(t, n, int(slots - 1)) : nullptr;
        if (!row) continue;
        keptrow[n] = int(slots - 1);
        std::memcpy(kept[n], row + ROW_STARTER, 11);
    }
    PROF_applyrows(*team, team->profile);
    // A row index of -1 means nothing was kept for that side. Both the starters and the current
    // players are restored, since unpacking replaced both.
    for (int n = 0; n < 2; ++n) {
        if (keptrow[n] < 0) continue;
        uint8_t* row = DEPTH_row(t, n, keptrow[n]);
        std::memcpy(row + ROW_STARTER, kept[n], 11);
        std::memcpy(row + ROW_CURRENT, kept[n], 11);
    }
}

// Cuts the tree down to the profile's order list, level by level. Depths 0 and 1 drop entries the
// list doesn't name and keep the rest in their old order; depth 2 replaces the whole entry list,
// so there the profile also decides the sequence. A node that fails a range or room check is left
// unchanged.
void PROF_ordernode(const PlaybookTree& tree, const UserProfile& profile, int node, int f, int depth) {
    if (f < 0 || f >= PROF_FORMATIONS || depth < 0 || depth > 2) return;
    Node n = treenode(tree, node);
    if (!n.p) return;
    int count = profile.bytes[PROFO_FORMORDER + 2 * f];
    int first = profile.bytes[PROFO_FORMORDER + 2 * f + 1];
    // Checked before any write, so that a damaged pair can't make the loops read past the play
    // order area.
    if (first + count > PROF_ORDERENTRIES) return;
    auto orderentry = [&](int j) { return profile.bytes + PROFO_PLAYORDER + 3 * (first + j); };
    if (depth == 2) {
        if (count > n.room) return;
        for (int j = 0; j < count; ++j) {
            uint8_t* e = entry(n, j);
            e[0] = 0;
            e[1] = orderentry(j)[0];
            put16(e + 2, get16(orderentry(j) + 1));
        }
        put16(n.p, uint32_t(count));
        return;
    }
    int original = get16(n.p);
    // the entries that exist, and at depth 0 the hidden one past them
    int e = depth == 0 ? original + 1 : original;
    if (e > n.room) return;
    for (int k = 0; k < original; ++k) {
        uint8_t* en = entry(n, k);
        uint8_t flags = en[0];
        // The value 4 marks an entry for removal until a match in the order list gives it its own
        // flags back.
        en[0] = 4;
        for (int j = 0; j < count; ++j) {
            if (en[1] != orderentry(j)[0]) continue;
            en[0] = flags;
            // The low byte of the order word, less the profile's base, is the index of the child's
            // own pair: with base 10, a low byte of 13 leads to pair 3. An index out of range
            // makes the nested call return at once.
            int sub = (get16(orderentry(j) + 1) & 0xFF) - profile.bytes[PROFO_FORMBASE];
            PROF_ordernode(tree, profile, get16(en + 2), sub, depth + 1);
            break;
        }
    }
    int newcount = depth == 0 ? count + 1 : count;
    // The last visible entry and the hidden one are kept whether listed or not. With 5 visible
    // entries and a list naming entries 0 and 3, the result is 0, 3, 4 and the hidden one; the
    // count is 2 + 1 = 3, which leaves the hidden entry just past it, where PROF_installbook
    // looks.
    if (depth == 0) {
        if (original >= 1) entry(n, original - 1)[0] = 2;
        entry(n, original)[0] = 2;
    }
    put16(n.p, uint32_t(newcount < e ? newcount : e));
    // Goes from the back so that entries moved down have already been tested. The last one has
    // nothing after it to move and is not tested.
    for (int k = e - 2; k >= 0; --k) {
        if (entry(n, k)[0] != 4) continue;
        std::memmove(entry(n, k), entry(n, k + 1), size_t(4 * (e - 1 - k)));
    }
}

// Applies the profile's play order, then adds its custom plays to the book. The plays get the last
// PROF_CUSTOMPLAYS names and plays, and the hidden formation that leads to them becomes visible.
// The steps work on the tree in place, and PLAYBK_recheck follows each round of changes.
void PROF_installbook(int team, int profile, bool offence, int book) {
    TeamRecord* tr = TEAM_data(team);
    if (!tr || !valid(profile) || (book != 0 && book != 1)) return;
    uint16_t practice = profileservices.practicekind ? profileservices.practicekind() : 0;
    if (entrymode() == 13 && (practice == 1 || practice == 2)) return;
    if (!(tr->flags & 1) || arcade()) return;
    UserProfile& p = table->records[profile];
    PlaybookTree tree = PLAYBK_info(book);
    if (!tree.base) return;
    if (offence && p.bytes[PROFO_ORDERFLAG] == 1) {
        PROF_ordernode(tree, p, 1, 0, 0);
        // the tree was rewritten in place: the book is checked again before anything reads it
        PLAYBK_recheck(book);
        tree = PLAYBK_info(book);
        if (!tree.base) return;
    }

    // reserved entries exist only in books that hold all 24
    uint32_t names = PLAYBK_namecount(book), plays = PLAYBK_playcount(book);
    if (names < PROF_CUSTOMPLAYS || plays < PROF_CUSTOMPLAYS) return;
    int side = offence ? 0 : 1;
    int installed = 0;
    uint16_t lastword = 0;
    for (int k = 0; k < PROF_CUSTOMPLAYS; ++k) {
        if (emptyslot(p, side, k)) continue;
        uint8_t* play = customslot(p, side, k);
        uint8_t* header = profileservices.compiledplay ? profileservices.compiledplay(team, side, k) : nullptr;
        uint8_t* summary = profileservices.playsummary ? profileservices.playsummary(team, side, k) : nullptr;
        // The book is given these buffers directly, so a play without both of them is passed over.
        if (!header || !summary) continue;
        play[PROF_CUSTOMPLAYSIZE - 1] = 0;
        PLAYBK_setcustomname(book, uint32_t(k), reinterpret_cast<const char*>(play + CPLAY_NAME));
        PLAYBK_setcustomplay(book, uint32_t(k), header, summary);
        // Slot k uses the k-th of the reserved names at the end: with 300 names and 24 slots, slot
        // 2 gets name 278.
        put16(header + PLAYHDR_NAME, names - PROF_CUSTOMPLAYS + uint32_t(k));
        uint16_t word = get16(play + CPLAY_WORD);
        // Runs only for offence plays with this bit set, after the play is linked, and changes the
        // same header and summary the book was given.
        if (offence && (word & 0x2000)) {
            if (profileservices.mergeroute) profileservices.mergeroute(play, header);
            if (profileservices.defaultscript) profileservices.defaultscript(header, summary);
        }
        lastword = word;
        ++installed;
    }
    if (!installed) return;
    Node formations = treenode(tree, 1);
    if (!formations.p) return;
    int count = get16(formations.p);
    if (count + 1 > formations.room) return;
    // The entry just past the count is the hidden formation. Its path leads to one set and from
    // there to the node that will list the custom plays.
    uint8_t* hidden = entry(formations, count);
    Node set = treenode(tree, get16(hidden + 2));
    if (!set.p || set.room < 1) return;
    uint32_t customslotno = entry(set, 0)[1];
    Node playnode = treenode(tree, get16(entry(set, 0) + 2));
    uint32_t slots = PLAYBK_slotcount(book);
    // The layout for the custom slot comes from the last play installed, so that one play decides
    // it for all of them.
    uint32_t from = lastword & PLAYW_SLOT;
    if (!playnode.p || playnode.room < PROF_CUSTOMPLAYS || customslotno >= slots || from >= slots) return;
    uint8_t* dst = PLAYBK_slot(book, customslotno);
    const uint8_t* src = PLAYBK_slot(book, from);
    if (!dst || !src) return;
    // The target's own formation and set names are saved across the copy; otherwise the custom
    // slot would show the names of the slot it was copied from.
    uint8_t names2[2] = {dst[SLOT_FORMATIONNAME], dst[SLOT_SETNAME]};
    std::memmove(dst, src, PLAYSLOT_SIZE);
    dst[SLOT_FORMATIONNAME] = names2[0];
    dst[SLOT_SETNAME] = names2[1];
    int n = 0;
    for (int k = 0; k < PROF_CUSTOMPLAYS; ++k) {
        if (emptyslot(p, side, k)) continue;
        // n counts only used slots, so the list has no gaps, while the play number still depends
        // on k: with 500 plays and 24 slots, slot 2 is play 478 even if it comes first.
        uint8_t* e = entry(playnode, n++);
        e[0] = 0;
        e[1] = uint8_t(get16(customslot(p, side, k) + CPLAY_WORD));
        put16(e + 2, plays - PROF_CUSTOMPLAYS + uint32_t(k));
    }
    put16(playnode.p, uint32_t(n));
    // Raising the count is what makes the hidden formation visible, and it waits until its slot
    // and play list are filled. Each pass through here raises it again, so a tree should come this
    // way once.
    put16(formations.p, uint32_t(count + 1));
    PLAYBK_recheck(book);
}

void PROF_applytobook(int team, bool offence, int book) {
    TeamRecord* tr = TEAM_data(team);
    if (tr && valid(tr->profile)) PROF_installbook(team, tr->profile, offence, book);
}

// Compiles the custom plays of both teams into the buffers that PROF_installbook later links. It
// touches no book, and empty slots or slots without both buffers are passed over.
void PROF_installcustomplays() {
    if (!table || !profileservices.compileplay) return;
    for (int t = 0; t < 2; ++t) {
        TeamRecord* tr = TEAM_data(t);
        if (!(tr->flags & 1) || !valid(tr->profile)) continue;
        UserProfile& p = table->records[tr->profile];
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < PROF_CUSTOMPLAYS; ++k) {
                if (emptyslot(p, side, k)) continue;
                uint8_t* header = profileservices.compiledplay ? profileservices.compiledplay(t, side, k) : nullptr;
                uint8_t* summary = profileservices.playsummary ? profileservices.playsummary(t, side, k) : nullptr;
                if (!header || !summary) continue;
                const uint8_t* play = customslot(p, side, k);
                profileservices.compileplay(play, header, side == 0);
                if (profileservices.summarise) profileservices.summarise(play, summary);
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Files

int PROF_save(FileCursor* cursor, int i, uint32_t file) {
    if (!valid(i)) return 1;
    loadslot = SAVE_format(&savelayout_profile);
    if (loadslot < 0) return 1;
    UserProfile& p = table->records[i];
    SAVE_writeblock(p.bytes, loadslot, "USPR");
    int result = SAVE_savekind(cursor, file, PROF_name(i), SAVEKIND_PROFILE);
    // Set after the write, so the file holds the earlier value of this byte; PROF_load sets it to
    // 1 itself.
    if (result == 0) p.bytes[PROFO_SAVED] = 1;
    SAVE_free(loadslot);
    loadslot = -1;
    return result;
}

// Reads the n-th profile file into record i, where i equal to count appends and a lower i
// replaces. Returns 0 on success and 1 on failure.
int PROF_load(FileCursor* cursor, int i, int n) {
    // a record past the count would leave a gap in the table
    if (!valid(i) || i > table->count) return 1;
    loadslot = SAVE_format(&savelayout_profile);
    if (loadslot < 0) return 1;
    int result = 1;
    int file = SAVE_findnth(cursor, SAVEKIND_PROFILE, n);
    // The file is read in here first, so a failed read leaves the table's record and count as they
    // were.
    static UserProfile loaded;
    if (file >= 0 && SAVE_load(cursor, file, true) == 0 && SAVE_readblock(loaded.bytes, loadslot, "USPR")) {
        if (i >= table->count) table->count = uint8_t(i + 1);
        table->records[i] = loaded;
        table->records[i].bytes[PROFO_NAME + PROF_NAMESIZE - 1] = 0;
        table->records[i].bytes[PROFO_SAVED] = 1;
        if (profileservices.checkunlocks) profileservices.checkunlocks();
        result = 0;
    }
    SAVE_free(loadslot);
    loadslot = -1;
    return result;
}

// Returns the position among the profile files, which is the n that PROF_load takes, or -1 when no
// name matches or name is null. The first match wins.
int PROF_findfile(const char* name) {
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    int files = SAVE_countkind(&cursor, SAVEKIND_PROFILE), found = -1;
    for (int n = 0; n < files && found < 0; ++n) {
        const SaveDirEntry* e = SAVE_direntry(uint32_t(SAVE_findnth(&cursor, SAVEKIND_PROFILE, n)));
        char text[64];
        if (e) SAVE_rawname(e, text, sizeof text);
        if (e && name && std::strcmp(text, name) == 0) found = n;
    }
    SAVE_close(&cursor);
    SAVE_end(&cursor);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Game results

void PROF_eachslot() {
    if (!table || !profileservices.controllerside) return;
    for (int p = 0; p < PROF_MAXCOUNT; ++p) {
        if (table->controller[p] == PROF_NOCONTROLLER) continue;
        int side = profileservices.controllerside(table->controller[p]);
        if (side != 0 && side != 1) continue;
        int own = TEAM_data(side)->score, opp = TEAM_data(1 - side)->score;
        uint8_t* r = table->records[p].bytes + PROFO_RECORDS;
        auto add = [](uint8_t* at, int v) { put16(at, uint32_t(get16(at) + v)); };
        if (own > opp) {
            add(r + GREC_WINS, 1);
            // The best win is replaced only by a larger margin: 28-10 (18) beats a stored 24-10
            // (14), while an equal margin keeps the old score. An unused record holds 0-0, so the
            // first win is stored. Losses work the same way.
            if (own - opp > int(get16(r + GREC_WINOWN)) - int(get16(r + GREC_WINOPP)))
                put16(r + GREC_WINOWN, uint32_t(own)), put16(r + GREC_WINOPP, uint32_t(opp));
        } else if (own < opp) {
            add(r + GREC_LOSSES, 1);
            if (opp - own > int(get16(r + GREC_LOSSOPP)) - int(get16(r + GREC_LOSSOWN)))
                put16(r + GREC_LOSSOWN, uint32_t(own)), put16(r + GREC_LOSSOPP, uint32_t(opp));
        } else {
            add(r + GREC_TIES, 1);
        }
        for (int q = 0; q < PROF_MAXCOUNT; ++q) {
            if (q == p || table->controller[q] == PROF_NOCONTROLLER) continue;
            // Only profiles on the other side count as opponents; partners on the same side are
            // skipped.
            if (profileservices.controllerside(table->controller[q]) != 1 - side) continue;
            const char* name = PROF_name(q);
            uint8_t* h = nullptr;
            // Opponents are matched by name, not by table index, which can shift. All entries are
            // searched before a free one is taken, so a known opponent doesn't get a second entry.
            for (int k = 0; k < PROF_HEADTOHEAD && !h; ++k) {
                uint8_t* e = r + GREC_H2H + GREC_H2HSIZE * k;
                if (e[H2H_USED] && strncmp(reinterpret_cast<char*>(e + H2H_NAME), name, PROF_NAMESIZE) == 0) h = e;
            }
            for (int k = 0; k < PROF_HEADTOHEAD && !h; ++k) {
                uint8_t* e = r + GREC_H2H + GREC_H2HSIZE * k;
                if (!e[H2H_USED]) {
                    h = e;
                    nametofield(e + H2H_NAME, name, PROF_NAMESIZE);
                    e[H2H_USED] = 1;
                }
            }
            if (!h) continue;   // a fifth distinct opponent is dropped
            add(h + (own > opp ? H2H_WINS : own < opp ? H2H_LOSSES : H2H_TIES), 1);
            add(h + H2H_FOR, own);
            add(h + H2H_AGAINST, opp);
        }
    }
}
