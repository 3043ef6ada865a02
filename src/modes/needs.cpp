/*
 * Ranks the league's teams on four season statistics and keeps, for each team, value-sorted lists
 * of the players in the position classes behind each statistic. NEEDS_build fills the shared
 * tables, or NEEDS_restore loads a stored copy, and the rank, starter and weak-group queries then
 * read them. NEEDS_addplayer and NEEDS_removeplayer edit the lists and scale the team's statistic
 * by the change in its starters' mean value. They leave the order of teams alone, so ranks show
 * the change only after NEEDS_sortteams. Until the tables are built, edits do nothing and
 * NEEDS_rank answers NEEDS_TEAMS.
 */
#include "modes/needs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/seasonstats.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"

namespace {

constexpr int NONE = -1;
constexpr uint16_t EMPTY = 0xFFFF;
constexpr int POSITION_GROUPS = 17;

// Each criterion's team statistic and position classes (QB, WR, TE / HB, FB, offensive line /
// defensive line, defensive back / defensive line, linebacker).
constexpr int CRITERION_STAT[NEEDS_CRITERIA] = {1, 2, 24, 25};
// Class 6 stands in both defensive criteria, so such a player is held in two lists and an edit to
// him changes two criterion values.
constexpr int CRITERION_CLASS[NEEDS_CRITERIA][NEEDS_SLOTS] = {{0, 3, 4}, {1, 2, 5}, {6, 8, NONE}, {6, 7, NONE}};
// For criteria 0 and 1 the highest statistic ranks first, for the others the lowest, so rank 0 is
// the best team in either case.
bool descending(int c) { return c < 2; }

// The order in which short position groups are looked at: P, K, TE, FB, G, T, C, SS, FS, WR, ILB,
// OLB, CB, DT, DE, HB, QB.
constexpr int SHORT_ORDER[POSITION_GROUPS] = {16, 15, 4, 2, 6, 5, 7, 14, 13, 3, 11, 10, 12, 9, 8, 1, 0};

NeedsTables tables;
// Guards the contents of the tables: while false they may hold stale data and must not be read.
bool built;

bool teamok(int t) { return t >= 0 && t < NEEDS_TEAMS; }
bool criterionok(int c) { return c >= 0 && c < NEEDS_CRITERIA; }

int playerclass(const PlayerEntry& player) { return POS_class(PLAYER_poscode(player)); }

uint16_t clamp16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF)); }

// The mean starter value of a list; 1 for a list without starters (or worth nothing).
int64_t startermean(int sum, int starters)
{
    // The floor of 1 matters because rescale divides by one mean and multiplies by the other: a
    // zero would fault or wipe out the statistic.
    int64_t mean = starters > 0 ? sum / starters : 0;
    return mean > 0 ? mean : 1;
}

int starters(int list) { return std::popcount(unsigned(tables.startermask[list])); }

// The team's entry of a criterion's value array (the one its ranking byte names).
uint16_t* criterionvalueof(int t, int c)
{
    // The value arrays are ordered by rank, not by team, so the team has to be looked up in the
    // ranking first.
    for (int r = 0; r < NEEDS_TEAMS; r++)
        if (tables.ranking[c][r] == t)
            return &tables.criterionvalue[c][r];
    return nullptr;
}

// Scales t's criterion value by the change of a list's mean starter value.
void rescale(int t, int c, int64_t oldmean, int64_t newmean)
{
    uint16_t* value = criterionvalueof(t, c);
    if (!value)
        return;
    // Better starters improve the statistic in its own direction. A mean going from 75 to 80 turns
    // 3000 into 3200 where high is best, and 3200 into 3000 where low is best. The 64-bit product
    // is clamped back to 16 bits.
    int64_t v = *value;
    *value = clamp16(descending(c) ? v * newmean / oldmean : v * oldmean / newmean);
}

bool isstarter(int list, int entry) { return tables.startermask[list] >> entry & 1; }

// Sorts a list by value, best first, ids and starter bits moving along.
void sortlist(int list)
{
    int n = tables.count[list];
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && tables.values[list][j] > tables.values[list][j - 1]; j--) {
            std::swap(tables.values[list][j], tables.values[list][j - 1]);
            std::swap(tables.ids[list][j], tables.ids[list][j - 1]);
            uint16_t mask = tables.startermask[list];
            uint16_t a = mask >> j & 1, b = mask >> (j - 1) & 1;
            // Clears both bits and writes them back exchanged, so the starter bit follows its
            // player: with j = 2, mask 100 becomes 010 (binary).
            mask = uint16_t((mask & ~(3u << (j - 1))) | a << (j - 1) | b << j);
            tables.startermask[list] = mask;
        }
}

