/*
 * Keeps the custom teams loaded from save files in one page block, linked newest first and
 * numbered directly after the standard teams, so that an id is a position in the list. Loading
 * filters the files into this list and sends the local teams to a network peer; the peer's own
 * teams arrive through the message callback, which rebuilds the list with both sets. The array
 * must be allocated before slots are taken, and the list numbered after the last slot is added.
 * The team being edited is a separate record in the memory arena and joins the list only through a
 * saved file.
 */
#include "league/customteams.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/savefiles.h"
#include "platform/pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CustomTeamServices customteamservices;

namespace {

// A block of whole pages straight from the system.
struct PageBlock {
    // Null means there is no block; the peer and receive buffers are tested through this field.
    uint8_t* bytes;
    size_t size;
};

PageBlock allocpages(size_t bytes)
{
    size_t page = PLAT_pagesize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
    size_t size = (bytes + page - 1) / page * page;
    auto* block = static_cast<uint8_t*>(PLAT_allocpages(size));
    if (!block)
        return {};
    // The zero fill is relied on: addpeercustomteam reads header bytes from a slot that no message
    // has written.
    std::memset(block, 0, size);
    return {block, size};
}

void freepages(PageBlock& block)
{
    PLAT_freepages(block.bytes, block.size);
    block = {};
}

// The record array: the records, their list links (index of the next record, -1 at the end) and a
// team entry per record decoded for the league's readers, all in one block of pages.
struct RecordArray {
    PageBlock block;
    int capacity;
    // Filled on request by getcustomteamentry, not when a record is added.
    TeamEntry* entries;
    int16_t* links;
    CustomTeam* records;
};

constexpr size_t arraybytes(int n)
{
    // Must match the order and sizes alloccustomteams lays out: n entries, then n links, then n
    // records.
    return n * (sizeof(TeamEntry) + sizeof(int16_t) + sizeof(CustomTeam));
}

RecordArray array;
int nextfree;             // records handed out so far
int freecount;
int head = -1;            // the loaded list, newest first
int count;
// The highest custom team id in the list, or CUSTOM_NOTEAMID when the list has been loaded empty.
uint16_t lastid = CUSTOM_NOTEAMID;
CustomTeam* edited;       // from the memory arena
bool enabled;
ObjRecord* image;

// The network transfer: the receive buffer of the announced teams, and the peer's buffer.
PageBlock receivebuffer;
// The team count from the peer's latest begin message; it sizes the receive buffer and bounds the
// indexes of the team messages.
int announced;
PageBlock peerbuffer;
int peercount;
bool handlerregistered;

// Works only for records inside the array. The edited record lives in the arena, so its distance
// from the array means nothing.
int indexof(const CustomTeam* record) { return int(record - array.records); }
CustomTeam* nextof(const CustomTeam* record)
{
    int next = array.links[indexof(record)];
    return next < 0 ? nullptr : &array.records[next];
}
CustomTeam* first() { return head < 0 ? nullptr : &array.records[head]; }

// Without the service, code 0 answers 1 and other codes answer 0, so joining and hosting both read
// false and no peer teams are added.
int netstate(int code) { return customteamservices.netstate ? customteamservices.netstate(code) : code == 0; }
bool joining() { return netstate(2) != 0; }
bool hosting() { return netstate(3) != 0; }

void messagebox(const char* line1, const char* line2, const char* line3)
{
    if (customteamservices.messagebox)
        customteamservices.messagebox(line1, line2, line3);
}

bool send(const uint8_t* message, uint32_t length)
{
    return customteamservices.send && customteamservices.send(message, length);
}

// The order values a game team can use: a slot's value for each used slot that names a used slot,
// -1 for the rest.
void usableorder(const CustomTeam* record, int16_t* order)
{
    // With 30 used players, a value of 29 in slot 3 is kept, while a value of 30 there, or
    // whatever stands in slot 30, becomes -1.
    int used = countteamplayers(record);
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        int16_t value = record->order[i];
        order[i] = i < used && value >= 0 && value < used ? value : int16_t(-1);
    }
}

