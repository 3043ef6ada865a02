// Re-signing over the builder's league: signing records, hold-outs, demands, the computer's
// decisions, the answers to offers and the end-of-phase signing and releases.
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/resign.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

#include "league_fixture.h"

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "league/rosterdb.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The only team passed to FRANDRV_start as human-run, so every other team is the computer's. Tests
// that need a computer decision must pick another number.
constexpr int HUMAN = 3;

class Resign : public LeagueTest {
protected:
    Resign() : LeagueTest({.prefix = "tolvar-resign-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        // Stops here if the base fixture fails, so nothing below runs on a half-built league.
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        const uint8_t humans[] = {HUMAN};
        FRANDRV_start(humans, 1);
        ASSERT_NE(FRAN_get(), nullptr);
        NEWS_create(300);
        // Salaries of 15 a player leave every team room under the cap.
        for (int t = 0; t < FRAN_TEAMS; t++)
            for (int s = 0; s < rostersize(t); s++)
                FRAN_setsalary(t, s, 15);
        NEEDS_build();
    }
    // Contracts go first because they were begun last, inside the test. SeasonRecord is a global,
    // so it is zeroed to keep one test's season out of the next.
    void TearDown() override
    {
        CONTRACT_end();
        NEEDS_free();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
    static int payroll(int t)
    {
        // One buffer shared by all calls. It is reloaded each time, so the sum reflects signings
        // and releases made since the last call.
        static TeamRecord team;
        TEAM_loadroster(uint16_t(t), team.ids);
        return FRAN_payroll(t, team);
    }
    static bool hasnews(int t, int type, uint16_t id)
    {
        // The low 13 bits of a news value hold the player id. The higher bits are masked off
        // before the comparison.
        const NewsTeamList& list = NEWS_getstore()->teams[t];
        for (int k = 0; k < list.count; k++)
            if (list.items[k].type == type && (list.items[k].value & 0x1FFF) == id)
                return true;
        return false;
    }
};

TEST_F(Resign, RecordsExpiredAndHoldOuts)
{
    // A few run-out contracts on every team; everyone else keeps his years.
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int s = 3; s < rostersize(t); s += 9)
            FRAN_setyears(t, s, 0);
    const FranchiseRec& rec = *FRAN_get();
    CONTRACT_begin(1);
    int holdouts = 0;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        const SigningRecord& r = *FRAN_getsigning(t);
        EXPECT_EQ(r.team, t);
        EXPECT_EQ(r.count, rostersize(t));
        EXPECT_EQ(r.meanrank, NEEDS_averagerank(t));
        int expired = 0, salaries = 0;
        uint32_t positions = CONTRACT_holdoutpositions(rec.season, t);
        for (int s = 0; s < r.count; s++) {
            ContractWord w = rec.contracts[t][s];
            // The word reads one less than the years left: a contract set to 0 years reads -1,
            // which means expired, and one set to 1 year reads 0.
            int y = CONTRACT_years(w);
            bool e = r.expired >> s & 1, h = r.holdout >> s & 1;
            EXPECT_EQ(e, y == -1) << t << " " << s;
            expired += e;
            // The budget counts only players still under contract. With 45 players at 15 and five
            // of them expired, it would be 600, not 675.
            salaries += e ? 0 : CONTRACT_salary(w);
            if (h) {
                holdouts++;
                PlayerEntry p = playerat(t, s);
                // Since y is one less than the years left, y + 1 is compared: a y of 1 is two
                // years and passes, a y of 2 is three and fails.
                EXPECT_LE(y + 1, 2) << "three or more years left never hold out";
                EXPECT_GT(p.ratings[RATING_YEARSPRO], 4);
                EXPECT_LT(s, 25);
                EXPECT_TRUE(positions >> PLAYER_poscode(p) & 1);
                EXPECT_NE(DEV_phase(p), DEVPHASE_DECLINING);
            }
        }
        EXPECT_EQ(r.expiredcount, expired);
        EXPECT_EQ(r.budget, salaries);
    }
    // Counted over the whole league, so a single team without a hold-out does not fail the test.
    EXPECT_GT(holdouts, 0) << "a quarter of the eligible players start to hold out";
    // The hold-out position table turns with the season and the team.
    EXPECT_EQ(CONTRACT_holdoutpositions(0, 0), CONTRACT_holdoutpositions(1, 3));
    // The result is a mask with one bit per position code.
    EXPECT_TRUE(CONTRACT_holdoutpositions(2, 1) >> POS_WR & 1);
    EXPECT_TRUE(CONTRACT_holdoutpositions(0, 0) >> POS_QB & 1);
}

