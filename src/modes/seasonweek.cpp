/*
 * Plays the season's weeks. Computer games are simulated and move through their status a step at a
 * time, SEAS_closeweek adds final games to the standings, and SEAS_endweek advances the week and
 * pairs the play-offs from the results before it. The routines share SeasonRecord, mostly at its
 * current week, and the table of period scores that simulation fills and the score steps use up. A
 * week has to be closed before it is ended, because the seeding draws on the standings. The rest
 * answers questions about the week and turns kick-off slots into dates and times.
 */
#include "modes/seasonweek.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "frontend/frontend.h"
#include "menus/fantasy.h"
#include "modes/challenges.h"
#include "modes/coaches.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/rosterrules.h"
#include "modes/seasonrec.h"
#include "modes/simgame.h"
#include "modes/standings.h"
#include "modes/tournament.h"

// Ten bytes a game: five periods of two scores, team1's before team2's. The fifth pair, bytes 8
// and 9, is overtime.
uint8_t SeasonPeriodScores[16][10];

static int usergamekickoff = 0;   // kick-off slot of the users' game chosen by SEAS_simunplayed

static SeasonRec& rec() { return SeasonRecord; }

static bool validslot(int slot) { return slot >= 0 && slot < SEASON_SLOTS; }

// Only the value 1 marks a user. Bytes that are no slot, such as 255 or 150, answer false instead
// of reading past the array.
static bool userflag(int slot) { return validslot(slot) && rec().userflags[slot] == 1; }

// The year index: the franchise's season while a franchise is loaded, else the season record's.
static int yearindex()
{
    const FranchiseRec* franchise = FRAN_get();
    return franchise ? franchise->season : rec().year;
}

// Sets usersplayed on the current week's unplayed games; games that have begun keep their mark.
// Team -1 goes over the whole week, another value only over that team's game.
void SEAS_markusergames(int team)
{
    int week = rec().week;
    if (week >= SEASON_WEEKS)
        return;
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        ScheduleEntry& e = rec().schedule[week][g];
        if (e.team1 == SLOT_NONE || GAME_status(e) != GAME_UNPLAYED)
            continue;
        if (team == -1) {
            if (userflag(e.team1) || userflag(e.team2))
                e.usersplayed = 1;
            else if (!(FRAN_get() == nullptr && e.usersplayed == 1))
                e.usersplayed = 0;
        } else if (e.team1 == team || e.team2 == team) {
            // The mark is removed only when the opponent is no user either, so giving up one team
            // does not hand another user's game to the computer.
            int other = e.team1 == team ? e.team2 : e.team1;
            if (userflag(team))
                e.usersplayed = 1;
            else if (!userflag(other))
                e.usersplayed = 0;
        }
    }
}

// From week 5 this covers weeks 5 to 16; from week 18 it covers week 18 alone, as later rounds are
// not paired yet. SEAS_markusergames works on the record's current week, so the week is moved for
// the loop and has to be put back.
void SEAS_markallweeks(int team)
{
    uint8_t saved = rec().week;
    int last = saved < SEASON_REGULARWEEKS ? SEASON_REGULARWEEKS - 1 : saved;
    for (int w = saved; w <= last && w < SEASON_WEEKS; w++) {
        rec().week = uint8_t(w);
        SEAS_markusergames(team);
    }
    rec().week = saved;
}

void SEAS_setuserteam(int slot, int flag)
{
    if (!validslot(slot))
        return;
    rec().userflags[slot] = uint8_t(flag);
    SEAS_markallweeks(slot);
}

int SEAS_gamesinweek(int week)
{
    // A tournament's answer is half its team count, whatever week is asked for. Otherwise used
    // entries are counted, and a week out of range gives 0.
    uint16_t mode = STAT_mode();
    if (mode == STATMODE_TOURNAMENT)
        return TOURN_teamcount() / 2;
    // A fantasy league's week holds its games in its first entries.
    int n = mode == STATMODE_FANTASY ? std::clamp(FAN_playoffslot(week), 0, WEEK_GAMESLOTS) : WEEK_GAMESLOTS;
    int count = 0;
    for (int g = 0; g < n; g++) {
        const ScheduleEntry* e = SEAS_game(week, g);
        count += e && e->team1 != SLOT_NONE;
    }
    return count;
}

