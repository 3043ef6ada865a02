/*
 * Holds the one current situation and carries it through a match. A screen or a loaded save stores
 * it with SITU_set, SITU_setupgame turns it into the match's teams, stadium and period length,
 * SITU_startgame then puts clock, scores, possession and ball into the running game, and
 * SITU_finish rewards a won preset and opens the next screen. Each of these reads the same stored
 * record, so it must not be replaced between set-up and finish. Presets come from a table that is
 * read at the first request and kept.
 */
#include "modes/situation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/situationscreens.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/intro.h"
#include "match/nextseries.h"
#include "match/player.h"
#include "match/state.h"
#include "modes/codes.h"
#include "modes/leaguedata.h"
#include "presentation/cameras.h"

static SituationRec stored;
static bool storedset = false;
static int32_t situationgames = 0;
static uint16_t completedpresets = 0;

// The presets, read once from "league.dat".
static const SituationPreset* presets()
{
    static SituationPreset table[SITU_PRESETS];
    static int state = 0;   // 0 unread, 1 read, -1 missing or refused
    if (state == 0) {
        // Marked as failed before the attempt, so a missing or refused file is tried and reported
        // once and not at each request. A refused table may be partly filled, which is why only
        // state 1 hands it out.
        state = -1;
        uint16_t archive = ARC_open("league.dat", LEAGUEDAT_ENTRIES * 12);
        if (archive != ARC_NONE) {
            const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, LEAGUEDAT_PRESETENTRY));
            const char* why = nullptr;
            // Copies the presets into the table, which lets the archive be closed afterwards. Team
            // ids are checked against the roster's count at this first call, and the verdict is
            // not renewed later.
            if (data && SITU_parsepresets(data, ARC_entrysize(archive, LEAGUEDAT_PRESETENTRY), RosterState.teamcount,
                                          table, &why))
                state = 1;
            else
                format_message("SITU_preset - league.dat: %s\n", why ? why : "no preset entry");
            ARC_close(archive);
        }
    }
    return state == 1 ? table : nullptr;
}

static SituationRec defaultsituation()
{
    SituationRec r{};
    r.first = 3;
    r.second = 13;
    r.possession = 0;
    r.timeouts[0] = r.timeouts[1] = 3;
    r.phase = 1;
    // Kept within 1 to 3600 seconds so that the default passes SITU_validate and the period has
    // time to play: a set-up length of 0 becomes 1.
    uint16_t length = uint16_t(std::clamp<int32_t>(setupquarterlength, 1, 3600));
    r.secondsleft = r.periodlength = length;
    r.down = -1;
    r.spot = 0;
    r.distance = 10 * SITU_YARD;
    r.preset = -1;
    return r;
}

void SITU_setdefault()
{
    stored = defaultsituation();
    storedset = true;
}

static const SituationRec& current()
{
    // Lets readers ask before anything was stored; they get the default, built with the quarter
    // length set at that moment.
    if (!storedset)
        SITU_setdefault();
    return stored;
}

bool SITU_set(const SituationRec& record)
{
    const char* why = nullptr;
    // Everything stored from outside passes this check, so the functions below use its fields
    // without testing them again.
    if (!SITU_validate(record, RosterState.teamcount, &why)) {
        format_message("SITU_set - situation refused: %s\n", why);
        SITU_setdefault();
        return false;
    }
    stored = record;
    storedset = true;
    return true;
}

void SITU_copy(uint8_t* out) { std::memcpy(out, &current(), SITUATION_RECORDSIZE); }

const SituationRec& SITU_get() { return current(); }

const SituationPreset* SITU_preset(int n)
{
    // The range is tested first, so index -1 of a user-made situation gives null without opening
    // the archive.
    const SituationPreset* table = n >= 0 && n < SITU_PRESETS ? presets() : nullptr;
    return table ? &table[n] : nullptr;
}

bool SITU_presetusable(int n)
{
    const SituationPreset* p = SITU_preset(n);
    return p && CODE_teamallowed(p->situation.first) && CODE_teamallowed(p->situation.second);
}

