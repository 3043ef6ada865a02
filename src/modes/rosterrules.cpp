/*
 * Edits franchise rosters in the shared league block, counts players per position group against
 * minimums, chooses cuts, orders the depth chart and fills short teams from the free-agent list. A
 * roster slot is the common key of the id, contract word, development byte, statistics row and
 * player index, so the slot editors have to move these together. Decisions are made on a
 * TeamRecord copy from FROST_loadteam, which goes stale with an edit and must then be loaded
 * again. The weekly functions start this work for the teams whose bits are set in the franchise
 * record and clear the bits afterwards.
 */
#include "modes/rosterrules.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/random.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "modes/coaches.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/freeagency.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/resign.h"
#include "modes/retire.h"
#include "modes/seasonrec.h"

// Position groups: QB HB FB WR TE T G C DE DT OLB ILB CB FS SS K P.
static const uint8_t ROSTERGROUP[POSITION_CODES] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 8, 8,
                                                    9, 10, 11, 11, 10, 12, 12, 13, 14, 15, 16};
// The fewest players a roster needs per group, 36 in all. ROSTER_choosecuts divides by these
// numbers, so no entry may be 0.
static const uint8_t GROUPMINIMUM[] = {2, 2, 1, 4, 2, 3, 3, 1, 3, 2, 3, 2, 3, 2, 1, 1, 1};
static const char* const GROUPNAME[] = {"QB", "HB", "FB", "WR", "TE", "T",   "G",  "C",  "DE",
                                        "DT", "OLB", "ILB", "CB", "FS", "SS", "K", "P"};
// Starters per group; each number has to agree with how often the group occurs in LINEUPCODE.
// benchcut leaves that many of the best players alone.
static const uint8_t LINEUPSLOTS[] = {1, 1, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1};
// The order matters: DEPTH_pickstarters lists the starters in it, and ROSTER_autodepth moves them
// to the head of the roster in the same order. WR is the one code that occurs twice.
static const uint8_t LINEUPCODE[LINEUP_SLOTS] = {POS_QB,   POS_HB,   POS_FB,   POS_WR,   POS_WR, POS_TE,
                                                 POS_LT,   POS_LG,   POS_C,    POS_RG,   POS_RT, POS_LE,
                                                 POS_RE,   POS_DT,   POS_LOLB, POS_LILB, POS_RILB, POS_ROLB,
                                                 POS_LCB,  POS_RCB,  POS_FS,   POS_SS,   POS_K,  POS_P};
static_assert(std::size(GROUPMINIMUM) == std::size(GROUPNAME) && std::size(GROUPNAME) == ROSTER_GROUPS);
static_assert(std::size(LINEUPSLOTS) == ROSTER_GROUPS);

// A code out of range, such as the 0xFF that FROST_loadteam puts in empty entries, gives -1 and so
// matches no group.
int POS_rostergroup(int position) {
    return position >= 0 && position < POSITION_CODES ? ROSTERGROUP[position] : -1;
}

int ROSTER_mincount(int group) {
    return group >= 0 && group < int(std::size(GROUPMINIMUM)) ? GROUPMINIMUM[group] : 0;
}

const char* POS_groupname(int group) {
    return group >= 0 && group < int(std::size(GROUPNAME)) ? GROUPNAME[group] : "";
}

int ROSTER_lineupslots(int group) { return group >= 0 && group < ROSTER_GROUPS ? LINEUPSLOTS[group] : 0; }

int ROSTER_lineupcode(int i) { return i >= 0 && i < LINEUP_SLOTS ? LINEUPCODE[i] : -1; }

// Value weights of the position classes.
static const uint8_t CLASSWEIGHT[POS_CLASSES] = {100, 95, 75, 84, 72, 78, 92, 84, 86, 48, 40};

int POS_classweight(int cls) { return cls >= 0 && cls < POS_CLASSES ? CLASSWEIGHT[cls] : 0; }

int POS_valueweight(int group) { return POS_classweight(POS_groupclass(group)); }

// ---------------------------------------------------------------------------------------------
// A franchise team's roster in the league block

static bool teamok(int t) { return t >= 0 && t < FRAN_TEAMS; }

// Translates a franchise team number to its place in the league block. Null when there is no
// block, the number is out of range or the team has no league slot; the accessors below pass that
// null on, so their callers have to test it.
static RosterBlockTeam* blockteam(int t)
{
    RosterBlock* block = ROST_block();
    if (!block || !teamok(t))
        return nullptr;
    int slot = ROST_leagueslot(uint16_t(t));
    return slot >= 0 && slot < LEAGUE_SLOTS ? &block->teams[slot] : nullptr;
}

