/*
 * Owns the three game-mode records and moves the season through its life: built by SEAS_init,
 * resumed by SEAS_begin, and exchanged with the save slot by SEAS_load and SEAS_save. A record
 * counts as in use while its first two bytes hold its magic, so taking one mode up means clearing
 * the magics of the other two. The three modes share one "SEAS" block, and the magic at its front
 * decides on loading which record it fills. The accessors answer out-of-range weeks, games and
 * slots with null or a sentinel, which callers have to test.
 */
#include "modes/seasonrec.h"

#include <cstring>
#include <span>

#include "engine/debug.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/rosterupdate.h"
#include "league/seasonstats.h"
#include "menus/fantasy.h"
#include "modes/leaguedata.h"
#include "modes/modes.h"
#include "modes/schedule.h"
#include "modes/seasonweek.h"
#include "modes/tournament.h"

// With static storage these start as zeros, so no mode is active until one is created or loaded.
SeasonRec SeasonRecord;
uint8_t TournamentRecord[TOURNREC_SIZE];
uint8_t FantasyRecord[FANTASYREC_SIZE];

// Low byte first, matching how SeasonRec's magic lies in the same block: bytes 5A A5 read as
// 0xA55A.
static uint16_t magicof(const uint8_t* record) { return uint16_t(record[0] | record[1] << 8); }

bool SEAS_active() { return SeasonRecord.magic == SEASON_MAGIC; }
bool TOURN_active() { return magicof(TournamentRecord) == TOURNAMENT_MAGIC; }
bool FAN_active() { return magicof(FantasyRecord) == FANTASY_MAGIC; }
int FAN_week() { return FantasyRecord[3]; }

// ---------------------------------------------------------------------------------------------
// Accessors

ScheduleEntry* SEAS_game(int week, int game)
{
    // The pointer leads into the live record, so writing through it changes the season.
    if (week < 0 || week >= SEASON_WEEKS || game < 0 || game >= WEEK_GAMESLOTS)
        return nullptr;
    return &SeasonRecord.schedule[week][game];
}

StandingRec* SEAS_standing(int slot)
{
    if (slot < 0 || slot >= SEASON_SLOTS)
        return nullptr;
    return &SeasonRecord.standings[slot];
}

int SEAS_teamofslot(int n)
{
    // A number that is no slot comes back unchanged: the all-star number 150 stays 150.
    return n >= 0 && n < SEASON_SLOTS ? SeasonRecord.slots[n] : n;
}

int SEAS_teamslot(int team)
{
    for (int n = 0; n < SEASON_SLOTS; n++)
        if (SeasonRecord.slots[n] == team)
            return n;
    return SEASON_SLOTS;
}

// The test for SLOT_NONE keeps a search for 255 from matching unused entries. A week out of range
// yields null entries throughout and so ends in 16, the same answer as a week without a game.
int SEAS_gameofteam(int team, int week)
{
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        const ScheduleEntry* e = SEAS_game(week, g);
        if (e && e->team1 != SLOT_NONE && (e->team1 == team || e->team2 == team))
            return g;
    }
    return WEEK_GAMESLOTS;
}

ScheduleEntry* SEAS_gameentryofteam(int team, int week)
{
    int g = SEAS_gameofteam(team, week);
    return g < WEEK_GAMESLOTS ? SEAS_game(week, g) : nullptr;
}

// Negative numbers are stopped before the cast, which would turn -1 into 65535. A team without an
// entry gives an empty string rather than null.
const char* TEAM_name(int team)
{
    const TeamEntry* entry = team >= 0 ? TEAM_headerptr(uint16_t(team)) : nullptr;
    return entry ? entry->header.name : "";
}

// Turns the "absent" answer 31 of SEAS_teamslot into SLOT_NONE, which is also the answer while no
// season is active.
uint8_t SEAS_rostslot(uint16_t teamid)
{
    int slot = SEAS_active() ? SEAS_teamslot(teamid) : SEASON_SLOTS;
    return slot < SEASON_SLOTS ? uint8_t(slot) : SLOT_NONE;
}

