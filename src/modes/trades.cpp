/*
 * Builds, judges and carries out trades between franchise teams. TRADE_begin fills a table of
 * proposals from the needs tables, each entry packing two sides with the item given and the
 * criterion that team wants stronger. TRADE_resolve later thins out conflicting proposals and
 * executes the survivors, while TRADE_evaluate answers a single offer of up to three players and
 * three picks a side. Both kinds of trade end in TRADE_execute, which moves players, contracts,
 * development bytes, picks and news together. The table is filled from the front, so its loops
 * stop at the first free entry, and the proposal code needs TRADE_begin to have run.
 */
#include "modes/trades.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/offseason.h"
#include "modes/seasonweek.h"
#include "ui/msgbox.h"

// ---------------------------------------------------------------------------------------------
// Entries

static uint32_t field(uint32_t w, int shift, int bits) { return w >> shift & ((1u << bits) - 1); }
// Bits of `v` that do not fit are cut off and the neighbouring fields keep their value. `bits`
// must stay below 32, since a full-width shift is undefined.
static void setfield(uint32_t& w, int shift, int bits, uint32_t v)
{
    uint32_t mask = ((1u << bits) - 1) << shift;
    w = (w & ~mask) | (v << shift & mask);
}
// Items are signed, so the 16 stored bits need their sign back: 0xFFFF reads as -1, not 65535.
static int sext16(uint32_t v) { return int(int16_t(uint16_t(v))); }

int TRADE_status(const TradeEntry& e) { return int(field(e.w[0], 0, 4)); }

// Side 0 sits in word 0 above the four status bits, with its item in the low half of word 1; side
// 1 takes the rest of word 1 and the low 20 bits of word 2. TRADE_setside must use the same shifts
// and widths.
TradeSide TRADE_side(const TradeEntry& e, int side)
{
    if (side == 0)
        return {int(field(e.w[0], 4, 5)), int(field(e.w[0], 9, 5)), int(field(e.w[0], 14, 3)), int(field(e.w[0], 17, 4)),
                sext16(field(e.w[1], 0, 16))};
    return {int(field(e.w[1], 16, 5)), int(field(e.w[1], 21, 5)), int(field(e.w[1], 26, 3)), int(field(e.w[2], 0, 4)),
            sext16(field(e.w[2], 4, 16))};
}

// Leaves the status bits alone, so a side can be replaced without changing the state of the entry.
void TRADE_setside(TradeEntry& e, int side, const TradeSide& s)
{
    if (side == 0) {
        setfield(e.w[0], 4, 5, uint32_t(s.team));
        setfield(e.w[0], 9, 5, uint32_t(s.group));
        setfield(e.w[0], 14, 3, uint32_t(s.criterion));
        setfield(e.w[0], 17, 4, uint32_t(s.slot));
        setfield(e.w[1], 0, 16, uint32_t(s.item));
    } else {
        setfield(e.w[1], 16, 5, uint32_t(s.team));
        setfield(e.w[1], 21, 5, uint32_t(s.group));
        setfield(e.w[1], 26, 3, uint32_t(s.criterion));
        setfield(e.w[2], 0, 4, uint32_t(s.slot));
        setfield(e.w[2], 4, 16, uint32_t(s.item));
    }
}

TradeEntry TRADE_makeentry(int status, const TradeSide& a, const TradeSide& b)
{
    TradeEntry e{};
    setfield(e.w[0], 0, 4, uint32_t(status));
    TRADE_setside(e, 0, a);
    TRADE_setside(e, 1, b);
    return e;
}

// Returns the whole old first word, in which the status is only the low four bits.
uint32_t TRADE_setstatus(TradeEntry& e, int status)
{
    uint32_t old = e.w[0];
    setfield(e.w[0], 0, 4, uint32_t(status));
    return old;
}

// Team 255 is beyond the team range, so an offer whose teams are never filled in is turned down by
// TRADE_evaluate and ignored by TRADE_execute.
void TRADE_clearentry(TradeOffer& o)
{
    o.teama = o.teamb = 255;
    for (int k = 0; k < 3; k++) {
        o.playersa[k] = o.playersb[k] = PLAYERID_NONE;
        o.picksa[k] = o.picksb[k] = -1;
    }
    o.counta = o.countb = 0;
}

// ---------------------------------------------------------------------------------------------
// Values

static int V(int i) { return 245 - 5 * std::clamp(i, 0, 30); }

// Gives the span of values pick p stands for, on the scale used for players. The first five picks
// step down by 3, from 262-265 to 250-253. After that each group of four steps down by 5 and each
// pick inside it by 1: pick 8 has q = 2 and r = 0, so 235 to 239, and pick 9 gives 234 to 238.
void TRADE_pickrange(int p, int* lo, int* hi)
{
    p = std::clamp(p, 0, TRADE_PICKS - 1);
    if (p < 5) {
        *lo = 262 - 3 * p;
        *hi = 265 - 3 * p;
        return;
    }
    int q = p / 4, r = p % 4;
    *lo = V(q) - r;
    *hi = V(q - 1) - r - 1;
}

// The middle of the range, used to judge offers: pick 0 is (262 + 265) / 2 = 263 and pick 8 is
// 237.
int TRADE_pickvalue(int p)
{
    int lo, hi;
    TRADE_pickrange(p, &lo, &hi);
    return (lo + hi) / 2;
}

// Proposals weigh a pick at 94 percent of the top of its range, lower than TRADE_pickvalue: pick 8
// gives 239 * 94 / 100 = 224 instead of 237.
int TRADE_pickentryvalue(int p)
{
    int lo, hi;
    TRADE_pickrange(p, &lo, &hi);
    return hi * 94 / 100;
}

// Finds the first pick of the group of four that matches a value. For 212 the first step below it
// is V(7) = 210, so the answer is 28, and pick 28 covers 210 to 214. Values of 95 or less end at
// 120, so callers must still check the pick against TRADE_PICKS.
int TRADE_rangeofvalue(int w)
{
    for (int i = 0; i <= 30; i++)
        if (V(i) < w)
            return 4 * i;
    return 4 * 30;
}

// The two lengths come from the player's career curve; with 4 growth and 5 prime years he counts
// as past his prime from 9 years on.
bool TRADE_pastprime(const PlayerEntry& p)
{
    return p.ratings[RATING_YEARSPRO] >= DEV_growthyears(p.careercurve) + DEV_primeyears(p.careercurve);
}

// A player past his prime loses 9 percent, so 220 becomes 200. When an offer is evaluated, one
// worth 227 or more keeps his full value.
int TRADE_playervalue(const PlayerEntry& player, bool evaluating)
{
    int v = NEEDS_value(player);
    if (TRADE_pastprime(player) && !(evaluating && v >= 227))
        v = v * 91 / 100;
    return v;
}

