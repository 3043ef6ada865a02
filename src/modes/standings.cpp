/*
 * Ranks the season's slots and derives seeds, clinched places and ranking lists from the order.
 * SEAS_comparestanding settles what points and games played can settle; SEAS_sortteams orders a
 * list with it and hands each run of equals to SEAS_tiebreak, which narrows the group step by step
 * until one slot is left. Seeding and SEAS_divisionrank build on that sort, while the two list
 * functions order by their own keys. Standings and schedule are read from the shared SeasonRecord,
 * so closed games must be entered there first. The last tie-break step is a random draw, so
 * sorting again may order equals differently.
 */
#include "modes/standings.h"

#include <algorithm>
#include <vector>

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "league/ratings.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "menus/fantasy.h"
#include "modes/seasonrec.h"

static bool validslot(int slot) { return slot >= 0 && slot < SEASON_SLOTS; }

static const TeamHeader* headerofslot(int slot)
{
    if (!validslot(slot))
        return nullptr;
    // Goes from slot to team id to roster header; a slot outside the season or a team without an
    // entry gives null.
    const TeamEntry* entry = TEAM_headerptr(SeasonRecord.slots[slot]);
    return entry ? &entry->header : nullptr;
}

int SEAS_slotconference(int slot)
{
    const TeamHeader* h = headerofslot(slot);
    // 255 matches neither of the conferences used below, so a slot without a team drops out of
    // seeding and ranking.
    return h ? h->conference : 255;
}

int SEAS_slotdivision(int slot)
{
    const TeamHeader* h = headerofslot(slot);
    return h ? h->division : 255;
}

static const StandingRec& standing(int slot)
{
    // An invalid slot reads as a team without games, which saves callers a null test. It is static
    // because a reference to it is returned.
    static const StandingRec none{};
    return validslot(slot) ? SeasonRecord.standings[slot] : none;
}

// A win counts two and a tie one: 10-5-1 makes 21 points.
static int points(const StandingRec& s) { return 2 * s.wins + s.ties; }
static int played(const StandingRec& s) { return s.wins + s.losses + s.ties; }

// The share of points won, in thousandths and rounded down: 10-5-1 gives 21 * 500 / 16 = 656. No
// games gives 1000, the same as a perfect record, so a slot is not dropped for lack of games.
static int recordscore(int wins, int losses, int ties)
{
    int games = wins + losses + ties;
    return games ? (2 * wins + ties) * 500 / games : 1000;
}

// Returns the better slot, or -1 when points and games played are equal. With equal points the
// slot with fewer games is better, as it won a larger share: 5-0 goes ahead of 5-3.
int SEAS_comparestanding(int a, int b)
{
    const StandingRec &sa = standing(a), &sb = standing(b);
    if (points(sa) != points(sb))
        return points(sa) > points(sb) ? a : b;
    if (played(sa) != played(sb))
        return played(sa) < played(sb) ? a : b;
    return -1;
}

// Counted games: regular-season games closed in the standings, of weeks below lastweek.
template <typename Visit>
static void countedgames(Visit visit, int lastweek = SEASON_REGULARWEEKS)
{
    // The cap keeps a larger lastweek from reading past the regular weeks. Both slots are checked
    // here, so visitors may use them as array indexes.
    for (int w = 0; w < std::min(lastweek, int(SEASON_REGULARWEEKS)); w++)
        for (const ScheduleEntry& e : SeasonRecord.schedule[w])
            if (e.team1 != SLOT_NONE && GAME_status(e) == GAME_COUNTED && validslot(e.team1) && validslot(e.team2))
                visit(e);
}

// The result of a counted game for a slot in it: 0 win, 1 loss, 2 tie; its own and the other score.
static int resultfor(const ScheduleEntry& e, int slot, int* own, int* other)
{
    // The slot must be one of the two in the game; any slot that is not team1 is taken for team2.
    int a = e.team1 == slot ? e.score1 : e.score2;
    int b = e.team1 == slot ? e.score2 : e.score1;
    if (own)
        *own = a;
    if (other)
        *other = b;
    return a > b ? 0 : a < b ? 1 : 2;
}

// The members with the best value.
static std::vector<int> best(const std::vector<int>& group, const std::vector<int>& values)
{
    // Needs a non-empty group and one value per member. Members keep their order, and at least one
    // remains, so a step cannot empty the group.
    int top = *std::max_element(values.begin(), values.end());
    std::vector<int> kept;
    for (size_t i = 0; i < group.size(); i++)
        if (values[i] == top)
            kept.push_back(group[i]);
    return kept;
}

