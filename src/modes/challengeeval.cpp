// The challenge table: one test per row over the tracked user's side of the match.
#include "modes/challengeeval.h"
#include "modes/challenges.h"

#include "frontend/frontend.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "match/state.h"
#include "modes/modes.h"

namespace {

// These codes are compared with PLAYER_poscode and also serve as shift counts for the masks below,
// so changing a value here moves the matching mask bit with it.
enum : int { QB = 0, HB = 1, FB = 2, WR = 3, TE = 4 };
// One bit per position code: BACKS is 2 | 4 = 6 and ENDS is 8 | 16 = 24. ANYPOS is tested by
// equality in inpositions rather than bit by bit.
enum : uint16_t { ANYPOS = 0xFFFF, QBS = 1 << QB, BACKS = 1 << HB | 1 << FB, ENDS = 1 << WR | 1 << TE };
// Both ends belong to the range, so it spans 128 ids; row 10 tests against it.
constexpr uint16_t CREATEDFIRST = 0x8000, CREATEDLAST = 0x807F;

// The mask folds the side onto 0 or 1 before the lookup.
const TeamRecord& team(int side) { return *TEAM_data(side & 1); }
bool filled(const TeamRecord& t, int row) { return t.ids[row] != PLAYERID_NONE; }
// The shift runs before the bit test: with BACKS (6), code 2 gives 6 >> 2 = 1 and matches, while
// code 3 gives 0 and doesn't. Codes of 16 and up have no bit in the mask, so they match ANYPOS
// only.
bool inpositions(const TeamRecord& t, int row, uint16_t positions)
{
    int code = PLAYER_poscode(t.players[row]);
    return positions == ANYPOS || (code < 16 && (positions >> code & 1));
}
int32_t stat(int side, int row, int category) { return STAT_teamplayer(side, row, category); }

// Players of the side (of the given positions) for whom the predicate holds.
template <typename Pred>
int countplayers(int side, uint16_t positions, Pred pred)
{
    const TeamRecord& t = team(side);
    int n = 0;
    // The order of the tests matters: an empty row is dropped before its player record or
    // statistics are read, and the predicate sees only rows of the wanted positions.
    for (int row = 0; row < ROSTER_SLOTS; row++)
        if (filled(t, row) && inpositions(t, row, positions) && pred(row))
            n++;
    return n;
}
// Counts players, not amounts: each must reach the value alone, and exactly the value is enough.
// Row 76 therefore needs two different BACKS with 100 or more apiece in category 10.
int atleast(int side, uint16_t positions, int category, int32_t value)
{
    return countplayers(side, positions, [&](int row) { return stat(side, row, category) >= value; });
}
bool anyplayer(int side, int category, int32_t value) { return atleast(side, ANYPOS, category, value) > 0; }
bool anyat(int side, uint16_t positions, int category, int32_t value) { return atleast(side, positions, category, value) > 0; }
// Adds the category over the whole roster, so several players can reach a threshold together: two
// players with 1 each satisfy row 45, which asks for 2.
int32_t sumplayers(int side, int category)
{
    int32_t sum = 0;
    for (int row = 0; row < ROSTER_SLOTS; row++)
        if (filled(team(side), row)) sum += stat(side, row, category);
    return sum;
}
int32_t teamstat(int side, int category) { return STAT_teamget(side, category); }
int32_t own(int side) { return team(side).score; }
// The exclusive-or swaps sides 0 and 1.
int32_t opp(int side) { return team(side ^ 1).score; }
// A tie is not a win for either side.
bool win(int side) { return own(side) > opp(side); }
// The length of a period, not the number of the one being played; the table compares it with
// limits such as 300, 360 and 420.
int32_t quarter() { return gamestate.periodlength; }
// Without the hook the week is -1, which fails the tests for week 20 or 21 but satisfies row 10,
// where every week except 21 is accepted.
int week() { return ChallengeHooks.seasonweek ? ChallengeHooks.seasonweek() : -1; }
// -1 without the hook fails all the round tests, the lowest of which asks for at least 1.
int round() { return ChallengeHooks.tournamentround ? ChallengeHooks.tournamentround() : -1; }
// The count is a five-bit field (0..31) packed into the slot's flags. A slot outside the array
// reads as 0, which fails both rows that use it.
int recordsbroken(int slot)
{
    return slot >= 0 && slot < CHAL_SLOTS ? challengeslots[slot].flags >> CHALS_RECORDSHIFT & 31 : 0;
}
// Unlike the other hooks, a missing one falls back to the tournament module's own count instead of
// a fixed value.
int tournamentteams() { return ChallengeHooks.tournamentteams ? ChallengeHooks.tournamentteams() : TOURN_teamcount(); }
bool finalwin(int side) { return win(side) && week() == 20; }
// A missing hook answers false here and in unbeaten, so rows that need either can't pass without
// it.
bool humancoached(int side) { return ChallengeHooks.humancoached && ChallengeHooks.humancoached(side); }
bool unbeaten(int side) { return ChallengeHooks.unbeaten && ChallengeHooks.unbeaten(side); }

// Shorthands for the table: a player, a quarterback, ... reaching a category value.
#define PLAYER(cat, v) [](int, int s, int32_t, int32_t) { return anyplayer(s, cat, v); }
// The arguments are pasted into a lambda that captures nothing, so they must be constants or names
// visible at file scope.
#define POS(pos, cat, v) [](int, int s, int32_t, int32_t) { return anyat(s, pos, cat, v); }
#define TEAM(cat, v) [](int, int s, int32_t, int32_t) { return teamstat(s, cat) >= v; }
// The expression may use slot and s; the void casts keep rows that ignore them free of warnings. A
// lambda nested in it has to capture s itself, and any comma must sit inside parentheses or the
// preprocessor splits the argument.
#define ROWTEST(expr) [](int slot, int s, int32_t, int32_t) { (void)slot; (void)s; return bool(expr); }

constexpr uint16_t PLAY = CHALF_PLAY | CHALF_ALLMODES | CHALF_SHOWN;
// Leaves out CHALF_SHOWN, which PLAY includes; row 84 adds it back by hand.
constexpr uint16_t END = CHALF_GAMEEND | CHALF_ALLMODES;
constexpr uint16_t E = CHALF_EXHIBITION, S = CHALF_SEASON, F = CHALF_FRANCHISE, T = CHALF_TOURNAMENT;

}  // namespace

