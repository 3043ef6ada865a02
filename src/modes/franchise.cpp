/*
 * Keeps the record of one franchise inside the season save slot and takes it through creation,
 * loading, saving and closing. `current` points into the slot's image, so a record must be
 * attached before the accessors have any effect, and attached again once the slot is formatted
 * anew. FRAN_loadslot starts a fresh franchise. A loaded one is checked by FRAN_handleload and
 * resumed by FRAN_open when the load/save screen closes. FRAN_beginseason gives up what the
 * off-season holds, and FRAN_close does the same before it drops the record. Development codes are
 * edited in a separate copy that has to be written back before the record is stored.
 */
#include "modes/franchise.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/debug.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "frontend/loadsave.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "menus/franchisehub.h"
#include "modes/coaches.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/leaguedata.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/seasonrec.h"
#include "modes/standings.h"

static FranchiseRec* current;              // the slot's "FRAN" item while a franchise is loaded
static uint8_t workbytes[FRAN_PLAYERBYTES]; // working copy of the development-code block
static bool workopen;
static bool indexopen;                     // FRAN_open's use of the player-to-team index

// Closes the index only if FRAN_open opened it, so opens and closes stay paired however often this
// is called. FRAN_new opens and closes the index for itself and does not set the flag.
static void releaseindex()
{
    if (indexopen)
        PIDX_close();
    indexopen = false;
}

// Texts per owner's comment row.
static const uint8_t COMMENTROWSIZE[] = {13, 12, 13, 14, 9, 25, 29, 11, 12, 20, 19, 12, 13,
                                         15, 7, 14, 16, 15, 15, 17, 15, 16, 15, 16, 17};
// The size of a row is the upper bound for a random comment variant in FRAN_setownercomment, so
// this table has to change together with the texts.
static_assert(std::size(COMMENTROWSIZE) == 25);

// Position codes and position groups map onto the same classes, 0..10, which lets a player's
// position be compared with a roster group. Several codes may share a class.
static const uint8_t CLASSOFCODE[POSITION_CODES] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 6, 6,
                                                    6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 10};
static const uint8_t CLASSOFGROUP[] = {0, 1, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8, 8, 9, 10};

int POS_class(int position) { return position >= 0 && position < POSITION_CODES ? CLASSOFCODE[position] : -1; }

int POS_groupclass(int group)
{
    return group >= 0 && group < int(std::size(CLASSOFGROUP)) ? CLASSOFGROUP[group] : -1;
}

// An unknown row has size 0, which FRAN_setownercomment turns into variant 0 instead of drawing
// from an empty range.
int FRAN_commentrowsize(int row) { return row >= 0 && row < int(std::size(COMMENTROWSIZE)) ? COMMENTROWSIZE[row] : 0; }

static bool teamok(int t) { return t >= 0 && t < FRAN_TEAMS; }
// Checks against the full table and not against coachcount: FRAN_new and FRAN_removecoach reset
// entries that are not in use.
static bool coachok(int c) { return current && c >= 0 && c < FRAN_COACHES; }

// Checks the values of a stored record that later serve as indices: season, coach, team and pick
// owner. Returns at the first failure, with the reason in `why` if the caller passed one. Coach
// entries past coachcount are checked as well, so unused ones must also hold a team below 31 or
// FRAN_NOCOACH.
bool FRAN_validate(const FranchiseRec& rec, const char** why)
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (rec.season < 0 || rec.season >= FRAN_SEASONS)
        return refuse("season index outside 0..29");
    // Has to pass before the current coach is compared with coachcount, so that a current coach
    // accepted below also lies inside the table.
    if (rec.coachcount > FRAN_COACHES)
        return refuse("more than 31 coach entries");
    if (rec.curcoach != FRAN_NOCOACH && rec.curcoach >= rec.coachcount)
        return refuse("current coach beyond the coach entries");
    for (const CoachEntry& e : rec.coaches)
        if (e.team != FRAN_NOCOACH && e.team >= FRAN_TEAMS)
            return refuse("coach team byte above 30");
    for (const auto& pick : rec.picks)
        if (pick[0] >= FRAN_TEAMS || pick[1] >= FRAN_TEAMS)
            return refuse("pick table team above 30");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

static bool slotisfranchise;   // the season slot holds the franchise layout

int FRAN_slot() { return SAVE_seasonslot; }

// Replaces the slot's contents with an empty franchise layout. The old image is freed, so a record
// pointer taken from it must not be used afterwards; FRAN_loadslot attaches again straight away.
void FRAN_formatslot()
{
    if (SAVE_seasonslot >= 0)
        SAVE_free(SAVE_seasonslot);
    SAVE_seasonslot = SAVE_format(&savelayout_franchise);
    // Remembered so that FRAN_close knows whether the slot has to go back to the season layout.
    slotisfranchise = true;
}