// A fantasy league plays its play-off rounds in the weeks after its round-robin; those games close
// with the counted status too, but only the round-robin's meetings decide a head-to-head tie.
static int headtoheadweeks() { return FAN_active() ? FAN_playoffteams() : SEASON_REGULARWEEKS; }

// Within one division the members' records against each other decide. Otherwise they may not all
// have met, so only a sweep counts: a member that beat all the others wins outright, and one that
// met them all and earned nothing is dropped.
static std::vector<int> headtohead(const std::vector<int>& group, bool samedivision)
{
    size_t n = group.size();
    std::vector<int> wins(n), losses(n), ties(n), earned(n);
    std::vector<std::vector<int>> metcount(n, std::vector<int>(n)), beat(n, std::vector<int>(n));
    countedgames([&](const ScheduleEntry& e) {
        auto a = std::find(group.begin(), group.end(), e.team1);
        auto b = std::find(group.begin(), group.end(), e.team2);
        // Only games between two members count.
        if (a == group.end() || b == group.end())
            return;
        size_t i = size_t(a - group.begin()), j = size_t(b - group.begin());
        metcount[i][j]++;
        metcount[j][i]++;
        int r = resultfor(e, e.team1, nullptr, nullptr);
        if (r == 0) {
            wins[i]++, losses[j]++, earned[i] += 2, beat[i][j]++;
        } else if (r == 1) {
            wins[j]++, losses[i]++, earned[j] += 2, beat[j][i]++;
        } else {
            ties[i]++, ties[j]++, earned[i]++, earned[j]++;
        }
    }, headtoheadweeks());
    if (samedivision) {
        std::vector<int> scores(n);
        for (size_t i = 0; i < n; i++)
            scores[i] = recordscore(wins[i], losses[i], ties[i]);
        return best(group, scores);
    }
    auto playedall = [&](size_t i) {
        for (size_t j = 0; j < n; j++)
            if (j != i && metcount[i][j] == 0)
                return false;
        return true;
    };
    // No two members can qualify: they would have met, and that game gave one of them a loss or
    // both a tie.
    for (size_t i = 0; i < n; i++)
        if (playedall(i) && losses[i] == 0 && ties[i] == 0 && wins[i] > 0)
            return {group[i]};
    // If A lost to B and to C, who have not met, A goes and B and C stay for the next step. A
    // member that missed any of the others stays whatever its results.
    std::vector<int> kept;
    for (size_t i = 0; i < n; i++)
        if (!(playedall(i) && earned[i] == 0))
            kept.push_back(group[i]);
    return kept.empty() ? group : kept;
}

// Compares records against the opponents that every member has met. It takes two passes over the
// games, because the shared opponents are known only after the first.
static std::vector<int> commonopponents(const std::vector<int>& group)
{
    std::vector<std::vector<bool>> met(group.size(), std::vector<bool>(SEASON_SLOTS));
    countedgames([&](const ScheduleEntry& e) {
        for (size_t i = 0; i < group.size(); i++) {
            if (e.team1 == group[i])
                met[i][e.team2] = true;
            if (e.team2 == group[i])
                met[i][e.team1] = true;
        }
    });
    // Starts with all slots and strikes those that some member has not met. A member has not met
    // itself, so games within the group don't count here.
    std::vector<bool> common(SEASON_SLOTS, true);
    for (size_t i = 0; i < group.size(); i++)
        for (int s = 0; s < SEASON_SLOTS; s++)
            common[size_t(s)] = common[size_t(s)] && met[i][size_t(s)];
    std::vector<int> wins(group.size()), losses(group.size()), ties(group.size());
    countedgames([&](const ScheduleEntry& e) {
        for (size_t i = 0; i < group.size(); i++) {
            int slot = group[i];
            if (e.team1 != slot && e.team2 != slot)
                continue;
            int other = e.team1 == slot ? e.team2 : e.team1;
            if (!common[size_t(other)])
                continue;
            int r = resultfor(e, slot, nullptr, nullptr);
            (r == 0 ? wins : r == 1 ? losses : ties)[i]++;
        }
    });
    // With no common opponent everyone scores 1000 and the group passes on unchanged.
    std::vector<int> scores(group.size());
    for (size_t i = 0; i < group.size(); i++)
        scores[i] = recordscore(wins[i], losses[i], ties[i]);
    return best(group, scores);
}

