// Trades over the builder's league: entry packing, pick and player values, the answer to offers,
// the computer's proposals and their settling, and the moves with their contracts.
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"
#include "modes/trades.h"

#include "league_fixture.h"

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "league/rosterdb.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A franchise with low, equal salaries and untraded picks, so that each test breaks just the rule
// it looks at. The offers are built by hand with offer() and judged by TRADE_evaluate, while the
// last test lets the computer propose and settle its own.
class Trades : public LeagueTest {
protected:
    Trades() : LeagueTest({.prefix = "tolvar-trades-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        const uint8_t humans[] = {3};
        FRANDRV_start(humans, 1);
        ASSERT_NE(FRAN_get(), nullptr);
        NEWS_create(300);
        FranchiseRec& rec = *FRAN_get();
        // Salaries of 15 a player leave every team room under the cap; each team owns its own picks.
        for (int t = 0; t < FRAN_TEAMS; t++)
            for (int s = 0; s < rostersize(t); s++)
                FRAN_setsalary(t, s, 15);
        // Pick p starts with team p % 31, so team 10 holds picks 10, 41, 72 and 103. Byte 1 is the
        // present owner, the one a trade changes.
        for (int p = 0; p < FRAN_PICKS; p++)
            rec.picks[p][0] = rec.picks[p][1] = uint8_t(p % 31);
        PIDX_open();
    }
    void TearDown() override
    {
        // The trade state, player index, needs and news go before the franchise they work on. The
        // season record is zeroed last, since tests write a week and a schedule into it.
        TRADE_end();
        PIDX_close();
        NEEDS_free();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
    // The first slot of team t whose player's class is (or is not, with `other`) cls.
    static int slotofclass(int t, std::initializer_list<int> classes, bool other = false)
    {
        for (int s = 0; s < rostersize(t); s++) {
            int cls = POS_class(PLAYER_poscode(playerat(t, s)));
            bool in = std::find(classes.begin(), classes.end(), cls) != classes.end();
            // With `other` set the test turns round and the first player outside the classes is
            // taken. If no slot fits, the result is -1, which callers must not use as a slot.
            if (in != other)
                return s;
        }
        return -1;
    }
    static TradeOffer offer(int a, std::vector<uint16_t> pa, std::vector<int> ka, int b, std::vector<uint16_t> pb, std::vector<int> kb)
    {
        TradeOffer o;
        // Clearing comes first, so that the places the lists do not fill count as empty.
        TRADE_clearentry(o);
        o.teama = uint8_t(a);
        o.teamb = uint8_t(b);
        for (size_t k = 0; k < pa.size(); k++)
            o.playersa[k] = pa[k];
        for (size_t k = 0; k < ka.size(); k++)
            o.picksa[k] = int16_t(ka[k]);
        for (size_t k = 0; k < pb.size(); k++)
            o.playersb[k] = pb[k];
        for (size_t k = 0; k < kb.size(); k++)
            o.picksb[k] = int16_t(kb[k]);
        // Each side has one count for players and picks together: one player and two picks give 3.
        o.counta = uint8_t(pa.size() + ka.size());
        o.countb = uint8_t(pb.size() + kb.size());
        return o;
    }
};

TEST_F(Trades, EntryFieldsAndPickItems)
{
    TradeSide a{30, 16, 3, 2, 7761};
    // A pick is stored as a negative item, -(pick + 1), so pick 123 becomes -124 and even pick 0
    // stays apart from the player ids. Side B has no team, which reads back as 31.
    TradeSide b{TRADE_NOTEAM, TRADE_PICKGROUP, 7, 15, TRADE_itemofpick(123)};
    TradeEntry e = TRADE_makeentry(TRADESTATUS_PROPOSED, a, b);
    TradeSide ra = TRADE_side(e, 0), rb = TRADE_side(e, 1);
    EXPECT_EQ(std::make_tuple(ra.team, ra.group, ra.criterion, ra.slot, ra.item), std::make_tuple(30, 16, 3, 2, 7761));
    EXPECT_EQ(std::make_tuple(rb.team, rb.group, rb.criterion, rb.slot, rb.item), std::make_tuple(31, 18, 7, 15, -124));
    EXPECT_TRUE(TRADE_ispick(rb.item));
    EXPECT_EQ(TRADE_pickofitem(rb.item), 123);
    // Side 0's item fills the low 16 bits of word 1, and side 1's the 16 bits from bit 4 of word
    // 2. There -124 is held as 65412, so TRADE_side has to restore the sign when it reads the
    // field.
    EXPECT_EQ(e.w[1] & 0xFFFF, 7761u);
    EXPECT_EQ(e.w[2] >> 4 & 0xFFFF, uint32_t(uint16_t(-124)));
    // The return value is the word before the change, with the status in its low four bits.
    uint32_t old = TRADE_setstatus(e, TRADESTATUS_ACCEPTED);
    EXPECT_EQ(old & 0xF, uint32_t(TRADESTATUS_PROPOSED));
    EXPECT_EQ(TRADE_status(e), TRADESTATUS_ACCEPTED);
    EXPECT_EQ(TRADE_side(e, 0).item, 7761) << "the status leaves the sides alone";
}

TEST_F(Trades, PickValuesAndRanges)
{
    struct Case {
        int pick, lo, hi;
    };
    // A pick's value is the middle of its range and its entry value 94 percent of the top, both
    // rounded down. Pick 0 with 262 to 265 is worth 263, with an entry value of 249.
    for (Case c : {Case{0, 262, 265}, Case{4, 250, 253}, Case{5, 239, 243}, Case{8, 235, 239}, Case{123, 92, 96}}) {
        int lo, hi;
        TRADE_pickrange(c.pick, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.pick;
        EXPECT_EQ(hi, c.hi) << c.pick;
        EXPECT_EQ(TRADE_pickvalue(c.pick), (c.lo + c.hi) / 2);
        EXPECT_EQ(TRADE_pickentryvalue(c.pick), c.hi * 94 / 100);
    }
    // Neighbouring picks may be worth the same, but a later pick is never worth more.
    for (int p = 1; p < FRAN_PICKS; p++)
        EXPECT_LE(TRADE_pickvalue(p), TRADE_pickvalue(p - 1)) << p;
    // The way back from a value is coarse: 245 and 241 both give 4, although 241 is the value of
    // pick 5, and 0 gives 120 although pick 123 exists.
    EXPECT_EQ(TRADE_rangeofvalue(250), 0);
    EXPECT_EQ(TRADE_rangeofvalue(245), 4);
    EXPECT_EQ(TRADE_rangeofvalue(241), 4);
    EXPECT_EQ(TRADE_rangeofvalue(0), 120);
}

TEST_F(Trades, PlayerValuePastHisPrime)
{
    // A copy, so the changed years leave the roster as it is.
    PlayerEntry p = playerat(5, 0);
    p.ratings[RATING_YEARSPRO] = 0;
    int v = NEEDS_value(p);
    EXPECT_EQ(TRADE_playervalue(p, false), v);
    // The sum of growth and prime years is the first year that counts as past the prime, so this
    // sits right on the boundary.
    p.ratings[RATING_YEARSPRO] = uint8_t(DEV_growthyears(p.careercurve) + DEV_primeyears(p.careercurve));
    ASSERT_TRUE(TRADE_pastprime(p));
    int w = NEEDS_value(p);
    // Past his prime a player loses 9 percent, rounded down: 200 becomes 182.
    EXPECT_EQ(TRADE_playervalue(p, false), w * 91 / 100);
    // With the flag set, values from 227 up are spared: 227 stays, while 226 drops to 205.
    EXPECT_EQ(TRADE_playervalue(p, true), w >= 227 ? w : w * 91 / 100);
}

TEST_F(Trades, OfferChecksInTheirOrder)
{
    const int A = 10, B = 20;
    // Classes 9 and 10 are the kickers, which no offer may contain. The other two players are
    // taken from outside these classes so that they get past that check.
    int kicker = slotofclass(A, {9, 10});
    int playera = slotofclass(A, {9, 10}, true), playerb = slotofclass(B, {9, 10}, true);
    ASSERT_GE(kicker, 0);
    uint16_t k = idat(A, kicker), pa = idat(A, playera), pb = idat(B, playerb);
    // Both teams play this week.
    SeasonRecord.week = 3;
    // With this game on the schedule the kicker's offer breaks two rules at once, and the answer
    // shows which check comes first.
    SeasonRecord.schedule[3][0] = {uint8_t(A), uint8_t(B), 0, 0, GAME_TOSIMULATE, 0};
    EXPECT_EQ(TRADE_evaluate(offer(A, {k}, {}, B, {pb}, {})), TRADE_KICKER) << "a kicker is refused before all else";
    EXPECT_EQ(TRADE_evaluate(offer(A, {pa}, {}, B, {pb}, {})), TRADE_PLAYSTHISWEEK);
    // Picks only go straight to the pick count.
    int r = TRADE_evaluate(offer(A, {}, {A}, B, {}, {B + 31}));
    EXPECT_TRUE(r == TRADE_ACCEPTED || r == TRADE_REFUSED) << r;
    EXPECT_EQ(TRADE_evaluate(offer(A, {}, {A}, B, {}, {B})), TRADE_ACCEPTED) << "an earlier pick for a later one";
    // Pick 72 for pick 20 is the reverse case: the other team would get the later pick.
    EXPECT_EQ(TRADE_evaluate(offer(A, {}, {A + 62}, B, {}, {B})), TRADE_REFUSED);
    // Team B at 4 picks takes 4 more: 8 is too many.
    FranchiseRec& rec = *FRAN_get();
    // Picks 72 and 103 are A's already, so only 93 and 94 add to its four and make six. Two more
    // would make eight, which is refused by count; one more makes seven, which passes the count
    // and fails on value.
    for (int p : {A + 62, A + 93, 0 + 93, 1 + 93})
        rec.picks[p][1] = uint8_t(A);
    ASSERT_EQ(FRAN_countpicks(A), 6);
    EXPECT_EQ(TRADE_evaluate(offer(A, {}, {}, B, {}, {B, B + 31})), TRADE_TOOMANYPICKS);
    EXPECT_EQ(TRADE_evaluate(offer(A, {}, {}, B, {}, {B})), TRADE_REFUSED) << "seven picks are allowed, a gift is not";
    // The game is taken off the schedule, or the player offers below would stop at it and never
    // reach the cap and roster checks.
    SeasonRecord.schedule[3][0] = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
    // Over the cap after the trade.
    int slotb = playerb;
    // One salary as high as the whole cap puts team A over it as soon as the player joins A's
    // other paid players. It is set back afterwards so that the cap does not answer for the roster
    // check.
    FRAN_setsalary(B, slotb, FRAN_salarycap());
    EXPECT_EQ(TRADE_evaluate(offer(A, {pa}, {}, B, {pb}, {})), TRADE_OVERCAP);
    FRAN_setsalary(B, slotb, 15);
    // Rosters: A may not fall below 24, B below 36, neither rise above 55.
    std::vector<uint16_t> three = {idat(A, 1), idat(A, 2), idat(A, 3)};
    static TeamRecord team;
    TEAM_loadroster(B, team.ids);
    TEAM_loadplayers(B, team.ids, team.players);
    team.header.teamid = B;
    // The index is filled again after each removal so that lookups match the shortened roster.
    while (rostersize(B) > 37) {
        ROST_removeplayer(team, rostersize(B) - 1);
        PIDX_fill();
    }
    // B is at 37 and gives two players for a pick, which leaves 35, one below its minimum of 36.
    EXPECT_EQ(TRADE_evaluate(offer(A, {}, {A}, B, {idat(B, 1), idat(B, 2)}, {})), TRADE_ROSTERB);
}

TEST_F(Trades, ValueDecides)
{
    const int A = 6, B = 7;
    // A's best and worst non-kickers against B's middle one.
    std::vector<std::pair<int, int>> values;
    for (int s = 0; s < rostersize(A); s++) {
        PlayerEntry p = playerat(A, s);
        int cls = POS_class(PLAYER_poscode(p));
        // Kickers and players at or beyond these limits are left out, so that TRADE_playervalue
        // alone decides. B's player must meet the same limits before the two offers are checked.
        if (cls != 9 && cls != 10 && p.ratings[RATING_IMPORTANCE] < 243 && DEV_overall(p) <= 150)
            values.emplace_back(TRADE_playervalue(p, true), s);
    }
    // Pairs sort by value first, so the front is the weakest player and the back the strongest.
    std::sort(values.begin(), values.end());
    ASSERT_GT(values.size(), 4u);
    uint16_t weak = idat(A, values.front().second), strong = idat(A, values.back().second);
    int bslot = slotofclass(B, {9, 10}, true);
    PlayerEntry bp = playerat(B, bslot);
    int bv = TRADE_playervalue(bp, true);
    // For one player B asks at least one point more than it gives: a player worth 200 goes for 201
    // or more, and an equal value is refused.
    int expectstrong = values.back().first * 100 >= (bv + 1) * 100 ? TRADE_ACCEPTED : TRADE_REFUSED;
    if (DEV_overall(bp) <= 150 && bp.ratings[RATING_IMPORTANCE] < 243) {
        EXPECT_EQ(TRADE_evaluate(offer(A, {strong}, {}, B, {idat(B, bslot)}, {})), expectstrong);
        EXPECT_EQ(TRADE_evaluate(offer(A, {weak}, {}, B, {idat(B, bslot)}, {})),
                  values.front().first >= bv + 1 ? TRADE_ACCEPTED : TRADE_REFUSED);
    }
    // A player for nothing: B gives no items, its per-item term is 0 and the offer passes.
    EXPECT_EQ(TRADE_evaluate(offer(A, {weak}, {}, B, {}, {})), TRADE_ACCEPTED);
}

TEST_F(Trades, PlainSeasonWindowAndQuestion)
{
    // The window is open from week 6 to week 20, both included; the loop runs past both ends.
    for (int week = 0; week < 22; week++)
        EXPECT_EQ(TRADE_windowopen(week), week >= 6 && week <= 20) << week;
    char text[64];
    TRADE_confirmtext(idat(1, 0), idat(2, 0), text, sizeof text);
    // The lookup record is shared: each name is copied before the next lookup.
    std::string first = ROST_player(idat(1, 0))->name;
    std::string second = ROST_player(idat(2, 0))->name;
    std::string expect = "TRADE " + first + " FOR " + second + "?";
    EXPECT_EQ(std::string(text), expect);
    static TeamRecord team;
    TEAM_loadroster(1, team.ids);
    TEAM_loadplayers(1, team.ids, team.players);
    uint8_t counts[25];
    TRADE_countpositions(team, counts);
    int total = 0;
    for (uint8_t c : counts)
        total += c;
    // Each player is counted once. The sum would also hold with players under the wrong position,
    // so the first player's own position is checked as well.
    EXPECT_EQ(total, rostersize(1));
    EXPECT_EQ(counts[PLAYER_poscode(team.players[0])] > 0, true);
}

TEST_F(Trades, MovesKeepContractsAndDevelopment)
{
    FranchiseRec& rec = *FRAN_get();
    // The development bytes: the working copy while the franchise has it open.
    uint8_t* dev = FRAN_getplayerbytes() ? FRAN_getplayerbytes() : rec.devcodes;
    uint16_t a = idat(4, 5), b = idat(9, 8);
    // Only the low six bits change. Together with the two different development bytes below they
    // let the test tell whose data ended up in which slot.
    rec.contracts[4][5] = (rec.contracts[4][5] & ~0x3Fu) | 17;
    dev[4 * ROSTER_SLOTS + 5] = 0x44;
    dev[9 * ROSTER_SLOTS + 8] = 0x22;
    // Both words are copied before the move, which overwrites them in place.
    ContractWord wa = rec.contracts[4][5], wb = rec.contracts[9][8];
    // In an exchange each player takes the other's slot: a goes to team 9 slot 8, b to team 4 slot
    // 5, and contract and development byte go along.
    ASSERT_TRUE(TRADE_moveplayer(4, a, 9, b));
    EXPECT_EQ(idat(4, 5), b);
    EXPECT_EQ(idat(9, 8), a);
    EXPECT_EQ(ContractWord(rec.contracts[9][8]), wa);
    EXPECT_EQ(ContractWord(rec.contracts[4][5]), wb);
    EXPECT_EQ(dev[9 * ROSTER_SLOTS + 8], 0x44);
    EXPECT_EQ(dev[4 * ROSTER_SLOTS + 5], 0x22);
    EXPECT_EQ(PIDX_team(a), 9);
    // One way: to the end of the other roster, the later slots moving down.
    int n4 = rostersize(4), n9 = rostersize(9);
    uint16_t next = idat(9, 9);
    ContractWord wnext = rec.contracts[9][9];
    // PLAYERID_NONE in place of a second player makes it a one-way move.
    ASSERT_TRUE(TRADE_moveplayer(9, a, 4, PLAYERID_NONE));
    EXPECT_EQ(rostersize(4), n4 + 1);
    EXPECT_EQ(rostersize(9), n9 - 1);
    EXPECT_EQ(idat(4, n4), a);
    EXPECT_EQ(ContractWord(rec.contracts[4][n4]), wa);
    EXPECT_EQ(dev[4 * ROSTER_SLOTS + n4], 0x44);
    // The player from slot 9 now stands in slot 8 with his own contract. Were the contracts not
    // moved down too, every later player would carry his neighbour's.
    EXPECT_EQ(idat(9, 8), next);
    EXPECT_EQ(ContractWord(rec.contracts[9][8]), wnext);
    // The slot freed at the end must be empty, or a player added there later would find an old
    // contract.
    EXPECT_EQ(ContractWord(rec.contracts[9][ROSTER_SLOTS - 1]), 0u);
    EXPECT_EQ(PIDX_slot(next), 8);
    // Into a full roster nothing moves.
    static TeamRecord team;
    TEAM_loadroster(4, team.ids);
    TEAM_loadplayers(4, team.ids, team.players);
    team.header.teamid = 4;
    // The first free agent leaves the pool before he joins the team, so no player is in both
    // places and the next pass finds a new one at index 0.
    while (rostersize(4) < ROSTER_SLOTS) {
        uint16_t id = ROST_freeagentid(0);
        ROST_freeagentremove(id);
        ROST_addplayer(team, id, false);
    }
    uint16_t c = idat(9, 0);
    // The refusal has to come before anything is changed: the player keeps his slot and the full
    // roster its size.
    EXPECT_FALSE(TRADE_moveplayer(9, c, 4, PLAYERID_NONE));
    EXPECT_EQ(idat(9, 0), c);
    EXPECT_EQ(rostersize(4), ROSTER_SLOTS);
}

TEST_F(Trades, ProposalsAndTheirSettling)
{
    NEEDS_build();
    // Criterion values that spread the teams over the ranks.
    NeedsTables& needs = *FRAN_getneeds();
    // Without a season's statistics nobody is a regular: the two best of each list start.
    for (int list = 0; list < NEEDS_LISTS; list++) {
        int n = std::min<int>(needs.count[list], 2);
        // One bit for each starter from the top of the list: two give 3, one gives 1, and an empty
        // list gives 0. The sum below must cover the same players as the mask.
        needs.startermask[list] = uint16_t((1u << n) - 1);
        needs.startersum[list] = 0;
        for (int e = 0; e < n; e++)
            needs.startersum[list] = uint16_t(needs.startersum[list] + needs.values[list][e]);
    }
    // The multiplier differs by criterion, so the team order does too. For criterion 0, team 1
    // gets 70 and team 5 gets 40, since 35 % 31 is 4.
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        for (int t = 0; t < FRAN_TEAMS; t++)
            needs.criterionvalue[c][t] = uint16_t((t * (7 + 2 * c) + 5 * c) % 31 * 10);
    // The ranks follow from the values just written, so the teams are sorted again before
    // TRADE_begin looks for partners.
    NEEDS_sortteams();
    TRADE_begin();
    TradeState& s = *TRADE_getstate();
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> seen;
    int proposals = 0;
    // Proposals fill the table from the front, so the first free entry ends them.
    for (const TradeEntry& e : s.entries) {
        if (TRADE_status(e) == TRADESTATUS_FREE)
            break;
        proposals++;
        TradeSide a = TRADE_side(e, 0), b = TRADE_side(e, 1);
        auto x = std::make_pair(a.team, a.item), y = std::make_pair(b.team, b.item);
        // The two sides are put in a fixed order first, so that an exchange and its mirror image
        // count as the same one.
        EXPECT_TRUE(seen.insert({std::min(x, y), std::max(x, y)}).second) << "an exchange proposed twice";
        EXPECT_TRUE(TRADE_isvalid(e));
        EXPECT_NE(a.team, b.team);
    }
    EXPECT_GT(proposals, 0);
    // A proposal that names a pick outside the table, or a player no longer on the roster, is invalid.
    TradeEntry bad = TRADE_makeentry(TRADESTATUS_PROPOSED, {1, 0, 0, 0, TRADE_itemofpick(300)}, {2, 0, 0, 0, idat(2, 0)});
    EXPECT_FALSE(TRADE_isvalid(bad));
    // This player is on team 5's roster while the entry names team 1.
    bad = TRADE_makeentry(TRADESTATUS_PROPOSED, {1, 0, 0, 0, idat(5, 0)}, {2, 0, 0, 0, idat(2, 0)});
    EXPECT_FALSE(TRADE_isvalid(bad));
    std::vector<TradeEntry> before(s.entries, s.entries + proposals);
    TRADE_resolve();
    // What was carried out: no pick twice, no computer team receiving one group twice on one side.
    std::set<int> picks;
    std::set<std::pair<int, int>> bgroups, agroups;
    int done = 0;
    for (int k = 0; k < proposals; k++) {
        const TradeEntry& e = s.entries[k];
        // Settling leaves no proposal open: each one is either carried out or withdrawn.
        EXPECT_TRUE(TRADE_status(e) == TRADESTATUS_DONE || TRADE_status(e) == TRADESTATUS_WITHDRAWN);
        if (TRADE_status(e) != TRADESTATUS_DONE)
            continue;
        done++;
        TradeSide a = TRADE_side(e, 0), b = TRADE_side(e, 1);
        for (int item : {a.item, b.item}) {
            if (TRADE_ispick(item)) {
                EXPECT_TRUE(picks.insert(item).second) << "a pick in two trades";
            }
        }
        // Side B receives A's item, so B's team is paired with A's group; the next check does the
        // same the other way round.
        EXPECT_TRUE(bgroups.insert({b.team, a.group}).second) << "team " << b.team << " side B twice for group " << a.group;
        EXPECT_TRUE(agroups.insert({a.team, b.group}).second) << "team " << a.team << " side A twice for group " << b.group;
        // Each item changed hands.
        if (!TRADE_ispick(a.item)) {
            EXPECT_EQ(PIDX_team(uint16_t(a.item)), b.team);
        } else {
            EXPECT_EQ(FRAN_get()->picks[TRADE_pickofitem(a.item)][1], b.team);
        }
    }
    EXPECT_GT(done, 0);
    for (int t = 0; t < FRAN_TEAMS; t++) {
        // Seven picks are the most a team may hold, the same limit that TRADE_evaluate applies to
        // single offers.
        EXPECT_LT(FRAN_countpicks(t), 8);
        EXPECT_LE(rostersize(t), ROSTER_SLOTS);
    }
}

}  // namespace