void FRAN_releaseslot()
{
    if (SAVE_seasonslot >= 0)
        SAVE_free(SAVE_seasonslot);
    SAVE_seasonslot = SAVE_format(&savelayout_season);
    slotisfranchise = false;
}

// Finds the record in the slot without checking its contents, which suits a slot just formatted.
// Records that come from a file go through FRAN_attachstored. With no slot, `current` becomes
// null.
FranchiseRec* FRAN_attach()
{
    current = SAVE_seasonslot >= 0 ? reinterpret_cast<FranchiseRec*>(SAVE_findchunk("FRAN", SAVE_seasonslot)) : nullptr;
    return current;
}

FranchiseRec* FRAN_attachstored()
{
    FranchiseRec* rec = FRAN_attach();
    if (!rec)
        return nullptr;
    const char* why = nullptr;
    if (!FRAN_validate(*rec, &why)) {
        format_message("FRAN_attach - franchise record refused: %s\n", why);
        // A refused record must not stay attached, since the accessors test only whether `current`
        // is null.
        current = nullptr;
        return nullptr;
    }
    // A name of a damaged item is cut at 12 characters.
    for (CoachEntry& e : rec->coaches)
        e.name[COACH_NAMELENGTH] = 0;
    return current;
}

FranchiseRec* FRAN_get() { return current; }

// Gives the record only while an off-season step can use it: null during set-up (phases 0 and 1)
// and during the season itself. The load/save phases 2 to 4 still return it.
const FranchiseRec* FRAN_getactive()
{
    if (!current || current->phase == 0 || current->phase == 1 || current->phase == FRANPHASE_SEASON)
        return nullptr;
    return current;
}

int FRAN_phase() { return current ? current->phase : -1; }

// Returns the phase before the call, or -1 with no franchise. prevphase is the way back from the
// short phases of the load/save screen.
int FRAN_setphase(int phase)
{
    if (!current)
        return -1;
    int old = current->phase;
    // Setting the same phase again must leave prevphase alone. With phase 12 and two saves in a
    // row, the first call with 4 keeps 12 and the second changes nothing; without this test
    // prevphase would become 4 and the return to 12 would be lost.
    if (phase != old) {
        current->prevphase = current->phase;
        current->phase = uint8_t(phase);
    }
    return old;
}

// The two season options a franchise plays with: the salary cap and trades. They are switched on
// while a franchise is open; the values they had before come back when its season begins, so the
// user's own choices are not lost.
static struct {
    bool held;
    uint16_t salarycap;
    uint8_t trades;
} keptoptions;

void FRAN_switchonoptions()
{
    // Only the first call keeps the user's values. A second call before FRAN_restoreoptions would
    // otherwise store the forced 1s over them.
    if (!keptoptions.held)
        keptoptions = {true, SalaryCapSetting, USET_byte(USET_TRADEDEADLINE)};
    SalaryCapSetting = 1;
    usersettings[USET_TRADEDEADLINE] = 1;
}

void FRAN_restoreoptions()
{
    // Without values held there is nothing to put back; writing then would replace the user's
    // options with stale or zero ones.
    if (!keptoptions.held)
        return;
    SalaryCapSetting = keptoptions.salarycap;
    usersettings[USET_TRADEDEADLINE] = keptoptions.trades;
    keptoptions.held = false;
}

void FRAN_resetseasonstate()
{
    SeasonRecord.loadmarker = 0;
    FRAN_switchonoptions();
    if (STAT_mode() != STATMODE_NONE)
        STAT_detachseason();
    SEAS_savestate(300);
}