// A roster player's record completed from his contract; false when he is on no franchise team.
static bool playerrecord(uint16_t id, PlayerEntry& out, int* team = nullptr, int* slot = nullptr)
{
    // Team and slot come from the player index, which therefore has to be current: during a move
    // the answer changes as soon as the index does.
    int t = PIDX_team(id), s = PIDX_slot(id);
    if (t >= FRAN_TEAMS || s >= ROSTER_SLOTS)
        return false;
    // Works on a copy, so the contract details are not written into the roster database.
    out = *ROST_player(id);
    FRAN_setcontractinfo(uint8_t(t), uint8_t(s), id, out);
    if (team)
        *team = t;
    if (slot)
        *slot = s;
    return true;
}

// The item a team gives was picked from its list for the criterion the other side wants, so the
// lookup uses the other side's criterion and slot with this side's team. A player no longer in
// that list is worth 0, as is a pick number out of range.
int TRADE_itemvalue(const TradeEntry& e, int side)
{
    TradeSide mine = TRADE_side(e, side), other = TRADE_side(e, 1 - side);
    if (TRADE_ispick(mine.item)) {
        int p = TRADE_pickofitem(mine.item);
        return p < TRADE_PICKS ? TRADE_pickentryvalue(p) : 0;
    }
    const NeedsTables* needs = FRAN_getneeds();
    if (!needs || mine.team >= FRAN_TEAMS)
        return 0;
    int e2 = NEEDS_findplayer(mine.team, uint16_t(mine.item), other.criterion, other.slot);
    return e2 < 0 ? 0 : needs->values[NEEDS_list(mine.team, other.criterion, other.slot)][e2];
}

// ---------------------------------------------------------------------------------------------
// State

static std::unique_ptr<TradeState> state;
// Remembers that TRADE_begin opened the player index, so a second begin does not open it again and
// TRADE_end closes it exactly once.
static bool indexopen;

TradeState* TRADE_getstate() { return state.get(); }

// True for a team without a coach or with its decisions delegated; an index out of range is false.
static bool cpuruns(int t) { return t >= 0 && t < FRAN_TEAMS && (FRAN_coachofteam(t) == FRAN_NOCOACH || FRAN_cpudelegated(t)); }

// The result is one of two static buffers. A later call with the same `which` overwrites it, so
// code holding two teams at once must use 0 and 1.
static TeamRecord& loadteam(int t, int which = 0)
{
    static TeamRecord teams[2];
    TeamRecord& team = teams[which];
    TEAM_loadroster(uint16_t(t), team.ids);
    TEAM_loadplayers(uint16_t(t), team.ids, team.players);
    team.header.teamid = uint8_t(t);
    return team;
}

static int rostercount(int t)
{
    uint16_t ids[ROSTER_SLOTS];
    TEAM_loadroster(uint16_t(t), ids);
    return ROST_count(ids);
}

// Found by team and slot through the player index, so it must be asked before the player moves;
// anyone not on a franchise team costs 0.
static int salaryof(uint16_t id)
{
    int t = PIDX_team(id), s = PIDX_slot(id);
    return t < FRAN_TEAMS && s < ROSTER_SLOTS ? CONTRACT_salary(FRAN_contract(t, s)) : 0;
}

static bool injured(uint16_t id) { return SINJ_get(id, 0) != INJFIELD_NONE; }

// The owner is the low five bits of the pick's second byte. -1 matches no team, so ownership tests
// simply fail for a bad pick or without a franchise.
static int pickowner(int p)
{
    const FranchiseRec* rec = FRAN_get();
    return rec && p >= 0 && p < TRADE_PICKS ? rec->picks[p][1] & 0x1F : -1;
}

// Stores a copy in the first free entry and forces its status to proposed, whatever the caller
// set. -1 means no state or a full table.
int TRADE_add(const TradeEntry& e)
{
    if (!state)
        return -1;
    for (int n = 0; n < TRADE_ENTRIES; n++)
        if (TRADE_status(state->entries[n]) == TRADESTATUS_FREE) {
            state->entries[n] = e;
            TRADE_setstatus(state->entries[n], TRADESTATUS_PROPOSED);
            return n;
        }
    return -1;
}

// Only teams and items count, not criteria or slots, and the sides may be swapped: A's player for
// B's pick equals B's pick for A's player.
static bool sameexchange(const TradeEntry& x, const TradeEntry& y)
{
    TradeSide xa = TRADE_side(x, 0), xb = TRADE_side(x, 1), ya = TRADE_side(y, 0), yb = TRADE_side(y, 1);
    bool same = xa.team == ya.team && xa.item == ya.item && xb.team == yb.team && xb.item == yb.item;
    bool flipped = xa.team == yb.team && xa.item == yb.item && xb.team == ya.team && xb.item == ya.item;
    return same || flipped;
}

// Withdrawn and finished entries do not block the same exchange from being proposed again.
bool TRADE_pending(const TradeEntry& e)
{
    if (!state)
        return false;
    for (const TradeEntry& x : state->entries) {
        int s = TRADE_status(x);
        if (s == TRADESTATUS_FREE)
            break;
        if ((s == TRADESTATUS_PROPOSED || s == TRADESTATUS_ACCEPTED) && sameexchange(x, e))
            return true;
    }
    return false;
}

// Whether a side's item still belongs to its team (a player while the other roster has room).
static bool itemok(const TradeSide& mine, const TradeSide& other)
{
    if (mine.team >= FRAN_TEAMS)
        return false;
    if (TRADE_ispick(mine.item)) {
        int p = TRADE_pickofitem(mine.item);
        return p < TRADE_PICKS && pickowner(p) == mine.team;
    }
    return PIDX_team(uint16_t(mine.item)) == mine.team && other.team < FRAN_TEAMS && rostercount(other.team) <= ROSTER_SLOTS - 1;
}

// A proposal can go stale while it waits, because another trade may take the item or fill the
// roster, so TRADE_resolve asks this again right before executing.
bool TRADE_isvalid(const TradeEntry& e)
{
    TradeSide a = TRADE_side(e, 0), b = TRADE_side(e, 1);
    return itemok(a, b) && itemok(b, a);
}

// Call this while the index and contract still show the player on the team, or his salary comes
// out as 0 and the running payroll stays too high. Open proposals that contain him, on either
// side, are withdrawn.
void TRADE_playerleft(int t, int, const PlayerEntry&, uint16_t id)
{
    if (!state || t < 0 || t >= FRAN_TEAMS)
        return;
    state->payroll[t] -= salaryof(id);
    for (TradeEntry& e : state->entries) {
        int s = TRADE_status(e);
        if (s == TRADESTATUS_FREE)
            break;
        if (s != TRADESTATUS_PROPOSED && s != TRADESTATUS_ACCEPTED)
            continue;
        if (TRADE_side(e, 0).item == int(id) || TRADE_side(e, 1).item == int(id))
            TRADE_setstatus(e, TRADESTATUS_WITHDRAWN);
    }
}

