/*
 * Holds the roster data layer: byte serialisers for player and team records, lookups by player id,
 * the two game teams, the free-agent and created-player lists, and jersey and position rules.
 * Lookups read the tables in RosterState and reach other modules through LeagueHooks; both start
 * out all null, and most routines answer with an empty value until they are filled. An id is
 * routed by its range to the league array, the created table or the prospect hook. Routines that
 * take a side go through TEAM_data, which yields one of the two static records or null.
 */
#include "league/players.h"

#include <cstring>

#include "engine/memory.h"

RosterTables RosterState;
LeagueServices LeagueHooks;
// The two sides start as opposites, and TEAM_swappossession flips both together. Code that writes
// one must write the other, because TEAM_skilllevel compares only with offenceside and takes any
// other side as the defence.
uint16_t offenceside = 0;
uint16_t defenceside = 1;

static TeamRecord GameTeams[2];
// One flag per static game team, set and cleared by side number. It is bookkeeping only: TEAM_data
// hands out the record whatever the flag says.
static uint8_t GameTeamInUse[2];
// Raised by TEAM_alloc and lowered by TEAM_release; TEAM_setflag and TEAM_clearflag leave it
// alone.
static uint16_t TeamRecordCount;
static PlayerEntry LookupRecord;   // the record ROST_player hands out

// ---------------------------------------------------------------------------------------------
// Byte helpers

static uint16_t getbe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
static void putbe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
// Values are built from single bytes, so neither the host's byte order nor the alignment of p
// matters. The bytes 0x34 0x12 give 0x1234 here and 0x3412 through getbe16.
static uint16_t getle16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
static void putle16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
static uint32_t getle32(const uint8_t* p)
{
    // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
static void putle32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t PLAYER_portrait(const PlayerEntry& player) { return getbe16(player.portrait); }
void PLAYER_setportrait(PlayerEntry& player, uint16_t value) { putbe16(player.portrait, value); }
uint16_t PLAYER_speech(const PlayerEntry& player) { return getbe16(player.speech); }
void PLAYER_setspeech(PlayerEntry& player, uint16_t value) { putbe16(player.speech, value); }
uint16_t PLAYER_identity(const PlayerEntry& player) { return getbe16(player.identity); }
void PLAYER_setidentity(PlayerEntry& player, uint16_t value) { putbe16(player.identity, value); }

// ---------------------------------------------------------------------------------------------
// Serialisers

void PLAYER_tobytes(const PlayerEntry& player, std::span<uint8_t, PLAYER_ENTRYSIZE> out)
{
    // The offsets follow the layout of PlayerEntry: the 23 ratings fill 15..37, so contractyears
    // lands at 38, and the identity pair at 51..52 closes the 53 bytes.
    uint8_t* p = out.data();
    std::memcpy(p + 0, player.name, 13);
    p[13] = player.jersey;
    p[14] = player.position;
    std::memcpy(p + 15, player.ratings, RATING_COUNT);
    p[38] = player.contractyears;
    p[39] = player.age;
    p[40] = player.unnamed40;
    p[41] = player.careercurve;
    p[42] = player.appearance;
    p[43] = player.season;
    // The pair is read as big-endian and written as big-endian, so the stored bytes equal the
    // bytes held in the record. These are the only big-endian values in the stored forms.
    putbe16(p + 44, PLAYER_portrait(player));
    std::memcpy(p + 46, player.zero, 3);
    putbe16(p + 49, PLAYER_speech(player));
    putbe16(p + 51, PLAYER_identity(player));
}

// Exact inverse of PLAYER_tobytes, field by field. An offset changed in one must change in the
// other, or a saved record no longer reads back as itself.
void PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE> in, PlayerEntry& player)
{
    const uint8_t* p = in.data();
    std::memcpy(player.name, p + 0, 13);
    player.jersey = p[13];
    player.position = p[14];
    std::memcpy(player.ratings, p + 15, RATING_COUNT);
    player.contractyears = p[38];
    player.age = p[39];
    player.unnamed40 = p[40];
    player.careercurve = p[41];
    player.appearance = p[42];
    player.season = p[43];
    PLAYER_setportrait(player, getbe16(p + 44));
    std::memcpy(player.zero, p + 46, 3);
    PLAYER_setspeech(player, getbe16(p + 49));
    PLAYER_setidentity(player, getbe16(p + 51));
}

// All header fields are bytes or byte arrays, so no byte order is involved. The text fields are
// copied at full width, including whatever follows their terminator, which lets a header survive a
// round trip unchanged.
void TEAM_headertobytes(const TeamHeader& header, std::span<uint8_t, TEAM_HEADERSIZE> out)
{
    uint8_t* p = out.data();
    p[0] = header.teamid;
    std::memcpy(p + 1, header.name, 21);
    std::memcpy(p + 22, header.statname, 21);
    std::memcpy(p + 43, header.location2, 21);
    std::memcpy(p + 64, header.location1, 21);
    std::memcpy(p + 85, header.shortname, 9);
    p[94] = header.coachA;
    p[95] = header.coachB;
    p[96] = header.conference;
    p[97] = header.division;
    p[98] = header.stadium;
    p[99] = header.unused99;
    p[100] = header.windchance;
    p[101] = header.rainchance;
    p[102] = header.snowchance;
    p[103] = header.cpudefence;
    p[104] = header.cpuoffence;
    p[105] = header.simkind[0];
    p[106] = header.simkind[1];
    p[107] = header.unused107[0];
    p[108] = header.unused107[1];
    p[109] = header.offbook;
    p[110] = header.defbook;
}