// Inserts a bit at `at`, the higher ones moving up; removes one, the higher ones moving down.
uint16_t insertbit(uint16_t mask, int at, bool bit)
{
    // Example in binary: inserting a 0 at bit 1 of 0110 gives 1100, as everything from bit 1 up
    // moves one place.
    uint16_t low = uint16_t(mask & ((1u << at) - 1));
    uint16_t high = uint16_t((mask >> at) << (at + 1));
    return uint16_t(low | high | (bit ? 1u << at : 0));
}
uint16_t removebit(uint16_t mask, int at)
{
    // Example in binary: removing bit 2 of 1101 gives 101, as the old bit 3 drops into its place.
    uint16_t low = uint16_t(mask & ((1u << at) - 1));
    return uint16_t(low | (mask >> (at + 1)) << at);
}

}  // namespace

int NEEDS_value(const PlayerEntry& player)
{
    // Adding 50 rounds to the nearest whole value: at weight 40, an overall of 73 gives 29 and 74
    // gives 30.
    return (DEV_overall(player) * POS_classweight(playerclass(player)) + 50) / 100;
}

NeedsTables* FRAN_getneeds() { return built ? &tables : nullptr; }

// Only the flag is dropped; the old contents stay until the next build or restore overwrites them.
void NEEDS_free() { built = false; }

void NEEDS_store(uint8_t* block)
{
    // The block must have room for NEEDS_STOREDSIZE bytes. With no tables it stays all zero, and
    // NEEDS_restore then refuses it for its missing marker.
    std::memset(block, 0, NEEDS_STOREDSIZE);
    if (!built)
        return;
    block[0] = 1;
    std::memcpy(block + 4, &tables, sizeof tables);
}

bool NEEDS_restore(const uint8_t* block)
{
    uint32_t marker = 0;
    std::memcpy(&marker, block, 4);
    if (marker != 1)
        return false;
    // Checked in a separate copy, so a refused block leaves the current tables and flag as they
    // were.
    static NeedsTables stored;
    std::memcpy(&stored, block + 4, sizeof stored);
    // A starter bit at or beyond the count would name an empty entry: with count 3, mask 1000
    // (binary) leaves 1 after the shift and is refused.
    for (int list = 0; list < NEEDS_LISTS; list++)
        if (stored.count[list] > NEEDS_LISTSIZE || stored.startermask[list] >> stored.count[list])
            return false;
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        uint32_t seen = 0;
        for (int r = 0; r < NEEDS_TEAMS; r++) {
            int t = stored.ranking[c][r];
            if (t == 255)
                continue;
            // A team may hold only one rank per criterion; 255 marks an unfilled rank and was let
            // through above.
            if (t >= NEEDS_TEAMS || seen >> t & 1)
                return false;
            seen |= 1u << t;
        }
    }
    tables = stored;
    built = true;
    return true;
}

void NEEDS_build()
{
    PIDX_open();
    std::memset(&tables, 0, sizeof tables);
    // Filling with 0xFF makes each id EMPTY and each ranking byte 255, since 0 is a valid team
    // number.
    std::memset(tables.ids, 0xFF, sizeof tables.ids);
    std::memset(tables.ranking, 0xFF, sizeof tables.ranking);
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        for (int t = 0; t < NEEDS_TEAMS; t++) {
            tables.criterionvalue[c][t] = clamp16(STAT_seasonslot(t, CRITERION_STAT[c]));
            // Value and team start out at the same index; NEEDS_sortteams relies on this pairing
            // and moves both together.
            tables.ranking[c][t] = uint8_t(t);
        }
    static TeamRecord team;
    for (int t = 0; t < NEEDS_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), team.ids);
        TEAM_loadplayers(uint16_t(t), team.ids, team.players);
        // Has to come before the values are taken, because NEEDS_value below reads the records in
        // team.players.
        DEV_projectrookies(t, team);
        for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
            const PlayerEntry& p = team.players[s];
            int cls = playerclass(p);
            for (int c = 0; c < NEEDS_CRITERIA; c++) {
                int k = NEEDS_findslot(c, cls);
                if (k == 255)
                    continue;
                int list = NEEDS_list(t, c, k);
                int n = tables.count[list];
                if (n >= NEEDS_LISTSIZE)
                    continue;
                tables.ids[list][n] = team.ids[s];
                tables.values[list][n] = uint16_t(NEEDS_value(p));
                tables.count[list] = uint8_t(n + 1);
                if (DEV_isregular(team.ids[s], cls)) {
                    // The bit marks the entry's position before sorting; sortlist later moves it
                    // along with the player.
                    tables.startermask[list] |= uint16_t(1u << n);
                    tables.startersum[list] = clamp16(tables.startersum[list] + tables.values[list][n]);
                }
            }
        }
    }
    for (int list = 0; list < NEEDS_LISTS; list++)
        sortlist(list);
    built = true;
    // The ranking is read as soon as the tables exist: order it now.
    NEEDS_sortteams();
    PIDX_close();
}