// ---------------------------------------------------------------------------------------------
// Proposals

static int entryvalue(int t, int c, int k, int e, PlayerEntry* out = nullptr)
{
    const NeedsTables* needs = FRAN_getneeds();
    int list = NEEDS_list(t, c, k);
    PlayerEntry p;
    int v = needs->values[list][e];
    if (playerrecord(needs->ids[list][e], p) && TRADE_pastprime(p))
        v = v * 91 / 100;
    if (out)
        *out = p;
    return v;
}

static int groupofid(uint16_t id) { return POS_rostergroup(PLAYER_poscode(*ROST_player(id))); }

// A pick owned by t in the pick range of value w; -1 none.
static int pickinrange(int t, int w)
{
    // The four picks of a group are tried from the earliest, and the first one t owns is taken.
    int first = TRADE_rangeofvalue(w);
    for (int p = first; p < first + 4 && p < TRADE_PICKS; p++)
        if (pickowner(p) == t)
            return p;
    return -1;
}

static bool isbside(int t)
{
    for (const TradeEntry& e : state->entries) {
        if (TRADE_status(e) == TRADESTATUS_FREE)
            break;
        if (TRADE_status(e) == TRADESTATUS_PROPOSED && TRADE_side(e, 1).team == t)
            return true;
    }
    return false;
}

// Players with an importance of 243 or more are treated as vital and are not put into proposals.
static bool fitsplayer(uint16_t id)
{
    PlayerEntry p;
    return playerrecord(id, p) && p.ratings[RATING_IMPORTANCE] < 243 && !injured(id);
}

// Proposes swaps in which t, weak at c and strong at c2, trades with a later team u that is the
// reverse. A lower rank is the stronger one. Starting at t + 1 keeps a call from going back to
// lower-numbered teams, and `added` limits it to one proposal per partner.
static void needstrade(int t, int c, int c2)
{
    const NeedsTables* needs = FRAN_getneeds();
    int s = NEEDS_weakestslot(t, c);
    int e = NEEDS_laststarter(t, c, s);
    if (e < 0)
        return;
    // The player to beat is the last starter in t's weakest slot for c.
    int target = entryvalue(t, c, s, e);
    int targetgroup = groupofid(needs->ids[NEEDS_list(t, c, s)][e]);
    int cap = FRAN_salarycap();
    for (int u = t + 1; u < FRAN_TEAMS; u++) {
        if (NEEDS_rank(u, c) >= 15 || NEEDS_rank(u, c2) < 16)
            continue;
        int ulist = NEEDS_list(u, c, s);
        bool added = false;
        for (int k = 0; k < std::min<int>(needs->count[ulist], NEEDS_LISTSIZE) && !added; k++) {
            uint16_t uid = needs->ids[ulist][k];
            // The needs lists can still name someone who has since changed teams.
            if (PIDX_team(uid) != u)
                continue;
            int w = entryvalue(u, c, s, k);
            int wgroup = groupofid(uid);
            // The newcomer must be at least 10 percent better than the starter, or worth 215 or
            // more: against 180 he needs 198. A weaker player of the starter's own group ends the
            // search of this team; one of another group is just passed over.
            if (w * 100 < target * 110 && w < 215) {
                if (wgroup == targetgroup)
                    break;
                continue;
            }
            int s2 = NEEDS_weakestslot(u, c2);
            int last = NEEDS_laststarter(u, c2, s2), givegroup = -1;
            // Looks for what u needs in return: from its last starter backwards, the first starter
            // whose group differs from the group u gives up, so that u does not swap like for
            // like.
            for (int k2 = last; k2 >= 0; k2--) {
                int list2 = NEEDS_list(u, c2, s2);
                if (!(needs->startermask[list2] >> k2 & 1))
                    continue;
                int g = groupofid(needs->ids[list2][k2]);
                if (g != wgroup) {
                    givegroup = g;
                    break;
                }
            }
            if (givegroup < 0)
                continue;
            int tlist = NEEDS_list(t, c2, s2);
            int titem = 0;
            bool found = false;
            // Goes from the end of t's list to the first player of that group who is not too
            // cheap. Within 8 percent of w he is offered himself; above that t offers a pick
            // instead. With w = 200 the band is 184 to 216.
            for (int k3 = std::min<int>(needs->count[tlist], NEEDS_LISTSIZE) - 1; k3 >= 0; k3--) {
                uint16_t tid = needs->ids[tlist][k3];
                if (PIDX_team(tid) != t || groupofid(tid) != givegroup)
                    continue;
                int w2 = entryvalue(t, c2, s2, k3);
                int range = w * 8 / 100;
                if (w2 < w - range)
                    continue;
                if (w2 <= w + range) {
                    titem = tid;
                    found = true;
                } else {
                    // The 106 percent roughly undoes the 94 percent of TRADE_pickentryvalue: w =
                    // 200 looks for 212, finds picks 28 to 31, and pick 28 enters at 214 * 94 /
                    // 100 = 201.
                    int p = pickinrange(t, w * 106 / 100);
                    if (p >= 0) {
                        titem = TRADE_itemofpick(p);
                        found = true;
                    }
                }
                break;
            }
            if (!found)
                continue;
            // Neither player vital or injured, both payrolls within the cap after the swap.
            int tsalary = TRADE_ispick(titem) ? 0 : salaryof(uint16_t(titem)), usalary = salaryof(uid);
            if (!fitsplayer(uid) || (!TRADE_ispick(titem) && !fitsplayer(uint16_t(titem))))
                continue;
            // The running payrolls already include the swaps proposed so far, so several proposals
            // together are held to the cap, not each alone.
            int64_t tafter = int64_t(state->payroll[t]) - tsalary + usalary;
            int64_t uafter = int64_t(state->payroll[u]) - usalary + tsalary;
            if (tafter > cap || uafter > cap)
                continue;
            TradeSide ts{t, TRADE_ispick(titem) ? TRADE_PICKGROUP : givegroup, c, s, titem};
            TradeSide us{u, wgroup, c2, s2, int(uid)};
            bool tb = isbside(t), ub = isbside(u);
            // TRADE_resolve carries proposals out by their side B team, so a team that already is
            // side B in one is steered to side A here; when both or neither are, the order is an
            // even draw.
            int chance = tb == ub ? 50 : tb ? 100 : 0;
            bool tfirst = int(RAND_range(1, 100, RAND_HERE)) < chance;
            TradeEntry entry = tfirst ? TRADE_makeentry(TRADESTATUS_PROPOSED, ts, us) : TRADE_makeentry(TRADESTATUS_PROPOSED, us, ts);
            if (TRADE_pending(entry))
                continue;
            // No entry is free, so further partners would fail too.
            if (TRADE_add(entry) < 0)
                return;
            state->payroll[t] = int32_t(tafter);
            state->payroll[u] = int32_t(uafter);
            added = true;
        }
    }
}