// Points into the block itself, so a write through it changes the live roster. The ids stand
// without gaps from slot 0, and the first PLAYERID_NONE ends them.
uint16_t* FROST_ids(int t)
{
    RosterBlockTeam* e = blockteam(t);
    return e ? e->ids : nullptr;
}

DepthChart* FROST_chart(int t)
{
    RosterBlockTeam* e = blockteam(t);
    return e ? &e->chart : nullptr;
}

int FROST_count(int t)
{
    const uint16_t* ids = FROST_ids(t);
    return ids ? ROST_count(ids) : 0;
}

void FROST_loadteam(int t, TeamRecord& team)
{
    // The record is emptied first, so a team without a roster comes back as an empty one and
    // nothing remains from the team a reused static record held before. The players are copies
    // with their contract details filled in; changing them does not alter the roster.
    team.header.teamid = uint8_t(t);
    std::fill(std::begin(team.ids), std::end(team.ids), PLAYERID_NONE);
    for (PlayerEntry& p : team.players) {
        std::memset(&p, 0, sizeof p);
        p.jersey = JERSEY_EMPTY;
        p.position = 0xFF;
    }
    const uint16_t* ids = FROST_ids(t);
    if (!ids)
        return;
    for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
        team.ids[s] = ids[s];
        team.players[s] = *ROST_player(ids[s]);
        FRAN_setcontractinfo(uint8_t(t), uint8_t(s), ids[s], team.players[s]);
    }
}

static uint8_t* devbytes()
{
    // The working copy takes precedence while there is one; reads and writes both go through here,
    // so they agree on the array in use.
    if (uint8_t* work = FRAN_getplayerbytes())
        return work;
    FranchiseRec* rec = FRAN_get();
    return rec ? rec->devcodes : nullptr;
}

uint8_t FROST_devbyte(int t, int s)
{
    uint8_t* bytes = devbytes();
    if (!bytes)
        return 0;
    // Team 255 stands for the free-agent list, whose bytes follow those of all the teams; s is
    // then a position on that list.
    if (t == 255)
        return s >= 0 && s < FREEAGENT_COUNT ? bytes[FRAN_TEAMS * ROSTER_SLOTS + s] : 0;
    return teamok(t) && s >= 0 && s < ROSTER_SLOTS ? bytes[t * ROSTER_SLOTS + s] : 0;
}

void FROST_setdevbyte(int t, int s, uint8_t v)
{
    uint8_t* bytes = devbytes();
    if (!bytes)
        return;
    if (t == 255) {
        if (s >= 0 && s < FREEAGENT_COUNT)
            bytes[FRAN_TEAMS * ROSTER_SLOTS + s] = v;
    } else if (teamok(t) && s >= 0 && s < ROSTER_SLOTS) {
        bytes[t * ROSTER_SLOTS + s] = v;
    }
}

static void setcontract(int t, int s, uint32_t w)
{
    FranchiseRec* rec = FRAN_get();
    if (rec && teamok(t) && s >= 0 && s < ROSTER_SLOTS)
        rec->contracts[t][s] = w;
}

void FROST_swapslots(int t, int a, int b)
{
    uint16_t* ids = FROST_ids(t);
    if (!ids || a == b || a < 0 || b < 0 || a >= ROSTER_SLOTS || b >= ROSTER_SLOTS)
        return;
    // Statistics go by league slot, while contracts, development bytes and the index go by
    // franchise team number.
    int slot = ROST_leagueslot(uint16_t(t));
    STAT_swapplayers(slot, a, slot, b);
    std::swap(ids[a], ids[b]);
    // Both words are read before either is written, as are the two development bytes below;
    // otherwise the first write would destroy the value the second one needs.
    uint32_t wa = FRAN_contract(t, a), wb = FRAN_contract(t, b);
    setcontract(t, a, wb);
    setcontract(t, b, wa);
    uint8_t da = FROST_devbyte(t, a), db = FROST_devbyte(t, b);
    FROST_setdevbyte(t, a, db);
    FROST_setdevbyte(t, b, da);
    PIDX_open();
    if (ids[a] != PLAYERID_NONE)
        PIDX_set(ids[a], uint8_t(t), uint8_t(a));
    if (ids[b] != PLAYERID_NONE)
        PIDX_set(ids[b], uint8_t(t), uint8_t(b));
    PIDX_close();
}