// Fills an attached record from the rosters and the free-agent list: contracts, coach values,
// draft seeds and salary growth. Phase 1 marks the work in progress and phase 0 its end; the
// caller then sets the real starting phase.
void FRAN_new()
{
    if (!current)
        return;
    FranchiseRec& rec = *current;
    rec.phase = 0;
    FRAN_setphase(1);
    PIDX_open();
    rec.season = 0;
    FRAN_initteamwords();
    static uint16_t ids[ROSTER_SLOTS];
    static PlayerEntry records[ROSTER_SLOTS];
    for (int t = 0; t < FRAN_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), ids);
        TEAM_loadplayers(uint16_t(t), ids, records);
        // A roster ends at its first empty slot, so the rest of the 'records' array may hold the
        // previous team's players and must not be read.
        for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
            PlayerEntry& p = records[s];
            FRAN_setcontractcode(t, s, DEV_initialcode(p));
            FRAN_setsalary(t, s, p.ratings[RATING_SALARY]);
            // Contract years outside 1..7 are replaced in the working copy by the length the
            // player would ask for, before they are stored.
            if (p.contractyears < 1 || p.contractyears > 7)
                p.contractyears = uint8_t(CONTRACT_desiredyears(p, 0, nullptr, nullptr));
            FRAN_setyears(t, s, p.contractyears);
        }
    }
    for (int n = 0; n < FREEAGENT_COUNT; n++) {
        uint16_t id = ROST_freeagentid(n);
        // An empty free-agent slot is skipped, not taken as the end of the list: later slots may
        // be filled.
        if (id == PLAYERID_NONE)
            continue;
        PlayerEntry p = *ROST_player(id);
        FRAN_setfacode(n, DEV_initialfacode(p));
        FRAN_setfasalary(n, p.ratings[RATING_SALARY]);
    }
    FRAN_initcoachvalues();
    for (int c = 0; c < FRAN_COACHES; c++)
        FRAN_resetcoach(c);
    rec.injuryrefill = rec.review = 0;
    FRAN_makedraftseeds();
    FRAN_makesalarygrowth();
    rec.flags = 0;
    PIDX_close();
    FRAN_setphase(0);
}

// Starts a new franchise in a freshly formatted slot. With `keep` equal to 1 it waits in phase 2,
// which the closing of the load/save screen turns into the hub phase; other values go to the hub
// phase at once.
void FRAN_loadslot(int, int, int keep)
{
    FRAN_formatslot();
    if (!FRAN_attach())
        return;
    FRAN_resetseasonstate();
    if (!CSTT_block())
        CSTT_build();
    FRAN_new();
    NEWS_create(320);
    // Opened after FRAN_new, so that the working copy starts from the finished record.
    FRAN_openplayerbytes();
    FRAN_setphase(keep == 1 ? 2 : FRANPHASE_HUB);
    FRAN_startphases(0);
}

// Resumes a franchise whose slot was just loaded. The record is attached and checked again, and on
// refusal nothing else is started.
void FRAN_open(int flag)
{
    if (!FRAN_attachstored())
        return;
    // Loading put the franchise into phase 3, which moved the file's own phase to prevphase; this
    // brings it back. A file saved in phase 12 is in phase 12 again from here on, and the test of
    // phases 8..19 below depends on that.
    FRAN_setphase(current->prevphase);
    SEAS_begin(flag != 0);
    // An index left from an earlier open is closed first, so it is opened anew for the loaded
    // rosters and FRAN_open may run more than once.
    releaseindex();
    PIDX_open();
    indexopen = true;
    // The tables as the off-season kept them; built anew only when the file holds none.
    const uint8_t* stored = SAVE_findchunk("NEED", SAVE_seasonslot);
    if (current->phase >= 8 && current->phase <= 19 && !(stored && NEEDS_restore(stored)))
        NEEDS_build();
    FRAN_switchonoptions();
    NEWS_create(320);
    FRAN_openplayerbytes();
}

// Ends the off-season and frees what it used. Does nothing once the season phase is set, so
// FRAN_close can call it at any time.
void FRAN_beginseason()
{
    if (!current || current->phase == FRANPHASE_SEASON)
        return;
    NEWS_free();
    NEEDS_free();
    FRAN_restoreoptions();
    FRAN_endoffseason();
    releaseindex();
    // The working copy is written back only after FRAN_endoffseason, so code changes made through
    // it up to then still reach the record.
    if (workopen)
        FRAN_closeplayerbytes();
    // Set last, because the early return above takes this phase to mean that everything has been
    // released.
    FRAN_setphase(FRANPHASE_SEASON);
}

// Brings the slot's items up to date and then hands over to SEAS_save. Each SAVE_touchblock comes
// after the last change to its item, since it takes the item's sum.
void FRAN_save()
{
    if (!current)
        return;
    // The off-season's development codes live in the working copy: the file takes them from there.
    if (workopen)
        std::memcpy(current->devcodes, workbytes, sizeof workbytes);
    SAVE_touchblock(SAVE_seasonslot, "FRAN");
    if (uint8_t* block = SAVE_findchunk("NEED", SAVE_seasonslot)) {
        NEEDS_store(block);
        SAVE_touchblock(SAVE_seasonslot, "NEED");
    }
    SEAS_save();
}