void NEEDS_sortteams()
{
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        uint16_t* v = tables.criterionvalue[c];
        uint8_t* team = tables.ranking[c];
        for (int i = 0; i < NEEDS_TEAMS; i++)
            for (int j = i + 1; j < NEEDS_TEAMS; j++) {
                // Strict comparisons leave equal values unswapped. Each swap moves the team byte
                // too, or criterionvalueof would find another team's value.
                bool swap = descending(c) ? v[j] > v[i] : v[j] < v[i];
                if (swap) {
                    std::swap(v[i], v[j]);
                    std::swap(team[i], team[j]);
                }
            }
    }
}

void NEEDS_addplayer(int t, const PlayerEntry& player, uint16_t id, int slot)
{
    if (!built || !teamok(t))
        return;
    // Works on a copy because the projection below changes the ratings, and the caller's record
    // must stay as it is.
    PlayerEntry p = player;
    if (DEV_phase(p) == DEVPHASE_DEVELOPING) {
        const FranchiseRec* r = FRAN_get();
        // The low six bits of the contract word steer the projection; 31 stands in when there is
        // no franchise or the slot is out of range.
        int code = r && slot >= 0 && slot < ROSTER_SLOTS ? int(r->contracts[t][slot] & 0x3F) : 31;
        int years = DEV_growthyears(p.careercurve) - p.ratings[RATING_YEARSPRO];
        if (years > 0)
            DEV_projectyears(p, code, years);
    }
    int value = NEEDS_value(p);
    int cls = playerclass(p);
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        int k = NEEDS_findslot(c, cls);
        if (k == 255)
            continue;
        int list = NEEDS_list(t, c, k);
        int n = tables.count[list];
        if (n >= NEEDS_LISTSIZE)
            continue;
        int at = 0;
        // Stops after equal values, so a newcomer goes behind players worth the same and the list
        // stays best first.
        while (at < n && tables.values[list][at] >= value)
            at++;
        for (int e = n; e > at; e--) {
            tables.ids[list][e] = tables.ids[list][e - 1];
            tables.values[list][e] = tables.values[list][e - 1];
        }
        tables.ids[list][at] = id;
        tables.values[list][at] = uint16_t(value);
        tables.count[list] = uint8_t(n + 1);
        // The mask has to shift with the entries. The newcomer's bit goes in as 0, which keeps him
        // out of the search for the weakest starter.
        tables.startermask[list] = insertbit(tables.startermask[list], at, false);
        int weakest = 0x10000;
        for (int e = 0; e <= n; e++)
            if (isstarter(list, e))
                weakest = std::min<int>(weakest, tables.values[list][e]);
        int before = starters(list);
        // He becomes a starter if the list had none or he beats the weakest one. Nobody loses his
        // bit, so the starter count rises by one: starters worth 80 and 70 plus a newcomer worth
        // 90 move the mean from 75 to 80.
        if (before == 0 || weakest < value) {
            int64_t oldmean = startermean(tables.startersum[list], before);
            tables.startermask[list] = uint16_t(tables.startermask[list] | 1u << at);
            tables.startersum[list] = clamp16(tables.startersum[list] + value);
            rescale(t, c, oldmean, startermean(tables.startersum[list], before + 1));
        }
    }
}