void FROST_removeslot(int t, int s)
{
    uint16_t* ids = FROST_ids(t);
    if (!ids || s < 0 || s >= ROSTER_SLOTS || ids[s] == PLAYERID_NONE)
        return;
    // Taken before the ids shift, since the statistics loop and the final clearing both need the
    // old length. Removing slot 3 of 10 players moves rows 4 to 9 onto 3 to 8 and then clears row
    // 9. The loop runs upwards so that each target row has already been moved away, and it needs
    // ids[r] to still name the player of row r.
    int count = ROST_count(ids);
    // The later players' statistics move down first, each onto the row before it.
    for (int r = s + 1; r < count; r++)
        STAT_moveplayer(ids[r], uint16_t(t), uint16_t(r - 1));
    for (int r = s; r + 1 < ROSTER_SLOTS; r++) {
        ids[r] = ids[r + 1];
        setcontract(t, r, FRAN_contract(t, r + 1));
        FROST_setdevbyte(t, r, FROST_devbyte(t, r + 1));
    }
    ids[ROSTER_SLOTS - 1] = PLAYERID_NONE;
    setcontract(t, ROSTER_SLOTS - 1, 0);
    FROST_setdevbyte(t, ROSTER_SLOTS - 1, 0);
    STAT_clearplayer(ROST_leagueslot(uint16_t(t)), count - 1);
    // The chart refers to players by roster slot, so it has to learn which slot was taken out. The
    // removed player's own index entry is left to the caller, as in ROSTER_release.
    if (DepthChart* chart = FROST_chart(t))
        DEPTH_posbits(*chart, s, true);
}

int FROST_addplayer(int t, uint16_t id, uint32_t contract, uint8_t devbyte)
{
    uint16_t* ids = FROST_ids(t);
    if (!ids || id == PLAYERID_NONE)
        return -1;
    // The new player goes behind the last one, which keeps the list free of gaps. The limit here
    // is the array size alone; ROSTER_MAXPLAYERS and the salary cap are checked by the callers
    // that fill rosters.
    int s = ROST_count(ids);
    if (s >= ROSTER_SLOTS)
        return -1;
    STAT_moveplayer(id, uint16_t(t), uint16_t(s));
    ids[s] = id;
    setcontract(t, s, contract);
    FROST_setdevbyte(t, s, devbyte);
    PIDX_open();
    PIDX_set(id, uint8_t(t), uint8_t(s));
    PIDX_close();
    return s;
}

bool FRAN_cpurun(int t) { return FRAN_coachofteam(t) == FRAN_NOCOACH || FRAN_cpudelegated(t); }

// ---------------------------------------------------------------------------------------------
// Counting

bool ROSTER_isinjured(uint16_t id)
{
    if (!SINJ_active())
        return false;
    // A healed injury can still have an entry, so having one is not enough to count as injured.
    intptr_t state = SINJ_get(id, INJF_STATE);
    return state != INJFIELD_NONE && state != INJSTATE_HEALED;
}

int ROSTER_countgroup(int t, const TeamRecord& team, int group, int flags)
{
    // The contract is read from the live roster by row, so the record must be a current load of
    // team t. The flags combine: COUNT_ONLYHOLDOUTS drops only healthy players who are not holding
    // out, so injured players still count under it unless COUNT_NOINJURED is set too.
    int count = 0;
    for (int row = 0; row < ROSTER_SLOTS && team.ids[row] != PLAYERID_NONE; row++) {
        if (POS_rostergroup(PLAYER_poscode(team.players[row])) != group)
            continue;
        bool injured = ROSTER_isinjured(team.ids[row]);
        // Contract years below -1 mark a hold-out; exactly -1 does not.
        bool holdout = CONTRACT_years(FRAN_contract(t, row)) < -1;
        if (injured && flags & COUNT_NOINJURED)
            continue;
        if (!injured && flags & COUNT_ONLYHOLDOUTS && !holdout)
            continue;
        if (holdout && flags & COUNT_NOHOLDOUTS)
            continue;
        count++;
    }
    return count;
}

bool ROSTER_meetsminimum(int t, const TeamRecord& team, int flags)
{
    for (int g = 0; g < ROSTER_GROUPS; g++)
        if (ROSTER_countgroup(t, team, g, flags) < GROUPMINIMUM[g])
            return false;
    return true;
}