// Takes over a season file just read. If the load fails, the marker is wrong or the record is
// refused, the franchise is closed and the season, tournament and fantasy markers are cleared.
void FRAN_handleload()
{
    bool season = SEAS_load() && SeasonRecord.magic == SEASON_MAGIC;
    if (season && FRAN_attachstored())
        return;
    FRAN_close();
    // Cleared here as well, because FRAN_close returns at once when a refused record has already
    // left `current` null.
    SeasonRecord.magic = 0;
    TournamentRecord[0] = TournamentRecord[1] = 0;
    FantasyRecord[0] = FantasyRecord[1] = 0;
}

// Ends the franchise in a fixed order: the off-season teardown writes the development codes into
// the record, then the item is touched, then the pointer is dropped, and last the slot that held
// it is released.
void FRAN_close()
{
    if (!current)
        return;
    FRAN_beginseason();
    // Needed in addition to FRAN_beginseason, which returns before its own release when the season
    // is already running.
    releaseindex();
    // The item's sum is taken before the slot image goes.
    SAVE_touchblock(SAVE_seasonslot, "FRAN");
    current = nullptr;
    if (slotisfranchise)
        FRAN_releaseslot();
    SeasonRecord.magic = 0;
}

// Before a save: the season injury list, the season statistics and the created players go back
// into the slot and are taken up again.
static void writebackseason()
{
    int slot = SAVE_seasonslot;
    // What is active is noted before the flush, so that only those parts are taken up again after
    // it.
    bool injuries = SINJ_active();
    bool statistics = STAT_mode() != STATMODE_NONE;
    uint16_t mode = STAT_mode();
    SEAS_flushplayers();
    if (injuries) {
        const uint8_t* block = SAVE_findchunk("SINJ", slot);
        // Without a stored injury block the list is started from an empty span.
        SINJ_create(block ? std::span<const uint8_t>(block, SINJ_SIZE) : std::span<const uint8_t>());
    }
    if (statistics)
        STAT_attachseason(mode);
    ROST_usecreated(1, slot);
}

// Moves the franchise through the load/save screen's steps. Loading and saving enter phases 3 and
// 4, and the closing of the screen leaves them again. The result is 0, or the hub to open: 1
// normally, 4 when `flag` or the record's flag bit 0 is set.
int FRAN_loadsavecallback(int step, int filekind, int flag)
{
    // Tested before the check of `current`, since a failed load can leave no record attached. A
    // new franchise then takes the place of the failed one.
    if (step == FRANLS_LOADFAILED && filekind == SAVEKIND_FRANCHISE) {
        FRAN_close();
        FRAN_loadslot(0, 0, 7);
        return 0;
    }
    if (!current)
        return 0;
    // Closing is handled before the file kind is tested: the phase alone tells what has to be
    // undone, whichever kind was used last.
    if (step == FRANLS_CLOSED) {
        switch (current->phase) {
        case 2: FRAN_setphase(FRANPHASE_HUB); return 0;
        case 3:
            FRAN_open(0);
            if (current && current->phase == FRANPHASE_SEASON)
                FRAN_setphase(FRANPHASE_HUB);
            // A franchise loaded after its thirtieth season opens the finished franchise's hub.
            return (flag & 1) || (current && current->flags & 1) ? 4 : 1;
        case 4: FRAN_setphase(current->prevphase); return 0;
        default: return 0;
        }
    }
    if (filekind != SAVEKIND_FRANCHISE)
        return 0;
    switch (step) {
    case FRANLS_LOADED: FRAN_setphase(3); break;
    case FRANLS_SAVED: FRAN_setphase(4); break;
    case FRANLS_BEFORESAVE: writebackseason(); break;
    default: break;
    }
    return 0;
}

// The load/save screen's form of the callback: its steps mapped onto the franchise's. A load asks
// the screen to close, so that the franchise opens from the loaded slot.
static int32_t loadsavescreencallback(int32_t op, int32_t kind, void*, uintptr_t context)
{
    const int flag = int(context & 1);
    switch (op) {
    case LSOP_LOADED:
        FRAN_loadsavecallback(FRANLS_LOADED, kind, flag);
        return kind == SAVEKIND_FRANCHISE ? LOADSAVE_CLOSEREQUEST : 0;
    case LSOP_SAVED: FRAN_loadsavecallback(FRANLS_SAVED, kind, flag); return 0;
    case LSOP_BEFORESAVE: FRAN_loadsavecallback(FRANLS_BEFORESAVE, kind, flag); return 0;
    case LSOP_LOADFAILED: FRAN_loadsavecallback(FRANLS_LOADFAILED, kind, flag); return 0;
    case LSOP_CLOSED:
        if (int hub = FRAN_loadsavecallback(FRANLS_CLOSED, kind, flag))
            FRA_openhub(hub);
        return 0;
    default: return 0;
    }
}