// Sells a player of t, which is strong at c, for a pick of a team ranked 23 or worse there. The
// player goes on side A and the pick on side B.
static void picktrade(int t, int c)
{
    const NeedsTables* needs = FRAN_getneeds();
    int cap = FRAN_salarycap();
    for (int u = 0; u < FRAN_TEAMS; u++) {
        if (u == t || NEEDS_rank(u, c) < 23)
            continue;
        int s = NEEDS_weakestslot(u, c);
        int e = NEEDS_laststarter(u, c, s);
        if (e <= 0)
            continue;
        int target = entryvalue(u, c, s, e);
        int group = groupofid(needs->ids[NEEDS_list(u, c, s)][e]);
        int tlist = NEEDS_list(t, c, s);
        for (int k = std::min<int>(needs->count[tlist], NEEDS_LISTSIZE) - 1; k >= 0; k--) {
            uint16_t id = needs->ids[tlist][k];
            if (PIDX_team(id) != t || groupofid(id) != group)
                continue;
            int w = entryvalue(t, c, s, k);
            // The same bar as in needstrade: 10 percent better than the buyer's starter, or worth
            // 215 or more.
            if (!(w * 100 >= target * 110 || w > 214))
                continue;
            int p = pickinrange(u, w * 106 / 100);
            if (p < 0)
                continue;
            TradeEntry entry = TRADE_makeentry(TRADESTATUS_PROPOSED, TradeSide{t, group, c, s, int(id)},
                                               TradeSide{u, TRADE_PICKGROUP, c, s, TRADE_itemofpick(p)});
            // Only the buyer's payroll is tested, because t gives up a salary and receives a pick
            // that has none.
            int64_t uafter = int64_t(state->payroll[u]) + salaryof(id);
            if (fitsplayer(id) && uafter < cap && !TRADE_pending(entry) && TRADE_add(entry) >= 0) {
                state->payroll[u] = int32_t(uafter);
                state->payroll[t] -= salaryof(id);
            }
            // The first player who meets the value and pick tests settles this buyer, even when he
            // is then rejected for injury, cap or a duplicate.
            break;
        }
    }
}

// Sets up the table, the player index and the payrolls, then lets computer teams propose. Without
// needs tables or a franchise it stops with an empty table but valid payrolls.
void TRADE_begin()
{
    state = std::make_unique<TradeState>();
    std::memset(state.get(), 0, sizeof(TradeState));
    if (!indexopen) {
        PIDX_open();
        indexopen = true;
    }
    // Team 0 is a real team, so the zeroed sides are marked as having none.
    for (TradeEntry& e : state->entries) {
        TRADE_setside(e, 0, {TRADE_NOTEAM, 0, 0, 0, 0});
        TRADE_setside(e, 1, {TRADE_NOTEAM, 0, 0, 0, 0});
    }
    for (int t = 0; t < FRAN_TEAMS; t++)
        state->payroll[t] = FRAN_payroll(t, loadteam(t));
    if (!FRAN_getneeds() || !FRAN_get())
        return;
    // First pass: each weak criterion of a team is paired with each of its strong ones. The
    // walkers keep their place in `bad` and `good` and end with a negative result, so `good` must
    // start again for every c.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (!cpuruns(t))
            continue;
        int bad = NEEDS_WALKEND;
        for (int c = NEEDS_walkbad(t, &bad, 17); c >= 0; c = NEEDS_walkbad(t, &bad, 17)) {
            int good = -1;
            for (int c2 = NEEDS_walkgood(t, &good, 15); c2 >= 0; c2 = NEEDS_walkgood(t, &good, 15))
                needstrade(t, c, c2);
        }
    }
    // Second pass, after the swaps have changed the payrolls: only teams with no criterion ranked
    // 23 or worse sell for picks, and only from criteria where they rank in the best eight.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (!cpuruns(t))
            continue;
        bool strong = true;
        for (int c = 0; c < NEEDS_CRITERIA; c++)
            strong = strong && NEEDS_rank(t, c) < 23;
        if (!strong)
            continue;
        for (int c = 0; c < NEEDS_CRITERIA; c++)
            if (NEEDS_rank(t, c) < 8)
                picktrade(t, c);
    }
}