void NEEDS_removeplayer(int t, const PlayerEntry&, uint16_t id)
{
    if (!built || !teamok(t))
        return;
    // Searches each list by id instead of using the player's class, so the record passed in is not
    // needed.
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        for (int k = 0; k < NEEDS_SLOTS; k++) {
            int list = NEEDS_list(t, c, k);
            int at = NEEDS_findplayer(t, id, c, k);
            if (at < 0)
                continue;
            if (isstarter(list, at)) {
                int before = starters(list);
                int64_t oldmean = startermean(tables.startersum[list], before);
                tables.startermask[list] = removebit(tables.startermask[list], at);
                // Must run before the entries close up below, while index `at` still holds the
                // leaving player's value.
                tables.startersum[list] = clamp16(int(tables.startersum[list]) - tables.values[list][at]);
                // With the last starter gone the new mean is 1: a lone starter worth 60 takes a
                // high-is-best 3000 down to 50, and a later one worth 60 brings it back to 3000.
                rescale(t, c, oldmean, startermean(tables.startersum[list], before - 1));
            } else {
                tables.startermask[list] = removebit(tables.startermask[list], at);
            }
            int n = tables.count[list];
            for (int e = at; e + 1 < n; e++) {
                tables.ids[list][e] = tables.ids[list][e + 1];
                tables.values[list][e] = tables.values[list][e + 1];
            }
            // Puts the freed last entry back to the empty state that NEEDS_build sets up.
            tables.ids[list][n - 1] = EMPTY;
            tables.values[list][n - 1] = 0;
            tables.count[list] = uint8_t(n - 1);
        }
}

int NEEDS_classslot(const PlayerEntry& player, int c)
{
    int k = NEEDS_findslot(c, playerclass(player));
    return k == 255 ? -1 : k;
}

int NEEDS_slotclass(int c, int k)
{
    return criterionok(c) && k >= 0 && k < NEEDS_SLOTS ? CRITERION_CLASS[c][k] : -1;
}

int NEEDS_findslot(int c, int cls)
{
    // Without the test for a negative class, -1 would match the NONE entries and return an unused
    // slot.
    if (!criterionok(c) || cls < 0)
        return 255;
    for (int k = 0; k < NEEDS_SLOTS; k++)
        if (CRITERION_CLASS[c][k] == cls)
            return k;
    return 255;
}

// Ranks count from 0, the best. NEEDS_TEAMS, one past the last rank, is the answer for an unknown
// team or criterion or when nothing is built.
int NEEDS_rank(int t, int c)
{
    if (!built || !criterionok(c))
        return NEEDS_TEAMS;
    for (int r = 0; r < NEEDS_TEAMS; r++)
        if (tables.ranking[c][r] == t)
            return r;
    return NEEDS_TEAMS;
}

int NEEDS_averagerank(int t)
{
    int sum = 0;
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        sum += NEEDS_rank(t, c);
    return sum / NEEDS_CRITERIA;
}

bool NEEDS_rankbelow(int t, int c, int n) { return NEEDS_rank(t, c) < n; }
// Here n is a place counted from 1: n = 21 accepts rank 20 and worse. A team without a rank also
// passes as long as n - 1 does not exceed NEEDS_TEAMS.
bool NEEDS_rankatleast(int t, int c, int n) { return NEEDS_rank(t, c) >= n - 1; }

// Averages only the criteria that use the class, rounding down: ranks 10 and 15 give 12. The
// result is -1 when no criterion uses it.
int NEEDS_classrank(int t, int cls)
{
    int sum = 0, criteria = 0;
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        if (NEEDS_findslot(c, cls) != 255) {
            sum += NEEDS_rank(t, c);
            criteria++;
        }
    return criteria ? sum / criteria : -1;
}

int NEEDS_weakestslot(int t, int c)
{
    if (!built || !teamok(t) || !criterionok(c))
        return 0;
    int best = 0, smallest = 0;
    for (int k = 0; k < NEEDS_SLOTS; k++) {
        int sum = tables.startersum[NEEDS_list(t, c, k)];
        // Compares sums, not means, and passes over slots without starter value; slot 0 is the
        // answer when no slot has any.
        if (sum > 0 && (smallest == 0 || sum < smallest)) {
            smallest = sum;
            best = k;
        }
    }
    return best;
}

int NEEDS_findplayer(int t, uint16_t id, int c, int k)
{
    if (!built || !teamok(t) || !criterionok(c) || k < 0 || k >= NEEDS_SLOTS)
        return -1;
    int list = NEEDS_list(t, c, k);
    for (int e = 0; e < tables.count[list] && e < NEEDS_LISTSIZE; e++)
        if (tables.ids[list][e] == id)
            return e;
    return -1;
}

