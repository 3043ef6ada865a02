/*
 * Builds a season of 248 games over 17 weeks for 31 teams by randomised search. A pool of away and
 * home pairs is derived from conference, division, place and year, and the byes are drawn once.
 * Weeks are then filled in order from the pool; a week that cannot be completed goes back with
 * some earlier weeks, or the whole season restarts. When all pairings stand, a separate pass
 * assigns kick-off slots and sorts each week. The caller's schedule is written only after the
 * search succeeds, so a failure leaves it as it was.
 */
#include "modes/schedule.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/debug.h"
#include "engine/random.h"
#include "league/gameteams.h"
#include "modes/seasonrec.h"
#include "modes/standings.h"

namespace {

constexpr int NONE = -1;

// The counts add up to 248, the size of the pool, so filling all the weeks empties it. A week of
// 15 games leaves one of the 31 teams idle and a week of 14 leaves three; drawbyes hands out
// exactly these numbers, so the two must change together.
constexpr uint8_t GamesPerWeek[SCHD_WEEKS] = {15, 15, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15};
constexpr uint8_t HolidayWeek[SCHD_MAXYEAR + 1] = {11, 12, 12, 13, 13, 12, 12, 12, 12, 12, 12, 11, 12, 12, 13,
                                                   12, 12, 12, 12, 12, 13, 12, 11, 12, 13, 13, 12, 12, 11, 12};
// Teams whose home games kick off in the late Sunday slot.
constexpr uint8_t LateRegion[SCHD_TEAMS] = {0, 0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 2, 0,
                                            0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0};
// The other conference's division a division meets, by (conference x 3 + division) x 3 + year mod 3.
constexpr uint8_t OtherDivision[18] = {0, 1, 2, 2, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 1, 1, 2, 0};
// Interconference rotation of each team, three tables chosen by (year - 1) mod 3.
constexpr uint8_t Rotation[3][SCHD_TEAMS] = {
    {3, 2, 1, 4, 6, 5, 5, 2, 1, 2, 1, 3, 2, 2, 1, 4, 5, 5, 2, 1, 4, 4, 5, 3, 4, 3, 5, 3, 1, 3, 4},
    {3, 3, 2, 1, 6, 4, 4, 3, 2, 3, 1, 4, 2, 4, 2, 5, 2, 5, 5, 1, 1, 1, 4, 3, 5, 3, 5, 5, 1, 4, 2},
    {4, 3, 4, 4, 6, 5, 3, 1, 2, 3, 1, 1, 4, 3, 1, 2, 5, 5, 3, 2, 5, 2, 3, 4, 2, 5, 2, 5, 1, 4, 1}};
// Places met across the conferences by the six-team division (rows by place, conference 1) and by
// the teams meeting it (rows by place, conference 0).
constexpr uint8_t PlacesX[7][4] = {{2, 0, 0, 0}, {2, 1, 3, 4}, {1, 2, 5, 3}, {1, 0, 4, 2},
                                   {0, 1, 3, 5}, {2, 0, 5, 4}, {0, 3, 4, 5}};
constexpr uint8_t PlacesY[6][4] = {{0, 3, 4, 5}, {1, 2, 4, 3}, {2, 1, 3, 5}, {2, 1, 6, 4}, {1, 3, 5, 6}, {4, 2, 6, 5}};
// Intra-conference opponents by place: division and place rows of conference 0 (permuted by the
// year) and of conference 1 (row place + 6 x division).
constexpr uint8_t Div0[3][4] = {{2, 1, 1, 2}, {0, 2, 2, 0}, {1, 0, 0, 1}};
constexpr uint8_t Place0[6][4] = {{1, 1, 2, 3}, {2, 2, 4, 1}, {3, 3, 1, 5}, {4, 4, 5, 2}, {5, 5, 3, 4}, {0, 0, 0, 0}};
// Only columns 0 and 2 are compared, and the year does not permute these rows. A 255 matches no
// valid division, so such a column adds no home game.
constexpr uint8_t Div1[18][4] = {{0, 0, 0, 0}, {1, 2, 2, 2}, {1, 2, 2, 2}, {1, 2, 2, 1}, {1, 2, 2, 1}, {1, 2, 2, 1},
                                 {255, 255, 255, 255}, {2, 0, 255, 255}, {2, 0, 255, 255}, {2, 0, 255, 2},
                                 {2, 0, 0, 255}, {2, 0, 255, 2}, {0, 2, 0, 255}, {0, 1, 0, 0}, {0, 1, 0, 0},
                                 {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}};
constexpr uint8_t Place1[18][4] = {{255, 255, 255, 255}, {1, 1, 3, 2}, {2, 2, 5, 1}, {3, 3, 2, 4}, {4, 4, 1, 6},
                                   {5, 5, 4, 6}, {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0},
                                   {4, 4, 3, 0}, {5, 5, 0, 3}, {4, 5, 5, 0}, {1, 1, 2, 4}, {2, 2, 1, 3},
                                   {3, 3, 5, 1}, {4, 4, 3, 5}, {5, 5, 6, 2}};
// Order of the kick-off slots 0..11 within a week, and the listing key of each away team.
constexpr uint8_t SlotOrder[12] = {7, 8, 10, 12, 14, 1, 2, 3, 4, 5, 6, 9};
// The keys are all different, so two games in the same slot have a fixed order that does not
// depend on how the search placed them.
constexpr uint8_t ListingKey[SCHD_TEAMS] = {6, 7, 4, 9, 11, 29, 1, 26, 15, 13, 8, 16, 23, 2, 27, 20,
                                            14, 21, 10, 30, 12, 5, 18, 22, 25, 3, 31, 19, 28, 24, 17};

// These numbers index SlotOrder and end up in the upper four bits of a byte, so 15 is the highest
// usable value. Slots 1 to 4 also have variants 11 higher, 12 to 15, given after the sort.
constexpr int SLOT_EARLY = 1, SLOT_LATE = 2, SLOT_SUNDAYNIGHT = 3, SLOT_MONDAY = 4, SLOT_HOLIDAY1 = 5,
              SLOT_HOLIDAY2 = 6, SLOT_THURSDAY = 7, SLOT_SATURDAY1 = 9, SLOT_SATURDAY2 = 11;

// One game of a week. A node of NONE marks an unused entry, and the other loops test it before
// using the teams as indices.
struct Entry {
    int16_t away = NONE, home = NONE, slot = NONE;
    int16_t node = NONE;
};
// A pool game in a doubly linked list held in an array. Its index stays valid after it is
// unlinked, which lets a week entry hand the same node back later.
struct Node {
    int16_t away, home;
    int16_t prev, next;
};

// Callers use the result as an index from 0 to n - 1. Every call advances the random stream, so
// adding or dropping a draw changes the schedules that follow.
uint32_t draw(uint32_t n) { return RAND_range(1, n, RAND_HERE); }

// Good for one run: count is not reset, and bye, balance and placed hold nothing usable until run
// has prepared them. The league is kept by reference and must outlive the object.
class Generator {
public:
    Generator(const SchdLeague& league, int year) : league(league), year(year), holiday(HolidayWeek[year]) {}