// Sets up the load/save screen; variant 1 is the load-only form. Each mask belongs to the kind at
// the same index, and only the kinds list has an end mark. The tables are static, so the pointers
// placed in the caller record stay valid after the return.
void FRAN_loadsavedialog(int variant)
{
    // The full form: franchise files with every action, other saved files for deletion only; the
    // load-only form: franchise files, loading only.
    static const uint8_t fullkinds[] = {FILEKIND_FRANCHISE, FILEKIND_ALL, FILEKIND_END};
    static const uint8_t fullmasks[] = {LOADSAVE_LOAD | LOADSAVE_SAVE | LOADSAVE_DELETE, LOADSAVE_DELETE};
    static const uint8_t loadkinds[] = {FILEKIND_FRANCHISE, FILEKIND_END};
    static const uint8_t loadmasks[] = {LOADSAVE_LOAD};
    const bool loadonly = variant == 1;
    const LoadSaveCaller caller{loadsavescreencallback, "LOAD/SAVE GAME", loadonly ? loadkinds : fullkinds,
                                loadonly ? loadmasks : fullmasks, 0};
    LOADSAVE_setcaller(&caller);
}

// ---------------------------------------------------------------------------------------------
// Accessors

void FRAN_setseason(int v)
{
    if (current)
        current->season = int8_t(std::clamp(v, 0, FRAN_SEASONS - 1));
}

void FRAN_setcurcoach(int c)
{
    if (current)
        current->curcoach = uint8_t(c);
}

// The whole field is cleared first and at most COACH_NAMELENGTH characters are copied, so the last
// byte stays 0 and ends the text. A null or empty name becomes a single blank.
void FRAN_setcoachname(int c, const char* name)
{
    if (!coachok(c))
        return;
    char* field = current->coaches[c].name;
    std::memset(field, 0, sizeof current->coaches[c].name);
    if (!name || !*name)
        field[0] = ' ';
    else
        std::memcpy(field, name, strnlen(name, COACH_NAMELENGTH));
}

// Unlike FRAN_setcoachname, a null name leaves the present one in place.
void FRAN_namecoach(int c, const char* name)
{
    if (name)
        FRAN_setcoachname(c, name);
}

// Takes the next unused entry and returns its index, or FRAN_NOCOACH when the table is full. Only
// the name is set here: the other fields are as FRAN_resetcoach left them in FRAN_new or
// FRAN_removecoach.
int FRAN_addcoach(const char* name)
{
    if (!current || current->coachcount >= FRAN_COACHES)
        return FRAN_NOCOACH;
    int c = current->coachcount++;
    FRAN_namecoach(c, name);
    return c;
}

void FRAN_resetcoach(int c)
{
    if (!coachok(c))
        return;
    CoachEntry& e = current->coaches[c];
    e = CoachEntry{};
    e.name[0] = ' ';
    e.team = FRAN_NOCOACH;
    // Bit 7 asks for a random variant of comment row 0.
    FRAN_setownercomment(c, 0, 0x80);
}

// Closes the gap by moving the later entries down one, so coach indices held elsewhere change too.
// The freed last entry is reset before the count drops.
void FRAN_removecoach(int c)
{
    if (!current || current->coachcount == 0 || c < 0 || c >= current->coachcount)
        return;
    int count = current->coachcount;
    for (int i = c; i < count - 1; i++)
        current->coaches[i] = current->coaches[i + 1];
    FRAN_resetcoach(count - 1);
    current->coachcount = uint8_t(count - 1);
    // Keeps the current coach on the same entry after the move: with current coach 4 and entry 2
    // removed, his data now lies at 3.
    if (current->curcoach != FRAN_NOCOACH && current->curcoach >= c && current->curcoach > 0)
        current->curcoach--;
}

// Searches the entries in use; if two of them name the same team, the lower index is returned.
int FRAN_coachofteam(int t)
{
    if (!current)
        return FRAN_NOCOACH;
    int count = std::min<int>(current->coachcount, FRAN_COACHES);
    for (int c = 0; c < count; c++)
        if (current->coaches[c].team == t)
            return c;
    return FRAN_NOCOACH;
}

void FRAN_setcoachentryrating(int c, int v)
{
    if (coachok(c))
        current->coaches[c].rating = uint8_t(v);
}

void FRAN_setcoachteam(int c, int t)
{
    if (coachok(c))
        current->coaches[c].team = uint8_t(t);
}