int NEEDS_laststarter(int t, int c, int k)
{
    if (!built || !teamok(t) || !criterionok(c) || k < 0 || k >= NEEDS_SLOTS)
        return -1;
    uint16_t mask = tables.startermask[NEEDS_list(t, c, k)];
    // Lists are sorted best first, so the highest set bit is the least valuable starter: mask 0111
    // has 13 leading zeros and gives entry 2.
    return mask ? 15 - std::countl_zero(mask) : -1;
}

int NEEDS_walkbad(int t, int* cursor, int n)
{
    int found = -1, position = 0;
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        int r = NEEDS_rank(t, c);
        if (r >= NEEDS_TEAMS || r < n - 1)
            continue;
        // Gives later criteria higher positions. With n = 21 and rank 25 throughout, criteria 0 to
        // 3 sit at 25, 35, 45 and 55; the last one below the cursor wins, so repeated calls go
        // from criterion 3 down to 0.
        int p = (31 - n) * c + r;
        if (p < *cursor) {
            found = c;
            position = p;
        }
    }
    *cursor = found < 0 ? NEEDS_WALKEND : position;
    return found;
}

int NEEDS_walkgood(int t, int* cursor, int n)
{
    int found = -1, position = 0;
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        int r = NEEDS_rank(t, c);
        if (r >= n)
            continue;
        // As r is below n, each criterion has its own band of n positions: n = 10, criterion 2 and
        // rank 4 give 24.
        int p = n * c + r;
        if (p > *cursor) {
            found = c;
            position = p;
        }
    }
    *cursor = found < 0 ? NEEDS_WALKEND : position;
    return found;
}

int NEEDS_shortgroup(const int* counts, int minweight, uint32_t done)
{
    // The first match in SHORT_ORDER wins, however large the other shortages are. Bits set in
    // `done` exclude groups, and null counts yield no group.
    for (int g : SHORT_ORDER)
        if (!(done >> g & 1) && POS_valueweight(g) >= minweight && counts && counts[g] < ROSTER_mincount(g))
            return g;
    return NEEDS_NOGROUP;
}

int NEEDS_criteriongroup(int t, const int* counts, int minweight)
{
    const int n = 21;
    // For n = 21 this is 71, above the highest position the walk can give (60), so no criterion is
    // skipped at the start.
    int cursor = 155 - 4 * n;
    // Each criterion has a class in slot 0, so the first one found decides. The walk thus tests
    // whether the team is 21st or worse in some criterion, and the group itself comes from the
    // roster counts alone.
    for (int c = NEEDS_walkbad(t, &cursor, n); c >= 0; c = NEEDS_walkbad(t, &cursor, n))
        if (NEEDS_slotclass(c, 0) >= 0)
            return NEEDS_shortgroup(counts, minweight, 0);
    return NEEDS_NOGROUP;
}

int NEEDS_weakestgroup(int t, int minweight, int n, int* cursor, uint32_t done)
{
    if (!built || !teamok(t))
        return NEEDS_NOGROUP;
    // The caller keeps the cursor between calls: each call goes on with the next weak criterion,
    // and one made after the end starts over.
    if (*cursor == NEEDS_WALKEND)
        *cursor = 155 - 4 * n;
    for (int c = NEEDS_walkbad(t, cursor, n); c >= 0; c = NEEDS_walkbad(t, cursor, n))
        for (int k = 0; k < NEEDS_SLOTS; k++) {
            int cls = NEEDS_slotclass(c, k);
            if (cls < 0)
                continue;
            int list = NEEDS_list(t, c, k);
            int best = NEEDS_NOGROUP, bestscore = 0;
            for (int g = 0; g < POSITION_GROUPS; g++) {
                if (POS_groupclass(g) != cls || (done >> g & 1) || POS_valueweight(g) < minweight)
                    continue;
                // Adds up all listed players of the group, not just starters. A group with nobody
                // listed scores 0 and so counts as weakest.
                int score = 0;
                for (int e = 0; e < tables.count[list] && e < NEEDS_LISTSIZE; e++) {
                    const PlayerEntry* p = ROST_player(tables.ids[list][e]);
                    if (p && POS_rostergroup(PLAYER_poscode(*p)) == g)
                        score += tables.values[list][e];
                }
                // The first eligible group is taken whatever its score; on a tie the lower group
                // number stays.
                if (best == NEEDS_NOGROUP || score < bestscore) {
                    best = g;
                    bestscore = score;
                }
            }
            // Returning here leaves the criterion's later slots unexamined, as the cursor has
            // already moved to this criterion and the next call looks past it.
            if (best != NEEDS_NOGROUP)
                return best;
        }
    return NEEDS_NOGROUP;
}