// The team's players of a group not in `skip`, best first (equal ratings in roster order).
static int groupplayers(const TeamRecord& team, int group, uint64_t skip, uint8_t* out)
{
    int n = 0;
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++)
        if (!(skip >> s & 1) && POS_rostergroup(PLAYER_poscode(team.players[s])) == group)
            out[n++] = uint8_t(s);
    std::stable_sort(out, out + n, [&team](uint8_t a, uint8_t b) {
        return DEV_overall(team.players[a]) > DEV_overall(team.players[b]);
    });
    return n;
}

// The last healthy player of the group past its lineup slots, -1 when none.
static int benchcut(const TeamRecord& team, int group, uint64_t chosen)
{
    uint8_t list[ROSTER_SLOTS];
    int n = groupplayers(team, group, chosen, list);
    // Walks from the worst player up and stops before the starters. With five receivers and two
    // lineup slots it tries entries 4, 3 and 2, and gives -1 if all three are injured.
    for (int i = n - 1; i >= LINEUPSLOTS[group]; i--)
        if (!ROSTER_isinjured(team.ids[list[i]]))
            return list[i];
    return -1;
}

uint64_t ROSTER_choosecuts(int t, const TeamRecord& team, int n)
{
    // Each pass takes a player from the group furthest above its minimum, or, when that yields
    // nobody, from the group at or below its minimum that is closest to it. Each pass either cuts
    // a player or sets a group aside, so the loop ends, possibly with fewer than n bits set. The
    // counts include injured players, though benchcut will not pick one.
    int counts[ROSTER_GROUPS];
    bool aside[ROSTER_GROUPS] = {};
    for (int g = 0; g < ROSTER_GROUPS; g++)
        counts[g] = ROSTER_countgroup(t, team, g, 0);
    uint64_t chosen = 0;
    int taken = 0;
    while (taken < n) {
        int over = -1, under = -1, overpct = 0, underpct = -1;
        for (int g = 0; g < ROSTER_GROUPS; g++) {
            if (aside[g])
                continue;
            // Surplus is measured relative to the minimum: 3 quarterbacks of 2 give 150 and 5
            // receivers of 4 give 125, so the quarterback goes first. On equal percentages the
            // later group wins.
            int pct = counts[g] * 100 / GROUPMINIMUM[g];
            if (pct > 100 && pct >= overpct)
                over = g, overpct = pct;
            else if (pct <= 100 && pct >= underpct)
                under = g, underpct = pct;
        }
        int s = over >= 0 ? benchcut(team, over, chosen) : -1;
        int g = over;
        if (s < 0 && under >= 0) {
            s = benchcut(team, under, chosen);
            g = under;
        }
        if (s >= 0) {
            chosen |= uint64_t(1) << s;
            counts[g]--;
            taken++;
            continue;
        }
        if (under < 0)
            break;
        // Nobody in this group can be cut, so the next pass tries the next fullest group.
        aside[under] = true;
    }
    return chosen;
}

// ---------------------------------------------------------------------------------------------
// Depth chart