void FRAN_setownercomment(int c, int row, int v)
{
    if (!coachok(c))
        return;
    // With bit 7 set, `v` is a request for a random variant within the row's size and not a
    // variant number.
    if (v & 0x80) {
        int size = FRAN_commentrowsize(row);
        v = size > 0 ? int(RAND_range(1, uint32_t(size), RAND_HERE)) : 0;
    }
    current->coaches[c].commentrow = uint8_t(row);
    current->coaches[c].commentvariant = uint8_t(v);
}

// A negative number leaves its field unchanged, so one value can be set alone. FRAN_setcoachcareer
// follows the same rule.
void FRAN_setcoachseason(int c, int wins, int ties, int losses)
{
    if (!coachok(c))
        return;
    CoachEntry& e = current->coaches[c];
    if (wins >= 0) e.seasonwins = uint8_t(wins);
    if (ties >= 0) e.seasonties = uint8_t(ties);
    if (losses >= 0) e.seasonlosses = uint8_t(losses);
}

void FRAN_setcoachcareer(int c, int wins, int ties, int losses)
{
    if (!coachok(c))
        return;
    CoachEntry& e = current->coaches[c];
    if (wins >= 0) e.careerwins = uint16_t(wins);
    if (ties >= 0) e.careerties = uint8_t(ties);
    if (losses >= 0) e.careerlosses = uint16_t(losses);
}

void FRAN_setcoachpoints(int c, int pointsfor, int pointsagainst)
{
    if (!coachok(c))
        return;
    current->coaches[c].pointsfor = uint16_t(pointsfor);
    current->coaches[c].pointsagainst = uint16_t(pointsagainst);
}

void FRAN_setcoachhonours(int c, int playoffs, int titles)
{
    if (!coachok(c))
        return;
    current->coaches[c].playoffs = uint8_t(playoffs);
    current->coaches[c].titles = uint8_t(titles);
}

void FRAN_setcoachbests(int c, int winningseasons, int bestwin, int worstloss)
{
    if (!coachok(c))
        return;
    current->coaches[c].winningseasons = uint8_t(winningseasons);
    current->coaches[c].bestwin = uint8_t(bestwin);
    current->coaches[c].worstloss = uint8_t(worstloss);
}

void FRAN_setteamvalue34(int t, int v)
{
    if (current && teamok(t))
        current->security[t] = uint8_t(v);
}

// The rating is held twice, per team and in the entry of the coach who runs the team; both are
// written here so that they agree. FRAN_setcoachentryrating changes the entry alone.
void FRAN_setteamvalue65(int t, int v)
{
    if (!current || !teamok(t))
        return;
    current->rating[t] = uint8_t(v);
    int c = FRAN_coachofteam(t);
    if (c != FRAN_NOCOACH)
        current->coaches[c].rating = uint8_t(v);
}

// The four team bit sets by their offset in the packed record (a member pointer would load them as
// aligned words).
static void setbit(size_t offset, int t, bool on)
{
    // The team check also keeps the shift below 32: teams 0..30 use bits 0..30 of the word.
    if (!current || !teamok(t))
        return;
    uint8_t* at = reinterpret_cast<uint8_t*>(current) + offset;
    uint32_t bits;
    std::memcpy(&bits, at, sizeof bits);
    bits = on ? bits | 1u << t : bits & ~(1u << t);
    std::memcpy(at, &bits, sizeof bits);
}

void FRAN_setfiredbit(int t) { setbit(offsetof(FranchiseRec, fired), t, true); }
void FRAN_clearfiredbit(int t) { setbit(offsetof(FranchiseRec, fired), t, false); }
void FRAN_setleftbit(int t) { setbit(offsetof(FranchiseRec, left), t, true); }
void FRAN_clearleftbit(int t) { setbit(offsetof(FranchiseRec, left), t, false); }
void FRAN_setteambit2(int t) { setbit(offsetof(FranchiseRec, injuryrefill), t, true); }
void FRAN_clearteambit2(int t) { setbit(offsetof(FranchiseRec, injuryrefill), t, false); }
void FRAN_setteambit(int t) { setbit(offsetof(FranchiseRec, review), t, true); }
void FRAN_clearteambit(int t) { setbit(offsetof(FranchiseRec, review), t, false); }

// Packs two five-bit values into the team's word, `a` in bits 0..4 and `b` in bits 5..9. A value
// with bit 7 set leaves its field as it is. For example a = 3 and b = 4 give 3 + 4 * 32 = 131.
void FRAN_setteamfields(int t, int a, int b)
{
    if (!current || !teamok(t))
        return;
    uint16_t w = current->teamwords[t];
    if (!(a & 0x80))
        w = uint16_t((w & ~0x1Fu) | (a & 0x1F));
    if (!(b & 0x80))
        w = uint16_t((w & ~0x3E0u) | (b & 0x1F) << 5);
    current->teamwords[t] = w;
}