TEST_F(Resign, DemandByPhaseAndRank)
{
    CONTRACT_begin(1);
    for (int t : {0, 17, 30}) {
        const SigningRecord& r = *FRAN_getsigning(t);
        for (int s = 0; s < r.count; s += 5) {
            PlayerEntry p = playerat(t, s);
            // Base, rank factor and divisor, each indexed by the player's development phase.
            static const int B[3] = {75, 85, 95}, F[3] = {65, 85, 100}, V[3] = {1, 2, 3};
            int phase = DEV_phase(p);
            int64_t g = CONTRACT_value(p, 0, CONTRACT_salary(FRAN_contract(t, s)));
            // A lower mean rank lifts m, and each point short of 100 raises the demand. For phase
            // 0 and mean rank 11, m is 75 + 13 = 88. A value of 200 then gains 12 percent, (12 *
            // 200 * 256 / 100 + 128) >> 8 = 24, for a demand of 224. Adding 128 before the shift
            // rounds to nearest.
            int m = B[phase] + (31 - r.meanrank) * F[phase] / 100;
            if (m < 100)
                g += ((((100 - m) / V[phase]) * g * 256) / 100 + 128) >> 8;
            // Demands stop at 1023, however high the formula goes.
            EXPECT_EQ(r.salary[s], std::min<int64_t>(g, 1023)) << t << " " << s;
            EXPECT_EQ(r.years[s], CONTRACT_desiredyears(p, 0, nullptr, nullptr));
        }
    }
}

TEST_F(Resign, OfferAnswersFromTheRecord)
{
    // A developing or prime player who is not a kicker.
    int t = 5, s = 0;
    for (; s < rostersize(t); s++) {
        PlayerEntry p = playerat(t, s);
        int cls = POS_class(PLAYER_poscode(p));
        if (DEV_phase(p) != DEVPHASE_DECLINING && cls >= 0 && POS_classweight(cls) > 50)
            break;
    }
    // The loop leaves s at the roster size when nobody qualifies, and the slot would then be no
    // player.
    ASSERT_LT(s, rostersize(t));
    EXPECT_EQ(CONTRACT_offer(t, s, 500, 3), 4) << "no talks without a signing record";
    CONTRACT_begin(1);
    SigningRecord& r = *CONTRACT_signing(t);
    PlayerEntry p = playerat(t, s);
    int lo = 0, hi = 0;
    int y0 = CONTRACT_desiredyears(p, 0, &lo, &hi);
    // Fixes the demand at 100 so that the offers below have known answers whatever the player is
    // worth.
    r.salary[s] = 100;
    r.years[s] = uint8_t(y0);
    // The discount by phase: he still takes 95, 93 or 91 against a demand of 100.
    int d = std::array{5, 7, 9}[DEV_phase(p)];
    struct Case {
        int offer, years, answer;
    };
    std::vector<Case> cases = {
        {15, y0, 4},                    // not above his current salary
        {100, y0, 0},                   // his terms
        {100 - d, y0, 0},               // within his discount
        {400, y0, 0},
    };
    // Seven years is the longest offer tried, so a length beyond his range exists only when hi is
    // below 7. For hi + 1 years the answer moves with the money: 5 at 50, 7 at 100 and 1 at 140.
    if (hi < 7)
        cases.push_back({50, hi + 1, 5});   // too little for too many years
    if (y0 > 1)
        cases.push_back({100, y0 - 1, 6});  // too short without the premium
    if (y0 > 1)
        cases.push_back({140, y0 - 1, 2});  // the premium buys the short length
    if (hi < 7)
        cases.push_back({100, hi + 1, 7});
    if (hi < 7)
        cases.push_back({140, hi + 1, 1});
    // The cases run in turn against one record that is not reset, so they rely on an answer
    // leaving his demand unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(CONTRACT_offer(t, s, c.offer, c.years), c.answer) << c.offer << " for " << c.years;
}

