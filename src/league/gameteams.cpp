/*
 * Fills the two game teams' records and answers smaller questions about playbooks, colours and
 * league slots. Loading runs in a fixed order for each side: player ids first, then the records
 * those ids name, then the depth chart, which may have to be built from both. The data comes from
 * the plain roster file, the league array, the created roster block or the custom team store,
 * depending on the team id and the current mode. Playbook entries are worked out from the chosen
 * book or the team header and handed to the book loaders afterwards. The league list, the player
 * index and the hook table are shared state, so a load can change what later lookups return.
 */
#include "league/gameteams.h"

#include <algorithm>
#include <cstring>

#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/playbook.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"

// Every hook is tested before it is called here, and a missing one gives a neutral result such as
// null, false or no action.
GameTeamServices GameTeamHooks;

// Larger than any league slot, so a plain `slot < LEAGUE_SLOTS` test also rejects it.
static constexpr uint16_t NOSLOT = 0xFFFF;
static constexpr int16_t TIMEOUTS_START = 3;

// Chosen playbooks whose defence is book 1 (bit n set for chosen book n): 1, 2, 17 and 28.
static constexpr uint32_t DEFENCEBOOK_BITS = 0x10020006;

// Conference and division of each league slot (LEAGUE_initdivisions).
static const uint8_t SlotConference[LEAGUE_SLOTS] = {
    0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0};
// Read together with SlotConference by the same slot: slot 3 is conference 1, division 2.
static const uint8_t SlotDivision[LEAGUE_SLOTS] = {
    1, 1, 0, 2, 1, 1, 0, 2, 2, 0, 0, 0, 0, 2, 2, 0, 1, 0, 1, 1, 2, 0, 2, 2, 1, 0, 2, 2, 1, 1, 1};

// Team colours (0xRRGGBB): ids 0..30 use their own entry, 150..189 entry id - 119, the others the
// entry their byte map names.
static const uint32_t TeamColours[TEAM_COLOURS] = {
    0x7306D4, 0x46BE2D, 0x853347, 0xC6C3C4, 0x2C7C9F, 0x32AB4F, 0xA94FB0, 0x383908, 0x7DBDE9, 0xB551B8,
    0x2EF924, 0xA2076E, 0x571695, 0x29B970, 0x3620C3, 0x8F2387, 0x8B2D74, 0x32022B, 0x5DBC37, 0x375917,
    0xAD318E, 0x8CCD6A, 0x2F41FD, 0xB0E1B2, 0x3FD19C, 0x594650, 0xC190D3, 0xC0BF96, 0xB55F68, 0x2FF650,
    0xB3DD24, 0xB6062A, 0x85ACFA, 0x2CD202, 0x58B8F1, 0x2C0CF7, 0xAEA1B7, 0x4237DE, 0x6A43F5, 0x8B6CD2,
    0x450E06, 0xAA8A83, 0x3E47C1, 0xB24786, 0x6F18CA, 0xAF8D25, 0xCEB7DA, 0x4E6435, 0x3A81FB, 0xB503DF,
    0xB25A93, 0xC3AFF5, 0x503870, 0x7F7592, 0x391155, 0xAC591B, 0xD66D04, 0x303310, 0xB09A90, 0x2F6225,
    0xBE9789, 0x54D9D5, 0x9F3525, 0xCE4ED1, 0xA83EF1, 0x8D96D0, 0x708C12, 0x9751CF, 0xB60781, 0x942404,
    0x7CB0C9};
static const uint8_t ColourMapClassic[119] = {  // team ids 31..149
    38, 31, 23, 31, 10, 38, 67, 63, 43, 57, 36, 9,  15, 65, 53, 21, 43, 19, 62, 53, 5,  9,  40, 43,
    44, 63, 58, 8,  11, 34, 60, 8,  7,  39, 57, 36, 49, 44, 2,  59, 45, 21, 14, 63, 7,  27, 36, 16,
    31, 50, 50, 63, 10, 21, 57, 51, 70, 35, 17, 55, 70, 35, 53, 45, 48, 29, 19, 10, 22, 19, 29, 29,
    1,  62, 23, 33, 36, 0,  18, 53, 68, 47, 40, 16, 65, 6,  58, 50, 50, 51, 50, 13, 61, 51, 7,  24,
    8,  26, 56, 20, 14, 43, 6,  13, 0,  19, 68, 12, 46, 3,  9,  26, 48, 19, 32, 44, 46, 60, 15};