// Unpacks the same word into a team header: the low field goes to coachB and the next one to
// coachA, the pairing FRAN_initteamwords uses.
void FRAN_getteamfields(uint16_t teamid, TeamRecord& record)
{
    if (!current || teamid >= FRAN_TEAMS)
        return;
    uint16_t w = current->teamwords[teamid];
    record.header.coachB = uint8_t(w & 0x1F);
    record.header.coachA = uint8_t(w >> 5 & 0x1F);
}

void FRAN_initteamwords()
{
    if (!current)
        return;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        current->teamwords[t] = 0;
        const TeamEntry* entry = TEAM_headerptr(uint16_t(t));
        if (!entry)
            continue;
        // A header byte with bit 7 set leaves its field 0.
        int a = entry->header.coachB & 0x80 ? 0 : entry->header.coachB & 0x1F;
        int b = entry->header.coachA & 0x80 ? 0 : entry->header.coachA & 0x1F;
        FRAN_setteamfields(t, a, b);
    }
}

// A free agent's word holds the code in bits 0..5 and the salary from bit 6 up; each setter keeps
// the other's part. Code 5 with salary 100 is stored as 100 * 64 + 5 = 6405.
void FRAN_setfacode(int n, int v)
{
    if (current && n >= 0 && n < FREEAGENT_COUNT)
        current->fawords[n] = uint16_t((current->fawords[n] & ~0x3Fu) | (v & 0x3F));
}

void FRAN_setfasalary(int n, int v)
{
    if (current && n >= 0 && n < FREEAGENT_COUNT)
        current->fawords[n] = uint16_t((current->fawords[n] & 0x3Fu) | CONTRACT_clampsalary(v) << 6);
}

// A negative team leaves that half of the pick unchanged, so a trade can change the owner and keep
// the original team.
void FRAN_setdraftpick(int p, int original, int owner)
{
    if (!current || p < 0 || p >= FRAN_PICKS)
        return;
    if (original >= 0)
        current->picks[p][0] = uint8_t(original & 0x1F);
    if (owner >= 0)
        current->picks[p][1] = uint8_t(owner & 0x1F);
}

// Counts by present owner, so picks gained in trades are included and those traded away are not.
int FRAN_countpicks(int t)
{
    if (!current)
        return 0;
    int count = 0;
    for (const auto& pick : current->picks)
        count += (pick[1] & 0x1F) == t;
    return count;
}

// Bits are only added here; FRAN_new sets the flags back to 0.
void FRAN_setflags(int bits)
{
    if (current)
        current->flags = uint8_t(current->flags | bits);
}

// Copies the record's development codes into the working block. Opening again before a close
// replaces edits that were not written back.
void FRAN_openplayerbytes()
{
    if (!current)
        return;
    std::memcpy(workbytes, current->devcodes, sizeof workbytes);
    workopen = true;
}

void FRAN_closeplayerbytes()
{
    if (!workopen)
        return;
    if (current)
        std::memcpy(current->devcodes, workbytes, sizeof workbytes);
    workopen = false;
}

uint8_t* FRAN_getplayerbytes() { return workopen ? workbytes : nullptr; }

void FRAN_setplayerbyte(int t, int s, int v)
{
    // One byte per roster slot, team after team; the free agents follow the last team, as
    // FRAN_setfabyte shows. Nothing is written while the working copy is closed.
    if (workopen && teamok(t) && s >= 0 && s < ROSTER_SLOTS)
        workbytes[t * ROSTER_SLOTS + s] = uint8_t(v);
}

void FRAN_setfabyte(int n, int v)
{
    if (workopen && n >= 0 && n < FREEAGENT_COUNT)
        workbytes[FRAN_TEAMS * ROSTER_SLOTS + n] = uint8_t(v);
}

// Adds up the salaries stored in the franchise record; `team` only shows where the roster ends.
// The contracts must therefore lie in the same slot order as the player ids.
int FRAN_payroll(int t, const TeamRecord& team)
{
    if (!current || !teamok(t))
        return 0;
    int total = 0;
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++)
        total += CONTRACT_salary(current->contracts[t][s]);
    return total;
}

// ---------------------------------------------------------------------------------------------
// Set-up

int FRAN_coachrating(int wins, int losses)
{
    // Each term is cut to a whole number before the subtraction: 10 wins and 6 losses give 25 - 15
    // = 10. An even record gives 0, which the clamp raises to 2.
    return std::clamp(wins * 255 / 100 - losses * 255 / 100, 2, 255);
}