    bool run(ScheduleEntry (*out)[16], const char** why, void (*step)());

private:
    const SchdLeague& league;
    int year, holiday;
    Entry weeks[SCHD_WEEKS][16];
    Node nodes[SCHD_GAMES];
    int count = 0;
    int head = NONE, tail = NONE;
    int bye[SCHD_TEAMS];
    int balance[SCHD_TEAMS];
    bool placed[SCHD_TEAMS];
    bool hosted1517 = false;

    bool valid(int t) const { return league.conference[t] < 2 && league.division[t] < 3; }
    bool add(int away, int home);
    bool makepool(const char** why);
    void link(int n);
    void unlink(int n);
    void shuffle();
    void drawbyes();
    bool fits(const Node& n, int w) const;
    bool fillweek(int w);
    void place(int w, int e, int n);
    void undo(int from, int to);
    void recomputebalance(int upto);
    void kickoffs();
};

bool Generator::add(int away, int home)
{
    if (count >= SCHD_GAMES)
        return false;
    nodes[count] = {int16_t(away), int16_t(home), NONE, NONE};
    count++;
    return true;
}

// Collects the games from the host's side, so a pairing is entered once by whoever is at home. The
// tables fit only certain division sizes and places; a mismatch shows up as a wrong total or a
// team without 16 games, and the checks at the end refuse it. The reason is set in advance for the
// plain false returns.
bool Generator::makepool(const char** why)
{
    *why = "the alignment does not give 248 games";
    for (int t = 0; t < SCHD_TEAMS; t++)
        if (!valid(t)) {
            *why = "a team has no conference or division";
            return false;
        }
    // Division rivals, home and away.
    for (int a = 0; a < SCHD_TEAMS; a++)
        for (int b = 0; b < SCHD_TEAMS; b++)
            if (a != b && league.conference[a] == league.conference[b] && league.division[a] == league.division[b] &&
                !add(a, b))
                return false;
    // Interconference games: each team hosts the teams of the other conference's division of
    // the year that its rotated pattern (or its place row) chooses.
    const uint8_t* rotation = Rotation[(year - 1) % 3];
    for (int i = 0; i < SCHD_TEAMS; i++) {
        int c = league.conference[i], d = league.division[i], r = league.place[i];
        // Example: conference 1, division 1 in year 4 reads entry (3 + 1) x 3 + 1 = 13, which is
        // division 0. Conference 0, division 0 reads entry 1 that year and gets division 1, so
        // both sides agree.
        int o = OtherDivision[(c * 3 + d) * 3 + year % 3];
        // Element 0 is the year's parity, used as a column of the place rows. Elements 1 to 5 are
        // the pattern looked up by the opponent's rotation number, where 0 means a home game;
        // element 6 stays 255, so a team with number 6 is not met this way.
        uint8_t w[7] = {uint8_t(year & 1), 0, 1, 0, 1, 2, 255};
        if (c == 0)
            std::memcpy(w + 1, "\1\0\1\0\2", 5);
        // The pattern moves on one step every three years. Example for conference 1: number 3 in
        // year 1 gives (3 - 1 + 5 - 1) % 5 = 1, turning 0 1 0 1 2 into 1 0 1 2 0, so the host
        // meets opponents numbered 2 and 5.
        int left = (rotation[i] - 1 + 5 - ((year + 3) / 3) % 5) % 5;
        std::rotate(w + 1, w + 1 + left, w + 6);
        bool byplace = (c == 1 && d == 1) || (c == 0 && o == 1);
        const uint8_t* row = nullptr;
        if (byplace) {
            if (c == 1 && r < 7)
                row = PlacesX[r];
            else if (c == 0 && r < 6)
                row = PlacesY[r];
            else
                continue;
        }
        // Odd years read columns 1 and 3 of the place row, even years 0 and 2. For the conference
        // 1 team in place 2 the row is 1 2 5 3: places 2 and 3 in odd years, 1 and 5 in even ones.
        int y = year & 1 ? 3 : 2;
        for (int j = 0; j < SCHD_TEAMS; j++) {
            if (league.conference[j] == c || league.division[j] != o)
                continue;
            bool meets = byplace ? league.place[j] == row[w[0]] || league.place[j] == row[y]
                                 : w[std::min<int>(rotation[j], 6)] == 0;
            if (meets && !add(j, i))
                return false;
        }
    }
    // Intra-conference games by place.
    for (int i = 0; i < SCHD_TEAMS; i++) {
        int c = league.conference[i], d = league.division[i], r = league.place[i];
        uint8_t divrow[4], placerow[4];
        if (c == 0) {
            if (r < 1 || r > 6)
                continue;
            std::memcpy(divrow, Div0[d], 4);
            std::memcpy(placerow, Place0[r - 1], 4);
            // The division pairs swap every year and the place pairs every second year, a cycle of
            // four years. Example: division 0, place 1 in year 2 has its divisions back at 2 1 1 2
            // and its places at 1 1 3 2, so it hosts place 1 of division 2 and place 3 of division
            // 1.
            for (int k = 0; k < year; k++) {
                std::swap(divrow[0], divrow[1]);
                std::swap(divrow[2], divrow[3]);
                if (k % 2 == 0) {
                    std::swap(placerow[0], placerow[1]);
                    std::swap(placerow[2], placerow[3]);
                }
            }
        } else {
            if (r + 6 * d >= 18)
                continue;
            std::memcpy(divrow, Div1[r + 6 * d], 4);
            std::memcpy(placerow, Place1[r + 6 * d], 4);
        }
        for (int j = 0; j < SCHD_TEAMS; j++) {
            if (j == i || league.conference[j] != c)
                continue;
            bool meets = (league.division[j] == divrow[0] && league.place[j] == placerow[0]) ||
                         (league.division[j] == divrow[2] && league.place[j] == placerow[2]);
            if (meets && !add(j, i))
                return false;
        }
    }
    if (count != SCHD_GAMES)
        return false;
    // A total of 248 could still hide one team with 17 games and another with 15, so the games are
    // also counted per team.
    int games[SCHD_TEAMS] = {};
    for (int n = 0; n < count; n++) {
        if (nodes[n].away == nodes[n].home)
            return false;
        games[nodes[n].away]++;
        games[nodes[n].home]++;
    }
    for (int t = 0; t < SCHD_TEAMS; t++)
        if (games[t] != 16) {
            *why = "a team does not get 16 games";
            return false;
        }
    for (int n = 0; n < count; n++)
        link(n);
    shuffle();
    return true;
}

void Generator::link(int n)
{
    nodes[n].prev = int16_t(tail);
    nodes[n].next = NONE;
    if (tail != NONE)
        nodes[tail].next = int16_t(n);
    else
        head = n;
    tail = n;
}

void Generator::unlink(int n)
{
    // The caller must pass a node that is in the list: for one already taken out, both links are
    // NONE and the head and tail would be lost.
    Node& node = nodes[n];
    if (node.prev != NONE)
        nodes[node.prev].next = node.next;
    else
        head = node.next;
    if (node.next != NONE)
        nodes[node.next].prev = node.prev;
    else
        tail = node.prev;
    node.prev = node.next = NONE;
}

// Each position of the pool exchanges its two teams with a drawn position.
void Generator::shuffle()
{
    // Only the teams move; the links stay. Nodes already placed in a week are not in the list and
    // so are not touched, which keeps the node numbers in the week entries valid.
    int order[SCHD_GAMES];
    int n = 0;
    for (int k = head; k != NONE && n < SCHD_GAMES; k = nodes[k].next)
        order[n++] = k;
    for (int k = 0; k < n; k++) {
        int other = int(draw(uint32_t(n)));
        if (other != k) {
            std::swap(nodes[order[k]].away, nodes[order[other]].away);
            std::swap(nodes[order[k]].home, nodes[order[other]].home);
        }
    }
}

void Generator::drawbyes()
{
    // Hands out 31 byes: one in each of the 17 weeks, then two more in each of weeks 2 to 8. The
    // barred cases keep teams 10 and 18 playing in the holiday week and teams 15 and 17 playing
    // from week 14 on, where kickoffs looks for their games.
    std::fill(bye, bye + SCHD_TEAMS, NONE);
    auto give = [&](int w) {
        auto allowed = [&](int t) {
            return bye[t] == NONE && !(w == holiday && (t == 10 || t == 18)) && !(w > 13 && (t == 15 || t == 17));
        };
        // Draws until an allowed team comes up; the bound only guards against a stream that
        // never reaches one (every pass leaves allowed teams).
        for (int tries = 0; tries < 100000; tries++) {
            int t = int(draw(SCHD_TEAMS));
            if (allowed(t)) {
                bye[t] = w;
                return;
            }
        }
        for (int t = 0; t < SCHD_TEAMS; t++)
            if (allowed(t)) {
                bye[t] = w;
                return;
            }
    };
    for (int w = 0; w < SCHD_WEEKS; w++)
        give(w);
    // These weeks come before any holiday week and before week 14, so no team is barred here and
    // whoever is left can take the bye.
    for (int pass = 0; pass < 2; pass++)
        for (int w = 2; w <= 8; w++)
            give(w);
}

// Tells whether a game may go into week w, given the games already placed there. It relies on
// placed and hosted1517 for this week and on balance covering all earlier weeks.
bool Generator::fits(const Node& n, int w) const
{
    int a = n.away, h = n.home;
    if (bye[a] == w || bye[h] == w || placed[a] || placed[h])
        return false;
    // Teams 10 and 18 must both be at home in the holiday week, so a game between the two is
    // refused as well.
    if (w == holiday && (a == 10 || a == 18))
        return false;
    // A positive balance is a run of home games, a negative one a run of away games. A team at -3
    // cannot travel again and one at 3 cannot host again, so runs end at three.
    if (balance[a] <= -3 || balance[h] >= 3)
        return false;
    // Through week 14 teams 15 and 17 do not both host in the same week. The test is dropped when
    // either has its bye, since there is then no clash.
    if (w <= 14 && bye[15] != w && bye[17] != w && (h == 15 || h == 17) && hosted1517)
        return false;
    // The same pairing at the same ground is barred two weeks running; the return game with the
    // sides exchanged is allowed.
    if (w > 0)
        for (const Entry& e : weeks[w - 1])
            if (e.away == a && e.home == h)
                return false;
    return true;
}

void Generator::place(int w, int e, int n)
{
    int a = nodes[n].away, h = nodes[n].home;
    weeks[w][e] = {int16_t(a), int16_t(h), NONE, int16_t(n)};
    placed[a] = placed[h] = true;
    // A change of side starts a new run at 1 or -1: after two home games, an away game takes the
    // balance from 2 to -1.
    balance[a] = balance[a] > 0 ? -1 : balance[a] - 1;
    balance[h] = balance[h] < 0 ? 1 : balance[h] + 1;
    if (h == 15 || h == 17)
        hosted1517 = true;
    unlink(n);
}

// The most constrained fitting game first: the fewest other fitting games that share a team.
bool Generator::fillweek(int w)
{
    // Returns false with the week partly filled; the caller must then undo it, which also repairs
    // the balances.
    std::fill(placed, placed + SCHD_TEAMS, false);
    hosted1517 = false;
    for (int e = 0; e < GamesPerWeek[w]; e++) {
        // Counted afresh for each entry, because placing a game rules out every other game of its
        // two teams.
        int teamfits[SCHD_TEAMS] = {};
        uint8_t pairfits[SCHD_TEAMS][SCHD_TEAMS] = {};
        bool fit[SCHD_GAMES] = {};
        for (int n = head; n != NONE; n = nodes[n].next)
            if ((fit[n] = fits(nodes[n], w))) {
                int a = nodes[n].away, h = nodes[n].home;
                teamfits[a]++;
                teamfits[h]++;
                pairfits[std::min(a, h)][std::max(a, h)]++;
            }
        int best = NONE, bestcost = 0, bestscore = 0;
        for (int n = head; n != NONE; n = nodes[n].next) {
            if (!fit[n])
                continue;
            int a = nodes[n].away, h = nodes[n].home;
            // Example: the away team has 3 fitting games and the home team 2, this one among both,
            // giving 3 + 2 - 1 - 1 = 3 others. If the return game fits too, it was counted for
            // both teams, and the pair count of 2 removes the excess, leaving 2.
            int cost = teamfits[a] + teamfits[h] - pairfits[std::min(a, h)][std::max(a, h)] - 1;
            // Breaks ties in favour of games that end a run: the away team has been at home, or
            // the home team has been away.
            int score = std::max(balance[a], 0) + std::max(-balance[h], 0);
            if (best == NONE || cost < bestcost || (cost == bestcost && score > bestscore)) {
                best = n;
                bestcost = cost;
                bestscore = score;
            }
            // Nothing else competes for these teams, so no later game can have a lower cost. The
            // first such game is taken without comparing scores.
            if (cost == 0)
                break;
        }
        if (best == NONE)
            return false;
        place(w, e, best);
    }
    return true;
}

void Generator::recomputebalance(int upto)
{
    // A run cannot be stepped backwards, since a change of side discards its length, so the
    // balances are replayed from week 0. A bye leaves a team's run unchanged.
    std::fill(balance, balance + SCHD_TEAMS, 0);
    for (int w = 0; w < upto; w++)
        for (const Entry& e : weeks[w]) {
            if (e.node == NONE)
                continue;
            balance[e.away] = balance[e.away] > 0 ? -1 : balance[e.away] - 1;
            balance[e.home] = balance[e.home] < 0 ? 1 : balance[e.home] + 1;
        }
}

// Weeks `from` down to `to` go back to the end of the pool, which is shuffled again.
void Generator::undo(int from, int to)
{
    for (int w = from; w >= to; w--)
        for (Entry& e : weeks[w]) {
            // Clearing the entry matters as much as returning the game: a stale one would be
            // linked into the pool a second time by a later undo.
            if (e.node != NONE) {
                nodes[e.node].away = e.away;
                nodes[e.node].home = e.home;
                link(e.node);
            }
            e = Entry{};
        }
    recomputebalance(to);
    shuffle();
}

void Generator::kickoffs()
{
    int lastprime[SCHD_TEAMS];
    // Far enough back for every team to pass the rest test in week 0. Only Monday games update
    // this, so a team with one in week 0 may have the next in week 5.
    std::fill(lastprime, lastprime + SCHD_TEAMS, -10);
    bool sundaynight[SCHD_TEAMS] = {}, primelastweek[SCHD_TEAMS] = {};
    for (int w = 0; w < SCHD_WEEKS; w++) {
        Entry* games = weeks[w];
        bool primethisweek[SCHD_TEAMS] = {};
        for (int g = 0; g < 16; g++)
            games[g].slot = NONE;
        auto isfree = [&](int g) { return games[g].node != NONE && games[g].slot == NONE; };
        auto setslot = [&](int g, int slot) {
            games[g].slot = int16_t(slot);
            if (slot == SLOT_MONDAY || slot == SLOT_SUNDAYNIGHT || slot == SLOT_THURSDAY)
                primethisweek[games[g].away] = primethisweek[games[g].home] = true;
        };
        // Monday night: the game of the best-placed pair among teams rested from prime time.
        int monday = NONE, lowest = 0;
        for (int g = 0; g < 16; g++) {
            const Entry& e = games[g];
            if (e.node == NONE || w - lastprime[e.away] <= 4 || w - lastprime[e.home] <= 4)
                continue;
            // These games must stay free for the two holiday slots below.
            if (w == holiday && (e.home == 10 || e.home == 18))
                continue;
            int sum = league.place[e.away] + league.place[e.home];
            if (monday == NONE || sum < lowest) {
                monday = g;
                lowest = sum;
            }
        }
        if (monday != NONE) {
            setslot(monday, SLOT_MONDAY);
            lastprime[games[monday].away] = lastprime[games[monday].home] = w;
        }
        // This week has a Thursday game in place of the Sunday night one. Both take the first free
        // game that meets their test, so the steps must keep their order: earlier slots have first
        // pick.
        bool thursdayweek = w == holiday - 5;
        if (thursdayweek)
            for (int g = 0; g < 16; g++)
                if (isfree(g) && !primelastweek[games[g].away] && !primelastweek[games[g].home]) {
                    setslot(g, SLOT_THURSDAY);
                    break;
                }
        if (w == holiday) {
            int slot = SLOT_HOLIDAY1;
            for (int g = 0; g < 16 && slot <= SLOT_HOLIDAY2; g++)
                if (isfree(g) && (games[g].home == 10 || games[g].home == 18 || games[g].away == 10 || games[g].away == 18))
                    setslot(g, slot++);
        }
        if (w > 14) {
            // Teams 15 and 17 take turns in the last two weeks: in year 1, week 15 goes to 17 and
            // week 16 to 15. If the Monday slot already has that team's game, this slot stays
            // empty.
            int team = (w + year) % 2 ? 15 : 17;
            for (int g = 0; g < 16; g++)
                if (isfree(g) && (games[g].home == team || games[g].away == team)) {
                    setslot(g, SLOT_SATURDAY1);
                    break;
                }
            for (int g = 0; g < 16; g++) {
                const Entry& e = games[g];
                if (isfree(g) && e.home != 15 && e.home != 17 && e.away != 15 && e.away != 17) {
                    setslot(g, SLOT_SATURDAY2);
                    break;
                }
            }
        }
        if (!thursdayweek)
            for (int g = 0; g < 16; g++)
                if (isfree(g) && !sundaynight[games[g].away] && !sundaynight[games[g].home]) {
                    setslot(g, SLOT_SUNDAYNIGHT);
                    break;
                }
        for (int g = 0; g < 16; g++)
            if (games[g].node == NONE)
                games[g].slot = 0;
            else if (games[g].slot == NONE)
                games[g].slot = int16_t(LateRegion[games[g].home] ? SLOT_LATE : SLOT_EARLY);
        // Unused entries go after the week's games, so a week's games are its first entries.
        std::stable_sort(games, games + 16, [](const Entry& x, const Entry& y) {
            if ((x.node == NONE) != (y.node == NONE))
                return y.node == NONE;
            if (x.node == NONE)
                return false;
            if (x.slot != y.slot)
                return SlotOrder[x.slot] < SlotOrder[y.slot];
            return ListingKey[x.away] < ListingKey[y.away];
        });
        // Must follow the sort: SlotOrder has 12 entries, and the shifted numbers 12 to 15 would
        // read past its end.
        if (games[0].slot == SLOT_THURSDAY || w >= holiday)
            for (int g = 0; g < 16; g++)
                if (games[g].node != NONE && games[g].slot >= SLOT_EARLY && games[g].slot <= SLOT_MONDAY)
                    games[g].slot = int16_t(games[g].slot + 11);
        // Taken by position in the sorted week: when a Monday game comes last, the entry before it
        // is the Sunday night game. Its two teams are passed over for that slot next week.
        std::fill(sundaynight, sundaynight + SCHD_TEAMS, false);
        int played = GamesPerWeek[w];
        if (played >= 2) {
            const Entry& e = games[played - 2];
            sundaynight[e.away] = sundaynight[e.home] = true;
        }
        std::copy(primethisweek, primethisweek + SCHD_TEAMS, primelastweek);
    }
}

bool Generator::run(ScheduleEntry (*out)[16], const char** why, void (*step)())
{
    if (!makepool(why))
        return false;
    drawbyes();
    std::fill(balance, balance + SCHD_TEAMS, 0);
    int failures = 0, restarts = 0;
    int w = 0;
    while (w < SCHD_WEEKS) {
        // Called twice per attempt at a week, so a long search keeps calling back; it may be null.
        if (step) {
            step();
            step();
        }
        if (fillweek(w)) {
            w++;
            continue;
        }
        // The count runs on through successful weeks: after 50 step-backs the next failure clears
        // the whole season. A restart keeps the drawn byes and begins with a reshuffled pool.
        if (++failures >= 51) {
            failures = 0;
            if (++restarts > SCHD_MAXRESTARTS) {
                *why = "no schedule found";
                return false;
            }
            undo(w, 0);
            w = 0;
            continue;
        }
        // Goes back one to four weeks but not below week 0. Example: a failure in week 9 with 3
        // drawn clears weeks 9 to 6 and resumes at 6.
        int back = int(draw(4)) + 1;
        int to = std::max(0, w - back);
        undo(w, to);
        w = to;
    }
    kickoffs();
    for (int wk = 0; wk < SCHD_WEEKS; wk++)
        for (int g = 0; g < 16; g++) {
            const Entry& e = weeks[wk][g];
            out[wk][g] = e.node == NONE ? ScheduleEntry{SLOT_NONE, SLOT_NONE, 0, 0, 0, 0}
                                        : ScheduleEntry{uint8_t(e.home), uint8_t(e.away), 0, 0, uint8_t(e.slot << 4), 0};
        }
    return true;
}

}  // namespace