void orderids(const CustomTeam* record, uint16_t* ids)
{
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        int16_t value = record->order[i];
        // Looser than usableorder: a value inside the roster is passed on even if its slot is
        // empty.
        ids[i] = value >= 0 && value < ROSTER_SLOTS ? uint16_t(value) : PLAYERID_NONE;
    }
}

// Beyond the store's own validity, what a record read from a file must hold before any of its
// values is used as an index: order values -1 or a used slot, used players with a position code,
// and a standard team as the base uniform team.
bool inrange(const CustomTeam* record)
{
    int used = countteamplayers(record);
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        int16_t value = record->order[i];
        // With 25 used players 24 passes and 25 fails. An all-zero record fails too: it has no
        // used players, so its order value 0 is already out of range.
        if (value < -1 || value >= used)
            return false;
        if (i < used && PLAYER_poscode(record->players[i]) >= POSITION_CODES)
            return false;
    }
    // The limit of 256 keeps the number within the single byte that sendcustomteamentry gives it.
    // Refusing custom ids means getuniformteam needs one lookup and cannot be led from one custom
    // team to another.
    return record->uniformteam < 256 && !iscustomteam(record->uniformteam);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record array and the list

void alloccustomteams(int n)
{
    // Releases the current array first, so pointers to its records or entries are dead after this
    // call. A caller that still needs the old teams must move the array aside, as
    // mergepeercustomteams does.
    freecustomteamarray();
    n = std::max(n, 1);
    array.block = allocpages(arraybytes(n));
    // On failure the capacity stays 0, and newcustomteamslot then returns null.
    if (!array.block.bytes)
        return;
    array.capacity = n;
    array.entries = reinterpret_cast<TeamEntry*>(array.block.bytes);
    array.links = reinterpret_cast<int16_t*>(array.entries + n);
    array.records = reinterpret_cast<CustomTeam*>(array.links + n);
    // Has to follow the capacity assignment, because it sets freecount from it.
    clearcustomteams();
}

void freecustomteamarray()
{
    freepages(array.block);
    array = {};
    // The last id is left alone here; the callers that end with an empty list reset it themselves.
    nextfree = freecount = count = 0;
    head = -1;
}

void clearcustomteams()
{
    if (array.block.bytes)
        std::memset(array.block.bytes, 0, array.block.size);
    nextfree = 0;
    freecount = array.capacity;
    head = -1;
    count = 0;
}

CustomTeam* newcustomteamslot()
{
    // Slots are handed out in rising order and are not given back one by one; only clearing or
    // reallocating the array frees them.
    if (freecount <= 0 || nextfree >= array.capacity)
        return nullptr;
    int index = nextfree++;
    freecount--;
    CustomTeam* record = &array.records[index];
    std::memset(record, 0, sizeof *record);
    // The link takes the old head before head moves. After three calls the records sit at 0, 1, 2
    // and the list reads 2, 1, 0.
    array.links[index] = int16_t(head);
    head = index;
    count++;
    // With 32 standard teams the third slot gives 31 + 3 = 34, matching the ids 32 to 34 that
    // numbercustomteams hands out.
    lastid = uint16_t(ROST_teamcount() - 1 + count);
    return record;
}

void numbercustomteams()
{
    // Ids follow list position: the newest team gets the first id after the standard ones. Adding
    // a slot therefore shifts the ids of the older teams, and the list must be numbered again.
    int k = 0;
    for (CustomTeam* record = first(); record; record = nextof(record), k++)
        record->header.teamid = uint8_t(ROST_teamcount() + k);
}

int countcustomteams() { return count; }
uint16_t lastcustomteamid() { return lastid; }

// Without an open roster file no id is a custom team's.
bool iscustomteam(uint16_t teamid) { return RosterState.teamcount != 0 && teamid >= ROST_teamcount(); }

CustomTeam* customteambyid(uint16_t teamid)
{
    if (!iscustomteam(teamid))
        return nullptr;
    CustomTeam* record = first();
    // With 32 standard teams, id 34 takes two steps and yields the third newest team. An id past
    // the end of the list runs off it and gives null, although iscustomteam accepts it.
    for (int k = teamid - ROST_teamcount(); record && k > 0; --k)
        record = nextof(record);
    return record;
}