static const uint8_t ColourMapOther[31] = {  // team ids 190..220
    14, 62, 59, 61, 61, 39, 10, 18, 13, 43, 33, 61, 20, 66, 2, 26, 67, 46, 18, 69, 3, 67, 38, 11, 33, 66,
    46, 21, 45, 28, 68};

int16_t uniformvariant[2] = {UNIFORM_AUTOMATIC, UNIFORM_AUTOMATIC};

// ---------------------------------------------------------------------------------------------
// Answers of other modules

uint16_t GAME_statmode() { return GameTeamHooks.statmode ? GameTeamHooks.statmode() : STATMODE_NONE; }

// The hook's answer wins when there is one; the stat mode is only the fallback.
bool GAME_istournament()
{
    if (GameTeamHooks.istournament)
        return GameTeamHooks.istournament();
    return GAME_statmode() == STATMODE_TOURNAMENT;
}

// Custom teams take the team ids after the roster file's teams and its extra-player entry.

static bool customparts(uint16_t teamid, CustomTeamParts& parts)
{
    return GameTeamHooks.customteam && GameTeamHooks.customteam(teamid, parts);
}

// The team's position in the league list, NOSLOT when it holds none.
static uint16_t leagueslot(uint16_t teamid)
{
    int slot = ROST_leagueslot(teamid);
    return slot < 0 ? NOSLOT : uint16_t(slot);
}

// Zeroing alone would leave jersey 0 and position 0, so these two fields get explicit markers.
static void emptyrecord(PlayerEntry& record)
{
    std::memset(&record, 0, sizeof(record));
    record.jersey = JERSEY_EMPTY;
    record.position = 255;
}

// ---------------------------------------------------------------------------------------------
// Ids, records and charts

// Ids of a league slot: slot x 55 + i for each filled record of the league array, else empty.
static void leagueids(uint16_t slot, uint16_t* ids)
{
    // Slot 3, player 4 gives 3 x 55 + 4 = 169. Empty records keep their place as PLAYERID_NONE, so
    // position i in the list still matches record i of the slot. Without a league array the whole
    // list is empty.
    const PlayerEntry* league = ROST_leaguearray();
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        uint16_t id = uint16_t(slot * ROSTER_SLOTS + i);
        ids[i] = league && !PLAYER_isempty(league[id]) ? id : PLAYERID_NONE;
    }
}

// Tries the sources in order: the created roster block for a team in the league, then league ids
// or the store's own order for a custom team, then the league array. The list is emptied first, so
// a custom team whose parts can't be fetched ends up with no players.
void TEAM_loadroster(uint16_t teamid, uint16_t* ids)
{
    std::fill(ids, ids + ROSTER_SLOTS, PLAYERID_NONE);
    uint16_t slot = leagueslot(teamid);
    const RosterBlock* block = ROST_block();
    if (ROST_createdmode() && block && slot != NOSLOT) {
        std::copy(block->teams[slot].ids, block->teams[slot].ids + ROSTER_SLOTS, ids);
        return;
    }
    if (iscustomteam(teamid)) {
        if (slot != NOSLOT) {
            leagueids(slot, ids);
            return;
        }
        CustomTeamParts parts;
        if (customparts(teamid, parts))
            for (int i = 0; i < ROSTER_SLOTS; i++)
                ids[i] = parts.order[i] < 0 ? PLAYERID_NONE : uint16_t(parts.order[i]);
        return;
    }
    if (slot == NOSLOT) {
        // A team from outside the league borrows slot 0 for its records.
        TEAM_setleagueteam(0, teamid);
        // The refresh has to come between the slot change and leagueids, which reads the league
        // array. The borrowing replaces slot 0's team in the league list and lasts until the slots
        // are set again, as defaultslots does. The ids are then 0..54, so a second team that
        // borrows the slot gets the same range; each side's records must be unpacked before the
        // next side is loaded.
        ROST_refresh();
        slot = 0;
    }
    leagueids(slot, ids);
}

// Later players who wear an earlier player's number get the next free one for their position.
static void fixjerseys(const uint16_t* ids, PlayerEntry* records)
{
    // An empty id ends either loop, so only the unbroken run of players at the front is compared.
    // The earlier player keeps the number; when JERSEY_nextfree gives 0 or less, the later one
    // keeps the duplicate.
    for (int i = 0; i <= ROSTER_SLOTS - 2 && ids[i] != PLAYERID_NONE; i++) {
        for (int j = i + 1; j < ROSTER_SLOTS && ids[j] != PLAYERID_NONE; j++) {
            if (records[j].jersey != records[i].jersey)
                continue;
            int number = JERSEY_nextfree(ids, records, records[j].position, records[j].jersey);
            if (number > 0)
                records[j].jersey = uint8_t(number);
        }
    }
}