void SITU_setupgame(int stadium)
{
    const SituationRec& r = current();
    hometeam = int16_t(r.second);
    awayteam = int16_t(r.first);
    EntryModeWord = ENTRYMODE_SITUATION;
    if (stadium >= 0) {
        matchstadium = uint16_t(stadium);
    } else {
        const TeamEntry* entry = TEAM_headerptr(r.first);
        matchstadium = entry ? entry->header.stadium : 0;
    }
    // Also changes the length that a later SITU_setdefault takes over.
    setupquarterlength = r.periodlength;
    // Looks at the first character of the kick-off text only: "7:30" is a night game, "1:00" and
    // "12:30" are day games. A user-made situation leaves nightgame as it was.
    if (const SituationPreset* p = SITU_preset(r.preset))
        nightgame = p->kickoff[0] > '5' ? 1 : 0;
    situationgames++;
}

void SITU_startgame()
{
    const SituationRec& r = current();
    gamestate.secondsleft = int16_t(r.secondsleft);
    gamestate.gamephase = int16_t(r.phase);
    gamestate.down = r.down;
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side)) {
            team->score = r.scores[side];
            team->timeouts = r.timeouts[side];
        }
    directiondraw = int16_t(RAND_range(0, 2, RAND_HERE));
    if (directiondraw == 1) {
        GAME_flipfield();
        CAM_step(&maincamera);
    }
    ball.spotx = 0;
    ball.spoty = r.spot;
    // The stored spot is seen from side 0. When the ball has to change sides the field is seen
    // from the other end, so 20 yards becomes -20. It is set after the swap, so that this value
    // stands.
    if (offenceside != r.possession) {
        TEAM_swappossession();
        ball.spoty = -r.spot;
    }
    if (r.down == 0) {
        // A try ignores the stored spot and starts two yards short of the goal line at 50.
        ball.spoty = 48 * SITU_YARD;
    } else if (r.down == -1) {
        TEAM_loadbook0(offenceside);
        TEAM_loadbook1(defenceside);
        AI_setupteams();
    }
    // Capped at the goal line: from 45 with 10 yards to go, the line is 50 and not 55. It needs
    // the final spot, so it follows the cases above.
    gamestate.linetogain = std::min(ball.spoty + r.distance, SITU_GOALLINE);
    STAT_drivebegin();
}

void SITU_unlockpreset(int n)
{
    if (const SituationPreset* p = SITU_preset(n)) {
        CODE_unlockteam(p->situation.first);
        CODE_unlockteam(p->situation.second);
    }
}

// The range test also keeps the shift within the ten bits in use.
bool SITU_presetcompleted(int n) { return n >= 0 && n < SITU_PRESETS && (completedpresets >> n & 1); }

void SITU_finish()
{
    const SituationRec& r = current();
    const SituationPreset* p = SITU_preset(r.preset);
    // A user-made situation has nothing to win and returns to its own screen, as does a preset
    // whose table could not be read.
    if (!p) {
        opensituation();
        return;
    }
    // Read before the unlocking below changes the answer. Winning a preset whose teams are both
    // usable already neither unlocks nor marks anything.
    const bool locked = !SITU_presetusable(r.preset);
    const bool quit = gamestate.gamephase == PHASE_ENDGAME;
    const TeamRecord* winner = TEAM_data(p->winner);
    const TeamRecord* loser = TEAM_data(p->winner ^ 1);
    // The winning side needs strictly more points, so a tie earns nothing.
    if (locked && !quit && winner && loser && winner->score > loser->score) {
        SITU_unlockpreset(r.preset);
        completedpresets = uint16_t(completedpresets | 1u << r.preset);
        setgreatgame(r.preset);
    }
    opengreatgames();
}

int32_t SITU_count() { return situationgames; }

// ---------------------------------------------------------------------------------------------
// Save-file hooks

static void situationget(uint8_t* record)
{
    // The item is one byte longer than the record; clearing it gives the spare byte a fixed value.
    std::memset(record, 0, SITUATION_ITEMSIZE);
    SITU_copy(record);
}

static void situationsetup(const uint8_t* record)
{
    SituationRec r;
    std::memcpy(&r, record, SITUATION_RECORDSIZE);
    // A refused record does not stop the load: SITU_set has then stored the default, and the match
    // is set up from that.
    SITU_set(r);
    SITU_setupgame();
}

static void situationteams(char* first, char* second, size_t size)
{
    const SituationRec& r = current();
    const TeamEntry* a = TEAM_headerptr(r.first);
    const TeamEntry* b = TEAM_headerptr(r.second);
    std::snprintf(first, size, "%s", a ? a->header.name : "");
    std::snprintf(second, size, "%s", b ? b->header.name : "");
}

void SITU_connect()
{
    SaveFileHooks.situationget = situationget;
    SaveFileHooks.situationsetup = situationsetup;
    SaveFileHooks.situationteams = situationteams;
}