// Adds up point differences against conference opponents, or only division opponents when the
// group shares a division. A 24-17 win and a 10-20 loss give 7 - 10 = -3.
static std::vector<int> netconference(const std::vector<int>& group, bool samedivision)
{
    std::vector<int> net(group.size());
    countedgames([&](const ScheduleEntry& e) {
        for (size_t i = 0; i < group.size(); i++) {
            int slot = group[i];
            if (e.team1 != slot && e.team2 != slot)
                continue;
            int other = e.team1 == slot ? e.team2 : e.team1;
            bool counts = SEAS_slotconference(other) == SEAS_slotconference(slot) &&
                          (!samedivision || SEAS_slotdivision(other) == SEAS_slotdivision(slot));
            if (!counts)
                continue;
            int own, theirs;
            resultfor(e, slot, &own, &theirs);
            net[i] += own - theirs;
        }
    });
    return best(group, net);
}

// Applies one rule and returns the members still level, at least one of them. Numbers above 6 all
// lead to the draw.
static std::vector<int> runstep(int step, const std::vector<int>& group, bool samedivision)
{
    std::vector<int> values(group.size());
    switch (step) {
    case 1:
        return headtohead(group, samedivision);
    case 2:
    case 3:
        for (size_t i = 0; i < group.size(); i++) {
            const StandingRec& s = standing(group[i]);
            values[i] = step == 2 ? recordscore(s.divwins, s.divlosses, s.divties)
                                  : recordscore(s.confwins, s.conflosses, s.confties);
        }
        return best(group, values);
    case 4:
        return commonopponents(group);
    case 5:
        return netconference(group, samedivision);
    case 6:
        for (size_t i = 0; i < group.size(); i++)
            values[i] = standing(group[i]).pointsfor - standing(group[i]).pointsagainst;
        return best(group, values);
    default: {
        // The last step draws on stream 1, so the match's stream is not disturbed.
        uint32_t pick = RAND_next(1, RAND_HERE) % uint32_t(group.size());
        return {group[pick]};
    }
    }
}

int SEAS_tiebreak(const int16_t* list, int n)
{
    if (!list || n <= 0)
        return -1;
    // Works on a copy; the caller's list keeps its order.
    std::vector<int> group(list, list + n);
    bool restarted = false;
    int step = 1;
    // Ends at the latest with step 7, whose draw leaves a single slot. A list of one skips the
    // loop and returns its slot.
    while (group.size() >= 2) {
        // Worked out anew each round, since narrowing can leave members of one division from a
        // group that was mixed, and that changes the rules that apply.
        bool samedivision = true;
        for (size_t i = 0; i + 1 < group.size(); i++)
            samedivision = samedivision && SEAS_slotconference(group[i]) == SEAS_slotconference(group[i + 1]) &&
                           SEAS_slotdivision(group[i]) == SEAS_slotdivision(group[i + 1]);
        int s = step;
        // The substitutions change only the rule that runs, not the step counter. A fantasy league
        // therefore uses overall point difference for steps 4 to 6, and a mixed group uses the
        // conference record for steps 2 and 3.
        if (STAT_mode() == STATMODE_FANTASY && (s == 4 || s == 5))
            s = 6;
        if (!samedivision && s == 2)
            s = 3;
        size_t before = group.size();
        group = runstep(s, group, samedivision);
        // When three or more shrink to exactly two, the pair starts again at head-to-head, because
        // results against the dropped slots weighed in before. If step 3 leaves two of four, they
        // go back to step 1 and not on to 4.
        if (n > 2 && before > 2 && group.size() == 2 && !restarted) {
            restarted = true;
            step = 1;
            continue;
        }
        step++;
    }
    return group[0];
}

void SEAS_sortteams(int16_t* list, int n)
{
    if (!list || n < 2)
        return;
    // First orders by standing alone, which puts equals next to each other. The second part relies
    // on that to find each tied run as one block.
    for (int pass = 0; pass < n - 1; pass++)
        for (int j = 0; j + 1 < n; j++)
            if (SEAS_comparestanding(list[j], list[j + 1]) == list[j + 1] && list[j] != list[j + 1])
                std::swap(list[j], list[j + 1]);
    for (int i = 0; i + 1 < n; i++) {
        if (SEAS_comparestanding(list[i], list[i + 1]) != -1)
            continue;
        int j = i + 1;
        // Moves j to the last slot level with i.
        while (j + 1 < n && SEAS_comparestanding(list[j], list[j + 1]) == -1)
            j++;
        // Only the first place of the run is decided here. With 5, 8 and 2 level and 2 the winner,
        // the list becomes 2, 8, 5, and the next round breaks the tie of 8 and 5 from the first
        // step again.
        int winner = SEAS_tiebreak(list + i, j - i + 1);
        for (int k = i; k <= j; k++)
            if (list[k] == winner) {
                std::swap(list[i], list[k]);
                break;
            }
    }
}

