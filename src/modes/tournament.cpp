/*
 * Runs a knockout bracket of 8 or 16 teams inside the game-mode data. TOURN_start clears the
 * record, attaches the tournament statistics and calls TOURN_reset to pair the first round;
 * TOURN_load instead keeps a stored bracket and rebuilds the league teams around it. From then on
 * TOURN_recordresult drives the flow: it decides the current game, moves to the next undecided one
 * and, when a round is complete, copies the winners into the next round. The bracket stores slot
 * numbers, and the participants table turns a slot into a league team.
 */
#include "modes/tournament.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/debug.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "match/state.h"
#include "modes/challengeeval.h"
#include "modes/challenges.h"
#include "modes/franchise.h"
#include "modes/modes.h"

// The result refers straight into the raw game-mode bytes, so a write through it changes the
// stored record at once and nothing has to be copied back.
TournamentRec& TOURN_record() { return *std::launder(reinterpret_cast<TournamentRec*>(TournamentRecord)); }

static TournamentRec& rec() { return TOURN_record(); }

// Who plays each tournament team (set by the set-up screens), kept beside the record.
static int16_t teamcontrol[TOURN_MAXTEAMS];

// The bracket arithmetic works by halving, so the other functions test the count here before they
// trust it; a zeroed record fails and gives 0 teams and 0 games.
static bool validcount(int count) { return count == 8 || count == TOURN_MAXTEAMS; }
// The games in use: 7 for 8 teams, 15 for 16.
static int gamecount() { return validcount(rec().teamcount) ? rec().teamcount - 1 : 0; }

int TOURN_teamcount() { return TOURN_active() && validcount(rec().teamcount) ? rec().teamcount : 0; }

uint16_t TOURN_team(int n)
{
    // TOURN_teamcount is 0 while no tournament is active, so every n then gives 0xFFFF.
    return n >= 0 && n < TOURN_teamcount() ? rec().participants[n].team : 0xFFFF;
}

// League team i is tournament team i while the tournament runs.
const uint16_t* TOURN_teamlist() { return TOURN_active() && STAT_istournament() ? ROST_leagueteams() : nullptr; }

int TOURN_mercymargin() { return TOURN_active() ? rec().mercy : 0; }

bool TOURN_validate(const TournamentRec& record, const char** why)
{
    // The caller may pass a null `why` when only the verdict matters.
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!validcount(record.teamcount))
        return refuse("team count not 8 or 16");
    int games = record.teamcount - 1;
    if (record.current >= games)
        return refuse("current game past the last");
    // The whole table is checked, including entries beyond the 7 or 15 in use, so an odd value in
    // an idle entry also refuses the record.
    for (int g = 0; g < TOURN_GAMESLOTS; g++) {
        const ScheduleEntry& e = record.games[g];
        for (uint8_t slot : {e.team1, e.team2})
            if (slot != SLOT_NONE && slot >= record.teamcount)
                return refuse("game slot beyond the team count");
        if (GAME_status(e) > TOURN_DECIDED)
            return refuse("game status above 8");
    }
    // With a team count of 0 in the roster state there is nothing to compare against, and the
    // participants' teams are accepted unchecked.
    uint16_t teams = RosterState.teamcount;
    for (int i = 0; i < record.teamcount; i++)
        if (teams && record.participants[i].team >= teams)
            return refuse("participant team that is not a team");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rounds: with n teams round r holds n >> (r + 1) games starting at n - (n >> r).

static int firstgame(int count, int round) { return count - (count >> round); }
// With 8 teams the rounds are games 0 to 3, 4 to 5 and 6: round 1 starts at 8 - 4 = 4 and holds 8
// >> 2 = 2 games.
static int lastgame(int count, int round) { return firstgame(count, round) + (count >> (round + 1)) - 1; }

// Takes the first round whose last game is not before `game`; an index past the final counts as
// the last round.
static int roundofgame(int count, int game)
{
    int rounds = count == TOURN_MAXTEAMS ? 4 : 3;
    for (int r = 0; r < rounds; r++)
        if (game <= lastgame(count, r))
            return r;
    return rounds - 1;
}

int TOURN_numrounds()
{
    if (!TOURN_active())
        return 0;
    return rec().teamcount == TOURN_MAXTEAMS ? 4 : 3;
}

int TOURN_round() { return TOURN_teamcount() ? roundofgame(rec().teamcount, rec().current) : 0; }
int TOURN_roundfirstgame() { return TOURN_teamcount() ? firstgame(rec().teamcount, TOURN_round()) : 0; }
int TOURN_roundlastgame() { return TOURN_teamcount() ? lastgame(rec().teamcount, TOURN_round()) : 0; }