CustomTeam* getcustomteam(uint16_t teamid) { return customteambyid(teamid); }

const TeamEntry* getcustomteamentry(uint16_t teamid)
{
    const CustomTeam* record = customteambyid(teamid);
    if (!record)
        return nullptr;
    // The entry is decoded again on each call into the record's own place. A pointer from an
    // earlier call sees the new values, and a header change shows up only after another call.
    TeamEntry& entry = array.entries[indexof(record)];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record) + offsetof(CustomTeam, header);
    TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(bytes, TEAM_ENTRYSIZE), entry);
    return &entry;
}

uint16_t getuniformteam(uint16_t teamid)
{
    if (!iscustomteam(teamid))
        return teamid;
    const CustomTeam* record = customteambyid(teamid);
    // A standard id comes back unchanged, a custom id gives its base team, and a custom id with no
    // record gives TEAM_MISSINGUNIFORM.
    return record ? record->uniformteam : TEAM_MISSINGUNIFORM;
}

uint8_t* getcustomteamuniform(uint16_t teamid, int away)
{
    CustomTeam* record = customteambyid(teamid);
    // Teams received from a peer carry the special flag, and their message brings no uniform data,
    // so there is nothing to point at.
    if (!record || (record->flags & CUSTOMFLAG_SPECIAL))
        return nullptr;
    return record->uniform[away ? 1 : 0];
}

bool checkcustomteam(const CustomTeam* record, bool explain)
{
    if (!record)
        return false;
    // A special record counts as having no players, so it would fail the tests below; it passes
    // before they run.
    if (record->flags & CUSTOMFLAG_SPECIAL)
        return true;
    bool enough = countteamplayers(record) >= CUSTOM_MINPLAYERS;
    // Both tests are made before a message appears, so a team that fails both gets both
    // explanations.
    bool complete = DEPTH_validate(record->chart) != 0;
    if (!enough && explain)
        messagebox("THE TEAM MUST CONTAIN AT LEAST 22 PLAYERS.", "YOU WILL NOT BE ABLE TO USE",
                   "THE CUSTOM TEAM IN A GAME.");
    if (!complete && explain)
        messagebox("DEPTH CHART IS NOT COMPLETELY FILLED OUT!", "YOU WILL NOT BE ABLE TO USE",
                   "THE CUSTOM TEAM IN A GAME.");
    return enough && complete;
}

bool checkcustomteambyid(uint16_t teamid, bool explain) { return checkcustomteam(customteambyid(teamid), explain); }

CustomTeam* findcustomteam(const uint8_t* uniform, const uint8_t* header, const uint8_t* players,
                           const uint8_t* order)
{
    // Spans the fields from uniformteam up to chart as one run of bytes, so moving a field into or
    // out of that stretch changes what counts as a match.
    constexpr size_t UNIFORMPART = offsetof(CustomTeam, chart) - offsetof(CustomTeam, uniformteam);
    for (CustomTeam* record = first(); record; record = nextof(record)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        if (uniform && std::memcmp(bytes + offsetof(CustomTeam, uniformteam), uniform, UNIFORMPART) != 0)
            continue;
        // The first header byte is left out of the match on both sides. A null argument skips its
        // part, so with four nulls the newest record matches.
        if (header && std::memcmp(bytes + offsetof(CustomTeam, header) + 1, header + 1, TEAM_HEADERSIZE - 1) != 0)
            continue;
        if (players && std::memcmp(bytes + offsetof(CustomTeam, players), players, sizeof record->players) != 0)
            continue;
        if (order && std::memcmp(bytes + offsetof(CustomTeam, order), order, sizeof record->order) != 0)
            continue;
        return record;
    }
    return nullptr;
}

// Streaks change these rating bytes of a game team's copies; a match ignores them.
static bool streakrating(size_t byte)
{
    // For a byte before the ratings this subtraction wraps to a huge value; the range test in the
    // return keeps such bytes out. Ratings 0, 1 and 15 still count as differences.
    size_t rating = byte - offsetof(PlayerEntry, ratings);
    return byte >= offsetof(PlayerEntry, ratings) && ((rating >= 2 && rating <= 14) || rating == 16 || rating == 17);
}