void TRADE_end()
{
    state.reset();
    if (indexopen) {
        PIDX_close();
        indexopen = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

int TRADE_evaluate(const TradeOffer& o)
{
    // Judges the offer for team B: side 0 is what B would receive, side 1 what it would give up.
    // The checks run in a fixed order and the first that fails names the reason, so moving one
    // changes the message shown.
    const FranchiseRec* rec = FRAN_get();
    if (!rec || o.teama >= FRAN_TEAMS || o.teamb >= FRAN_TEAMS)
        return TRADE_REFUSED;
    struct Item {
        int value;
        bool player;
    };
    Item items[2][6];
    int counts[2] = {}, players[2] = {}, picks[2] = {}, top[2] = {}, early[2] = {}, prime[2] = {};
    int64_t salaries[2] = {};
    bool kicker = false, hurt = false;
    const uint16_t* ids[2] = {o.playersa, o.playersb};
    const int16_t* pks[2] = {o.picksa, o.picksb};
    int teams[2] = {o.teama, o.teamb};
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 3; k++) {
            uint16_t id = ids[side][k];
            if (id == PLAYERID_NONE)
                continue;
            PlayerEntry p;
            int t = -1;
            // A player who is not on the team offering him refuses the whole offer, before any
            // other reason is considered.
            if (!playerrecord(id, p, &t) || t != teams[side])
                return TRADE_REFUSED;
            int cls = POS_class(PLAYER_poscode(p));
            kicker = kicker || cls == 9 || cls == 10;
            hurt = hurt || injured(id);
            top[side] += DEV_overall(p) > 150;
            prime[side] += p.ratings[RATING_IMPORTANCE] >= 243;
            salaries[side] += salaryof(id);
            items[side][counts[side]++] = {TRADE_playervalue(p, true), true};
            players[side]++;
        }
        for (int k = 0; k < 3; k++) {
            int p = pks[side][k];
            if (p < 0)
                continue;
            if (p >= TRADE_PICKS || pickowner(p) != teams[side])
                return TRADE_REFUSED;
            // `early` counts picks in the first 70 percent of the draft; together with the top
            // players it shifts the price below.
            early[side] += p * 100 / TRADE_PICKS < 70;
            prime[side] += p <= 5;
            items[side][counts[side]++] = {TRADE_pickvalue(p), false};
            picks[side]++;
        }
        // Highest value first, so the unequal-count loop at the end can drop items from the tail.
        // The order uses pick values before the reduction below.
        std::stable_sort(items[side], items[side] + counts[side], [](const Item& a, const Item& b) { return a.value > b.value; });
    }
    // Rosters, payrolls, injuries and kickers do not matter when only picks change hands.
    bool picksonly = players[0] == 0 && players[1] == 0;
    if (!picksonly) {
        if (kicker)
            return TRADE_KICKER;
        int na = rostercount(o.teama) - players[0] + players[1], nb = rostercount(o.teamb) - players[1] + players[0];
        if (na < 24)
            return TRADE_ROSTERA;
        if (nb < 36)
            return TRADE_ROSTERB;
        if (SEAS_teamplaysthisweek(o.teama, nullptr) || SEAS_teamplaysthisweek(o.teamb, nullptr))
            return TRADE_PLAYSTHISWEEK;
        int64_t cap = FRAN_salarycap();
        // The two buffers differ because both teams are held here; each payroll loses the salaries
        // given and gains those received.
        TeamRecord& a = loadteam(o.teama, 0);
        int64_t pa = FRAN_payroll(o.teama, a) - salaries[0] + salaries[1];
        TeamRecord& b = loadteam(o.teamb, 1);
        int64_t pb = FRAN_payroll(o.teamb, b) - salaries[1] + salaries[0];
        if (pa > cap || pb > cap)
            return TRADE_OVERCAP;
        if (hurt)
            return TRADE_INJURED;
        if (na > ROSTER_SLOTS || nb > ROSTER_SLOTS)
            return TRADE_ROSTERFULL;
        // B does not give up more vital players than it gets back.
        if (prime[1] > prime[0])
            return TRADE_REFUSED;
    }
    // After the trade both teams must hold fewer than 8 picks.
    if (FRAN_countpicks(o.teama) - picks[0] + picks[1] >= 8 || FRAN_countpicks(o.teamb) - picks[1] + picks[0] >= 8)
        return TRADE_TOOMANYPICKS;
    // Picks count less against top players on the other side.
    int64_t total[2] = {};
    for (int side = 0; side < 2; side++) {
        // Each top player the other side has in excess takes 6 percent off this side's picks: with
        // two more, a pick worth 200 counts 176.
        int penalty = std::max(0, top[1 - side] - top[side]) * 6;
        for (int k = 0; k < counts[side]; k++) {
            if (!items[side][k].player)
                items[side][k].value = items[side][k].value * (100 - penalty) / 100;
            total[side] += items[side][k].value;
        }
    }
    // The price in percent that A must reach. Each extra top player or early pick on B's side adds
    // 7 and each on A's side takes 7 off. With at most three of each per side it stays between 58
    // and 142.
    int64_t m = 100 + 7 * (early[1] - early[0] - top[0] + top[1]);
    int a = counts[0], b = counts[1];
    auto test = [&] {
        // With equal counts A must beat B's total, not just match it: against 200 it needs 201 at
        // 100 percent and 216 at 107 percent. The added 1 also refuses an offer with nothing on
        // both sides, since 0 is less than 100.
        if (a == b)
            return total[0] * 100 >= (total[1] + 1) * m;
        // B giving nothing: its per-item term is 0.
        int64_t perb = b > 0 ? total[1] / b : 0;
        // With unequal counts B's average item is multiplied by A's count. Two items of 150 and
        // 100 against one of 120 pass at 100 percent, because 250 reaches 2 * 120.
        return total[0] * 100 >= perb * a * m;
    };
    if (a == b)
        return test() ? TRADE_ACCEPTED : TRADE_REFUSED;
    // Against nothing the per-item comparison always passes: B would give its items away.
    if (a == 0)
        return TRADE_REFUSED;
    // The larger side drops its least valuable items; with B larger every test must pass, with A
    // larger the last test before the counts meet decides.
    bool ok = true;
    while (a != b) {
        ok = test();
        if (b > a) {
            if (!ok)
                return TRADE_REFUSED;
            total[1] -= items[1][--b].value;
        } else {
            total[0] -= items[0][--a].value;
        }
    }
    return ok ? TRADE_ACCEPTED : TRADE_REFUSED;
}

// ---------------------------------------------------------------------------------------------
// Moves

static void setdevbyte(int n, int v)
{
    // Development bytes live in a separate table when there is one and otherwise in the franchise
    // record. devbyte makes the same choice, so both must change together.
    if (uint8_t* bytes = FRAN_getplayerbytes())
        bytes[n] = uint8_t(v);
    else if (FranchiseRec* rec = FRAN_get())
        rec->devcodes[n] = uint8_t(v);
}
static int devbyte(int n)
{
    if (const uint8_t* bytes = FRAN_getplayerbytes())
        return bytes[n];
    const FranchiseRec* rec = FRAN_get();
    return rec ? rec->devcodes[n] : 0;
}

static int slotin(const TeamRecord& team, uint16_t id)
{
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (team.ids[s] == id)
            return s;
    return -1;
}