void SEAS_simgame(int n)
{
    // While a tournament keeps the statistics the entry is its bracket game n.
    const bool tournament = STAT_mode() == STATMODE_TOURNAMENT && TOURN_active();
    ScheduleEntry* e = nullptr;
    // A bracket of N teams has N - 1 games. Games from 16 on are refused below because the period
    // table has 16 rows.
    if (tournament)
        e = n >= 0 && n < TOURN_teamcount() - 1 ? &TOURN_record().games[n] : nullptr;
    else
        e = SEAS_game(rec().week, n);
    if (!e || n >= 16 || e->usersplayed)
        return;
    int status = GAME_status(*e);
    uint8_t* periods = SeasonPeriodScores[n];
    // One call is one step. Status 1 simulates the whole game into the period table, 2 to 5 add
    // one quarter each to the score, and 6 adds overtime. Starting at status 1, five calls finish
    // a decided game and six a tied one.
    switch (status) {
    case GAME_TOSIMULATE:
        // The row may still hold an earlier week's scores, so it is zeroed before the simulation.
        std::memset(periods, 0, 10);
        setupquarterlength = tournament ? TOURN_record().quarterlength : rec().quarterlength;
        TEAM_setflag(0);
        TEAM_setflag(1);
        AISTAT_simgame(&e->team1, periods);
        TEAM_clearflag(0);
        TEAM_clearflag(1);
        GAME_setstatus(*e, GAME_SIMULATED);
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        // Status 2 stands for the first quarter: status 4 gives period 2 and adds bytes 4 and 5 of
        // the row.
        int period = status - 2;
        e->score1 = uint8_t(e->score1 + periods[period * 2]);
        e->score2 = uint8_t(e->score2 + periods[period * 2 + 1]);
        if (status == 5)
            GAME_setstatus(*e, e->score1 != e->score2 ? GAME_FINAL : GAME_TIEDAFTER4);
        else
            GAME_setstatus(*e, status + 1);
        break;
    }
    case GAME_TIEDAFTER4:
        // Overtime is added once and the game is final even when the score is still level, which
        // SEAS_closeweek then counts as a tie.
        e->score1 = uint8_t(e->score1 + periods[8]);
        e->score2 = uint8_t(e->score2 + periods[9]);
        GAME_setstatus(*e, GAME_FINAL);
        break;
    default:
        break;
    }
}

// Moves the week's computer games on by one step each, so it takes repeated calls to finish them.
// It does not close the week.
void SEAS_simweek()
{
    int games = WEEK_GAMESLOTS;
    if (STAT_mode() == STATMODE_FANTASY) {
        // A fantasy league's week holds half its teams' games in its first entries.
        if (!FAN_active())
            return;
        games = FAN_teamcount() / 2;
    } else if (!SEAS_active()) {
        return;
    }
    for (int g = 0; g < games; g++)
        SEAS_simgame(g);
}

// Every unplayed computer game of the week for which `take` holds is simulated to final.
template <typename Take>
static void playout(int count, Take take)
{
    int week = rec().week;
    for (int g = 0; g < count && g < WEEK_GAMESLOTS; g++) {
        ScheduleEntry& e = rec().schedule[week][g];
        if (e.team1 == SLOT_NONE || GAME_status(e) != GAME_UNPLAYED || e.usersplayed || !take(e))
            continue;
        GAME_setstatus(e, GAME_TOSIMULATE);
        // Six steps are enough for the longest path, a game with overtime; on a game already final
        // the extra step does nothing.
        for (int step = 0; step < 6; step++)
            SEAS_simgame(g);
    }
    // This counts whatever is final in the week, including users' games finished before this call.
    SEAS_closeweek();
}