static bool sameplayer(const PlayerEntry& a, const PlayerEntry& b)
{
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof(PlayerEntry); i++)
        if (x[i] != y[i] && !streakrating(i))
            return false;
    return true;
}

CustomTeam* findcustomteamofgame(const TeamRecord& team)
{
    const auto* header = reinterpret_cast<const uint8_t*>(&team.header);
    // A game team holds cleared entries behind its used players, as getcustomteamparts builds
    // them, so those slots are compared with a cleared entry and not with what the record has
    // there.
    PlayerEntry cleared;
    clearplayerentry(&cleared);
    for (CustomTeam* record = first(); record; record = nextof(record)) {
        if (std::memcmp(reinterpret_cast<const uint8_t*>(&record->header) + 1, header + 1, TEAM_HEADERSIZE - 1) != 0)
            continue;
        int16_t order[ROSTER_SLOTS];
        usableorder(record, order);
        int used = countteamplayers(record);
        bool same = true;
        for (int i = 0; i < ROSTER_SLOTS && same; i++)
            same = uint16_t(order[i]) == team.ids[i] &&
                   sameplayer(i < used ? record->players[i] : cleared, team.players[i]);
        if (same)
            return record;
    }
    return nullptr;
}

bool customteamsenabled() { return enabled; }
void enablecustomteams(bool on) { enabled = on; }

ObjRecord* getcustomteamimage()
{
    // A failed attempt leaves the pointer null, so the next call tries again; a success is kept
    // until it is forgotten or handed on.
    if (!image && customteamservices.makeimage)
        image = customteamservices.makeimage();
    return image;
}

// Drops the pointer without passing it to handimage, unlike freecustomteams.
void forgetcustomteamimage() { image = nullptr; }

bool getcustomteamparts(uint16_t teamid, CustomTeamParts& out)
{
    const CustomTeam* record = customteambyid(teamid);
    if (!record)
        return false;
    // The order and players are trimmed to the used slots while the chart is copied as it stands.
    // A peer's team has no used players, so it yields cleared entries and order values of -1.
    usableorder(record, out.order);
    int used = countteamplayers(record);
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        out.players[i] = record->players[i];
        if (i >= used)
            clearplayerentry(&out.players[i]);
    }
    out.chart = record->chart;
    return true;
}