// Rows are identified by position, so inserting or reordering one renumbers those after it. Tests
// such as rows 3, 4 and 34 already hold before anything has happened, so they carry END rather
// than PLAY. The averages in rows 81 and 84 use integer division: in row 81, 149 / 5 gives 29 and
// fails, while 150 / 5 gives 30 and passes. The minimum tested first also keeps the divisor from
// being zero.
const ChallengeRec challengetable[CHAL_ROWS] = {
    /* 0 */ {PLAYER(48, 30), PLAY},
    /* 1 */ {PLAYER(49, 20), PLAY},
    /* 2 */ {ROWTEST(own(s) >= 21 && quarter() <= 360), PLAY},
    /* 3 */ {ROWTEST(opp(s) < 8), END},
    /* 4 */ {ROWTEST(!anyplayer(s, 7, 1)), END},
    /* 5 */ {PLAYER(47, 40), PLAY},
    /* 6 */ {PLAYER(53, 40), PLAY},
    /* 7 */ {PLAYER(19, 3), PLAY},
    /* 8 */ {ROWTEST(win(s) && team(s ^ 1).header.teamid == 19 && matchstadium == 11 && matchweather == 3), END},
    /* 9 */ {ROWTEST(win(s) && team(s ^ 1).header.teamid == 14 && matchstadium == 26 && matchweather == 1), END},
    /* 10 */ {ROWTEST(week() != 21 && countplayers(s, ANYPOS, [s](int row) {
                   uint16_t id = team(s).ids[row];
                   // The id range and the category 0 figure must hold for the same player, so both
                   // are tested in one predicate.
                   return id >= CREATEDFIRST && id <= CREATEDLAST && stat(s, row, 0) > 0;
               }) > 0),
              CHALF_RESULT | S | F},
    /* 11 */ {ROWTEST(quarter() != 300), CHALF_GAMEEND | E},
    /* 12 */ {POS(QBS, 6, 2), PLAY},
    /* 13 */ {PLAYER(20, 1), PLAY},
    /* 14 */ {ROWTEST(team(0).header.stadium != matchstadium), CHALF_GAMEEND | E},
    /* 15 */ {PLAYER(23, 1), PLAY},
    /* 16 */ {PLAYER(28, 1), PLAY},
    /* 17 */ {TEAM(0, 200), PLAY},
    /* 18 */ {ROWTEST(win(s)), CHALF_GAMEEND | T},
    /* 19 */ {ROWTEST(countplayers(s, ANYPOS, [s](int row) { return stat(s, row, 13) > 0; }) >= 3), PLAY},
    /* 20 */ {ROWTEST(own(s) >= 40 && quarter() <= 360), PLAY},
    /* 21 */ {PLAYER(10, 100), PLAY},
    /* 22 */ {PLAYER(14, 100), PLAY},
    /* 23 */ {POS(QBS, 5, 300), PLAY},
    /* 24 */ {PLAYER(30, 3), PLAY},
    /* 25 */ {POS(QBS, 6, 4), PLAY},
    /* 26 */ {ROWTEST(win(s)), CHALF_GAMEEND | F},
    /* 27 */ {ROWTEST(win(s) && (ChallengeHooks.seasonkind ? ChallengeHooks.seasonkind() : 0) != 2), CHALF_RESULT | S},
    /* 28 */ {ROWTEST(win(s) && (ChallengeHooks.seasonkind ? ChallengeHooks.seasonkind() : 0) == 2), CHALF_RESULT | S},
    /* 29 */ {ROWTEST(win(s) && round() >= 1), CHALF_RESULT | T},
    /* 30 */ {PLAYER(13, 6), PLAY},
    /* 31 */ {POS(BACKS, 11, 3), PLAY},
    /* 32 */ {ROWTEST(teamstat(s ^ 1, 0) <= 150), END},
    /* 33 */ {POS(QBS, 11, 1), PLAY},
    /* 34 */ {ROWTEST(!anyplayer(s, 12, 1)), END},
    /* 35 */ {ROWTEST(!anyat(s, QBS, 8, 1)), END},
    /* 36 */ {PLAYER(48, 60), PLAY},
    /* 37 */ {ROWTEST(s == 0 && win(0) && week() == 21), CHALF_RESULT | S | F},
    /* 38 */ {ROWTEST(s == 1 && win(1) && week() == 21), CHALF_RESULT | S | F},
    /* 39 */ {POS(ENDS, 15, 2), PLAY},
    /* 40 */ {PLAYER(10, 150), PLAY},
    /* 41 */ {PLAYER(14, 150), PLAY},
    /* 42 */ {POS(QBS, 5, 400), PLAY},
    /* 43 */ {PLAYER(20, 3), PLAY},
    /* 44 */ {PLAYER(23, 2), PLAY},
    /* 45 */ {ROWTEST(sumplayers(s, 28) >= 2), PLAY},
    /* 46 */ {PLAYER(30, 5), PLAY},
    /* 47 */ {PLAYER(22, 3), PLAY},
    /* 48 */ {PLAYER(46, 3), PLAY},
    /* 49 */ {ROWTEST(finalwin(s)), CHALF_RESULT | F},
    /* 50 */ {ROWTEST(finalwin(s)), CHALF_RESULT | S},
    /* 51 */ {PLAYER(33, 8), PLAY},
    /* 52 */ {ROWTEST(round() == 2 && tournamentteams() == 8), CHALF_RESULT | T},
    /* 53 */ {PLAYER(49, 50), PLAY},
    /* 54 */ {ROWTEST(teamstat(s, 8) == 0), END},
    /* 55 */ {ROWTEST(recordsbroken(slot) >= 2), END},
    /* 56 */ {ROWTEST(own(s) >= 55), PLAY},
    /* 57 */ {PLAYER(19, 8), PLAY},
    /* 58 */ {TEAM(0, 400), PLAY},
    /* 59 */ {ROWTEST(countplayers(s, BACKS, [s](int row) { return stat(s, row, 10) > 100 && stat(s, row, 14) > 50; }) > 0),
              PLAY},
    /* 60 */ {PLAYER(10, 200), PLAY},
    /* 61 */ {PLAYER(14, 200), PLAY},
    /* 62 */ {POS(QBS, 5, 500), PLAY},
    /* 63 */ {PLAYER(45, 1), PLAY},
    /* 64 */ {PLAYER(25, 1), PLAY},
    /* 65 */ {TEAM(14, 6), PLAY},
    /* 66 */ {POS(QBS, 4, 25), PLAY},
    /* 67 */ {ROWTEST(finalwin(s) && humancoached(s) && unbeaten(s)), CHALF_RESULT | F},
    /* 68 */ {ROWTEST(finalwin(s) && unbeaten(s)), CHALF_RESULT | S},
    /* 69 */ {POS(QBS, 10, 75), PLAY},
    /* 70 */ {ROWTEST(countplayers(s, ANYPOS, [s](int row) { return stat(s, row, 13) > 0; }) >= 7), PLAY},
    /* 71 */ {ROWTEST(round() == 3 && tournamentteams() == 16), CHALF_RESULT | T},
    /* 72 */ {PLAYER(20, 7), PLAY},
    /* 73 */ {TEAM(0, 650), PLAY},
    /* 74 */ {PLAYER(16, 150), PLAY},
    /* 75 */ {ROWTEST(quarter() < 420 && anyplayer(s, 9, 40)), PLAY},
    /* 76 */ {ROWTEST(atleast(s, BACKS, 10, 100) >= 2), PLAY},
    /* 77 */ {ROWTEST(own(s) - opp(s) >= 50), END},
    /* 78 */ {TEAM(12, 40), PLAY},
    /* 79 */ {PLAYER(53, 55), PLAY},
    /* 80 */ {PLAYER(42, 1), PLAY},
    /* 81 */ {ROWTEST(countplayers(s, QBS, [s](int row) { return stat(s, row, 4) > 4 && stat(s, row, 5) / stat(s, row, 4) > 29; }) > 0),
              END},
    /* 82 */ {ROWTEST(opp(s) == 0 && quarter() == 300), END},
    /* 83 */ {ROWTEST(atleast(s, QBS, 5, 200) >= 2), PLAY},
    /* 84 */ {ROWTEST(countplayers(s, BACKS, [s](int row) { return stat(s, row, 9) > 2 && stat(s, row, 10) / stat(s, row, 9) > 19; }) > 0),
              END | CHALF_SHOWN},
    /* 85 */ {ROWTEST(atleast(s, ENDS, 14, 100) >= 3), PLAY},
    /* 86 */ {PLAYER(44, 200), PLAY},
    /* 87 */ {POS(QBS, 11, 3), PLAY},
    /* 88 */ {ROWTEST(own(s) >= 80), PLAY},
    /* 89 */ {PLAYER(41, 200), PLAY},
    /* 90 */ {PLAYER(49, 80), PLAY},
    /* 91 */ {TEAM(7, 10), PLAY},
    /* 92 */ {ROWTEST(countplayers(s, QBS, [s](int row) { return stat(s, row, 5) > 149 && stat(s, row, 10) > 99; }) > 0), PLAY},
    /* 93 */ {ROWTEST(recordsbroken(slot) >= 4), END},
    /* 94 */ {PLAYER(47, 55), PLAY},
    /* 95 */ {ROWTEST(countplayers(s, QBS, [s](int row) { return stat(s, row, 3) > 4 && stat(s, row, 3) == stat(s, row, 4); }) > 0),
              END},
    /* 96 */ {ROWTEST(finalwin(s) && humancoached(s) && ChallengeHooks.coachtitles && ChallengeHooks.coachtitles(s) > 2),
              CHALF_RESULT | F},
    /* 97 */ {ROWTEST(countplayers(s, BACKS, [s](int row) { return stat(s, row, 10) > 99 && stat(s, row, 14) > 99; }) > 0), PLAY},
    /* 98 */ {TEAM(5, 10), PLAY},
    /* 99 */ {PLAYER(10, 250), PLAY},
};