// Moves a player with what is stored by team and slot: contract, development byte and index entry.
// With a second player the two change places; with PLAYERID_NONE it is a one-way move. A false
// result leaves contracts as they were.
bool TRADE_moveplayer(int ta, uint16_t a, int tb, uint16_t b)
{
    FranchiseRec* rec = FRAN_get();
    if (!rec || ta < 0 || ta >= FRAN_TEAMS || tb < 0 || tb >= FRAN_TEAMS || ta == tb)
        return false;
    TeamRecord& A = loadteam(ta, 0);
    TeamRecord& B = loadteam(tb, 1);
    int sa = slotin(A, a);
    if (sa < 0)
        return false;
    // The index is updated only if someone has it open.
    bool pidx = PIDX_isopen();
    if (b != PLAYERID_NONE) {
        int sb = slotin(B, b);
        if (sb < 0)
            return false;
        TEAM_tradeplayers(sa, sb, A, B);
        // Copies, not references: the franchise record's words are not aligned.
        const auto word = rec->contracts[ta][sa];
        rec->contracts[ta][sa] = rec->contracts[tb][sb];
        rec->contracts[tb][sb] = word;
        int da = devbyte(ta * ROSTER_SLOTS + sa), db = devbyte(tb * ROSTER_SLOTS + sb);
        setdevbyte(ta * ROSTER_SLOTS + sa, db);
        setdevbyte(tb * ROSTER_SLOTS + sb, da);
        if (pidx) {
            PIDX_set(a, uint8_t(tb), uint8_t(sb));
            PIDX_set(b, uint8_t(ta), uint8_t(sa));
        }
        return true;
    }
    // One way: to the end of B's roster with his contract; a full roster keeps him where he is.
    int sb = 0;
    while (sb < ROSTER_SLOTS && B.ids[sb] != PLAYERID_NONE)
        sb++;
    if (sb == ROSTER_SLOTS)
        return false;
    ContractWord w = rec->contracts[ta][sa];
    // Read before the rows below are shifted, which overwrites his old slot.
    int d = devbyte(ta * ROSTER_SLOTS + sa);
    rec->contracts[tb][sb] = w;
    // If the roster refuses him, the contract word just written is taken back, so the empty slot
    // has none.
    if (!ROST_addplayer(B, a, true)) {
        rec->contracts[tb][sb] = 0;
        return false;
    }
    setdevbyte(tb * ROSTER_SLOTS + sb, d);
    ROST_removeplayer(A, sa);
    // Once he is removed, the contracts and bytes after him move up one place to stay beside their
    // players: with slot 10 gone, row 11 goes to 10 and 12 to 11. The freed last row is then
    // cleared.
    for (int r = sa; r + 1 < ROSTER_SLOTS; r++) {
        rec->contracts[ta][r] = rec->contracts[ta][r + 1];
        setdevbyte(ta * ROSTER_SLOTS + r, devbyte(ta * ROSTER_SLOTS + r + 1));
        if (pidx && A.ids[r] != PLAYERID_NONE)
            PIDX_set(A.ids[r], uint8_t(ta), uint8_t(r));
    }
    rec->contracts[ta][ROSTER_SLOTS - 1] = 0;
    setdevbyte(ta * ROSTER_SLOTS + ROSTER_SLOTS - 1, 0);
    if (pidx)
        PIDX_set(a, uint8_t(tb), uint8_t(sb));
    return true;
}

static bool phasehandlers()
{
    int phase = FRAN_phase();
    return phase >= 8 && phase <= 19;
}

// Player id leaves t (handlers and needs), before the move.
static void leaving(int t, uint16_t id)
{
    PlayerEntry p;
    int team = -1, slot = -1;
    // The record must be read before the move, while index and contract still describe him on his
    // old team.
    if (!playerrecord(id, p, &team, &slot))
        return;
    NEEDS_removeplayer(t, p, id);
    if (phasehandlers())
        CONTRACT_dispatch(t, &p, slot, id);
}

static void joined(int t, uint16_t id)
{
    PlayerEntry p;
    int team = -1, slot = -1;
    // If the move failed the index still shows his old team, so nothing is registered with the new
    // one.
    if (!playerrecord(id, p, &team, &slot) || team != t)
        return;
    NEEDS_addplayer(t, p, id, slot);
    if (phasehandlers())
        FRAN_playerjoined(t, &p, slot, id);
}

// Moves A's player (or pick) against B's; items of 0xFFFF / -1 are none. False when nothing moved.
static bool exchange(int ta, int tb, int aplayer, int apick, int bplayer, int bpick)
{
    bool moved = false;
    // Two players swap in one step, so full rosters on both sides are no obstacle; two one-way
    // moves would need a free slot.
    if (aplayer >= 0 && bplayer >= 0) {
        leaving(ta, uint16_t(aplayer));
        leaving(tb, uint16_t(bplayer));
        moved = TRADE_moveplayer(ta, uint16_t(aplayer), tb, uint16_t(bplayer));
        joined(tb, uint16_t(aplayer));
        joined(ta, uint16_t(bplayer));
        // Both were already taken out of the needs tables, so after a failed swap they are put
        // back with their old teams.
        if (!moved) {
            joined(ta, uint16_t(aplayer));
            joined(tb, uint16_t(bplayer));
        }
        return moved;
    }
    if (aplayer >= 0) {
        leaving(ta, uint16_t(aplayer));
        moved = TRADE_moveplayer(ta, uint16_t(aplayer), tb, PLAYERID_NONE);
        joined(moved ? tb : ta, uint16_t(aplayer));
    }
    if (bplayer >= 0) {
        leaving(tb, uint16_t(bplayer));
        bool m = TRADE_moveplayer(tb, uint16_t(bplayer), ta, PLAYERID_NONE);
        joined(m ? ta : tb, uint16_t(bplayer));
        moved = moved || m;
    }
    // Ownership is checked again at the moment of the move, so a pick that has changed hands stays
    // where it is.
    if (apick >= 0 && pickowner(apick) == ta) {
        FRAN_setdraftpick(apick, -1, tb);
        moved = true;
    }
    if (bpick >= 0 && pickowner(bpick) == tb) {
        FRAN_setdraftpick(bpick, -1, ta);
        moved = true;
    }
    return moved;
}