int readcustomteamplayers(uint16_t teamid, PlayerEntry* records)
{
    // The results differ: -1 for a standard id, 0 for a custom id without a record, otherwise the
    // number copied. The caller's array needs room for ROSTER_SLOTS entries, and those past the
    // count are left untouched.
    if (!iscustomteam(teamid))
        return -1;
    const CustomTeam* record = customteambyid(teamid);
    if (!record)
        return 0;
    int used = countteamplayers(record);
    std::copy(record->players, record->players + used, records);
    return used;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and loading

void initcustomteams()
{
    freecustomteamtransfer();
    freecustomteamarray();
    lastid = CUSTOM_NOTEAMID;
    enabled = false;
    image = nullptr;
    if (customteamservices.addhandler) {
        customteamservices.addhandler();
        handlerregistered = true;
    }
}

void freecustomteams()
{
    // The handler goes before the buffers are released, so that no message can fill them again
    // afterwards.
    endcustomteamtransfer();
    freecustomteamtransfer();
    freecustomteamarray();
    if (image && customteamservices.handimage)
        customteamservices.handimage(image);
    image = nullptr;
}

void loadcustomteams()
{
    freecustomteamarray();
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    int files = cursor.status == 0 ? SAVE_countkind(&cursor, SAVEKIND_CUSTOMTEAM) : 0;
    int peers = peerbuffer.bytes ? peercount : 0;
    if (peers > 0) {
        // With peer teams present each side is cut to the network limit; alone, the files may use
        // the larger local limit.
        peers = std::min(peers, CUSTOM_MAXNETTEAMS);
        files = std::min(files, CUSTOM_MAXNETTEAMS);
    } else {
        files = std::min(files, CUSTOM_MAXTEAMS);
    }
    alloccustomteams(files + peers);
    if (files + peers == 0) {
        lastid = CUSTOM_NOTEAMID;
    } else {
        // A joiner puts the peer's teams in first and a host puts them in last. With the joiner's
        // teams J0, J1 and the host's H0, H1, both lists then read J0, J1, H0, H1, so both
        // machines give a team the same id.
        if (joining())
            addpeercustomteams(peers);
        CustomTeam local;
        for (int n = 0; n < files && SAVE_customteamslot >= 0; n++) {
            int file = SAVE_findnth(&cursor, SAVEKIND_CUSTOMTEAM, n);
            if (file < 0 || SAVE_load(&cursor, file, true) != 0)
                continue;
            // The staging record is shared by the whole loop; clearing it keeps values of the
            // previous file out of this one.
            std::memset(&local, 0, sizeof local);
            if (!SAVE_readblock(&local, SAVE_customteamslot, "CTEM"))
                continue;
            if (!inrange(&local) || !checkcustomteam(&local, false))
                continue;
            // A slot is taken only after the tests, so a rejected file leaves no blank team in the
            // list.
            CustomTeam* record = newcustomteamslot();
            if (!record)
                break;
            std::memcpy(record, &local, sizeof local);
            // A team from a file is always a local one, whatever its file says.
            std::memset(record->link, 0, sizeof record->link);
            // Without this the team would be taken for a peer's, left out of sendcustomteams and
            // dropped at the next merge.
            record->flags &= uint16_t(~CUSTOMFLAG_PEER);
        }
        if (hosting())
            addpeercustomteams(peers);
    }
    sendcustomteams();
    SAVE_end(&cursor);
    // Comes last because slots added above would shift ids given earlier.
    numbercustomteams();
}

int customteamsavecallback(int event)
{
    if (event == 3)
        loadcustomteams();
    else if (event == 6)
        loadcustomteam();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The record being edited

CustomTeam* getcurrentcustomteam() { return edited ? edited : newcustomteam(); }
bool iseditingcustomteam() { return edited != nullptr; }

CustomTeam* newcustomteam()
{
    // The previous edit is thrown away here, saved or not.
    freecustomteamrecord(edited);
    edited = static_cast<CustomTeam*>(MEM_alloc(0, sizeof(CustomTeam)));
    if (edited)
        initdefaultcustomteam(edited);
    return edited;
}

void freecustomteamrecord(CustomTeam* record)
{
    if (!record)
        return;
    // Clears the edit pointer before the memory goes, so iseditingcustomteam does not report a
    // freed record. The record must come from MEM_alloc; array records belong to the page block.
    if (record == edited)
        edited = nullptr;
    MEM_free(0, record);
}

void savecustomteam()
{
    if (SAVE_customteamslot < 0)
        return;
    static const CustomTeam zeroed{};
    // With nothing being edited a zeroed block is written, which loadcustomteams later skips
    // because inrange refuses it.
    SAVE_writeblock(edited ? edited : &zeroed, SAVE_customteamslot, "CTEM");
}

void loadcustomteam()
{
    CustomTeam* record = getcurrentcustomteam();
    if (!record || SAVE_customteamslot < 0)
        return;
    SAVE_readblock(record, SAVE_customteamslot, "CTEM");
    std::memset(record->link, 0, sizeof record->link);
}

bool cansavecustomteam()
{
    // The special flag is tested first because checkcustomteam would let such a team pass.
    if (!edited || (edited->flags & CUSTOMFLAG_SPECIAL) || !checkcustomteam(edited, true))
        return false;
    if (countcustomteams() >= CUSTOM_MAXTEAMS) {
        messagebox("THERE CANNOT BE MORE THAN 31 CUSTOM TEAMS.", "DELETE AN EXISTING CUSTOM TEAM",
                   "TO BE ABLE TO SAVE A NEW ONE.");
        return false;
    }
    return true;
}

void getcustomteamname(char* name, size_t size)
{
    if (!name || size == 0)
        return;
    constexpr size_t NAMECHARS = 20;
    const char* text = edited ? edited->header.statname : "";
    // The name may fill its field without a closing zero, so the length is bounded here and again
    // by the precision in the format below.
    size_t length = edited ? strnlen(text, NAMECHARS) : 0;
    if (length == 0)
        std::snprintf(name, size, "CUSTTEAM");
    else
        std::snprintf(name, size, "%.*s", int(length), text);
}

static void settext(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

void initdefaultcustomteam(CustomTeam* record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof *record);
    for (PlayerEntry& player : record->players)
        clearplayerentry(&player);
    record->options = CUSTOMOPT_DEFAULT;
    // Zero would name player slot 0, so the empty order needs -1. This has to precede the depth
    // build, which reads the order.
    for (int i = 0; i < ROSTER_SLOTS; i++)
        record->order[i] = -1;
    buildcustomteamdepth(record);
    TeamHeader& header = record->header;
    settext(header.name, sizeof header.name, "PIONEERS");
    settext(header.statname, sizeof header.statname, "SILVERSPRING");
    settext(header.location1, sizeof header.location1, "SILVERSPRING");
    settext(header.location2, sizeof header.location2, "MD");
    settext(header.shortname, sizeof header.shortname, "SSP");
    // The coaching, division, stadium, weather and playbook bytes of standard team 0.
    constexpr size_t TAILFIRST = 92;
    // If standard team 0 is not available, the tail of the header stays zero.
    if (const TeamEntry* model = TEAM_headerptr(0)) {
        const auto* from = reinterpret_cast<const uint8_t*>(&model->header);
        auto* to = reinterpret_cast<uint8_t*>(&header);
        std::memcpy(to + TAILFIRST, from + TAILFIRST, TEAM_HEADERSIZE - TAILFIRST);
    }
}

// ---------------------------------------------------------------------------------------------
// Players

void clearplayerentry(PlayerEntry* entry)
{
    std::memset(entry, 0, sizeof *entry);
    entry->jersey = JERSEY_EMPTY;
    entry->position = 255;
}

bool isplayerentryused(const PlayerEntry* entry)
{
    // Three marks must agree: an empty name, the empty jersey or position 255 alone makes the
    // entry unused.
    return entry->name[0] != 0 && entry->jersey != JERSEY_EMPTY && entry->position != 255;
}

int countteamplayers(const CustomTeam* record)
{
    if (!record || (record->flags & CUSTOMFLAG_SPECIAL))
        return 0;
    int used = 0;
    // Stops at the first unused slot: with slots 0 to 9 and 11 filled, the count is 10. Players
    // must stay packed from slot 0, or those behind a gap are ignored.
    while (used < ROSTER_SLOTS && isplayerentryused(&record->players[used]))
        used++;
    return used;
}

int addcustomteamplayer(CustomTeam* record, const PlayerEntry* player)
{
    // Fills the lowest unused slot, which keeps the players packed, and returns -1 when the roster
    // is full.
    for (int k = 0; k < ROSTER_SLOTS; k++) {
        if (isplayerentryused(&record->players[k]))
            continue;
        record->players[k] = *player;
        record->order[k] = int16_t(k);
        return k;
    }
    return -1;
}

void setcustomteamplayers(CustomTeam* record, const uint16_t* ids)
{
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        clearplayerentry(&record->players[i]);
        record->order[i] = -1;
    }
    // Gaps in the id list close up: three valid ids scattered over it land in slots 0 to 2 and get
    // order values 0 to 2. The depth chart is not rebuilt here.
    int added = 0;
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        if (ids[i] == PLAYERID_NONE)
            continue;
        PlayerEntry player;
        PLAYER_unpack(ids[i], player);
        // An id that names no record adds nothing.
        if (isplayerentryused(&player) && addcustomteamplayer(record, &player) >= 0)
            added++;
    }
    for (int i = 0; i < ROSTER_SLOTS; i++)
        record->order[i] = i < added ? int16_t(i) : int16_t(-1);
}