// Returns how many users' games were still unplayed. When there is one to play, its entry is
// copied to `out`; otherwise `out` is left alone.
int SEAS_simunplayed(ScheduleEntry* out, int preferred)
{
    int week = rec().week;
    if (week >= SEASON_WEEKS)
        return 0;
    CHAL_resetflags();
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        const ScheduleEntry& e = rec().schedule[week][g];
        // Games played before this call get ones in their row, so SEAS_pairflag answers nonzero
        // for them in any period.
        if (e.team1 != SLOT_NONE && GAME_status(e) != GAME_UNPLAYED)
            std::memset(SeasonPeriodScores[g], 1, 10);
    }
    int count = SEAS_gamesinweek(week);
    int all = 0, computer = 0;
    for (int g = 0; g < count && g < WEEK_GAMESLOTS; g++) {
        const ScheduleEntry& e = rec().schedule[week][g];
        if (e.team1 == SLOT_NONE || GAME_status(e) != GAME_UNPLAYED)
            continue;
        all++;
        computer += !e.usersplayed;
    }
    int users = all - computer;
    PIDX_open();
    int chosen = -1;
    // With no user waiting, the remaining computer games of the week are played out.
    if (users == 0) {
        playout(count, [](const ScheduleEntry&) { return true; });
    } else {
        auto usersplayed = [&](int g) {
            const ScheduleEntry& e = rec().schedule[week][g];
            return e.team1 != SLOT_NONE && e.usersplayed && GAME_status(e) == GAME_UNPLAYED;
        };
        // The caller's choice counts only if it is an unplayed users' game; otherwise the first
        // such game in the week is taken.
        if (preferred >= 0 && preferred < WEEK_GAMESLOTS && usersplayed(preferred))
            chosen = preferred;
        for (int g = 0; chosen < 0 && g < WEEK_GAMESLOTS; g++)
            if (usersplayed(g))
                chosen = g;
        // Users' games counted beyond the week's game count are none to wait for.
        int slot = chosen >= 0 ? GAME_kickoffslot(rec().schedule[week][chosen]) : 15;
        usergamekickoff = slot;
        // With a single users' game left, the other games are all played out. With more, only
        // those kicking off no later than the chosen one are: for slot 3, slots 0 to 3 are
        // finished and slot 4 waits for a later call. The default 15 lets every slot through.
        playout(count, [&](const ScheduleEntry& e) { return users == 1 || GAME_kickoffslot(e) <= slot; });
    }
    PIDX_close();
    if (out && chosen >= 0)
        *out = rec().schedule[week][chosen];
    return users;
}

// Moves final games to counted, which makes a second call harmless: a counted game is not added
// again. Play-off games change status too but leave the standings alone.
void SEAS_closeweek()
{
    int week = rec().week;
    if (week >= SEASON_WEEKS)
        return;
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        ScheduleEntry& e = rec().schedule[week][g];
        if (GAME_status(e) != GAME_FINAL)
            continue;
        GAME_setstatus(e, GAME_COUNTED);
        bool playoff = FAN_active() ? week >= FAN_playoffteams() : week >= SEASON_REGULARWEEKS;
        // A slot byte that is no league slot has no standing to count in.
        if (playoff || !validslot(e.team1) || !validslot(e.team2))
            continue;
        StandingRec& a = rec().standings[e.team1];
        StandingRec& b = rec().standings[e.team2];
        // A 24-17 result adds 24 for and 17 against to team1, and the reverse to team2.
        a.pointsfor = uint16_t(a.pointsfor + e.score1);
        a.pointsagainst = uint16_t(a.pointsagainst + e.score2);
        b.pointsfor = uint16_t(b.pointsfor + e.score2);
        b.pointsagainst = uint16_t(b.pointsagainst + e.score1);
        bool conference = SEAS_slotconference(e.team1) == SEAS_slotconference(e.team2);
        // Division numbers repeat in both conferences, so an equal number means the same division
        // only within one conference.
        bool division = conference && SEAS_slotdivision(e.team1) == SEAS_slotdivision(e.team2);
        auto count = [&](StandingRec& s, int result) {   // 0 win, 1 loss, 2 tie
            // Treats wins, losses and ties as three consecutive bytes, as are the conference and
            // division groups. Their order in StandingRec must therefore stay win, loss, tie.
            uint8_t* all = &s.wins;
            all[result]++;
            if (conference)
                (&s.confwins)[result]++;
            if (division)
                (&s.divwins)[result]++;
            // Counts wins in a row; a loss or a tie sets it back to 0.
            s.streak = result == 0 ? uint8_t(s.streak + 1) : 0;
        };
        if (e.score1 > e.score2) {
            count(a, 0);
            count(b, 1);
        } else if (e.score1 < e.score2) {
            count(a, 1);
            count(b, 0);
        } else {
            count(a, 2);
            count(b, 2);
        }
    }
}