// Seeds 1-6 of a conference into its six seed records.
static void seedconference(SeasonRec& record, int conference, bool leaders)
{
    std::vector<int16_t> divisions[3];
    for (int slot = 0; slot < SEASON_SLOTS; slot++)
        if (SEAS_slotconference(slot) == conference) {
            int div = SEAS_slotdivision(slot);
            if (div >= 0 && div < 3)
                divisions[div].push_back(int16_t(slot));
        }
    std::vector<int16_t> firsts, others;
    for (auto& d : divisions) {
        // d[0] below needs at least one slot.
        if (d.empty())
            continue;
        SEAS_sortteams(d.data(), int(d.size()));
        firsts.push_back(d[0]);
        others.insert(others.end(), d.begin() + 1, d.end());
    }
    // Leaders are sorted among themselves, and so are all the others of the conference together,
    // whatever their division.
    std::vector<int16_t>& chosen = leaders ? firsts : others;
    SEAS_sortteams(chosen.data(), int(chosen.size()));
    // Conference 1 takes records 0 to 5 and conference 0 takes 6 to 11, leaders before the others:
    // the others of conference 0 start at 6 + 3 = 9.
    SeedRec* seeds = record.seeds + (conference == 1 ? 0 : 6) + (leaders ? 0 : 3);
    for (int i = 0; i < 3; i++) {
        // With fewer than three candidates the remaining records are marked empty, so no seeds of
        // an earlier call stay behind.
        if (i >= int(chosen.size())) {
            seeds[i] = {SLOT_NONE, 0, 0};
            continue;
        }
        const StandingRec& s = standing(chosen[size_t(i)]);
        seeds[i] = {uint8_t(chosen[size_t(i)]), uint8_t(points(s)), s.losses};
    }
}

void SEAS_seeddivwinners(SeasonRec& record) { seedconference(record, 1, true); }
void SEAS_seedwildcards(SeasonRec& record) { seedconference(record, 1, false); }
void SEAS_seeddivwinners2(SeasonRec& record) { seedconference(record, 0, true); }
void SEAS_seedwildcards2(SeasonRec& record) { seedconference(record, 0, false); }

// Counts from a season of 16 games, and ties use up a game too.
static int gamesleft(int slot) { return 16 - played(standing(slot)); }
static int wins(int slot) { return standing(slot).wins; }

// Out of reach: no games left, or fewer than the lead in wins.
static bool outofreach(int chaser, int leader)
{
    // Only wins are compared. A chaser four wins behind with three games left is out; three behind
    // with three left can still draw level. With no games left the chaser is out even at equal
    // wins, because the list is already sorted.
    return gamesleft(chaser) <= 0 || gamesleft(chaser) < wins(leader) - wins(chaser);
}