int findcustomteamplayer(const CustomTeam* record, int n, uint16_t position)
{
    for (int k = 0; k < ROSTER_SLOTS; k++) {
        const PlayerEntry& player = record->players[k];
        if (!isplayerentryused(&player) || (position != 0xFFFF && player.position != position))
            continue;
        // n counts matches, not slots: n = 1 with a position gives the second player there, and
        // 0xFFFF accepts every position.
        if (n-- == 0)
            return k;
    }
    return -1;
}

PlayerEntry* getcustomteamplayer(CustomTeam* record, int n, uint16_t position)
{
    int slot = findcustomteamplayer(record, n, position);
    return slot < 0 ? nullptr : &record->players[slot];
}

void removecustomteamplayer(CustomTeam* record, int n, uint16_t position)
{
    int slot = findcustomteamplayer(record, n, position);
    if (slot < 0)
        return;
    // Closes the gap, since countteamplayers would otherwise stop at the removed slot and lose the
    // players behind it.
    for (int k = slot; k < ROSTER_SLOTS - 1; k++)
        record->players[k] = record->players[k + 1];
    clearplayerentry(&record->players[ROSTER_SLOTS - 1]);
    // The order values are the slot numbers of the used slots: the ones above the removed slot
    // moved down with their players.
    int used = countteamplayers(record);
    for (int k = 0; k < ROSTER_SLOTS; k++)
        record->order[k] = k < used ? int16_t(k) : int16_t(-1);
    // The chart is given the slot number the player had before the others moved down.
    DEPTH_posbits(record->chart, slot, true);
}