void TEAM_loadplayers(uint16_t teamid, const uint16_t* ids, PlayerEntry* records)
{
    // A custom team's own ids are its store's slot numbers, so its records come from the store
    // (in created-player mode too, unless it plays in the league and has league ids).
    if (iscustomteam(teamid) && (!ROST_createdmode() || leagueslot(teamid) == NOSLOT)) {
        CustomTeamParts parts;
        bool loaded = customparts(teamid, parts);
        for (int i = 0; i < ROSTER_SLOTS; i++) {
            // Without the store's parts each record is still written as empty, so nothing from a
            // previously loaded team remains.
            if (loaded)
                records[i] = parts.players[i];
            else
                emptyrecord(records[i]);
        }
        return;
    }
    // Opens and closes are paired, also when nested: GAME_setupteams already holds the index open
    // when this runs through fillside.
    PIDX_open();
    for (int i = 0; i < ROSTER_SLOTS; i++)
        PLAYER_unpack(ids[i], records[i]);
    // Must run before PIDX_close, since team and slot of each id are looked up in the index, and
    // after the unpacking, since the hook receives the finished record.
    if (LEAGUE_franchiseactive() && GameTeamHooks.setcontractinfo) {
        for (int i = 0; i < ROSTER_SLOTS && ids[i] != PLAYERID_NONE; i++)
            GameTeamHooks.setcontractinfo(PIDX_team(ids[i]), PIDX_slot(ids[i]), ids[i], records[i]);
    }
    PIDX_close();
    fixjerseys(ids, records);
}

void ROST_loadteamplayers(uint16_t teamid, PlayerEntry* records)
{
    // Sets every byte, the jersey included, to the empty marker, so slots the read leaves
    // untouched carry the empty jersey number when ROST_copyids tests them.
    std::memset(records, JERSEY_EMPTY, sizeof(PlayerEntry) * ROSTER_SLOTS);
    ROST_readteamentry(teamid, records);
}

// The ids made here are positions 0..54 within the team, not league ids, so they must not be mixed
// with those from leagueids.
void ROST_copyids(uint16_t* ids, const PlayerEntry* records)
{
    for (int i = 0; i < ROSTER_SLOTS; i++)
        ids[i] = PLAYER_isempty(records[i]) ? PLAYERID_NONE : uint16_t(i);
}

// A stored chart is preferred: the roster block's, then the custom store's or the team's info
// slot. Only when none is found is one built, and only then are ids and records read, so callers
// load both first.
void DEPTH_load(uint16_t teamid, DepthChart& chart, const uint16_t* ids, const PlayerEntry* records)
{
    if (const RosterBlock* block = ROST_block()) {
        uint16_t slot = leagueslot(teamid);
        // A team outside the league list may still have a season slot; if not, NOSLOT fails the
        // range check below and the search goes on with the other sources.
        if (slot == NOSLOT)
            slot = GameTeamHooks.seasonteamslot ? GameTeamHooks.seasonteamslot(teamid) : NOSLOT;
        if (slot < LEAGUE_SLOTS) {
            chart = block->teams[slot].chart;
            return;
        }
    }
    if (iscustomteam(teamid)) {
        CustomTeamParts parts;
        if (customparts(teamid, parts)) {
            chart = parts.chart;
            return;
        }
    } else if (TEAM_getinfoslot(teamid, chart)) {
        return;
    }
    DEPTH_build(chart, ids, records);
}

// ---------------------------------------------------------------------------------------------
// Filling the game teams

static void fillside(uint16_t teamid, TeamRecord& record)
{
    TEAM_loadheader(teamid, record);
    // All three conditions are needed for the direct read. A loaded team, a custom team or fantasy
    // mode goes through the id list instead, where jersey clashes are also settled for teams that
    // don't come from the custom store.
    if (!ROST_isteamloaded(teamid) && !iscustomteam(teamid) && GAME_statmode() != STATMODE_FANTASY) {
        // Straight from the roster file: the ids are the entry's slot numbers, not league ids.
        ROST_loadteamplayers(teamid, record.players);
        ROST_copyids(record.ids, record.players);
    } else {
        TEAM_loadroster(teamid, record.ids);
        TEAM_loadplayers(teamid, record.ids, record.players);
    }
    DEPTH_load(teamid, record.depth, record.ids, record.players);
    record.timeouts = TIMEOUTS_START;
    record.score = 0;
    record.word12408 = 0;
}

static void injuriestoteams()
{
    if (GameTeamHooks.injuriestoteams)
        GameTeamHooks.injuriestoteams();
}