TEST_F(Resign, EndOfPhaseForHumanAndComputerTeams)
{
    FranchiseRec& rec = *FRAN_get();
    // The human team: slot 2 runs out, slot 6 runs out and is re-signed, slot 9 (1 year left) starts
    // a hold-out, slot 12 is already holding out with 2 years left.
    FRAN_setyears(HUMAN, 2, 0);
    FRAN_setyears(HUMAN, 6, 0);
    FRAN_setyears(HUMAN, 9, 1);
    FRAN_setyears(HUMAN, 12, -3 + 1);
    // Ids are taken before the phase runs because a release can move players to other slots.
    // Afterwards slotof finds them again by id.
    const uint16_t expired = idat(HUMAN, 2), resigned = idat(HUMAN, 6), holder = idat(HUMAN, 9), old = idat(HUMAN, 12);
    // A computer team whose payroll sits just under the cap with four run-out contracts.
    const int CPU = 10;
    int n = rostersize(CPU);
    for (int s = 0; s < 4; s++)
        FRAN_setyears(CPU, s, 0);
    // The n - 5 other unexpired players cost 15 each, so with slot 10 the committed payroll is the
    // cap less 5. Keeping all four run-out players at 15 would go 55 over.
    FRAN_setsalary(CPU, 10, FRAN_salarycap() - 15 * (n - 5) - 5);
    CONTRACT_begin(1);
    SigningRecord& h = *CONTRACT_signing(HUMAN);
    // Set by hand so that the test does not depend on whether CONTRACT_begin picked slot 9.
    h.holdout = (h.holdout & ~(uint64_t(1) << 9)) | uint64_t(1) << 9;
    CONTRACT_setoffer(HUMAN, 6, 30, 3);
    // Two contracts ran out, and the accepted offer to slot 6 takes one off the count.
    EXPECT_EQ(h.expiredcount, 1);
    EXPECT_TRUE(h.holdout >> 12 & 1);
    // One bit per team, here bits 0 to 30.
    CONTRACT_processteam(0x7FFFFFFFu);
    // The human team: the expired player left for free agency, the re-signed one stays, the new
    // hold-out is marked with his year left, the old one keeps holding out.
    EXPECT_EQ(PIDX_team(expired), PIDX_NONE);
    EXPECT_LT(ROST_freeagentfind(expired), FREEAGENT_COUNT);
    EXPECT_TRUE(hasnews(HUMAN, NEWS_RELEASED, expired));
    // The record keeps the count from before the release, so it is one above the roster.
    EXPECT_EQ(rostersize(HUMAN) + 1, int(h.count));
    auto slotof = [&](uint16_t id) {
        for (int s = 0; s < ROSTER_SLOTS; s++)
            if (idat(HUMAN, s) == id)
                return s;
        return -1;
    };
    ASSERT_GE(slotof(resigned), 0);
    ASSERT_GE(slotof(holder), 0);
    ASSERT_GE(slotof(old), 0);
    // A hold-out is stored as -1 less the years left, which keeps it apart from -1 for expired:
    // one year gives -2, two give -3.
    EXPECT_EQ(CONTRACT_years(rec.contracts[HUMAN][slotof(holder)]), -2) << "a hold-out with 1 year left";
    EXPECT_EQ(CONTRACT_years(rec.contracts[HUMAN][slotof(old)]), -3) << "still holding out with 2 years left";
    EXPECT_TRUE(hasnews(HUMAN, NEWS_HOLDOUT, holder));
    EXPECT_TRUE(hasnews(HUMAN, NEWS_HOLDOUT, old));
    // Computer teams: within the cap, and whoever was kept has new terms and the news.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (t == HUMAN)
            continue;
        EXPECT_LE(payroll(t), FRAN_salarycap()) << t;
        for (int s = 0; s < rostersize(t); s++)
            EXPECT_GE(CONTRACT_years(rec.contracts[t][s]), 0) << "no expired or holding-out player is left on " << t;
    }
    const SigningRecord& c = *FRAN_getsigning(CPU);
    int kept = 0;
    for (int s = 0; s < 4; s++)
        kept += c.signedbits >> s & 1;
    EXPECT_LE(kept, 1) << "the cap leaves room for at most one of the four";
}

TEST_F(Resign, TradeMovesInAndOutOfTheRecord)
{
    CONTRACT_begin(1);
    SigningRecord& r = *CONTRACT_signing(7);
    // Only the bit and the count are set, and the budget is left alone. Removing an expired player
    // must therefore not subtract his salary.
    r.expired |= uint64_t(1) << 4;
    r.expiredcount = 1;
    r.signedbits = uint64_t(1) << 20;
    int budget = r.budget, count = r.count;
    uint16_t salary21 = r.salary[21];
    PlayerEntry p = playerat(7, 4);
    // Closes the gap in the record: slots above 4 move down one, so signed bit 20 becomes 19 and
    // the demand of slot 21 lands in 20.
    CONTRACT_removeslot(7, p, 4);
    EXPECT_EQ(r.expiredcount, 0);
    EXPECT_EQ(r.budget, budget);
    EXPECT_EQ(r.count, count - 1);
    EXPECT_EQ(r.signedbits, uint64_t(1) << 19);
    EXPECT_EQ(r.salary[20], salary21);
    // The roster itself has not changed, so slot 0 is used because it lies below the removed slot
    // and matches in both. He is not expired, so his salary leaves the budget.
    CONTRACT_removeslot(7, playerat(7, 0), 0);
    EXPECT_EQ(r.budget, budget - CONTRACT_salary(FRAN_contract(7, 0)));
    // Puts him back, restoring his salary and the count, so only the first removal still shows.
    CONTRACT_resetplayer(7, playerat(7, 0), 0);
    EXPECT_EQ(r.budget, budget);
    EXPECT_EQ(r.count, count - 1);
}

TEST_F(Resign, InSeasonReviewKeepsHoldOutsWithinTheCap)
{
    FRAN_setyears(12, 1, -3 + 1);
    FRAN_setyears(12, 2, 1);
    // With 0 the review finds no expired contracts and starts no new hold-outs: slot 2 has one
    // year left and stays unmarked, while slot 1 was already holding out.
    CONTRACT_begin(0);
    const SigningRecord& r = *FRAN_getsigning(12);
    EXPECT_EQ(r.meanrank, 0);
    EXPECT_EQ(r.expired, 0u);
    EXPECT_EQ(r.holdout, uint64_t(1) << 1);
    // Only the bit of team 12 is set, a computer team.
    CONTRACT_processteam(1u << 12);
    EXPECT_TRUE(r.signedbits >> 1 & 1);
    // A value of 0 or more means the hold-out has ended and he is under contract again.
    EXPECT_GE(CONTRACT_years(FRAN_contract(12, 1)), 0);
    EXPECT_LE(payroll(12), FRAN_salarycap());
}

}  // namespace