void buildcustomteamdepth(CustomTeam* record)
{
    uint16_t ids[ROSTER_SLOTS];
    orderids(record, ids);
    DEPTH_build(record->chart, ids, record->players);
}

// ---------------------------------------------------------------------------------------------
// Network transfer

bool sendcustomteamcount(int teams)
{
    const uint8_t message[CUSTMSG_BEGINSIZE] = {CUSTMSG_BEGIN, uint8_t(teams)};
    // The result tells sendcustomteams whether to go on with the team messages.
    return send(message, sizeof message);
}

void sendcustomteamentry(int index, const CustomTeam* record)
{
    uint8_t message[CUSTMSG_TEAMSIZE];
    message[0] = CUSTMSG_TEAM;
    message[1] = uint8_t(index);
    message[2] = uint8_t(record->uniformteam);
    // The options travel low byte first: 0x1234 goes out as 0x34, 0x12, and addpeercustomteam
    // joins them again in that order.
    message[3] = uint8_t(record->options);
    message[4] = uint8_t(record->options >> 8);
    std::memcpy(message + 5, &record->header, CUSTMSG_HEADERBYTES);
    send(message, sizeof message);
}

void sendcustomteamend()
{
    const uint8_t message[CUSTMSG_ENDSIZE] = {CUSTMSG_END, 0, 0, 0};
    send(message, sizeof message);
}

void sendcustomteams()
{
    if (!customteamservices.send)
        return;
    CustomTeam* local[CUSTOM_MAXTEAMS];
    int n = 0;
    // Walks newest first, so index 0 is the newest local team. Peer teams are skipped so that they
    // are not sent back to their owner.
    for (CustomTeam* record = first(); record && n < CUSTOM_MAXTEAMS; record = nextof(record))
        if (!(record->flags & CUSTOMFLAG_PEER))
            local[n++] = record;
    if (!sendcustomteamcount(n))
        return;   // no handler for the channel
    for (int i = 0; i < n; i++)
        sendcustomteamentry(i, local[i]);
    sendcustomteamend();
}

void customteamnetcallback(const uint8_t* message, uint32_t length)
{
    if (!message || length == 0)
        return;
    switch (message[0]) {
    case CUSTMSG_BEGIN: {
        if (length < CUSTMSG_BEGINSIZE)
            return;
        // A new begin message discards a transfer that was left half done.
        freepages(receivebuffer);
        announced = message[1];
        // Even with no teams announced one slot is allocated, so the end message finds a buffer
        // and can replace the peer's earlier teams with none.
        receivebuffer = allocpages(size_t(std::max(announced, 1)) * CUSTOM_RECEIVESLOT);
        break;
    }
    case CUSTMSG_TEAM: {
        int index = length >= 2 ? message[1] : 0;
        // The index comes from the message, so it is checked against the announced count before it
        // becomes an offset.
        if (length < CUSTMSG_TEAMSIZE || !receivebuffer.bytes || index >= announced)
            return;
        // The message is stored whole, so offsets in a slot are the same as those in
        // sendcustomteamentry.
        std::memcpy(receivebuffer.bytes + size_t(index) * CUSTOM_RECEIVESLOT, message, CUSTMSG_TEAMSIZE);
        break;
    }
    case CUSTMSG_END: {
        if (length < CUSTMSG_ENDSIZE || !receivebuffer.bytes)
            return;
        freepages(peerbuffer);
        // Ownership moves to the peer buffer. Emptying the receive buffer keeps the pages from
        // being freed twice and makes a repeated end message do nothing.
        peerbuffer = receivebuffer;
        receivebuffer = {};
        peercount = std::min(announced, CUSTOM_MAXNETTEAMS);
        mergepeercustomteams(peercount);
        break;
    }
    default: break;
    }
}