void FRAN_initcoachvalues()
{
    if (!current)
        return;
    current->curcoach = FRAN_NOCOACH;
    PlayerList* ranking = SEAS_ratinglist(12);
    for (int t = 0; t < FRAN_TEAMS; t++) {
        // A negative rank, as for a team not found in the list, counts as 0.
        int rank = std::max(0, SEAS_listrank(ranking, t));
        current->security[t] = uint8_t(COACH_startsecurity(rank));
        int wins = 0, losses = 0;
        LDAT_lastseason(t, &wins, &losses);
        current->rating[t] = uint8_t(FRAN_coachrating(wins, losses));
    }
    PLIST_free(ranking);
    current->fired = current->left = 0;
}

// Draws a single bit 1 << r (r below `range`) into the field at `shift` of each word, different
// from the bits of the earlier words of the same group of `group` words.
static void drawdistinct(int range, int group, int shift, const char* where)
{
    // Covers the field to be replaced: range 9 at shift 5 gives bits 5..13.
    uint32_t mask = ((1u << range) - 1) << shift;
    for (int c = 0; c < FRAN_DRAFTCLASSES; c++) {
        uint32_t taken = 0;
        // Collects the bits of the earlier words in this group only; with groups of five, word 7
        // looks at words 5 and 6. Bits outside the field do no harm, as the drawn bit always lies
        // inside it. `group` must not exceed `range`, or all bits would be taken and the draw
        // below would never end.
        for (int k = group * (c / group); k < c; k++)
            taken |= current->draftseeds[k];
        uint32_t bit;
        do
            bit = 1u << (RAND_range(1, uint32_t(range), where) + uint32_t(shift));
        while (taken & bit);
        current->draftseeds[c] = (current->draftseeds[c] & ~mask) | bit;
    }
}

// Builds one word per draft class: a single bit in each of the fields 0..4, 5..13 and 14..22, and
// a signed adjustment in bits 23..27. The words are zeroed first, so the bits above stay 0.
void FRAN_makedraftseeds()
{
    if (!current)
        return;
    // The record is packed: its words are read and written by value, never bound by reference.
    for (size_t c = 0; c < FRAN_DRAFTCLASSES; c++)
        current->draftseeds[c] = 0;
    drawdistinct(5, 5, 0, RAND_HERE);
    drawdistinct(9, 9, 5, RAND_HERE);
    drawdistinct(9, 9, 14, RAND_HERE);
    for (size_t c = 0; c < FRAN_DRAFTCLASSES; c++) {
        uint32_t w = current->draftseeds[c];
        uint32_t v;
        do
            v = RAND_range(1, 6, RAND_HERE);
        while (v == 0);
        // The sign is drawn separately from the size, which is never 0. A drawn 3 made negative is
        // stored as 32 - 3 = 29.
        if (RAND_range(1, 100, RAND_HERE) < 50)
            v = (32 - v) & 0x1F;   // -v in five bits
        current->draftseeds[c] = (w & ~(0x1Fu << 23)) | v << 23;
    }
}

// Reads the adjustment back with its sign: a stored 29 is at least 16 and gives 29 - 32 = -3,
// while a stored 3 stays 3.
int FRAN_seedadjustment(uint32_t seed)
{
    int v = int(seed >> 23 & 0x1F);
    return v >= 16 ? v - 32 : v;
}

void FRAN_makesalarygrowth()
{
    if (!current)
        return;
    for (uint8_t& g : current->growth) {
        uint32_t v;
        // Draws below 5 are thrown away, so each growth value is at least 5.
        do
            v = RAND_range(1, 11, RAND_HERE);
        while (v < 5);
        g = uint8_t(v);
    }
}

// ---------------------------------------------------------------------------------------------
// The save-file flows' routines

static bool franchiseloaded() { return current != nullptr; }
// Reports the phase before the present one and the season as an index from 0, not a calendar year.
// Without a franchise both are 0, while the week still comes from the season record.
static void franchisedate(int* phase, int* year, int* week)
{
    *phase = current ? current->prevphase : 0;
    *year = current ? current->season : 0;
    *week = SeasonRecord.week;
}

// Has to run before the save-file flows are used: they reach the franchise through these pointers.
void FRAN_connect()
{
    SaveFileHooks.franchiseloaded = franchiseloaded;
    SaveFileHooks.franchiseslot = FRAN_slot;
    SaveFileHooks.franchisesave = FRAN_save;
    SaveFileHooks.franchiseclose = FRAN_close;
    SaveFileHooks.franchiseformat = FRAN_formatslot;
    SaveFileHooks.franchiseload = FRAN_handleload;
    SaveFileHooks.franchisedate = franchisedate;
}