void TEAM_headerfrombytes(std::span<const uint8_t, TEAM_HEADERSIZE> in, TeamHeader& header)
{
    const uint8_t* p = in.data();
    header.teamid = p[0];
    std::memcpy(header.name, p + 1, 21);
    std::memcpy(header.statname, p + 22, 21);
    std::memcpy(header.location2, p + 43, 21);
    std::memcpy(header.location1, p + 64, 21);
    std::memcpy(header.shortname, p + 85, 9);
    header.coachA = p[94];
    header.coachB = p[95];
    header.conference = p[96];
    header.division = p[97];
    header.stadium = p[98];
    header.unused99 = p[99];
    header.windchance = p[100];
    header.rainchance = p[101];
    header.snowchance = p[102];
    header.cpudefence = p[103];
    header.cpuoffence = p[104];
    header.simkind[0] = p[105];
    header.simkind[1] = p[106];
    header.unused107[0] = p[107];
    header.unused107[1] = p[108];
    header.offbook = p[109];
    header.defbook = p[110];
}

// The header takes the first 111 bytes and the ids follow as little-endian pairs: ids[0] at 111,
// ids[1] at 113, ids[54] at 219, which ends the entry at 221.
void TEAM_entrytobytes(const TeamEntry& entry, std::span<uint8_t, TEAM_ENTRYSIZE> out)
{
    TEAM_headertobytes(entry.header, out.first<TEAM_HEADERSIZE>());
    for (int i = 0; i < ROSTER_SLOTS; i++)
        putle16(out.data() + TEAM_HEADERSIZE + 2 * i, entry.ids[i]);
}

void TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE> in, TeamEntry& entry)
{
    TEAM_headerfrombytes(in.first<TEAM_HEADERSIZE>(), entry.header);
    for (int i = 0; i < ROSTER_SLOTS; i++)
        entry.ids[i] = getle16(in.data() + TEAM_HEADERSIZE + 2 * i);
}

// The 16-bit arrays of the team record, each at its stored offset.
template <typename T> static void put16s(uint8_t* p, const T* values, int count)
{
    // Signed and unsigned arrays share this path. An int16_t of -1 converts to 0xFFFF and is
    // stored as FF FF; get16s converts it back to T, which restores -1.
    for (int i = 0; i < count; i++)
        putle16(p + 2 * i, uint16_t(values[i]));
}
template <typename T> static void get16s(const uint8_t* p, T* values, int count)
{
    for (int i = 0; i < count; i++)
        values[i] = T(getle16(p + 2 * i));
}

// Writes the fields one at a time because the in-memory struct is not the stored form: the header
// is 111 bytes long, so the compiler pads before the first 32-bit field, while the stored field
// sits directly at 111.
void TEAM_recordtobytes(const TeamRecord& r, std::span<uint8_t, TEAM_RECORDSIZE> out)
{
    uint8_t* p = out.data();
    TEAM_headertobytes(r.header, out.first<TEAM_HEADERSIZE>());
    putle32(p + TRO_OFFBOOKENTRY, r.offbookentry);
    putle32(p + TRO_DEFBOOKENTRY, r.defbookentry);
    putle32(p + TRO_OFFBOOKTAG, r.offbooktag);
    putle32(p + TRO_DEFBOOKTAG, r.defbooktag);
    putle16(p + TRO_CHOSENBOOK, uint16_t(r.chosenbook));
    putle16(p + TRO_FLAGS, r.flags);
    putle16(p + TRO_PROFILE, uint16_t(r.profile));
    // The ids and the player records are parallel arrays, so slot i must stay the same in both:
    // slot 1 has its id at 133 + 2 = 135 and its record at 243 + 53 = 296.
    put16s(p + TRO_IDS, r.ids, ROSTER_SLOTS);
    for (int i = 0; i < ROSTER_SLOTS; i++)
        PLAYER_tobytes(r.players[i], out.subspan(TRO_PLAYERS + PLAYER_ENTRYSIZE * i).first<PLAYER_ENTRYSIZE>());
    std::memcpy(p + TRO_PLAYERSTATE, r.playerstate, sizeof(r.playerstate));
    std::memcpy(p + TRO_OFFROWS, r.offrows, sizeof(r.offrows));
    std::memcpy(p + TRO_DEFROWS, r.defrows, sizeof(r.defrows));
    p[TRO_OFFSLOTS] = r.offslots;
    p[TRO_DEFSLOTS] = r.defslots;
    // The depth chart is copied as raw memory, so its in-memory layout is its stored layout.
    // Reordering or resizing its members changes the stored format; the assert on TRO_ONFIELD
    // catches only a change of size.
    std::memcpy(p + TRO_DEPTH, &r.depth, sizeof(DepthChart));
    put16s(p + TRO_ONFIELD, r.onfield, 11);
    // The table is written as one run, roster slot by roster slot: 55 x 54 = 2970 values, or 5940
    // bytes, from 6076 up to the play log at 12016.
    put16s(p + TRO_STATS, &r.stats[0][0], ROSTER_SLOTS * STAT_CATEGORIES);
    // The count takes the first two bytes of the log and the entries start right after it: 12016 +
    // 2 + 30 x 4 = 12138, where the team totals begin. All 30 entries are written, whatever the
    // count says.
    putle16(p + TRO_PLAYLOG, uint16_t(r.playlogcount));
    std::memcpy(p + TRO_PLAYLOG + 2, r.playlog, sizeof(r.playlog));
    put16s(p + TRO_TEAMTOTALS, r.teamtotals, TEAMSTAT_CATEGORIES);
    put16s(p + TRO_PLAYBUFFER, r.playbuffer, TEAMSTAT_CATEGORIES);
    std::memcpy(p + TRO_COUNTERS, r.counters, sizeof(r.counters));
    std::memcpy(p + TRO_INJURIES, r.injuries, sizeof(r.injuries));
    putle16(p + TRO_SCORE, uint16_t(r.score));
    putle16(p + TRO_TIMEOUTS, uint16_t(r.timeouts));
    put16s(p + TRO_CALLS1, &r.calls1[0][0], CALL_PAIRS * 2);
    put16s(p + TRO_CALLS2, &r.calls2[0][0], CALL_PAIRS * 2);
    putle16(p + TRO_WORD12408, r.word12408);
    putle32(p + TRO_PLAYBLOCK, r.playblock);
    putle32(p + TRO_PLAYRECORD, r.playrecord);
    putle16(p + TRO_PLAYSLOT, uint16_t(r.playslot));
    std::memcpy(p + TRO_RESERVED, r.reserved, sizeof(r.reserved));
    for (int i = 0; i < 4; i++)
        putle32(p + TRO_ART + 4 * i, r.art[i]);
    putle16(p + TRO_UNIFORM, r.uniform);
}