void addpeercustomteam(int index, CustomTeam* record)
{
    const uint8_t* slot = peerbuffer.bytes + size_t(index) * CUSTOM_RECEIVESLOT;
    // The special flag makes the player count read 0 and lets checkcustomteam pass, since the
    // message brings no players or chart.
    record->flags |= CUSTOMFLAG_SPECIAL | CUSTOMFLAG_PEER;
    // The two header bytes that are not sent read as the zero-filled slot's.
    std::memcpy(&record->header, slot + 5, TEAM_HEADERSIZE);
    record->uniformteam = slot[2];
    record->options = uint16_t(slot[3] | slot[4] << 8);
}

void addpeercustomteams(int n)
{
    if (!peerbuffer.bytes)
        return;
    n = std::min({n, peercount, CUSTOM_MAXNETTEAMS});
    // Each new slot goes to the head of the list, so adding from the last index down leaves index
    // 0 in front, in the order the sender had.
    for (int index = n - 1; index >= 0; index--) {
        CustomTeam* record = newcustomteamslot();
        if (!record)
            return;
        addpeercustomteam(index, record);
    }
}

int listlocalcustomteams(CustomTeam** list)
{
    int n = 0;
    for (CustomTeam* record = first(); record; record = nextof(record))
        if (!(record->flags & CUSTOMFLAG_PEER))
            list[n++] = record;
    // Oldest first, so that adding them again one by one restores the same newest-first list. The
    // caller's list needs room for every local record.
    std::reverse(list, list + n);
    return n;
}

void mergepeercustomteams(int n)
{
    n = std::clamp(n, 0, CUSTOM_MAXNETTEAMS);
    auto** local = static_cast<CustomTeam**>(MEM_alloc(0, uint32_t(sizeof(CustomTeam*) * std::max(count, 1))));
    int locals = local ? listlocalcustomteams(local) : 0;
    // The peer keeps the first 15 teams we announced, our newest 15: keep the same ones, so that
    // both machines number alike and every id fits the header's byte.
    int skip = std::max(0, locals - CUSTOM_MAXNETTEAMS);
    // The old array stays until its teams are copied.
    RecordArray old = array;
    // Emptying the array stops alloccustomteams from freeing the old pages, which the pointers in
    // local still refer to.
    array = {};
    alloccustomteams(n + locals - skip);
    // The same order as in loadcustomteams: a joiner adds the peer's teams before its own, a host
    // after them.
    if (joining())
        addpeercustomteams(n);
    for (int i = skip; i < locals; i++) {
        CustomTeam* record = newcustomteamslot();
        if (!record)
            break;
        std::memcpy(record, local[i], sizeof *record);
    }
    if (hosting())
        addpeercustomteams(n);
    numbercustomteams();
    if (count == 0)
        lastid = CUSTOM_NOTEAMID;
    // Only now are the old records copied and their pages free to go; record pointers taken before
    // the merge end here.
    freepages(old.block);
    if (local)
        MEM_free(0, local);
}

void endcustomteamtransfer()
{
    // The flag makes a second call skip the removal. A transfer still being received keeps its
    // buffer until freecustomteamtransfer.
    if (handlerregistered && customteamservices.removehandler)
        customteamservices.removehandler();
    handlerregistered = false;
    freepages(peerbuffer);
    peercount = 0;
}

void freecustomteamtransfer()
{
    freepages(receivebuffer);
    announced = 0;
    freepages(peerbuffer);
    peercount = 0;
}

int peercustomteamcount() { return peerbuffer.bytes ? peercount : 0; }