int SCHD_holidayweek(int year) { return year >= 0 && year <= SCHD_MAXYEAR ? HolidayWeek[year] : -1; }

// Places come from the current standings order, 1 for the first of a division. At most six teams
// per division are ranked; a further one would keep place 0.
void SCHD_readleague(SchdLeague& league)
{
    for (int t = 0; t < SCHD_TEAMS; t++) {
        league.conference[t] = uint8_t(SEAS_slotconference(t));
        league.division[t] = uint8_t(SEAS_slotdivision(t));
        league.place[t] = 0;
    }
    for (int c = 0; c < 2; c++)
        for (int d = 0; d < 3; d++) {
            int16_t list[SCHD_TEAMS];
            int n = 0;
            for (int t = 0; t < SCHD_TEAMS && n < 6; t++)
                if (league.conference[t] == c && league.division[t] == d)
                    list[n++] = int16_t(t);
            SEAS_sortteams(list, n);
            for (int k = 0; k < n; k++)
                league.place[list[k]] = uint8_t(k + 1);
        }
}

bool SCHD_build(const SchdLeague& league, int year, ScheduleEntry (*weeks)[16], const char** why, void (*step)())
{
    const char* reason = nullptr;
    // Has to come before the generator is made, whose constructor already indexes the holiday
    // table with the year. Year 0 has a holiday week but would give a negative rotation table
    // index.
    if (year < 1 || year > SCHD_MAXYEAR) {
        reason = "year index outside 1..29";
    } else {
        auto generator = std::make_unique<Generator>(league, year);
        if (generator->run(weeks, &reason, step))
            return true;
    }
    if (why)
        *why = reason;
    return false;
}

// The league is read from the current season, not from the record passed in. The weeks are built
// in a local array and copied whole, so the record's old schedule survives when no new one is
// found.
bool SCHD_generate(SeasonRec& record, int year)
{
    SchdLeague league;
    SCHD_readleague(league);
    ScheduleEntry weeks[SCHD_WEEKS][16];
    const char* why = nullptr;
    if (!SCHD_build(league, year, weeks, &why, GameTeamHooks.stepframe)) {
        format_message("SCHD_generate - SCHEDULE KEPT: %s\n", why ? why : "");
        return false;
    }
    std::memcpy(record.schedule, weeks, sizeof weeks);
    return true;
}