// Mirror of TEAM_recordtobytes and must be kept in step with it. Every member is assigned, so the
// caller need not clear the record first.
void TEAM_recordfrombytes(std::span<const uint8_t, TEAM_RECORDSIZE> in, TeamRecord& r)
{
    const uint8_t* p = in.data();
    TEAM_headerfrombytes(in.first<TEAM_HEADERSIZE>(), r.header);
    r.offbookentry = getle32(p + TRO_OFFBOOKENTRY);
    r.defbookentry = getle32(p + TRO_DEFBOOKENTRY);
    r.offbooktag = getle32(p + TRO_OFFBOOKTAG);
    r.defbooktag = getle32(p + TRO_DEFBOOKTAG);
    // getle16 returns an unsigned value; the cast brings back the sign, so a stored FF FF becomes
    // -1, which here means the team's own playbook.
    r.chosenbook = int16_t(getle16(p + TRO_CHOSENBOOK));
    r.flags = getle16(p + TRO_FLAGS);
    r.profile = int16_t(getle16(p + TRO_PROFILE));
    get16s(p + TRO_IDS, r.ids, ROSTER_SLOTS);
    for (int i = 0; i < ROSTER_SLOTS; i++)
        PLAYER_frombytes(in.subspan(TRO_PLAYERS + PLAYER_ENTRYSIZE * i).first<PLAYER_ENTRYSIZE>(), r.players[i]);
    std::memcpy(r.playerstate, p + TRO_PLAYERSTATE, sizeof(r.playerstate));
    std::memcpy(r.offrows, p + TRO_OFFROWS, sizeof(r.offrows));
    std::memcpy(r.defrows, p + TRO_DEFROWS, sizeof(r.defrows));
    r.offslots = p[TRO_OFFSLOTS];
    r.defslots = p[TRO_DEFSLOTS];
    std::memcpy(&r.depth, p + TRO_DEPTH, sizeof(DepthChart));
    get16s(p + TRO_ONFIELD, r.onfield, 11);
    get16s(p + TRO_STATS, &r.stats[0][0], ROSTER_SLOTS * STAT_CATEGORIES);
    r.playlogcount = int16_t(getle16(p + TRO_PLAYLOG));
    std::memcpy(r.playlog, p + TRO_PLAYLOG + 2, sizeof(r.playlog));
    get16s(p + TRO_TEAMTOTALS, r.teamtotals, TEAMSTAT_CATEGORIES);
    get16s(p + TRO_PLAYBUFFER, r.playbuffer, TEAMSTAT_CATEGORIES);
    std::memcpy(r.counters, p + TRO_COUNTERS, sizeof(r.counters));
    std::memcpy(r.injuries, p + TRO_INJURIES, sizeof(r.injuries));
    r.score = int16_t(getle16(p + TRO_SCORE));
    r.timeouts = int16_t(getle16(p + TRO_TIMEOUTS));
    get16s(p + TRO_CALLS1, &r.calls1[0][0], CALL_PAIRS * 2);
    get16s(p + TRO_CALLS2, &r.calls2[0][0], CALL_PAIRS * 2);
    r.word12408 = getle16(p + TRO_WORD12408);
    r.playblock = getle32(p + TRO_PLAYBLOCK);
    r.playrecord = getle32(p + TRO_PLAYRECORD);
    r.playslot = int16_t(getle16(p + TRO_PLAYSLOT));
    std::memcpy(r.reserved, p + TRO_RESERVED, sizeof(r.reserved));
    for (int i = 0; i < 4; i++)
        r.art[i] = getle32(p + TRO_ART + 4 * i);
    r.uniform = getle16(p + TRO_UNIFORM);
}