// Pairs the items of both sides round by round, then writes the news. If A gives two players for a
// player and a pick, round 0 swaps players and round 1 sends the second player one way and the
// pick back.
void TRADE_execute(const TradeOffer& o)
{
    if (!FRAN_get() || o.teama >= FRAN_TEAMS || o.teamb >= FRAN_TEAMS || o.teama == o.teamb)
        return;
    int ta = o.teama, tb = o.teamb;
    // Each side's items compacted: players first, then picks.
    struct Item {
        int player, pick;
    };
    Item items[2][6];
    int counts[2] = {}, nplayers[2] = {}, npicks[2] = {};
    const uint16_t* ids[2] = {o.playersa, o.playersb};
    const int16_t* pks[2] = {o.picksa, o.picksb};
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 3; k++)
            if (ids[side][k] != PLAYERID_NONE) {
                items[side][counts[side]++] = {ids[side][k], -1};
                nplayers[side]++;
            }
        for (int k = 0; k < 3; k++)
            if (pks[side][k] >= 0 && pks[side][k] < TRADE_PICKS) {
                items[side][counts[side]++] = {-1, pks[side][k]};
                npicks[side]++;
            }
    }
    int rounds = std::max(counts[0], counts[1]);
    for (int r = 0; r < rounds; r++) {
        // A side that has run out of items takes part with -1 for player and pick, which exchange
        // skips.
        Item a = r < counts[0] ? items[0][r] : Item{-1, -1};
        Item b = r < counts[1] ? items[1][r] : Item{-1, -1};
        exchange(ta, tb, a.player, a.pick, b.player, b.pick);
    }
    if (rounds == 1) {
        Item a = counts[0] ? items[0][0] : Item{-1, -1}, b = counts[1] ? items[1][0] : Item{-1, -1};
        int given = a.player >= 0 ? a.player : a.pick, received = b.player >= 0 ? b.player : b.pick;
        bool aplayer = a.player >= 0, bplayer = b.player >= 0;
        int typea = aplayer && bplayer ? NEWS_TRADEPLAYERS
                    : !aplayer && !bplayer ? NEWS_TRADEPICKS
                    : aplayer               ? NEWS_TRADEPLAYERFORPICK
                                            : NEWS_TRADEPICKFORPLAYER;
        // B's news item is the mirror image: a player for a pick seen from A is a pick for a
        // player seen from B.
        int typeb = typea == NEWS_TRADEPLAYERFORPICK ? NEWS_TRADEPICKFORPLAYER
                    : typea == NEWS_TRADEPICKFORPLAYER ? NEWS_TRADEPLAYERFORPICK
                                                       : typea;
        NEWS_add(typea, ta, NEWS_tradevalue(std::max(given, 0), tb, std::max(received, 0)), 0);
        NEWS_add(typeb, tb, NEWS_tradevalue(std::max(received, 0), ta, std::max(given, 0)), 0);
    } else if (rounds > 1) {
        NEWS_add(NEWS_TRADESUMMARY, ta, NEWS_summaryvalue(nplayers[0], npicks[0], tb, nplayers[1], npicks[1]), 0);
        NEWS_add(NEWS_TRADESUMMARY, tb, NEWS_summaryvalue(nplayers[1], npicks[1], ta, nplayers[0], npicks[0]), 0);
    }
    // Without the needs tables a computer team B strengthens the groups a received player leads.
    if (!FRAN_getneeds() && cpuruns(tb)) {
        for (int k = 0; k < counts[0]; k++) {
            if (items[0][k].player < 0)
                continue;
            uint16_t id = uint16_t(items[0][k].player);
            // Loaded afresh for each player, since the trade and an earlier signing can have
            // changed the roster.
            TeamRecord& team = loadteam(tb, 1);
            int s = slotin(team, id);
            if (s < 0)
                continue;
            int group = POS_rostergroup(PLAYER_poscode(team.players[s]));
            int best = 0;
            for (int r = 0; r < ROSTER_SLOTS && team.ids[r] != PLAYERID_NONE; r++)
                if (r != s && POS_rostergroup(PLAYER_poscode(team.players[r])) == group)
                    best = std::max(best, TRADE_playervalue(team.players[r], false));
            // A signing is asked for only when the newcomer is more than 14 percent better than
            // the best other player of his group. With a best of 200 he must be above 228, and 220
            // is passed on.
            if (TRADE_playervalue(team.players[s], false) * 100 > best * 114)
                ROSTER_signfreeagent(tb, group, best * 110 / 100);
        }
    }
}

void TRADE_executeentry(TradeEntry& e)
{
    TradeSide a = TRADE_side(e, 0), b = TRADE_side(e, 1);
    TradeOffer o;
    TRADE_clearentry(o);
    o.teama = uint8_t(a.team);
    o.teamb = uint8_t(b.team);
    if (TRADE_ispick(a.item))
        o.picksa[0] = int16_t(TRADE_pickofitem(a.item));
    else
        o.playersa[0] = uint16_t(a.item);
    if (TRADE_ispick(b.item))
        o.picksb[0] = int16_t(TRADE_pickofitem(b.item));
    else
        o.playersb[0] = uint16_t(b.item);
    o.counta = o.countb = 1;
    TRADE_execute(o);
    // Written after the move, so it replaces any status the entry was given while the trade ran.
    TRADE_setstatus(e, TRADESTATUS_DONE);
}

// ---------------------------------------------------------------------------------------------
// End of the phase

static bool live(const TradeEntry& e) { return TRADE_status(e) == TRADESTATUS_PROPOSED; }