// What `slot` means depends on the mode that keeps the statistics: a tournament, season or fantasy
// slot is first translated to a team. In any other case, including a season slot outside 0..30,
// the number is taken as the team itself.
const char* TEAM_slotname(int slot)
{
    uint16_t mode = STAT_mode();
    if (mode == STATMODE_TOURNAMENT)
        return TEAM_name(TOURN_team(slot));
    if (mode == STATMODE_SEASON && slot >= 0 && slot < SEASON_SLOTS)
        return TEAM_name(SeasonRecord.slots[slot]);
    if (mode == STATMODE_FANTASY)
        return TEAM_name(FAN_team(slot));
    return TEAM_name(slot);
}

// ---------------------------------------------------------------------------------------------
// Creation

// The season slot's injury block, null when the slot has none.
static uint8_t* injuryblock() { return SAVE_findchunk("SINJ", SAVE_seasonslot); }

void SEAS_createinjuries()
{
    // Without a block an empty span is passed, so SINJ_create runs in either case.
    uint8_t* block = injuryblock();
    SINJ_create(block ? std::span<const uint8_t>(block, SINJ_SIZE) : std::span<const uint8_t>());
}

// Passing 0, which matches none of the magics, clears all three and leaves no mode active.
static void clearothermagics(uint16_t keep)
{
    if (keep != SEASON_MAGIC)
        SeasonRecord.magic = 0;
    if (keep != TOURNAMENT_MAGIC)
        TournamentRecord[0] = TournamentRecord[1] = 0;
    if (keep != FANTASY_MAGIC)
        FantasyRecord[0] = FantasyRecord[1] = 0;
}

// The wait overlay of the game while a long step runs; false when one was open already.
static bool openoverlay(int steps)
{
    // The result tells closeoverlay whether this call opened the box. It is false here when no
    // open hook is installed, and the matching close then does nothing.
    if (!GameTeamHooks.openwaitbox)
        return false;
    GameTeamHooks.openwaitbox();
    for (int i = 0; i < steps && GameTeamHooks.stepframe; i++)
        GameTeamHooks.stepframe();
    return true;
}