// The stored offsets must tile the record exactly: each field ends where the next begins.
static_assert(TRO_IDS + 2 * ROSTER_SLOTS == TRO_PLAYERS);
// For example 243 + 53 x 55 = 3158. A changed player size or slot count stops the build here
// instead of silently shifting the stored fields behind it.
static_assert(TRO_PLAYERS + PLAYER_ENTRYSIZE * ROSTER_SLOTS == TRO_PLAYERSTATE);
static_assert(TRO_PLAYERSTATE + 4 * ROSTER_SLOTS == TRO_OFFROWS);
static_assert(TRO_OFFROWS + FORMATION_ROWSIZE * OFFENCE_ROWS == TRO_DEFROWS);
static_assert(TRO_DEFROWS + FORMATION_ROWSIZE * DEFENCE_ROWS == TRO_OFFSLOTS);
// Pins the depth chart to 6054 - 5954 = 100 bytes, which the raw copies in both directions rely
// on.
static_assert(TRO_DEPTH + sizeof(DepthChart) == TRO_ONFIELD);
static_assert(TRO_ONFIELD + 2 * 11 == TRO_STATS);
static_assert(TRO_STATS + 2 * ROSTER_SLOTS * STAT_CATEGORIES == TRO_PLAYLOG);
static_assert(TRO_PLAYLOG + 2 + 4 * PLAYLOG_ENTRIES == TRO_TEAMTOTALS);
static_assert(TRO_TEAMTOTALS + 2 * TEAMSTAT_CATEGORIES == TRO_PLAYBUFFER);
static_assert(TRO_PLAYBUFFER + 2 * TEAMSTAT_CATEGORIES == TRO_COUNTERS);
static_assert(TRO_CALLS1 + 4 * CALL_PAIRS == TRO_CALLS2);
static_assert(TRO_CALLS2 + 4 * CALL_PAIRS == TRO_WORD12408);
static_assert(TRO_RESERVED + 38 == TRO_ART && TRO_ART + 16 == TRO_UNIFORM);
static_assert(TRO_UNIFORM + 2 == TEAM_RECORDSIZE);

// ---------------------------------------------------------------------------------------------
// Player records by id

bool LEAGUE_franchiseactive() { return LeagueHooks.franchiseactive && LeagueHooks.franchiseactive(); }

// Prospect ids are the draft's to answer whenever it is there, in the franchise's season too (its
// drafted rookies stand on the rosters then, while the franchise is not "active"); without a
// franchise it gives the empty record.
static bool isprospect(uint16_t id)
{
    // The hook is part of the test, so without it a prospect id falls through to the league
    // lookup. That lookup refuses it, since 1961 is already past the last league id 1832, and the
    // caller gets the empty answer.
    return id >= PLAYERID_PROSPECTFIRST && id <= PLAYERID_PROSPECTLAST && LeagueHooks.makeprospect;
}

static bool iscreated(uint16_t id) { return id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST; }

static void makedeleted(PlayerEntry& out)
{
    // Clearing first leaves jersey and position at 0, so PLAYER_isempty is false for the
    // placeholder: it counts as a record, not as a free slot.
    std::memset(&out, 0, sizeof(out));
    std::strcpy(out.name, "DELETED");
    // Weight is held as pounds above 145, so 55 stands for 200.
    out.ratings[RATING_WEIGHT] = 55;
    out.ratings[RATING_HEIGHT] = 72;
}

static void makeempty(PlayerEntry& out)
{
    std::memset(&out, 0, sizeof(out));
    // Jersey 255 is what marks a record empty. Position 255 has low six bits 63, which is beyond
    // the position codes, so JERSEY_allowed accepts no number for it.
    out.jersey = JERSEY_EMPTY;
    out.position = 255;
}

// Copies a league record; false when the id is outside the array or no array is open.
static bool copyleague(uint16_t id, PlayerEntry& out)
{
    if (id >= LEAGUE_PLAYERS || !RosterState.league)
        return false;
    out = RosterState.league[id];
    return true;
}

// The caller must have checked the id with iscreated; the subtraction below is not bounded here.
static bool copycreated(uint16_t id, PlayerEntry& out)
{
    if (!RosterState.created)
        return false;
    out = RosterState.created[id - PLAYERID_CREATEDFIRST];
    return true;
}

static bool makeprospect(uint16_t id, PlayerEntry& out)
{
    if (!LeagueHooks.makeprospect)
        return false;
    LeagueHooks.makeprospect(out, id);
    return true;
}

// Never returns null. Because the record is shared, a caller that needs two players at once must
// copy the first or use PLAYER_unpack.
const PlayerEntry* ROST_player(uint16_t id)
{
    PlayerEntry& out = LookupRecord;
    bool found;
    if (id == PLAYERID_DELETED) {
        makedeleted(out);
        return &out;
    }
    // With createdmode off, prospect and created ids go to the league lookup, which rejects them
    // as out of range, so they come back empty. PLAYER_unpack does not consult this mode and
    // resolves such ids either way.
    if (RosterState.createdmode && isprospect(id))
        found = makeprospect(id, out);
    else if (RosterState.createdmode && iscreated(id))
        found = copycreated(id, out);
    else
        found = copyleague(id, out);
    if (!found)
        makeempty(out);
    return &out;
}

void PLAYER_unpack(uint16_t id, PlayerEntry& out)
{
    bool found = false;
    if (id == PLAYERID_DELETED) {
        makedeleted(out);
        return;
    }
    if (isprospect(id))
        found = makeprospect(id, out);
    else if (iscreated(id))
        found = copycreated(id, out);
    else if (id != PLAYERID_NONE)
        found = copyleague(id, out);
    // Applies to any id that was not found, not just 0xFFFF. Only the two marker bytes are
    // written, so the name, ratings and the rest keep what the caller's record held before; test
    // PLAYER_isempty before using them.
    if (!found) {
        out.jersey = JERSEY_EMPTY;
        out.position = 255;
    }
}