// A level score falls to team2.
int SEAS_winner(const ScheduleEntry& e) { return e.score1 > e.score2 ? e.team1 : e.team2; }

void SEAS_clearweek()
{
    int week = rec().week;
    if (week >= SEASON_WEEKS)
        return;
    for (ScheduleEntry& e : rec().schedule[week]) {
        e.team1 = e.team2 = SLOT_NONE;
        e.score1 = e.score2 = 0;
        e.usersplayed = 0;
        e.status = uint8_t(e.status & 0x0F);
    }
}

// Writes into the current week, so the week must have been advanced first. Slot 10 is stored as
// 160, which leaves the low nibble at unplayed.
static void setgame(int game, int first, int second, int slot)
{
    ScheduleEntry& e = rec().schedule[rec().week][game];
    e.team1 = uint8_t(first);
    e.team2 = uint8_t(second);
    e.score1 = e.score2 = 0;
    e.status = uint8_t(slot << 4);
    e.usersplayed = 0;
}

// Seed n (1-6) of the conference with conference byte `conference`.
static int seed(int conference, int n) { return rec().seeds[(conference == 1 ? 0 : 6) + n - 1].slot; }

// Moves to the next week and, from week 17 on, pairs its games from the week just left. Conference
// 1 takes the first entries and conference 0 the ones after them, and later rounds rely on that
// layout to find their winners.
void SEAS_endweek()
{
    // The franchise hook gets the week being finished, so it runs before the week moves on.
    if (FRAN_get())
        FRAN_weekhook(rec().week);
    // Only a kind-0 season goes on to the all-star game; the others stop at the final. At the last
    // week the call changes nothing more.
    int last = rec().kind == 0 ? WEEK_ALLSTARS : WEEK_FINAL;
    if (rec().week >= last) {
        rec().week = uint8_t(last);
        return;
    }
    rec().week++;
    INJ_weekgames();
    const auto& prev = rec().schedule[rec().week - 1];
    switch (rec().week) {
    case WEEK_WILDCARD:
        SEAS_clearweek();
        // Other kinds keep the seeds already in the record.
        if (rec().kind == 0 || rec().kind == 2) {
            SEAS_seeddivwinners(rec());
            SEAS_seedwildcards(rec());
            SEAS_seeddivwinners2(rec());
            SEAS_seedwildcards2(rec());
        }
        // Seeds 1 and 2 have no game this week; they enter in the divisional round.
        setgame(0, seed(1, 3), seed(1, 6), 10);
        setgame(1, seed(1, 4), seed(1, 5), 12);
        setgame(2, seed(0, 3), seed(0, 6), 11);
        setgame(3, seed(0, 4), seed(0, 5), 13);
        break;
    case WEEK_DIVISIONAL:
        SEAS_clearweek();
        for (int conf : {1, 0}) {
            int base = conf == 1 ? 0 : 2;
            // w0 won the game of seeds 3 and 6, w1 that of 4 and 5. If seed 6 won it is the lowest
            // left; otherwise seed 3 won, and w1 is lower. With 3 and 5 through, seed 1 meets 5
            // and seed 2 meets 3.
            int w0 = SEAS_winner(prev[base]), w1 = SEAS_winner(prev[base + 1]);
            // Seed 1 meets the lowest remaining seed.
            int low = w0 == seed(conf, 6) ? w0 : w1;
            int other = low == w0 ? w1 : w0;
            setgame(base, seed(conf, 1), low, conf == 1 ? 10 : 11);
            setgame(base + 1, seed(conf, 2), other, conf == 1 ? 12 : 13);
        }
        break;
    case WEEK_CONFFINALS:
        SEAS_clearweek();
        for (int conf : {1, 0}) {
            int base = conf == 1 ? 0 : 2;
            int w0 = SEAS_winner(prev[base]), w1 = SEAS_winner(prev[base + 1]);
            // The better seed becomes team1. If seed 1 is out, the winner of the other game is
            // always the higher of the two, since seed 1 had met the lowest one left.
            if (w0 == seed(conf, 1))
                setgame(conf == 1 ? 0 : 1, w0, w1, conf == 1 ? 0 : 2);
            else
                setgame(conf == 1 ? 0 : 1, w1, w0, conf == 1 ? 0 : 2);
        }
        break;
    case WEEK_FINAL: {
        SEAS_clearweek();
        int a = SEAS_winner(prev[0]), b = SEAS_winner(prev[1]);
        // prev[0] holds conference 1's winner and prev[1] conference 0's. Conference 1 is team1
        // only in a franchise's odd years.
        if (FRAN_get() && yearindex() % 2 == 1)
            setgame(0, a, b, 3);
        else
            setgame(0, b, a, 3);
        break;
    }
    case WEEK_ALLSTARS:
        SEAS_clearweek();
        setgame(0, ALLSTAR_TEAM1, ALLSTAR_TEAM0, 1);
        break;
    default:
        // Regular weeks were paired and marked when the season was built, so there is nothing to
        // set up.
        return;
    }
    // The games just paired carry no users' mark yet.
    SEAS_markusergames(-1);
}