static void closeoverlay(bool opened)
{
    if (opened && GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
}

void SEAS_copyfixedschedule(SeasonRec& record)
{
    const FixedSchedule* fixed = LDAT_schedule();
    for (int w = 0; w < SEASON_REGULARWEEKS; w++)
        for (int g = 0; g < WEEK_GAMESLOTS; g++) {
            // Without fixed schedule data, or where the home byte is 255, the entry becomes
            // unused. Otherwise the kick-off slot goes into the high nibble of the status byte:
            // slot 3 is stored as 48, whose low nibble 0 means unplayed.
            ScheduleEntry& e = record.schedule[w][g];
            if (!fixed || fixed->games[w][g].home == 255) {
                e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
                continue;
            }
            const FixedGame& f = fixed->games[w][g];
            e = {f.home, f.visitors, 0, 0, uint8_t(f.slot << 4), 0};
        }
}

// Kind 8 keeps the quarter length, skill, kind, user flags, slot table and players, but still
// resets the standings, awards and week along with the schedule. `record` has to be SeasonRecord
// itself: clearothermagics and SEAS_markallweeks work on the global, not on the parameter.
void SEAS_init(SeasonRec& record, int kind, int parameter)
{
    if (parameter == 0)
        SEAS_copyfixedschedule(record);
    else
        SCHD_generate(record, parameter);
    // The play-off weeks start empty because their pairings depend on results; SEAS_endweek fills
    // them one at a time.
    for (int w = SEASON_REGULARWEEKS; w < SEASON_WEEKS; w++)
        for (ScheduleEntry& e : record.schedule[w])
            e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
    bool overlay = openoverlay(3);
    if (kind != 8) {
        record.quarterlength = uint16_t(setupquarterlength);
        record.skill = skilllevelsetting();
        record.kind = uint8_t(kind);
        std::memset(record.userflags, 0, sizeof record.userflags);
    }
    for (StandingRec& s : record.standings) {
        s = StandingRec{};
        s.created = 255;
    }
    record.week = 0;
    record.magic = SEASON_MAGIC;
    clearothermagics(SEASON_MAGIC);
    for (auto& table : record.awards)
        for (auto& row : table) {
            std::memset(row, 0, AWARD_ROWSIZE);
            row[0] = row[1] = 0xFF;
        }
    // Kinds 0 and 2 start with team n in slot n. Other kinds play with the slot table already in
    // the record, so it must be filled beforehand.
    if (kind == 0 || kind == 2)
        for (int n = 0; n < SEASON_SLOTS; n++)
            record.slots[n] = uint8_t(n);
    // The league's teams follow the slot table, so this has to come after the table is settled.
    for (int n = 0; n < SEASON_SLOTS; n++)
        TEAM_setleagueteam(n, record.slots[n]);
    ROST_setleaguecount(SEASON_SLOTS);
    if (kind != 8) {
        if (kind == 0)
            ROST_refresh();
        PIDX_open();
        // With created rosters the created players are stored for the season slot; otherwise the
        // rosters are loaded. Both run between PIDX_open and PIDX_close.
        if (ROST_createdmode())
            ROST_storecreated(SAVE_seasonslot, SAVE_settingsslot);
        else
            ROST_load(SAVE_seasonslot, 1);
        PIDX_close();
    }
    ROST_usecreated(1, SAVE_seasonslot);
    // The list is made from the slot's block and then emptied, so injuries saved by an earlier
    // season do not carry over. SEAS_begin makes the same list but keeps its contents.
    SEAS_createinjuries();
    SINJ_clear();
    if (kind != 8)
        applyinjuryoption();
    record.loadmarker = 0;
    STAT_attachseason(STATMODE_SEASON);
    STAT_seasonreset();
    if (kind == 2 || ROST_createdmode() == 2)
        CSTT_invalidate();
    record.week = 0;
    // With the week at 0 this marks weeks 0 to 16. It needs the new schedule and the final user
    // flags, which are both in place by now.
    SEAS_markallweeks(-1);
    if (kind == 2)
        record.screenflag = 0;
    closeoverlay(overlay);
    if (kind == 0 || kind == 2)
        LEAGUE_initdivisions();
}

// SEAS_init never sets the year, so it is zeroed here first; parameter 0 then selects the fixed
// schedule.
void SEAS_new(int)
{
    SeasonRecord.year = 0;
    SEAS_init(SeasonRecord, 2, 0);
}

void SEAS_savestate(int)
{
    SeasonRecord.year = 0;
    SEAS_init(SeasonRecord, 0, 0);
    // When checkfranchiseroster returns true, the first build's injuries, statistics and created
    // rosters are released before the season is built again, this time with the year index as
    // schedule parameter.
    if (checkfranchiseroster()) {
        SEAS_flushplayers();
        SEAS_init(SeasonRecord, 0, SeasonRecord.year);
    }
    // SEAS_begin reads this block back for a kind-0 season, so it is written once the rosters are
    // final.
    if (PlayerEntry* league = ROST_leaguearray())
        SAVE_writeblock(league, SAVE_seasonslot, "PSEA");
    DATE_store(SAVE_seasonslot, ROST_header());
}

// Only `schedule` is used: 0 for the fixed schedule, another value for a generated one. The
// injuries and statistics are released first because SEAS_init creates and attaches them anew.
void SEAS_generateschedule(int, int schedule)
{
    if (CSTT_block())
        CSTT_store();
    SEAS_flushplayers();
    bool overlay = openoverlay(2);
    SEAS_init(SeasonRecord, 8, schedule);
    closeoverlay(overlay);
}

// The order matters: the slot table is applied to the league before the rosters are refreshed, and
// the saved players are read in after the refresh, which would otherwise come on top of them. The
// injury list is made before the injury option is applied.
void SEAS_begin(bool skiprosterupdate)
{
    bool overlay = openoverlay(0);
    SeasonRecord.loadmarker = 0;
    ROST_usecreated(1, SAVE_seasonslot);
    ROST_setleaguecount(SEASON_SLOTS);
    for (int n = 0; n < SEASON_SLOTS; n++)
        TEAM_setleagueteam(n, SeasonRecord.slots[n]);
    ROST_refresh();
    // Only a kind-0 season wrote its player block: another would read back zeros over the league.
    if (PlayerEntry* league = ROST_leaguearray(); league && SeasonRecord.kind == 0)
        SAVE_readblock(league, SAVE_seasonslot, "PSEA");
    LEAGUE_initdivisions();
    STAT_attachseason(STATMODE_SEASON);
    SEAS_createinjuries();
    applyinjuryoption();
    if (!skiprosterupdate)
        updateseasonrosters(SAVE_seasonslot);
    closeoverlay(overlay);
}

void SEAS_releaseinjuries()
{
    // The statistics are detached even when no injury list is active, as SEAS_flushplayers relies
    // on this routine for both.
    if (STAT_mode() != STATMODE_NONE)
        STAT_detachseason();
    if (SINJ_active()) {
        // The list goes back to the slot's block.
        static uint8_t scratch[SINJ_SIZE];
        // SINJ_free needs a full-size buffer to write to. When the slot has no block the list goes
        // to the scratch buffer and is dropped, and nothing is marked as touched.
        uint8_t* block = injuryblock();
        SINJ_free(std::span<uint8_t, SINJ_SIZE>(block ? block : scratch, SINJ_SIZE));
        if (block)
            SAVE_touchblock(SAVE_seasonslot, "SINJ");
    }
}

void SEAS_flushplayers()
{
    SEAS_releaseinjuries();
    ROST_usecreated(0, SAVE_seasonslot);
}

// Games caught between unplayed and counted start over, since their period scores are not part of
// the record. A game at status 4 with 10-7 returns to status 0 with 0-0 and keeps its kick-off
// slot. Counted games stay, because their results are already in the standings.
void SEAS_clearresults()
{
    for (auto& week : SeasonRecord.schedule)
        for (ScheduleEntry& e : week) {
            int status = GAME_status(e);
            if (status == GAME_UNPLAYED || status == GAME_COUNTED)
                continue;
            GAME_setstatus(e, GAME_UNPLAYED);
            e.score1 = e.score2 = 0;
        }
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

static bool slotbyte(uint8_t value, bool allstars)
{
    // Accepts the league slots 0..30 and the unused mark 255. The all-star numbers 150 and 151
    // pass only where the caller allows them, which is week 21.
    return value <= 30 || value == SLOT_NONE || (allstars && (value == ALLSTAR_TEAM0 || value == ALLSTAR_TEAM1));
}

// Stops at the first bad byte and gives its reason when `why` is set. The checks matter because
// week and slot bytes serve as array indices later.
bool SEAS_validate(const SeasonRec& record, const char** why)
{
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (record.week > WEEK_ALLSTARS)
        return refuse("week above 21");
    // While the roster's team count is 0 there is no limit to compare with, so just the empty mark
    // 255 is refused.
    uint16_t teams = RosterState.teamcount;
    for (uint8_t team : record.slots)
        if (teams ? team >= teams : team == 255)
            return refuse("slot table entry that is not a team");
    for (int w = 0; w < SEASON_WEEKS; w++)
        for (const ScheduleEntry& e : record.schedule[w]) {
            if (!slotbyte(e.team1, w == WEEK_ALLSTARS) || !slotbyte(e.team2, w == WEEK_ALLSTARS))
                return refuse("schedule slot byte above 30");
            if (GAME_status(e) > GAME_COUNTED)
                return refuse("game status above 8");
        }
    for (const SeedRec& s : record.seeds)
        if (!slotbyte(s.slot, false))
            return refuse("seed slot byte above 30");
    return true;
}

// A fantasy league's record is played by its team count (8 or 16) and week (up to the final's, 255
// before play), which decide its calendar.
static bool fantasyrecordok(const uint8_t* record, const char** why)
{
    // `why` is written without a test and must not be null. With 8 teams week 7 is the last one
    // accepted, with 16 teams week 12.
    const int teams = record[FANREC_TEAMCOUNT], week = record[FANREC_WEEK];
    if (teams != 8 && teams != 16) {
        *why = "team count not 8 or 16";
        return false;
    }
    if (week != 255 && week > (teams == 8 ? 7 : 12)) {
        *why = "week past the final";
        return false;
    }
    return true;
}

// Reads the shared block and hands it to the mode its magic names. Season and tournament records
// are checked in a local copy, and a fantasy record in the block itself, so a refused one never
// overwrites the record in memory. A refusal clears all three magics.
bool SEAS_load()
{
    static uint8_t block[SEASREC_SIZE];
    if (!SAVE_readblock(block, SAVE_seasonslot, "SEAS")) {
        SeasonRecord.magic = 0;
        SeasonRecord.loadmarker = 'N';
        return false;
    }
    uint16_t magic = uint16_t(block[0] | block[1] << 8);
    bool taken = true;
    if (magic == TOURNAMENT_MAGIC) {
        TournamentRec candidate;
        std::memcpy(&candidate, block, TOURNREC_SIZE);
        const char* why = nullptr;
        if (TOURN_validate(candidate, &why)) {
            std::memcpy(TournamentRecord, block, TOURNREC_SIZE);
            clearothermagics(TOURNAMENT_MAGIC);
            TOURN_load();
        } else {
            format_message("SEAS_load - tournament record refused: %s\n", why);
            clearothermagics(0);
            taken = false;
        }
    } else if (magic == FANTASY_MAGIC) {
        const char* why = nullptr;
        if (fantasyrecordok(block, &why)) {
            std::memcpy(FantasyRecord, block, FANTASYREC_SIZE);
            FAN_standings();
            clearothermagics(FANTASY_MAGIC);
        } else {
            format_message("SEAS_load - fantasy league record refused: %s\n", why);
            clearothermagics(0);
            taken = false;
        }
    } else if (magic == SEASON_MAGIC) {
        SeasonRec candidate;
        std::memcpy(&candidate, block, SEASREC_SIZE);
        const char* why = nullptr;
        if (SEAS_validate(candidate, &why)) {
            SeasonRecord = candidate;
            clearothermagics(SEASON_MAGIC);
            // Runs after the record is taken over, since it works on SeasonRecord.
            SEAS_clearresults();
            if (LeagueHooks.entrymode && LeagueHooks.entrymode() == 1)
                LEAGUE_initdivisions();
        } else {
            format_message("SEAS_load - season record refused: %s\n", why);
            clearothermagics(0);
            taken = false;
        }
    } else {
        // A block with no known magic is not an error: no mode is active afterwards, and the
        // result is still true.
        clearothermagics(0);
    }
    SeasonRecord.loadmarker = 'N';
    return taken;
}

// The live injury list into the slot's block: a reload plays on with the same players out.
static void storeinjuries()
{
    // Nothing is stored when no list is active or the slot has no "SINJ" block.
    if (uint8_t* injuries = SINJ_active() ? injuryblock() : nullptr) {
        SINJ_store(std::span<uint8_t, SINJ_SIZE>(injuries, SINJ_SIZE));
        SAVE_touchblock(SAVE_seasonslot, "SINJ");
    }
}

// Writes the record of the one active mode. The block is always 3156 bytes, so the shorter
// tournament and fantasy records are copied to the front of a zeroed buffer: after a tournament's
// 1348 bytes follow 1808 zeros.
void SEAS_save()
{
    if (SEAS_active()) {
        SAVE_writeblock(&SeasonRecord, SAVE_seasonslot, "SEAS");
        SAVE_touchblock(SAVE_seasonslot, "GSTT");
        storeinjuries();
    } else if (TOURN_active()) {
        static uint8_t block[SEASREC_SIZE];
        std::memset(block, 0, sizeof block);
        std::memcpy(block, TournamentRecord, TOURNREC_SIZE);
        SAVE_writeblock(block, SAVE_seasonslot, "SEAS");
        storeinjuries();
    } else if (FAN_active()) {
        // Comes before the copy so that what it changes in FantasyRecord is saved too.
        FAN_playoffs();
        static uint8_t block[SEASREC_SIZE];
        std::memset(block, 0, sizeof block);
        std::memcpy(block, FantasyRecord, FANTASYREC_SIZE);
        SAVE_writeblock(block, SAVE_seasonslot, "SEAS");
    } else {
        // With no mode active the season record is written without its magic, so a later load does
        // not take it for a season.
        SAVE_writeblock(&SeasonRecord, SAVE_seasonslot, "SEAS");
    }
    DATE_store(SAVE_seasonslot, ROST_header());
}