// The team id is the index into the open file's table. Ids past the table, or any id while no
// table is open, are passed to the custom-team hook, so the result can be null and callers must
// check it.
const TeamEntry* TEAM_headerptr(uint16_t teamid)
{
    if (teamid < RosterState.teamcount && RosterState.teams)
        return &RosterState.teams[teamid];
    return LeagueHooks.customteamentry ? LeagueHooks.customteamentry(teamid) : nullptr;
}

void TEAM_loadheader(uint16_t teamid, TeamRecord& record)
{
    const TeamEntry* entry = TEAM_headerptr(teamid);
    if (entry) {
        record.header = entry->header;
    } else {
        // A custom team that is not loaded: a blank header that still names the team.
        std::memset(&record.header, 0, sizeof(record.header));
        record.header.teamid = uint8_t(teamid);
    }
    // Has to run after the header is copied or blanked, because either of those would overwrite
    // the header bytes the hook fills in.
    if (LEAGUE_franchiseactive() && LeagueHooks.getteamfields)
        LeagueHooks.getteamfields(teamid, record);
}

// One more than the number of table entries: 223 entries give 224. Do not use it as the bound of
// RosterState.teams.
uint16_t ROST_teamcount() { return uint16_t(RosterState.teamcount + 1); }

uint16_t PLIST_find(const uint16_t* ids, uint16_t id)
{
    // An empty slot holds 0xFFFF too, so searching for that value would find the first free slot;
    // it is refused up front. This also lets 0xFFFF serve as the not-found result, as real slots
    // are 0..54.
    if (!ids || id == PLAYERID_NONE)
        return PLAYERID_NONE;
    // Looks at all 55 entries and does not stop at an empty one, so an id behind a gap is still
    // found. The list must therefore really have 55 entries.
    for (int i = 0; i < ROSTER_SLOTS; i++)
        if (ids[i] == id)
            return uint16_t(i);
    return PLAYERID_NONE;
}

uint16_t TEAM_findplayer(const TeamRecord& record, uint16_t id) { return PLIST_find(record.ids, id); }

PlayerEntry* TEAM_findplayerentry(TeamRecord& record, uint16_t id)
{
    uint16_t slot = TEAM_findplayer(record, id);
    return slot == PLAYERID_NONE ? nullptr : &record.players[slot];
}

PlayerEntry* TEAM_playerbyid(int side, uint16_t id)
{
    TeamRecord* record = TEAM_data(side);
    return record ? TEAM_findplayerentry(*record, id) : nullptr;
}

// Counts only up to the first 0xFFFF. The result equals the number of players only while the used
// entries come first; ids behind a gap are left out, though PLIST_find would find them.
int ROST_count(const uint16_t* ids)
{
    int n = 0;
    while (ids && n < ROSTER_SLOTS && ids[n] != PLAYERID_NONE)
        n++;
    return n;
}