// Returns a bracket slot, not a league team. A nonzero override byte beats the scores, which is
// how a forfeit gets its winner; by score, level scores give the game to the second slot.
int TOURN_winner(int game)
{
    if (game < 0 || game >= TOURN_GAMESLOTS)
        return SLOT_NONE;
    const ScheduleEntry& e = rec().games[game];
    switch (rec().override[game]) {
    case TOURN_BYSCORE: return e.score1 > e.score2 ? e.team1 : e.team2;
    case TOURN_SECONDWINS: return e.team2;
    default: return e.team1;
    }
}

// ---------------------------------------------------------------------------------------------
// Teams, rosters and injuries

static void setcontrol(int team, int16_t value)
{
    if (team >= 0 && team < TOURN_MAXTEAMS)
        teamcontrol[team] = value;
}

void TOURN_setteamcontrol(int team, int16_t value) { setcontrol(team, value); }
// -1 answers a bad index, and TOURN_applyteams treats a negative entry as no choice and leaves
// that league slot alone.
int16_t TOURN_teamcontrol(int team) { return team >= 0 && team < TOURN_MAXTEAMS ? teamcontrol[team] : -1; }

static void stepframes(int n)
{
    for (int i = 0; i < n && GameTeamHooks.stepframe; i++)
        GameTeamHooks.stepframe();
}

// Carries the choices in teamcontrol into the league. Slots that already hold the chosen team are
// skipped, and the roster refresh runs once at the end, only if a slot changed.
void TOURN_applyteams()
{
    const uint16_t* league = ROST_leagueteams();
    bool changed = false;
    for (int i = 0; i < TOURN_MAXTEAMS; i++) {
        uint16_t team = uint16_t(teamcontrol[i]);
        if (teamcontrol[i] < 0 || (RosterState.teamcount && team >= RosterState.teamcount))
            continue;
        if (!league || league[i] != team) {
            TEAM_setleagueteam(i, team);
            changed = true;
        }
    }
    if (changed)
        ROST_refresh();
}

// Works the other way from TOURN_applyteams: the record's participants overwrite teamcontrol for
// 16 entries, but only the slots within the team count become league teams.
void TOURN_setupteams()
{
    bool overlay = GameTeamHooks.openwaitbox != nullptr;
    if (overlay)
        GameTeamHooks.openwaitbox();
    for (int i = 0; i < TOURN_MAXTEAMS; i++) {
        uint8_t team = rec().participants[i].team;
        teamcontrol[i] = team;
        if (i < rec().teamcount)
            TEAM_setleagueteam(i, team);
    }
    ROST_setleaguecount(rec().teamcount);
    ROST_refresh();
    if (overlay && GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
}

// The player index is open just for the length of the load; both ways of filling the rosters run
// inside that pair of calls.
static void loadrosterblock()
{
    PIDX_open();
    if (ROST_createdmode())
        ROST_storecreated(SAVE_seasonslot, SAVE_settingsslot);
    else
        ROST_load(SAVE_seasonslot, 1);
    PIDX_close();
}

void TOURN_reloadrosters()
{
    loadrosterblock();
    STAT_seasonreset();
}

// Puts team i in slot i, so earlier team choices are lost, then empties the bracket, injuries,
// rosters and statistics.
void TOURN_reset()
{
    TournamentRec& r = rec();
    if (!validcount(r.teamcount))
        r.teamcount = 8;
    for (int i = 0; i < TOURN_MAXTEAMS; i++) {
        teamcontrol[i] = int16_t(i);
        r.participants[i].team = uint8_t(i);
        TEAM_setleagueteam(i, uint16_t(i));
    }
    ROST_setleaguecount(r.teamcount);
    ROST_refresh();
    // Later rounds stay without teams until TOURN_recordresult fills them from the winners.
    for (ScheduleEntry& e : r.games)
        e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 1};
    // Neighbouring slots meet in the first round: with 8 teams 0-1, 2-3, 4-5 and 6-7.
    for (int k = 0; k < r.teamcount / 2; k++) {
        r.games[k].team1 = uint8_t(2 * k);
        r.games[k].team2 = uint8_t(2 * k + 1);
    }
    r.byte2 = 0;
    r.current = 0;
    SEAS_createinjuries();
    SINJ_clear();
    applyinjuryoption();
    loadrosterblock();
    STAT_seasonreset();
}

static void connectchallenges() { ChallengeHooks.tournamentround = TOURN_round; }

void TOURN_finish()
{
    SEAS_releaseinjuries();
    ROST_setleaguecount(SEASON_SLOTS);
}