DepthOrder DEPTH_pickstarters(int, const TeamRecord& team)
{
    // Three steps: the best player of the exact position for each lineup slot, then better players
    // from the same group, then everybody else by group. The result lists each roster slot once,
    // starters first, and the roster itself is not touched.
    DepthOrder order{};
    bool used[ROSTER_SLOTS] = {};
    int holder[LINEUP_SLOTS];
    const int count = ROST_count(team.ids);
    auto value = [&team](int s) { return DEV_overall(team.players[s]); };
    // Among equals the lower id: the order then does not depend on the slots the players stand in,
    // so a roster already in depth order stays as it is (the slot would swap two equal guards at
    // every run).
    auto ahead = [&](int a, int b) { return value(a) > value(b) || (value(a) == value(b) && team.ids[a] < team.ids[b]); };
    auto best = [&](auto matches) {
        int found = -1;
        for (int s = 0; s < count; s++)
            if (!used[s] && matches(s) && (found < 0 || ahead(s, found)))
                found = s;
        return found;
    };
    // The exact positions are all settled before the second loop, so that a slot is not filled
    // from a neighbouring position while its own player is still unplaced.
    for (int i = 0; i < LINEUP_SLOTS; i++) {
        int code = LINEUPCODE[i];
        holder[i] = best([&](int s) { return PLAYER_poscode(team.players[s]) == code; });
        if (holder[i] >= 0)
            used[holder[i]] = true;
    }
    for (int i = 0; i < LINEUP_SLOTS; i++) {
        int group = ROSTERGROUP[LINEUPCODE[i]];
        int s = best([&](int p) { return POS_rostergroup(PLAYER_poscode(team.players[p])) == group; });
        // Only a strictly better player displaces a starter, and the displaced one becomes
        // available to later slots. With tackles rated 85 on the left, 80 on the right and a spare
        // rated 90, the spare takes the left and the 85 moves to the right.
        if (s >= 0 && (holder[i] < 0 || value(s) > value(holder[i]))) {
            if (holder[i] >= 0)
                used[holder[i]] = false;
            holder[i] = s;
            used[s] = true;
        }
    }
    int n = 0;
    for (int i = 0; i < LINEUP_SLOTS; i++) {
        order.lineupcode[i] = LINEUPCODE[i];
        if (holder[i] < 0) {
            order.value[i] = 0;
            order.lineup[i] = DEPTH_EMPTY;
            continue;
        }
        order.value[i] = uint16_t(value(holder[i]));
        // The place in the packed order, not the lineup index: without a fullback, index 2 is
        // DEPTH_EMPTY and the first receiver at index 3 gets place 2.
        order.lineup[i] = uint8_t(n);
        order.slots[n++] = uint8_t(holder[i]);
    }
    // The extra round at g == ROSTER_GROUPS picks up players whose position has no group; without
    // it they would be missing from the order.
    for (int g = 0; g <= ROSTER_GROUPS; g++) {
        uint8_t list[ROSTER_SLOTS];
        int k = 0;
        for (int s = 0; s < count; s++) {
            int pg = POS_rostergroup(PLAYER_poscode(team.players[s]));
            if (!used[s] && (pg == g || (g == ROSTER_GROUPS && pg < 0)))
                list[k++] = uint8_t(s);
        }
        std::sort(list, list + k, ahead);
        for (int i = 0; i < k; i++) {
            used[list[i]] = true;
            order.slots[n++] = list[i];
        }
    }
    order.count = n;
    for (int i = 0; i < n; i++)
        order.ids[i] = team.ids[order.slots[i]];
    return order;
}