// Despite its general name this returns the player's portrait id. A bad side or slot gives 0.
uint16_t TEAM_readbe16(int side, int rosterslot)
{
    TeamRecord* record = TEAM_data(side);
    if (!record || rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return 0;
    return PLAYER_portrait(record->players[rosterslot]);
}

uint16_t PLAYER_readbe16(int side, int place)
{
    TeamRecord* record = TEAM_data(side);
    if (!record || place < 0 || place >= 11)
        return 0;
    // onfield is signed and may hold a value that is no roster slot; the range check in
    // TEAM_readbe16 turns that into 0.
    return TEAM_readbe16(side, record->onfield[place]);
}

// Stops at the first empty id, like ROST_count. The sum cannot overflow 16 bits: 55 salaries of at
// most 255 make 14025.
uint16_t TEAM_payroll(const TeamRecord& record)
{
    uint16_t sum = 0;
    for (int i = 0; i < ROSTER_SLOTS && record.ids[i] != PLAYERID_NONE; i++)
        sum = uint16_t(sum + record.players[i].ratings[RATING_SALARY]);
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Game teams

TeamRecord* TEAM_game0() { return &GameTeams[0]; }
TeamRecord* TEAM_game1() { return &GameTeams[1]; }
// The gate for code that takes a side: anything but 0 or 1 gives null, and the callers here turn
// that into their own empty result.
TeamRecord* TEAM_data(int side) { return side == 0 || side == 1 ? &GameTeams[side] : nullptr; }
// Gives 0 for every pointer other than the second game team, including null and records from
// TEAM_alloc. A result of 0 does not prove that the record is a game team, so TEAM_release
// compares the addresses first.
int TEAM_gameside(const TeamRecord* record) { return record == &GameTeams[1] ? 1 : 0; }

TeamRecord* TEAM_alloc()
{
    auto* record = static_cast<TeamRecord*>(MEM_alloc(0, sizeof(TeamRecord)));
    if (!record)
        return nullptr;
    // A zeroed record is not an empty roster: its ids are 0, which is a valid league id, rather
    // than 0xFFFF, so ROST_count would report 55 players. The caller has to fill the ids and
    // records before using the roster routines.
    std::memset(record, 0, sizeof(TeamRecord));
    TeamRecordCount++;
    return record;
}

void TEAM_release(TeamRecord* record)
{
    if (!record)
        return;
    // The game teams are static storage and must not reach MEM_free; for them only the in-use flag
    // drops and the contents stay. Any other pointer must come from TEAM_alloc, whose first
    // MEM_alloc argument matches the one used here.
    if (record == &GameTeams[0] || record == &GameTeams[1])
        GameTeamInUse[TEAM_gameside(record)] = 0;
    else
        MEM_free(0, record);
    // Stops at zero, because the unsigned counter would otherwise wrap to 65535.
    if (TeamRecordCount)
        TeamRecordCount--;
}

int TEAM_recordcount() { return TeamRecordCount; }
void TEAM_setflag(int side)
{
    if (side == 0 || side == 1)
        GameTeamInUse[side] = 1;
}
void TEAM_clearflag(int side)
{
    if (side == 0 || side == 1)
        GameTeamInUse[side] = 0;
}
int TEAM_getflag(int side) { return side == 0 || side == 1 ? GameTeamInUse[side] : 0; }

// Fetches one formation byte; rows 0 selects the offence table and any other value the defence
// table. Only the first 11 of a row's 33 bytes can be reached. Bad arguments give 0, which cannot
// be told apart from a stored 0.
static int rowbyte(const TeamRecord& record, int rows, int row, int place)
{
    if (place < 0 || place >= 11 || row < 0)
        return 0;
    if (rows == 0)
        return row < OFFENCE_ROWS ? record.offrows[row][place] : 0;
    return row < DEFENCE_ROWS ? record.defrows[row][place] : 0;
}

// The low five bits of the byte, 0..31; DEPTH_slothigh returns the upper three, 0..7. A byte of
// 0x65 gives 5 here and 3 there.
int DEPTH_slot(const TeamRecord& record, int rows, int row, int place)
{
    return rowbyte(record, rows, row, place) & 0x1F;
}

int DEPTH_slothigh(const TeamRecord& record, int rows, int row, int place)
{
    return rowbyte(record, rows, row, place) >> 5;
}

void TEAM_swappossession()
{
    // XOR with 1 swaps 0 and 1, so the two stay opposite as long as they were before the call.
    offenceside ^= 1;
    defenceside ^= 1;
}

int TEAM_skilllevel(int side)
{
    uint32_t flags = LeagueHooks.playflags ? LeagueHooks.playflags() : 0;
    // Without the settings hook the level is 2, the same as the computer's usual level, so a
    // user's side then plays at the computer's level.
    int skill = LeagueHooks.skilllevel ? LeagueHooks.skilllevel() : 2;
    if (side == offenceside) {
        if (flags & PLAYFLAG_USEROFFENCE)
            return skill;
        // Only a computer-run offence is affected by the demo: it drops to 1, while a computer-run
        // defence stays at 2.
        bool demo = LeagueHooks.entrymode && LeagueHooks.entrymode() == ENTRYMODE_DEMO;
        return demo ? 1 : 2;
    }
    return (flags & PLAYFLAG_USERDEFENCE) ? skill : 2;
}

// ---------------------------------------------------------------------------------------------
// Free-agent list

int ROST_freeagentslot()
{
    uint16_t* list = RosterState.freeagents;
    int n = 0;
    while (list && n < FREEAGENT_COUNT && list[n] != PLAYERID_NONE)
        n++;
    // A full list and a missing list both answer 128, so ROST_freeagentadd needs just one
    // comparison to refuse either.
    return list ? n : FREEAGENT_COUNT;
}

uint16_t ROST_freeagentid(int n)
{
    if (!RosterState.freeagents || n < 0 || n >= FREEAGENT_COUNT)
        return PLAYERID_NONE;
    return RosterState.freeagents[n];
}

int ROST_freeagentfind(uint16_t id)
{
    // 255 means not found and cannot clash with a position, since those end at 127. The id 0xFFFF
    // is refused because it would match a free entry.
    if (!RosterState.freeagents || id == PLAYERID_NONE)
        return 255;
    for (int i = 0; i < FREEAGENT_COUNT; i++)
        if (RosterState.freeagents[i] == id)
            return i;
    return 255;
}

// Appends at the first free entry and returns its position, or 255 when there is no room or no
// list. The id is not looked up first, so one that is already listed gets a second entry.
int ROST_freeagentadd(uint16_t id)
{
    int n = ROST_freeagentslot();
    if (n >= FREEAGENT_COUNT)
        return 255;
    RosterState.freeagents[n] = id;
    return n;
}

void ROST_freeagentremove(uint16_t id)
{
    int n = ROST_freeagentfind(id);
    if (n == 255)
        return;
    uint16_t* list = RosterState.freeagents;
    // Tells the statistics about the new rows while the list still shows the old ones: each player
    // behind the gap moves from row i to i - 1 under team 255. Removing entry 2 of 5 sends the
    // players at 3 and 4 to rows 2 and 3. Run after the shift below, it would name the wrong
    // players.
    for (int i = n + 1; i < FREEAGENT_COUNT; i++)
        if (list[i] != PLAYERID_NONE && LeagueHooks.moveplayer)
            LeagueHooks.moveplayer(list[i], 255, uint16_t(i - 1));
    for (int i = n; i + 1 < FREEAGENT_COUNT; i++)
        list[i] = list[i + 1];
    // After the shift the last two entries are the same; clearing the last one removes the copy
    // and keeps a free entry at the end.
    list[FREEAGENT_COUNT - 1] = PLAYERID_NONE;
}

uint16_t* ROST_freeagentlist() { return RosterState.freeagents; }

// ---------------------------------------------------------------------------------------------
// Created-player table

uint16_t ROST_createdstore(const PlayerEntry& record)
{
    // 0 signals failure, for a missing or a full table. It cannot be mistaken for a result,
    // because created ids start at 0x8000.
    if (!RosterState.created)
        return 0;
    for (int i = 0; i < CREATED_COUNT; i++) {
        if (PLAYER_isempty(RosterState.created[i])) {
            // The copy brings its own jersey along, and that byte is what marks the slot as used.
            // A record stored with jersey 255 would still read as free and be overwritten by a
            // later store.
            RosterState.created[i] = record;
            return uint16_t(PLAYERID_CREATEDFIRST + i);
        }
    }
    return 0;
}

// Only marks the record as free; its other bytes stay until the slot is reused. Nothing is
// shifted, unlike in the free-agent list, so the ids of the other created players stay valid.
void ROST_createddelete(uint16_t id)
{
    if (RosterState.created && iscreated(id))
        RosterState.created[id - PLAYERID_CREATEDFIRST].jersey = JERSEY_EMPTY;
}

// Steps through the used records: begin with any id below 0x8000, such as 0, then pass in the last
// result until 0 comes back. After 0x8003 the search starts at slot 4; after 0x807F it starts at
// 128 and ends at once.
uint16_t ROST_creatednext(uint16_t id)
{
    if (!RosterState.created || id > PLAYERID_CREATEDLAST)
        return 0;
    int start = id < PLAYERID_CREATEDFIRST ? 0 : id - PLAYERID_CREATEDFIRST + 1;
    for (int i = start; i < CREATED_COUNT; i++)
        if (!PLAYER_isempty(RosterState.created[i]))
            return uint16_t(PLAYERID_CREATEDFIRST + i);
    return 0;
}

int ROST_createdcount()
{
    int n = 0;
    for (int i = 0; RosterState.created && i < CREATED_COUNT; i++)
        n += !PLAYER_isempty(RosterState.created[i]);
    return n;
}

PlayerEntry* ROST_createdblock() { return RosterState.created; }

// ---------------------------------------------------------------------------------------------
// Jersey numbers

struct JerseyRange {
    // Both ends belong to the range.
    uint8_t low, high;
};
// Only the first count ranges apply; the remaining one is zero-filled and must not be consulted.
struct JerseyRule {
    uint8_t count;
    JerseyRange ranges[2];
};

// Indexed by position code, so the rows must stay in the order of PositionCode. The returner codes
// 23 and 24 have no row.
static const JerseyRule JerseyRules[POSITION_CODES] = {
    {1, {{1, 19}}},                 // QB
    {1, {{20, 49}}},                // HB
    {1, {{20, 49}}},                // FB
    {2, {{80, 89}, {10, 19}}},      // WR
    {2, {{80, 89}, {10, 19}}},      // TE
    {1, {{60, 79}}},                // LT
    {1, {{60, 79}}},                // LG
    {2, {{60, 79}, {50, 59}}},      // C
    {1, {{60, 79}}},                // RG
    {1, {{60, 79}}},                // RT
    {2, {{90, 99}, {60, 79}}},      // LE
    {2, {{90, 99}, {60, 79}}},      // RE
    {2, {{90, 99}, {60, 79}}},      // DT
    {2, {{50, 59}, {90, 99}}},      // LOLB
    {2, {{50, 59}, {90, 99}}},      // LILB
    {2, {{50, 59}, {90, 99}}},      // RILB
    {2, {{50, 59}, {90, 99}}},      // ROLB
    {1, {{20, 49}}},                // LCB
    {1, {{20, 49}}},                // RCB
    {1, {{20, 49}}},                // FS
    {1, {{20, 49}}},                // SS
    {1, {{1, 19}}},                 // K
    {1, {{1, 19}}},                 // P
};

int JERSEY_allowed(int position, int number)
{
    // Drops the two returner bits, so a full position byte works as well: 0x83 becomes 3, a wide
    // receiver, for whom 85 and 12 are allowed and 20 is not.
    int code = position & 0x3F;
    if (code >= POSITION_CODES)
        return 0;
    const JerseyRule& rule = JerseyRules[code];
    for (int i = 0; i < rule.count; i++)
        if (number >= rule.ranges[i].low && number <= rule.ranges[i].high)
            return 1;
    return 0;
}

static int inuse(const uint16_t* ids, const PlayerEntry* records, int count, int number)
{
    // With no list, no number counts as taken, so the searches below then go by the position rule
    // alone.
    if (!ids || !records)
        return 0;
    // The id is checked before the jersey because an empty slot's record may still hold an old
    // number, which must not block it.
    for (int i = 0; i < count; i++)
        if (ids[i] != PLAYERID_NONE && records[i].jersey == number)
            return 1;
    return 0;
}

int JERSEY_inuse(const uint16_t* ids, const PlayerEntry* records, int number)
{
    return inuse(ids, records, ROSTER_SLOTS, number);
}

static int nextnumber(int n) { return n >= 99 ? 1 : n + 1; }
static int prevnumber(int n) { return n <= 1 ? 99 : n - 1; }

// Both passes of the free-number search, stepping with `advance` from the candidate after `number`;
// each pass tries every number at most once.
static int findfree(const uint16_t* ids, const PlayerEntry* records, int count, int position, int number,
                    int (*advance)(int))
{
    // The search starts one step past the given number, so repeated calls move on instead of
    // returning the same one. A receiver at 19 going up skips 20..79 and gets 80 if it is free,
    // else the next allowed free number, wrapping from 99 to 1.
    int first = advance(number);
    int c = first;
    for (int i = 0; i < 99; i++, c = advance(c))
        if (JERSEY_allowed(position, c) && !inuse(ids, records, count, c))
            return c;
    // Reached when every number allowed for the position is taken; this pass drops the position
    // rule and accepts a free number of any range. If it finds none, the result is 0, which is no
    // valid jersey.
    c = advance(first);
    for (int i = 0; i < 98; i++, c = advance(c))
        if (!inuse(ids, records, count, c))
            return c;
    return 0;
}

int JERSEY_nextfree(const uint16_t* ids, const PlayerEntry* records, int count, int position, int number)
{
    // A negative start is raised to 0 so that the first candidate is 1; nextnumber wraps only at
    // the top and would otherwise walk through negative numbers.
    return findfree(ids, records, count, position, number < 0 ? 0 : number, nextnumber);
}

int JERSEY_prevfree(const uint16_t* ids, const PlayerEntry* records, int count, int position, int number)
{
    // The counterpart at the top: prevnumber wraps only at the bottom, so a start above 100 is
    // lowered to make 99 the first candidate.
    return findfree(ids, records, count, position, number > 100 ? 100 : number, prevnumber);
}

int JERSEY_nextfree(const uint16_t* ids, const PlayerEntry* records, int position, int number)
{
    return JERSEY_nextfree(ids, records, ROSTER_SLOTS, position, number);
}

int JERSEY_prevfree(const uint16_t* ids, const PlayerEntry* records, int position, int number)
{
    return JERSEY_prevfree(ids, records, ROSTER_SLOTS, position, number);
}

// Moves to the next number the position allows, without asking whether a teammate wears it. Only
// the sign of step counts, and 0 moves up. A quarterback at 19 going up passes 20..99, wraps and
// lands on 1.
int JERSEY_step(int position, int number, int step)
{
    int direction = step < 0 ? -1 : 1;
    auto wrap = [](int n) { return n <= 0 ? 99 : (n >= 100 ? 1 : n); };
    int n = wrap(number + direction);
    // A position with no ranges (a returner code, an empty record) stops after one lap.
    for (int i = 0; i < 99 && !JERSEY_allowed(position, n); i++)
        n = wrap(n + direction);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Positions

static const uint8_t GroupCodes[POSITION_CODES] = {
    0, 10, 20, 30, 40, 50, 50, 50, 50, 50, 60, 60, 60, 70, 70, 70, 70, 80, 80, 80, 80, 90, 100};
// Indexed by the tens of a group code: code 60, shared by LE, RE and DT, reads entry 6 and has 3
// variants. A new group needs an entry here and a wider bound in POS_groupvariants.
static const uint8_t GroupVariants[11] = {3, 3, 3, 3, 1, 1, 3, 1, 1, 1, 1};
// Reaches two positions further than GroupCodes, so KR and PR have a name but no group code.
static const char* const ShortNames[DEPTH_POSITIONS] = {
    "QB", "HB", "FB", "WR", "TE", "LT", "LG", "C", "RG", "RT", "LE", "RE", "DT",
    "LOLB", "LILB", "RILB", "ROLB", "LCB", "RCB", "FS", "SS", "K", "P", "KR", "PR"};

// Takes a bare position code. The returner bits are not masked off here, so a full position byte
// with one of them set gives -1; use PLAYER_poscode first.
int POS_groupcode(int position)
{
    return position >= 0 && position < POSITION_CODES ? GroupCodes[position] : -1;
}

// The units digit is ignored, so an appearance value such as 62 gives the same answer as its group
// code 60.
int POS_groupvariants(int code)
{
    return code >= 0 && code / 10 < 11 ? GroupVariants[code / 10] : 0;
}

// The units digit of a combined value: 62 is variant 2 of group 60.
int POS_codevariant(int code) { return code < 0 ? -1 : code % 10; }

bool POS_ingroupcode(int code, int position)
{
    // A negative code works as a wildcard and accepts any position, even one out of range.
    // Otherwise the code must be the plain group code, as 61 equals no entry of the table.
    if (code < 0)
        return true;
    return position >= 0 && position < POSITION_CODES && GroupCodes[position] == code;
}

bool TEAM_inspecialset(int teamid)
{
    return teamid == 10 || teamid == 42 || teamid == 68 || teamid == 126 || teamid == 138;
}

static const char* const RatingHeadings[RATING_COUNT][2] = {
    {"WEIGHT", ""}, {"HEIGHT", ""}, {"STRE", "NGTH"}, {"AGIL", "ITY"}, {"TOP", "SPEED"},
    {"ACCEL", "ERATE"}, {"AWARE", "NESS"}, {"REC", "ABILITY"}, {"CARRY", ""}, {"THROW", "POWER"},
    {"THROW", "ACC"}, {"KICK", "POWER"}, {"KICK", "ACC"}, {"BREAK", "TKL"}, {"TACKLE", ""},
    {"IMPORT", "ANCE"}, {"PASS", "BLOCK"}, {"RUN", "BLOCK"}, {"INJURY", ""}, {"HANDED", "NESS"},
    {"", ""}, {"SALARY", ""}, {"YEARS", "PRO"}};

const char* RATING_heading(int rating, int line)
{
    // Bad arguments give an empty string, not null, so the result can be printed unchecked.
    if (rating < 0 || rating >= RATING_COUNT || line < 0 || line > 1)
        return "";
    return RatingHeadings[rating][line];
}

// Expects a bare code 0..24, like POS_groupcode; anything else gives an empty string.
const char* POS_shortname(int position)
{
    return position >= 0 && position < DEPTH_POSITIONS ? ShortNames[position] : "";
}