void TOURN_start(int teamcount)
{
    FRAN_close();
    // Must come before the memset below, which wipes the magic that tells whether an earlier
    // tournament is active.
    if (TOURN_active())
        TOURN_finish();
    // The season shares this data, so its magic is cleared before the tournament's is written; the
    // other order could erase the new one.
    SeasonRecord.magic = 0;
    FantasyRecord[0] = FantasyRecord[1] = 0;
    CSTT_invalidate();
    TournamentRec& r = rec();
    std::memset(&r, 0, sizeof r);
    r.magic = TOURNAMENT_MAGIC;
    r.teamcount = uint8_t(validcount(teamcount) ? teamcount : 8);
    // The set-up screens may change the match settings of the games afterwards.
    r.quarterlength = uint16_t(setupquarterlength);
    r.skill = skilllevelsetting();
    for (int i = 0; i < TOURN_MAXTEAMS; i++) {
        std::snprintf(r.participants[i].name, TOURN_NAMESIZE, "PLR %d", i + 1);
        teamcontrol[i] = int16_t(i);
    }
    TOURN_applyteams();
    // Attached before TOURN_reset, whose statistics reset is then made in tournament mode.
    STAT_attachseason(STATMODE_TOURNAMENT);
    connectchallenges();
    TOURN_reset();
    if (GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
}

// Unlike TOURN_start this leaves scores, current game and participants as stored, and does not
// reset the statistics.
void TOURN_load()
{
    if (!TOURN_active())
        return;
    ROST_setleaguecount(rec().teamcount);
    TOURN_setupteams();
    STAT_attachseason(STATMODE_TOURNAMENT);
    connectchallenges();
    SEAS_createinjuries();
    // "PSEA" is not read back: the tournament never writes it, and an earlier season's player
    // block would replace the tournament teams' players with other teams'.
}

// ---------------------------------------------------------------------------------------------
// Results

// The played match ended by quitting.
static bool matchquit() { return gamestate.gamephase == PHASE_ENDGAME; }

// Has four ways in: forfeit, simulated, quit and played. Only a played match takes its scores from
// the game teams, updates the season statistics and evaluates challenges here; a simulated one was
// merged already, and doing it again would count it twice.
void TOURN_recordresult(int forfeit)
{
    if (!TOURN_teamcount())
        return;
    TournamentRec& r = rec();
    const int count = r.teamcount;
    const int cur = r.current;
    if (cur >= gamecount())
        return;
    ScheduleEntry& e = r.games[cur];
    if (forfeit) {
        GAME_setstatus(e, TOURN_DECIDED);
    } else if (GAME_status(e) == GAME_FINAL) {
        // Simulated to final: its scores are in the entry and the simulation already merged the
        // game into the season statistics.
        GAME_setstatus(e, TOURN_DECIDED);
    } else if (matchquit()) {
        // `current` is not moved, so the same game comes up again from 0-0.
        e.score1 = e.score2 = 0;
        GAME_setstatus(e, GAME_UNPLAYED);
        stepframes(4);
        return;
    } else {
        // The match set-up put the first slot's team in game team 1 and the second's in team 0.
        const TeamRecord* first = TEAM_data(1);
        const TeamRecord* second = TEAM_data(0);
        e.score1 = uint8_t(first ? first->score : 0);
        e.score2 = uint8_t(second ? second->score : 0);
        GAME_setstatus(e, TOURN_DECIDED);
        STAT_seasonupdate();
        CHAL_evaluate(CHALMOMENT_RESULT, 0, 0);
    }
    const int round = roundofgame(count, cur);
    const int first = firstgame(count, round), last = lastgame(count, round);
    // The scan starts at the round's first game, not after the current one, so a game left
    // undecided earlier is found before the round can close.
    for (int g = first; g <= last; g++)
        if (GAME_status(r.games[g]) != TOURN_DECIDED) {
            r.current = uint8_t(g);
            stepframes(4);
            return;
        }
    // Skipped for the final, which has no next game; `current` then stays on it.
    if (last < gamecount() - 1) {
        // The winners of games 2k and 2k + 1 meet in game n / 2 + k.
        for (int g = first; g <= last; g += 2) {
            // With 8 teams games 0 and 1 feed 4 + 0 = 4, games 2 and 3 feed 5, and games 4 and 5
            // feed 4 + 2 = 6, the final.
            ScheduleEntry& next = r.games[count / 2 + g / 2];
            next.team1 = uint8_t(TOURN_winner(g));
            next.team2 = uint8_t(TOURN_winner(g + 1));
            next.score1 = next.score2 = 0;
            GAME_setstatus(next, GAME_UNPLAYED);
        }
        r.current = uint8_t(last + 1);
    }
    // Reached only when a round is complete, so injuries advance once per round and not once per
    // game.
    INJ_weekgames();
    stepframes(4);
}