void GAME_setupteams(uint16_t team0, uint16_t team1, int loadfiles)
{
    TeamRecord* sides[2] = {TEAM_game0(), TEAM_game1()};
    // The header field takes only the low byte of the id, so the full ids are kept here for the
    // loading calls.
    const uint16_t teams[2] = {team0, team1};
    sides[0]->header.teamid = uint8_t(team0);
    sides[1]->header.teamid = uint8_t(team1);
    if (loadfiles)
        ROST_loadfiles();
    PIDX_open();
    for (int side = 0; side < 2; side++)
        fillside(teams[side], *sides[side]);
    PIDX_close();
    // Runs once both sides have their players, because filling a side overwrites its player
    // records.
    injuriestoteams();
    if (loadfiles)
        ROST_closeall(SAVE_seasonslot);
}

// League slots 0..30 take team ids 0..30 again.
static void defaultslots()
{
    for (int s = 0; s < LEAGUE_SLOTS; s++)
        TEAM_setleagueteam(s, uint16_t(s));
}

// Loads in two passes. The first fills both sides completely, with the league list as it stands;
// the second, after the league is back in default order and created rosters are switched on,
// replaces ids, players and chart for teams 0..30. Other teams keep the first pass's data, and
// headers, scores and timeouts are not touched again.
void GAME_loadteams(uint16_t team0, uint16_t team1)
{
    PIDX_open();
    GAME_setupteams(team0, team1, 0);
    // Also takes back slot 0 if TEAM_loadroster lent it to a team from outside the league.
    defaultslots();
    ROST_setleaguecount(LEAGUE_SLOTS);
    if (GameTeamHooks.openwaitbox)
        GameTeamHooks.openwaitbox();
    // Two frames are run after the wait box opens and before the longer loading; without the hook
    // the loop ends at once.
    for (int i = 0; i < 2 && GameTeamHooks.stepframe; i++)
        GameTeamHooks.stepframe();
    ROST_refresh();
    // Created rosters stay on only for the second pass and are switched off again below, so
    // TEAM_loadroster and TEAM_loadplayers can take their created-mode branches here.
    ROST_usecreated(1, SAVE_seasonslot);
    PIDX_fill();
    const uint16_t teams[2] = {team0, team1};
    for (int side = 0; side < 2; side++) {
        if (teams[side] >= LEAGUE_SLOTS)
            continue;
        TeamRecord& record = *TEAM_data(side);
        TEAM_loadroster(teams[side], record.ids);
        TEAM_loadplayers(teams[side], record.ids, record.players);
        DEPTH_load(teams[side], record.depth, record.ids, record.players);
    }
    ROST_usecreated(0, SAVE_seasonslot);
    PIDX_close();
    // Needed a second time because the second pass has replaced player records filled before the
    // first call.
    injuriestoteams();
    if (GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
}

// ---------------------------------------------------------------------------------------------
// Playbooks

static int defensivebook(int offbook) { return int((DEFENCEBOOK_BITS >> (offbook & 31)) & 1); }

static bool arcadestyle() { return GameTeamHooks.arcadestyle && GameTeamHooks.arcadestyle(); }

// Only works out the entries; TEAM_loadbook0 and TEAM_loadbook1 do the loading from them. A chosen
// book of -1 means no choice, and the books of the team's header stand.
void TEAM_pickplaybooks()
{
    bool arcade = arcadestyle();
    for (int side = 0; side < 2; side++) {
        TeamRecord& record = *TEAM_data(side);
        if (record.chosenbook != -1) {
            record.header.offbook = uint8_t(record.chosenbook & 0xFF);
            record.header.defbook = uint8_t(defensivebook(record.chosenbook));
        }
        record.offbookentry = record.header.offbook + (arcade ? PLAYBK_ARCADEOFFENCEBASE : PLAYBK_OFFENCEBASE);
        record.defbookentry = record.header.defbook + (arcade ? PLAYBK_ARCADEDEFENCEBASE : PLAYBK_DEFENCEBASE);
        record.offbooktag = 0;
        record.defbooktag = 0;
    }
}

// Unlike TEAM_pickplaybooks this loads both books at once and leaves the header alone. The choice
// is stored in chosenbook, so a later TEAM_pickplaybooks copies it into the header.
void TEAM_setplaybook(int side, int index)
{
    TeamRecord* record = TEAM_data(side);
    if (!record)
        return;
    bool arcade = arcadestyle();
    record->chosenbook = int16_t(index);
    record->offbookentry = uint32_t(index) + (arcade ? PLAYBK_ARCADEOFFENCEBASE : PLAYBK_OFFENCEBASE);
    record->defbookentry = uint32_t(defensivebook(index)) + (arcade ? PLAYBK_ARCADEDEFENCEBASE : PLAYBK_DEFENCEBASE);
    TEAM_loadbook0(side);
    TEAM_loadbook1(side);
}

// The loader tags are always 0 here: no replacement tree goes with the books.
void TEAM_loadbook0(int side)
{
    TeamRecord* record = TEAM_data(side);
    if (!record || !PLAYBK_loadbook0(int32_t(record->offbookentry), nullptr, uint8_t(side)))
        return;
    // Reached only after a successful load; a failed one leaves the current play selection as it
    // was. TEAM_loadbook1 sets the same two fields, so after TEAM_setplaybook, which loads book 1
    // last, the defence default stands if both loads succeed.
    record->playblock = PLAYBLOCK_DEFAULTOFFENCE;
    record->playrecord = 0;
}

void TEAM_loadbook1(int side)
{
    TeamRecord* record = TEAM_data(side);
    if (!record || !PLAYBK_loadbook1(int32_t(record->defbookentry), nullptr, uint8_t(side)))
        return;
    record->playblock = PLAYBLOCK_DEFAULTDEFENCE;
    record->playrecord = 0;
}

// ---------------------------------------------------------------------------------------------
// Pictures, colours, lists and the league

ObjRecord* TEAM_imageobject(uint16_t teamid)
{
    // Ids from the roster file's team count upwards share one custom image, as that hook takes no
    // team id.
    if (teamid < ROST_teamcount())
        return GameTeamHooks.teampicture ? GameTeamHooks.teampicture(teamid) : nullptr;
    return GameTeamHooks.customteamimage ? GameTeamHooks.customteamimage() : nullptr;
}

static uint32_t standardcolour(uint16_t id)
{
    if (id < LEAGUE_SLOTS)
        return TeamColours[id];
    // Id 31 reads map entry 0, which is 38, and so gets 0x6A43F5. Ids 150..189 land directly on
    // entries 31..70, the end of the table.
    if (id < 150)
        return TeamColours[ColourMapClassic[id - LEAGUE_SLOTS]];
    if (id < 190)
        return TeamColours[id - 119];
    if (id <= 220)
        return TeamColours[ColourMapOther[id - 190]];
    // Beyond the mapped ids the number itself is returned as the colour, so no table is read out
    // of range.
    return id;
}

uint32_t TEAM_colour(uint16_t teamid)
{
    if (iscustomteam(teamid)) {
        uint16_t uniform = getuniformteam(teamid);
        // The base uniform team is a standard team; anything else is taken as a missing record.
        teamid = iscustomteam(uniform) ? TEAM_MISSINGUNIFORM : uniform;
    }
    return standardcolour(teamid);
}

// Counts from 0, skipping empty ids; position -1 accepts any player. Null means there are too few
// matches.
const PlayerEntry* PLIST_nthatposition(const uint16_t* ids, int n, int position)
{
    if (!ids || n < 0)
        return nullptr;
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        if (ids[i] == PLAYERID_NONE)
            continue;
        const PlayerEntry* record = ROST_player(ids[i]);
        // The count drops only on a position match, because && skips n-- otherwise. With n = 1 and
        // position 3, players at 3, 5, 3 give the third one.
        if ((position == -1 || record->position == position) && n-- == 0)
            return record;
    }
    return nullptr;
}

void LEAGUE_defaultorder()
{
    defaultslots();
    ROST_setleaguecount(LEAGUE_SLOTS);
    // Comes after both changes, so the refresh works with the new order and count.
    ROST_refresh();
}

uint8_t LEAGUE_slotconference(int slot)
{
    // 255 marks a slot outside the league.
    return slot >= 0 && slot < LEAGUE_SLOTS ? SlotConference[slot] : 255;
}

uint8_t LEAGUE_slotdivision(int slot)
{
    return slot >= 0 && slot < LEAGUE_SLOTS ? SlotDivision[slot] : 255;
}

// Goes by slot, not by team id: whichever team holds slot s gets that slot's conference and
// division, so this is run against the current league list.
void LEAGUE_initdivisions()
{
    TeamEntry* table = ROST_teamtable();
    const uint16_t* league = ROST_leagueteams();
    if (!table || !league)
        return;
    for (int s = 0; s < LEAGUE_SLOTS; s++) {
        uint16_t team = league[s];
        // Custom team ids lie past the roster file's teams and would index outside the table.
        if (team >= RosterState.teamcount)
            continue;
        table[team].header.conference = SlotConference[s];
        table[team].header.division = SlotDivision[s];
    }
}