void ROSTER_autodepth(int t)
{
    static TeamRecord team;
    uint16_t* ids = FROST_ids(t);
    DepthChart* chart = FROST_chart(t);
    if (!ids || !chart)
        return;
    FROST_loadteam(t, team);
    DepthOrder order = DEPTH_pickstarters(t, team);
    // where[s]: the roster slot now holding the player first loaded in slot s.
    int where[ROSTER_SLOTS], at[ROSTER_SLOTS];
    for (int s = 0; s < ROSTER_SLOTS; s++)
        where[s] = at[s] = s;
    // Sorts the live roster in place by swaps. order.slots names slots as first loaded, so where[]
    // follows each player and at[] is its inverse. For the order 2, 0, 1 the first swap exchanges
    // slots 0 and 2; the player from slot 0 is then found in slot 2 and swapped into slot 1, which
    // also puts the last one right.
    for (int i = 0; i < order.count; i++) {
        int from = where[order.slots[i]];
        if (from == i)
            continue;
        FROST_swapslots(t, i, from);
        int pi = at[i], pf = at[from];
        std::swap(at[i], at[from]);
        where[pi] = from;
        where[pf] = i;
    }
    // The swaps made the copy stale, and the chart has to be built from the new slots.
    FROST_loadteam(t, team);
    DEPTH_build(*chart, team.ids, team.players);
    // The starters stand in lineup order at the head of the roster now.
    int wr = 0;
    for (int i = 0; i < LINEUP_SLOTS; i++) {
        if (order.lineup[i] == DEPTH_EMPTY)
            continue;
        int code = LINEUPCODE[i];
        // Overrides the top of the freshly built chart with the chosen starters. The two receivers
        // share one code, so they take depths 0 and 1; the other codes occur once and use depth 0.
        DEPTH_setplayer(*chart, code, code == POS_WR ? wr++ : 0, order.lineup[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// Roster fill

namespace {
// A team's running state during a fill. count, payroll and groups already include players taken
// but not yet signed, so they run ahead of the live roster. A group set to 255 has been given up:
// the number exceeds every minimum, so the group no longer counts as short.
struct FillTeam {
    int count;
    int64_t payroll;
    int groups[ROSTER_GROUPS];
    bool done;
    int cuts;
    uint16_t cut[ROSTER_SLOTS * 2];   // players this team cut in this fill: never taken back
    int cutcount;
};
// A reservation made while the teams take turns and carried out afterwards. It holds the id
// because positions on the free-agent list can change before the signing.
struct Taken {
    uint16_t id;
    uint8_t team;
    uint16_t asking;
};
}   // namespace

static int askingweek() { return FRAN_phase() == FRANPHASE_SEASON ? SeasonRecord.week : 21; }

// Free agent n's developed record.
static PlayerEntry farecord(int n, uint16_t id)
{
    // Works on a copy, so the database record keeps its own values. n has to be the position the
    // player holds on the list at this moment.
    PlayerEntry p = *ROST_player(id);
    FRAN_initfarecord(n, id, p);
    return p;
}

// Cuts one player of team t for the fill; false when nobody can be cut.
static bool fillcut(int t, FillTeam& f, TeamRecord& team)
{
    FROST_loadteam(t, team);
    uint64_t cut = ROSTER_choosecuts(t, team, 1);
    // An empty mask must be caught here, because countr_zero of 0 gives 64, which is not a slot.
    if (!cut || f.cuts >= ROSTER_SLOTS)
        return false;
    int s = std::countr_zero(cut);
    uint16_t id = team.ids[s];
    // Salary, group and injury are noted before the release, after which slot s belongs to the
    // next player.
    int salary = CONTRACT_salary(FRAN_contract(t, s));
    int g = POS_rostergroup(PLAYER_poscode(team.players[s]));
    bool injured = ROSTER_isinjured(id);
    if (FRAN_getneeds())
        NEEDS_removeplayer(t, team.players[s], id);
    if (!ROSTER_release(t, id))
        return false;
    NEWS_add(NEWS_RELEASED, t, id, 0);
    f.count--;
    f.payroll -= salary;
    // groups counts healthy players only, and a 255 must stay 255 or the group would be looked at
    // again.
    if (g >= 0 && !injured && f.groups[g] != 255)
        f.groups[g]--;
    f.cuts++;
    if (f.cutcount < int(std::size(f.cut)))
        f.cut[f.cutcount++] = id;
    return true;
}

// Brings the flagged teams up to their group minimums in three stages: teams drawn at random
// reserve free agents one at a time, the reservations are signed team by team, and computer-run
// teams get a new depth chart. Cuts are carried out at once, while signings wait until every team
// is done. The free-agent flags opened here keep a player from being reserved twice and have to be
// closed at the end.
void ROSTER_fillteams(uint32_t teams)
{
    if (!FRAN_get() || !ROST_freeagentlist())
        return;
    static FillTeam fill[FRAN_TEAMS];
    static TeamRecord team;
    static Taken taken[FREEAGENT_COUNT];
    int takencount = 0;
    FA_beginflags();
    int cap = FRAN_salarycap();
    for (int t = 0; t < FRAN_TEAMS; t++) {
        FillTeam& f = fill[t];
        f = FillTeam{};
        f.done = !(teams >> t & 1) || !FROST_ids(t);
        if (f.done)
            continue;
        FROST_loadteam(t, team);
        f.count = FROST_count(t);
        f.payroll = FRAN_payroll(t, team);
        for (int g = 0; g < ROSTER_GROUPS; g++)
            f.groups[g] = ROSTER_countgroup(t, team, g, COUNT_NOINJURED);
    }
    auto alldone = [] {
        for (const FillTeam& f : fill)
            if (!f.done)
                return false;
        return true;
    };
    while (!alldone()) {
        int t = int(RAND_range(1, FRAN_TEAMS, RAND_HERE));
        FillTeam& f = fill[t];
        if (f.done)
            continue;
        // One missing player is sought per turn, so teams compete for the free agents instead of
        // one team filling up first.
        int g = NEEDS_shortgroup(f.groups, 0, 0);
        if (g == NEEDS_NOGROUP) {
            f.done = true;
            continue;
        }
        // The group's free agents not yet taken (nor cut by this team), best first.
        int list[FREEAGENT_COUNT], k = 0, ratings[FREEAGENT_COUNT] = {};
        // Both arrays are indexed by list position n, not by rank, so they stay valid while list
        // is sorted.
        uint16_t askings[FREEAGENT_COUNT] = {};
        for (int n = 0; n < FREEAGENT_COUNT; n++) {
            uint16_t id = ROST_freeagentid(n);
            if (id == PLAYERID_NONE)
                break;
            if (FA_isflagged(n) || std::find(f.cut, f.cut + f.cutcount, id) != f.cut + f.cutcount)
                continue;
            PlayerEntry p = farecord(n, id);
            if (POS_rostergroup(PLAYER_poscode(p)) != g)
                continue;
            ratings[n] = DEV_overall(p);
            askings[n] = uint16_t(FA_askingsalary(n, p, askingweek()));
            list[k++] = n;
        }
        if (k == 0) {
            f.groups[g] = 255;
            continue;
        }
        std::stable_sort(list, list + k, [&ratings](int a, int b) { return ratings[a] > ratings[b]; });
        int found = -1;
        // Takes the best player who fits under the cap: with a cap of 1000, a payroll of 950 and
        // askings of 80, 60 and 40 in rating order, the third is chosen.
        for (int i = 0; i < k && found < 0; i++)
            if (f.payroll + askings[list[i]] <= cap)
                found = list[i];
        if (found >= 0 && f.count < ROSTER_MAXPLAYERS && takencount < FREEAGENT_COUNT) {
            FA_setflagbit(found);
            taken[takencount++] = {ROST_freeagentid(found), uint8_t(t), askings[found]};
            f.payroll += askings[found];
            f.count++;
            f.groups[g]++;
            bool met = true;
            for (int h = 0; h < ROSTER_GROUPS; h++)
                met = met && f.groups[h] >= ROSTER_mincount(h);
            f.done = met;
            continue;
        }
        // Nobody fits or the roster is full: one cut makes room and the group is tried again on a
        // later turn. When no cut is possible the group is given up, which keeps the loop from
        // running forever.
        if (!fillcut(t, f, team))
            f.groups[g] = 255;
    }
    // Signing, team by team.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        bool any = false;
        for (int i = 0; i < takencount; i++) {
            if (taken[i].team != t)
                continue;
            uint16_t id = taken[i].id;
            int n = ROST_freeagentfind(id);
            if (n >= FREEAGENT_COUNT)
                continue;
            // The record is read before the signing, while he still has a position on the
            // free-agent list.
            PlayerEntry p = farecord(n, id);
            if (!FA_signplayer(t, id, taken[i].asking, FA_desiredyears(p, nullptr, nullptr)))
                continue;
            if (FRAN_getneeds())
                NEEDS_addplayer(t, p, id, FROST_count(t) - 1);
            NEWS_add(NEWS_SIGNED, t, id, 0);
            any = true;
        }
        if (any)
            FRAN_waitstep();
    }
    // Also covers flagged teams that signed nobody, since cuts may have changed their rosters.
    // Teams run by a human coach keep their own order.
    for (int t = 0; t < FRAN_TEAMS; t++)
        if (teams >> t & 1 && FRAN_cpurun(t))
            ROSTER_autodepth(t);
    FA_endflags();
    if (FRAN_getneeds())
        NEEDS_sortteams();
}

uint16_t ROSTER_signfreeagent(int t, int group, int minimum)
{
    if (!FRAN_get() || !FROST_ids(t))
        return PLAYERID_NONE;
    static TeamRecord team;
    FillTeam f{};
    // Signs at once, unlike ROSTER_fillteams, so roster, payroll and list are read afresh each
    // round. Every round that does not sign cuts one player first, and such cuts stand even if
    // nobody is signed in the end. Of f only count and the cut list matter here; the list keeps
    // the team from signing back a player it has just let go.
    for (int guard = 0; guard <= ROSTER_SLOTS; guard++) {
        FROST_loadteam(t, team);
        f.count = FROST_count(t);
        int64_t payroll = FRAN_payroll(t, team);
        int best = -1, bestrating = -1, bestasking = 0;
        PlayerEntry bestrecord{};
        for (int n = 0; n < FREEAGENT_COUNT; n++) {
            uint16_t id = ROST_freeagentid(n);
            if (id == PLAYERID_NONE)
                break;
            if (std::find(f.cut, f.cut + f.cutcount, id) != f.cut + f.cutcount)
                continue;
            PlayerEntry p = farecord(n, id);
            if (POS_rostergroup(PLAYER_poscode(p)) != group || NEEDS_value(p) < minimum)
                continue;
            int asking = FA_askingsalary(n, p, askingweek());
            // Equal ratings keep the free agent who stands earlier on the list.
            if (payroll + asking > FRAN_salarycap() || DEV_overall(p) <= bestrating)
                continue;
            best = n, bestrating = DEV_overall(p), bestasking = asking, bestrecord = p;
        }
        if (best >= 0 && f.count < ROSTER_MAXPLAYERS) {
            uint16_t id = ROST_freeagentid(best);
            if (!FA_signplayer(t, id, bestasking, FA_desiredyears(bestrecord, nullptr, nullptr)))
                return PLAYERID_NONE;
            if (FRAN_getneeds())
                NEEDS_addplayer(t, bestrecord, id, FROST_count(t) - 1);
            NEWS_add(NEWS_SIGNED, t, id, 0);
            return id;
        }
        if (!fillcut(t, f, team))
            return PLAYERID_NONE;
    }
    return PLAYERID_NONE;
}

void CONTRACT_capsalaries(uint32_t teams)
{
    static TeamRecord team;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (!(teams >> t & 1))
            continue;
        FROST_loadteam(t, team);
        for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
            int salary = CONTRACT_salary(FRAN_contract(t, s));
            int limit = CONTRACT_releasesalary(t, team.ids[s], team.players[s], INT32_MAX);
            // Salaries are only ever lowered: with a limit of 700 a salary of 900 becomes 700,
            // while one of 600 stays.
            if (limit < salary) {
                FRAN_setsalary(t, s, limit);
                NEWS_add(NEWS_RESIGNED, t, team.ids[s], 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Weekly processing

void FRAN_rosterreview()
{
    FranchiseRec* r = FRAN_get();
    if (!r || r->review == 0)
        return;
    // Salaries are capped before the hold-outs are handled, and the fill comes last so that it can
    // replace players released on the way. The contract records exist only between CONTRACT_begin
    // and CONTRACT_end, and the bits are cleared once all steps are done.
    uint32_t set = r->review;
    CONTRACT_capsalaries(set);
    CONTRACT_begin(0);
    CONTRACT_processteam(set);
    CONTRACT_end();
    ROSTER_fillteams(set);
    r->review = 0;
}

void FRAN_injuryrefill()
{
    FranchiseRec* r = FRAN_get();
    if (!r || r->injuryrefill == 0)
        return;
    ROSTER_fillteams(r->injuryrefill);
    r->injuryrefill = 0;
}

static char rostermessage[192];

const char* FRAN_lastrostermessage() { return rostermessage; }

int FRAN_checkrostersizes()
{
    FranchiseRec* r = FRAN_get();
    // Cleared on each check, so FRAN_lastrostermessage does not return an old warning after a
    // check that passes.
    rostermessage[0] = 0;
    if (!r)
        return 1;
    static TeamRecord team;
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++) {
        int t = r->coaches[c].team;
        // Teams without a game this week are not held to the minimum.
        if (!teamok(t) || SEAS_gameofteam(t, SeasonRecord.week) >= WEEK_GAMESLOTS)
            continue;
        FROST_loadteam(t, team);
        // Injured players and hold-outs both fall out of the count, so a roster with enough names
        // can still fail. The first failing coach ends the check with 0.
        if (ROSTER_meetsminimum(t, team, COUNT_NOHOLDOUTS | COUNT_NOINJURED))
            continue;
        // The buffer is one byte longer than the stored name and zeroed, so a name that uses its
        // full length still ends properly.
        char name[COACH_NAMELENGTH + 1] = {};
        std::memcpy(name, r->coaches[c].name, COACH_NAMELENGTH);
        std::snprintf(rostermessage, sizeof rostermessage,
                      "COACH %s, YOUR %s HAVE TOO FEW ACTIVE PLAYERS.  CHECK ROSTER BREAKDOWN.", name, TEAM_name(t));
        FRAN_message(rostermessage, nullptr, nullptr);
        return 0;
    }
    return 1;
}

void FRAN_weeklyupdate(int week)
{
    FRAN_waitopen();
    // The old news goes before the review, whose own releases and signings are to stay in the
    // list.
    NEWS_clearall();
    FRAN_rosterreview();
    COACH_replacefired(week);
    FRAN_waitclose();
}

void FRAN_weekhook(int week)
{
    FranchiseRec* r = FRAN_get();
    if (!r)
        return;
    COACH_weekly(week);
    FRAN_injuryrefill();
    if (week != 21)
        return;
    // In week 21 each coach with a team gets an owner's comment: row 3 normally, row 4 once the
    // season number reaches FRAN_SEASONS - 1, when flag 1 is set as well.
    int row = 3;
    if (r->season >= FRAN_SEASONS - 1) {
        FRAN_setflags(1);
        row = 4;
    }
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++)
        if (r->coaches[c].team != FRAN_NOCOACH)
            FRAN_setownercomment(c, row, 0x80);
}