// A game still being simulated passes as well, with the score it has so far.
static bool countsfor(const ScheduleEntry& e) { return e.team1 != SLOT_NONE && GAME_status(e) != GAME_UNPLAYED; }

// `team` is a slot as stored in the schedule, and both end weeks are included. Weeks outside the
// schedule add nothing.
int SEAS_teamwins(int team, int first, int last)
{
    int wins = 0;
    for (int w = first; w <= last; w++)
        for (int g = 0; g < WEEK_GAMESLOTS; g++) {
            const ScheduleEntry* e = SEAS_game(w, g);
            if (!e || !countsfor(*e))
                continue;
            wins += (e->team1 == team && e->score1 > e->score2) || (e->team2 == team && e->score2 > e->score1);
        }
    return wins;
}

// Counts the games the team lost, the mirror of SEAS_teamwins. Ties appear in neither.
int SEAS_countwins(int team, int first, int last)
{
    int losses = 0;
    for (int w = first; w <= last; w++)
        for (int g = 0; g < WEEK_GAMESLOTS; g++) {
            const ScheduleEntry* e = SEAS_game(w, g);
            if (!e || !countsfor(*e))
                continue;
            losses += (e->team1 == team && e->score1 < e->score2) || (e->team2 == team && e->score2 < e->score1);
        }
    return losses;
}