// Ends the trading phase in a fixed order: invalid entries go, those with a human coach are
// settled, computer proposals that compete for the same thing are thinned out, and the rest are
// executed. The conflict passes look only at proposed entries, so a withdrawal in one pass holds
// for the next.
void TRADE_resolve()
{
    if (!state)
        return;
    TradeEntry* list = state->entries;
    int n = 0;
    while (n < TRADE_ENTRIES && TRADE_status(list[n]) != TRADESTATUS_FREE)
        n++;
    for (int k = 0; k < n; k++) {
        int s = TRADE_status(list[k]);
        if (s != TRADESTATUS_WITHDRAWN && s != TRADESTATUS_DONE && !TRADE_isvalid(list[k]))
            TRADE_setstatus(list[k], TRADESTATUS_WITHDRAWN);
    }
    // Entries with a human coach: carried out when accepted, else withdrawn.
    for (int k = 0; k < n; k++) {
        int s = TRADE_status(list[k]);
        if (s != TRADESTATUS_PROPOSED && s != TRADESTATUS_ACCEPTED)
            continue;
        // Proposals between two computer teams are left for the passes below.
        if (cpuruns(TRADE_side(list[k], 0).team) && cpuruns(TRADE_side(list[k], 1).team))
            continue;
        if (s == TRADESTATUS_ACCEPTED)
            TRADE_executeentry(list[k]);
        else
            TRADE_setstatus(list[k], TRADESTATUS_WITHDRAWN);
    }
    // a. One pick in one proposal: on side B the lower player value stays, otherwise the higher.
    for (int k = 0; k < n; k++) {
        if (!live(list[k]))
            continue;
        for (int side = 0; side < 2; side++) {
            int item = TRADE_side(list[k], side).item;
            if (!TRADE_ispick(item))
                continue;
            int kept = k;
            for (int j = k + 1; j < n && live(list[kept]); j++) {
                if (!live(list[j]))
                    continue;
                // A pick's item number is unique, so equal items mean the same pick, whichever
                // side it is on.
                int jside = TRADE_side(list[j], 0).item == item ? 0 : TRADE_side(list[j], 1).item == item ? 1 : -1;
                if (jside < 0)
                    continue;
                int keptside = TRADE_side(list[kept], 0).item == item ? 0 : 1;
                // Compares what each proposal pays for the pick. With returns of 210 and 220 the
                // 220 stays, but if the pick is on side B in both, the 210 stays.
                int vk = TRADE_itemvalue(list[kept], 1 - keptside), vj = TRADE_itemvalue(list[j], 1 - jside);
                bool bothb = keptside == 1 && jside == 1;
                bool challenger = bothb ? vj < vk : vj > vk;
                if (challenger) {
                    TRADE_setstatus(list[kept], TRADESTATUS_WITHDRAWN);
                    kept = j;
                } else {
                    TRADE_setstatus(list[j], TRADESTATUS_WITHDRAWN);
                }
            }
        }
    }
    // b. Giving the same group: t's proposals as side A against those where t is side B giving that group.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (!cpuruns(t))
            continue;
        for (int p = 0; p < n; p++) {
            if (!live(list[p]) || TRADE_side(list[p], 0).team != t)
                continue;
            int kept = p;
            int group = TRADE_side(list[p], 0).group;
            // Starts at 0, not after p, because the proposals with t as side B can stand anywhere
            // in the table.
            for (int q = 0; q < n && live(list[kept]); q++) {
                if (q == kept || !live(list[q]))
                    continue;
                TradeSide qb = TRADE_side(list[q], 1);
                if (qb.team != t || qb.group != group || TRADE_ispick(qb.item))
                    continue;
                // The criterion t wants to strengthen in each.
                auto wanted = [&](int e) {
                    TradeSide a = TRADE_side(list[e], 0), b = TRADE_side(list[e], 1);
                    return a.team == t ? a.criterion : b.criterion;
                };
                // A higher rank is a weaker criterion, so the proposal that helps t where it is
                // worst stays: rank 25 beats rank 18.
                int rk = NEEDS_rank(t, wanted(kept)), rq = NEEDS_rank(t, wanted(q));
                bool challenger;
                if (rk != rq)
                    challenger = rq > rk;
                else
                    challenger = TRADE_itemvalue(list[q], 1) >= TRADE_itemvalue(list[kept], 1);
                if (challenger) {
                    TRADE_setstatus(list[kept], TRADESTATUS_WITHDRAWN);
                    kept = q;
                } else {
                    TRADE_setstatus(list[q], TRADESTATUS_WITHDRAWN);
                }
            }
        }
    }
    // c and d. Receiving the same group on one side: the cheaper item t gives stays.
    for (int side = 1; side >= 0; side--) {
        for (int t = 0; t < FRAN_TEAMS; t++) {
            if (!cpuruns(t))
                continue;
            for (int p = 0; p < n; p++) {
                if (!live(list[p]) || TRADE_side(list[p], side).team != t)
                    continue;
                int kept = p;
                int group = TRADE_side(list[p], 1 - side).group;
                for (int q = p + 1; q < n && live(list[kept]); q++) {
                    if (!live(list[q]) || TRADE_side(list[q], side).team != t || TRADE_side(list[q], 1 - side).group != group)
                        continue;
                    int vk = TRADE_itemvalue(list[kept], side), vq = TRADE_itemvalue(list[q], side);
                    // On equal cost the later proposal wins only if it brings more than it costs:
                    // both giving 200, it must bring at least 201.
                    bool challenger = vq < vk || (vq == vk && TRADE_itemvalue(list[q], 1 - side) > vq);
                    if (challenger) {
                        TRADE_setstatus(list[kept], TRADESTATUS_WITHDRAWN);
                        kept = q;
                    } else {
                        TRADE_setstatus(list[q], TRADESTATUS_WITHDRAWN);
                    }
                }
            }
        }
    }
    // Teams in a random order carry out their valid proposals as side B.
    bool taken[FRAN_TEAMS] = {};
    int left = 0;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        // Teams not run by the computer count as done from the start, so `left` holds just the
        // teams still to be drawn and the loop ends when it reaches 0.
        taken[t] = !cpuruns(t);
        left += !taken[t];
    }
    while (left > 0) {
        int t = int(RAND_range(1, FRAN_TEAMS, RAND_HERE));
        if (taken[t])
            continue;
        taken[t] = true;
        left--;
        for (int k = 0; k < n; k++) {
            if (!live(list[k]) || TRADE_side(list[k], 1).team != t)
                continue;
            // An earlier team's trade may have taken this item or filled a roster, so the check is
            // repeated here.
            if (TRADE_isvalid(list[k]))
                TRADE_executeentry(list[k]);
            else
                TRADE_setstatus(list[k], TRADESTATUS_WITHDRAWN);
        }
    }
    if (FRAN_getneeds())
        NEEDS_sortteams();
}

// ---------------------------------------------------------------------------------------------
// Plain seasons and codes

bool TRADE_windowopen(int week) { return week >= 6 && week <= 20; }

void TRADE_confirmtext(uint16_t a, uint16_t b, char* out, int size)
{
    // One byte longer than the name field and zeroed, so a name that fills the field still ends in
    // a null.
    char na[sizeof PlayerEntry::name + 1] = {}, nb[sizeof PlayerEntry::name + 1] = {};
    std::memcpy(na, ROST_player(a)->name, sizeof PlayerEntry::name);
    std::memcpy(nb, ROST_player(b)->name, sizeof PlayerEntry::name);
    // A size below 1 is raised to 1, so `out` must always have room for the terminator; a longer
    // text is cut.
    std::snprintf(out, size_t(std::max(size, 1)), "TRADE %s FOR %s?", na, nb);
}

bool TRADE_confirm(int, int, uint16_t a, uint16_t b)
{
    char text[64];
    TRADE_confirmtext(a, b, text, sizeof text);
    // The answer 0 is the one taken as consent.
    return MSGBOX_yesno(text, nullptr, nullptr) == 0;
}

// `counts` needs room for 25 entries. The roster ends at its first empty slot, and position codes
// of 25 or more are not counted.
void TRADE_countpositions(const TeamRecord& team, uint8_t* counts)
{
    std::fill(counts, counts + 25, uint8_t(0));
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
        int code = PLAYER_poscode(team.players[s]);
        if (code < 25)
            counts[code]++;
    }
}

// Writes one byte per roster slot, team after team, and the low six bits of each free agent's
// word. Either pointer may be null to skip that half; without a franchise neither array is
// touched.
void FRAN_copycodes(uint8_t* roster, uint8_t* freeagents)
{
    const FranchiseRec* rec = FRAN_get();
    if (!rec)
        return;
    if (roster)
        for (int t = 0; t < FRAN_TEAMS; t++)
            for (int s = 0; s < ROSTER_SLOTS; s++)
                roster[t * ROSTER_SLOTS + s] = uint8_t(CONTRACT_code(rec->contracts[t][s]));
    if (freeagents)
        for (int n = 0; n < FREEAGENT_COUNT; n++)
            freeagents[n] = uint8_t(rec->fawords[n] & 0x3F);
}

// Takes the arrays in the layout FRAN_copycodes writes. Each code is cut to six bits before it is
// stored.
void FRAN_setcodes(const uint8_t* roster, const uint8_t* freeagents)
{
    if (!FRAN_get())
        return;
    if (roster)
        for (int t = 0; t < FRAN_TEAMS; t++)
            for (int s = 0; s < ROSTER_SLOTS; s++)
                FRAN_setcontractcode(t, s, roster[t * ROSTER_SLOTS + s] & 0x3F);
    if (freeagents)
        for (int n = 0; n < FREEAGENT_COUNT; n++)
            FRAN_setfacode(n, freeagents[n] & 0x3F);
}