// Tells what is already certain: 2 for a clinched first place among the division leaders, 1 for a
// clinched division, 0 for a clinched place among the six, -2 for no way in and -1 while open or
// for a slot without a usable conference.
int SEAS_divisionrank(int slot)
{
    int conference = SEAS_slotconference(slot);
    if (!validslot(slot) || conference > 1)
        return -1;
    std::vector<int16_t> divisions[3];
    for (int s = 0; s < SEASON_SLOTS; s++)
        if (SEAS_slotconference(s) == conference && SEAS_slotdivision(s) < 3)
            divisions[SEAS_slotdivision(s)].push_back(int16_t(s));
    bool clinched[3] = {};
    // Six places per conference; each clinched division takes one away from those the pool
    // competes for.
    int open = 6;
    for (int d = 0; d < 3; d++) {
        auto& list = divisions[d];
        if (list.empty())
            continue;
        SEAS_sortteams(list.data(), int(list.size()));
        // The list is sorted, so the test looks at the runner-up alone. A division of one is
        // clinched at once.
        clinched[d] = list.size() < 2 || outofreach(list[1], list[0]);
        open -= clinched[d];
    }
    int mine = SEAS_slotdivision(slot);
    if (mine < 3 && clinched[mine] && divisions[mine][0] == slot) {
        // Takes in leaders whose own division is still open, as they too compete for first place.
        std::vector<int16_t> leaders;
        for (auto& list : divisions)
            if (!list.empty())
                leaders.push_back(list[0]);
        SEAS_sortteams(leaders.data(), int(leaders.size()));
        if (leaders[0] == slot && (leaders.size() < 2 || outofreach(leaders[1], slot)))
            return 2;
        return 1;
    }
    // Everyone still competing for the open places: all but the clinched leaders.
    std::vector<int16_t> pool;
    for (int d = 0; d < 3; d++)
        for (size_t i = 0; i < divisions[d].size(); i++)
            if (!(clinched[d] && i == 0))
                pool.push_back(divisions[d][i]);
    SEAS_sortteams(pool.data(), int(pool.size()));
    int position = int(std::find(pool.begin(), pool.end(), slot) - pool.begin());
    // In for certain when the slot stands within the open places and the first one outside them
    // cannot catch it. With 5 open places that is pool[5]; if there are no more slots than places,
    // nobody is outside.
    if (open > 0 && position < open && (open >= int(pool.size()) || outofreach(pool[size_t(open)], slot)))
        return 0;
    // Measured against the last slot inside, pool[4] with 5 places open. Unlike outofreach, having
    // no games left is not enough here: at equal wins the answer stays -1.
    if (open > 0 && open - 1 < int(pool.size()) && position >= open && gamesleft(slot) < wins(pool[size_t(open - 1)]) - wins(slot))
        return -2;
    return -1;
}

PlayerList* SEAS_standingslist()
{
    PlayerList* list = PLIST_new(SEASON_SLOTS);
    for (int s = 0; s < SEASON_SLOTS; s++) {
        const StandingRec& r = standing(s);
        list->values[s] = uint32_t(s);
        // The 32 keeps the key from going below zero for up to 16 losses: 0-16 gives 0, and 10-5-1
        // gives 1 + 32 + 10 = 43.
        list->keys[s] = r.ties + 32 + 2 * (r.wins - r.losses);
    }
    list->count = SEASON_SLOTS;
    auto diff = [](uint32_t slot) { return standing(int(slot)).pointsfor - standing(int(slot)).pointsagainst; };
    // Selection sort, highest key first and point difference between equal keys. Keys and values
    // are separate arrays, so each swap must be made in both.
    for (int i = 0; i < SEASON_SLOTS - 1; i++) {
        int top = i;
        for (int j = i + 1; j < SEASON_SLOTS; j++)
            if (list->keys[j] > list->keys[top] || (list->keys[j] == list->keys[top] && diff(list->values[j]) > diff(list->values[top])))
                top = j;
        std::swap(list->keys[i], list->keys[top]);
        std::swap(list->values[i], list->values[top]);
    }
    return list;
}

// Rates each team by setting it up as a game team and reading side 0, so the game teams held
// before are replaced. The list's values are team ids, not slots as in SEAS_standingslist.
PlayerList* SEAS_ratinglist(int kind)
{
    PlayerList* list = PLIST_new(SEASON_SLOTS);
    PIDX_open();
    const uint16_t* teams = ROST_leagueteams();
    for (int s = 0; s < SEASON_SLOTS; s++) {
        // Without a league team table the slot number itself serves as the team id.
        uint16_t team = teams ? teams[s] : uint16_t(s);
        // An open roster file stays open for the caller.
        GAME_setupteams(team, team, ROST_isopen() ? 0 : 1);
        const TeamRecord& record = *TEAM_data(0);
        bool single = record.header.defbook != 0;
        list->values[s] = team;
        list->keys[s] = kind == 8 ? TEAM_defrating(record, single) : TEAM_overall(record, single);
    }
    list->count = SEASON_SLOTS;
    PIDX_close();
    PLIST_sort(list, PLIST_EXCHANGE);
    return list;
}

// Returns a rank counted from 0, or -1 for a null list or a value not in it. It searches the
// list's values, so for a rating list the argument has to be a team id.
int SEAS_listrank(const PlayerList* list, int slot)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->count; i++)
        if (int(list->values[i]) == slot) {
            // Equal keys share the best rank: with keys 50, 47, 47, 40 the third entry gets rank
            // 1. This needs a sorted list, where equal keys are neighbours.
            while (i > 0 && list->keys[i - 1] == list->keys[i])
                i--;
            return i;
        }
    return -1;
}