// True once the team's game this week has left the unplayed state, not merely when one is
// scheduled. The all-star week always answers false, and `game` is written only on true.
bool SEAS_teamplaysthisweek(int team, int* game)
{
    int week = rec().week;
    if (week > WEEK_FINAL)
        return false;
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        const ScheduleEntry& e = rec().schedule[week][g];
        if (e.team1 != SLOT_NONE && (e.team1 == team || e.team2 == team) && GAME_status(e) != GAME_UNPLAYED) {
            if (game)
                *game = g;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Services the match and the league read

const uint8_t* SEAS_record(uint32_t* size)
{
    // Without an active season the answer is null with size 0. `size` itself may be null.
    bool active = SEAS_active();
    if (size)
        *size = active ? SEASREC_SIZE : 0;
    return active ? reinterpret_cast<const uint8_t*>(&SeasonRecord) : nullptr;
}

uint8_t SEAS_kickoffslot() { return uint8_t(usergamekickoff); }

// The side is flipped: side 0 reads team2's byte and side 1 team1's. Game 2, side 0, period 3
// gives 20 + 6 + 1 = 27. The range test is on the final index only.
uint8_t SEAS_pairflag(int game, int side, int period)
{
    int index = game * 10 + period * 2 + (side ^ 1);
    if (index < 0 || index >= int(sizeof SeasonPeriodScores))
        return 0;
    return (&SeasonPeriodScores[0][0])[index];
}

// ---------------------------------------------------------------------------------------------
// Calendar

const char* SEAS_datetext(int week, int game)
{
    // Day and month index of week 0 for each year index; the month counts from 0 in `months`.
    // Years beyond 29 start the tables again.
    static const uint8_t firstday[30] = {12, 3, 2, 1, 31, 5, 4, 3, 2, 31, 6, 12, 4, 2, 1,
                                         31, 6, 4, 3, 2, 1, 6, 12, 4, 3, 1, 31, 6, 12, 3};
    static const uint8_t firstmonth[30] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1,
                                           0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    static const char* const months[7] = {"AUG. ", "SEPT.", "OCT. ", "NOV. ", "DEC. ", "JAN. ", "FEB. "};
    static const uint8_t lengths[7] = {31, 30, 31, 30, 31, 31, 28};
    static char text[24];
    int y = yearindex() % 30;
    int w = week;
    // In most years the final comes a week later than the count of rounds would give; the four
    // year indices named here have no such gap.
    if (w >= WEEK_FINAL && y != 0 && y != 11 && y != 22 && y != 28)
        w++;
    int d = firstday[y], m = firstmonth[y];
    const ScheduleEntry* e = SEAS_game(week, game);
    if (week < WEEK_FINAL && e) {
        // The kick-off slot shifts the day around the week's base date, from three days before to
        // one day after. The final and the all-star game take no shift.
        switch (GAME_kickoffslot(*e)) {
        case 4: case 15: d += 1; break;
        case 5: case 6: case 7: d -= 3; break;
        case 8: d -= 2; break;
        case 9: case 10: case 11: d -= 1; break;
        default: break;
        }
        // A game days before the first Sunday of the month falls in the month before.
        if (d < 1 && m > 0) {
            m--;
            d += lengths[m];
        }
    }
    // A shift of one day can pass the month's end even in week 0: in year 4 day 31 of month 0
    // becomes 32, so the first of the next month.
    if (w == 0) {
        if (d > lengths[m]) {
            d -= lengths[m];
            m++;
        }
    } else {
        // Steps a week at a time, so at most one month end is crossed per step. The bound on `m`
        // keeps the index inside `lengths`.
        for (int i = 0; i < w && m < 7; i++) {
            d += 7;
            if (d > lengths[m]) {
                d -= lengths[m];
                m++;
            }
        }
    }
    if (m > 6)
        m = 6;
    // "SEPT." is the one month text without a trailing space of its own. The result lies in a
    // static buffer that the next call overwrites.
    std::snprintf(text, sizeof text, "%s%s%d", months[m], m == 1 ? " " : "", d);
    return text;
}

const char* SEAS_kickofftime(int week, int game)
{
    static char text[12];
    // Slots not listed below, such as 2 or 11, keep 4:15. A missing game counts as slot 0 and
    // gives 12:40.
    int hour = 4, minute = 15;
    const ScheduleEntry* e = SEAS_game(week, game);
    int slot = e ? GAME_kickoffslot(*e) : 0;
    switch (slot) {
    case 0: case 5: hour = 12; minute = 40; break;
    case 1: case 10: case 12: hour = 1; minute = 1; break;
    case 3: case 7: case 14: hour = 8; minute = 20; break;
    case 4: case 15: hour = 9; minute = 0; break;
    case 9: hour = 12; minute = 35; break;
    default: break;
    }
    // The final and the all-star game have fixed times, whatever slot their entry holds.
    if (week == WEEK_FINAL) {
        hour = 6;
        minute = 18;
    } else if (week == WEEK_ALLSTARS) {
        hour = 5;
        minute = 0;
    }
    std::snprintf(text, sizeof text, "%d:%02d PM", hour, minute);
    return text;
}
