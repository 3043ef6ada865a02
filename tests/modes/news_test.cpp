// League news in a small franchise over the built league: the text of every item type, items
// that give no text, the 60-item limit, the index's line walks and clearing.
#include "modes/news.h"

#include "modes/contracts.h"
#include "modes/franchise.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

#include "league_fixture.h"
#include "testfiles.h"

#include "engine/launch.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "render/textslots.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets a franchise opened on the built league, with a news store that opening it creates
// and the front end's font loaded to measure lines. Nothing is played: the tests set franchise
// words directly, hand single items to the formatter or add them to the store, and compare with
// text built from the same roster and team records.
class News : public LeagueTest {
protected:
    News() : LeagueTest({.prefix = "tolvar-news-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        // The front end's fonts on a disc folder of the test's own, named before the archives start.
        savedlaunch = launchoptions;
        disc = TEST_maketempdir("tolvar-newsdisc-");
        launchoptions.data = disc.string();
        std::filesystem::path teams = disc / "TOLVAR00" / "teams";
        std::filesystem::create_directories(teams);
        // A link is enough because the font archive is only read, and removing the folder later
        // deletes the link and not the file in the build folder.
        std::filesystem::create_symlink(std::filesystem::path(testbuilddir()) / "fonts01.dat", teams / "fonts01.dat");
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        inittext("fonts01.dat", 180);
        ASSERT_EQ(alloctextslot(0), 0) << "the news lines are measured in the front end's font, slot 0";
        FRANDRV_start(nullptr, 0);
        ASSERT_NE(NEWS_getstore(), nullptr) << "opening a franchise makes the store";
        // Read after the franchise is open. No test here moves a player between teams, so these
        // copies keep telling who belongs to team 2 and who to team 5.
        TEAM_loadroster(2, ids2);
        TEAM_loadroster(5, ids5);
    }
    void TearDown() override
    {
        // News, franchise and fonts go before the base fixture, whose teardown shuts the archives,
        // devices and files down beneath them.
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        // The season record is a global that outlives the fixture, so it is zeroed here or the
        // next test in the process would start with this one's season.
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        killtext();
        LeagueTest::TearDown();
        // The launch options and the disc folder come last, once the file layer is down and no
        // longer needs the folder. The error code overload keeps a failed removal from throwing
        // out of the teardown.
        launchoptions = savedlaunch;
        std::error_code error;
        std::filesystem::remove_all(disc, error);
    }
    // The item's text, its lines joined by blanks ("" when it gives none).
    static std::string text(int t, int type, uint32_t value)
    {
        // The item lives on the stack and never enters the store, so counts and index stay
        // untouched. Its lines start as null and stay null when the formatter refuses the item,
        // which gives the empty string.
        NewsItem item{uint8_t(type), nullptr, value, 0};
        NEWS_formatitem(t, &item);
        std::string out;
        if (item.lines)
            for (int i = 0; i < item.lines->count; i++)
                out += (i ? " " : "") + std::string(item.lines->text[i]);
        // The lines belong to the item and are released here, after they have been copied into the
        // string.
        NEWS_freeitemtext(&item);
        return out;
    }
    static std::string team(int t)
    {
        const TeamHeader& h = TEAM_headerptr(uint16_t(t))->header;
        return std::string(h.location1) + " " + h.name;
    }
    static std::string player(uint16_t id)
    {
        // The name field may be filled to its last byte without a terminator, so its length is
        // bounded by the field size.
        const PlayerEntry& p = *ROST_player(id);
        return std::string(POS_shortname(PLAYER_poscode(p))) + " " + std::string(p.name, strnlen(p.name, sizeof p.name));
    }
    static std::string money(int units)
    {
        char buffer[24];
        formatmoney(units, buffer, sizeof buffer);
        return buffer;
    }
    // Writes the phase byte alone, without running the season there. The wording of draft pick
    // trades depends on it.
    void setphase(int phase) { FRAN_get()->phase = uint8_t(phase); }
    uint16_t ids2[ROSTER_SLOTS], ids5[ROSTER_SLOTS];
    LaunchOptions savedlaunch;
    std::filesystem::path disc;
};

TEST_F(News, MoneyText)
{
    // A unit is $50K and amounts below 4 units show as $200K. So 19 gives $950K and 25 gives
    // 1250K, shown as $1.250M. From 2000 units on, one decimal is dropped: 2345 is 117250K, shown
    // as $117.25M.
    const std::pair<int, const char*> cases[] = {{0, "$200K"}, {3, "$200K"}, {4, "$200K"}, {19, "$950K"},
                                                 {20, "$1.000M"}, {25, "$1.250M"}, {1999, "$99.950M"},
                                                 {2000, "$100.00M"}, {2345, "$117.25M"}};
    for (auto [units, expected] : cases)
        EXPECT_EQ(money(units), expected) << units;
}

TEST_F(News, TextOfEachType)
{
    // Player a is on team 2 and b on team 5, and both stay there, so the trade texts are formatted
    // with the rosters as they were before any trade.
    const uint16_t a = ids2[0], b = ids5[1];
    const std::string A = team(2), B = team(5);
    FranchiseRec& r = *FRAN_get();
    // Bits 6 to 15 hold the yearly salary in $50K units and bits 16 to 19 the years. Both fields
    // are cleared first and the other bits kept. 25 and 3 give the "3 YEAR, $1.250M/YR" of the
    // signing texts.
    r.contracts[2][0] = (r.contracts[2][0] & ~(0x3FFu << 6 | 0xFu << 16)) | 25u << 6 | 3u << 16;
    // Picks 33 (round 2, number 3) first of team 2, pick 70 (round 3, number 9) first of team 5,
    // pick 40 (round 2, number 10) first of team 11.
    r.picks[33][0] = 2;
    // Picks are numbered from 0 with 31 to a round: 70 is 2 * 31 + 8, so round 3, number 9. A pick
    // whose first owner is the team giving it up reads "THEIR"; otherwise the first owner is
    // named, as team 11 is for pick 40.
    r.picks[70][0] = 5;
    r.picks[40][0] = 11;
    const std::string C = team(11);
    const int years = ROST_player(a)->ratings[RATING_YEARSPRO];
    struct Case {
        int phase, type;
        uint32_t value;
        std::string expected;
    };
    // For warnings and firings the value chooses the variant. A retirement has the player id in
    // the upper 16 bits, and a low bit of 1 turns the years text into the injury one. Phase 5
    // names only a pick's round, phase 12 its number too. The release names a player of team 5, so
    // that type does not ask for him on team 2's roster.
    const std::vector<Case> cases = {
        {5, NEWS_WARNING, 2, "THE " + A + " HAVE NOT MET THE OWNER'S EXPECTATIONS SO FAR.  THE COACH'S JOB MAY BE IN JEOPARDY."},
        {5, NEWS_FIRED, 1, "THE " + A + " COACH HAS BEEN FIRED.  HOPEFULLY THE NEW COACH CAN TURN THE TEAM AROUND."},
        {5, NEWS_RETIRED, uint32_t(a) << 16, player(a) + " OF THE " + A + " HAS RETIRED AFTER " + std::to_string(years) + " YEAR(S) AS A PRO PLAYER."},
        {5, NEWS_RETIRED, uint32_t(a) << 16 | 1, player(a) + " OF THE " + A + " HAS RETIRED DUE TO A CAREER-ENDING INJURY."},
        {5, NEWS_RESIGNED, a, A + " RE-SIGNED " + player(a) + " TO A 3 YEAR, $1.250M/YR CONTRACT."},
        {5, NEWS_SIGNED, a, A + " SIGNED " + player(a) + " TO A 3 YEAR, $1.250M/YR CONTRACT."},
        {5, NEWS_HOLDOUT, a, player(a) + " OF THE " + A + " IS HOLDING OUT FOR A BETTER CONTRACT."},
        {5, NEWS_RELEASED, b, A + " RELEASED " + player(b) + "."},
        {5, NEWS_TRADEPLAYERS, NEWS_tradevalue(a, 5, b), A + " TRADED " + player(a) + " TO THE " + B + " FOR " + player(b) + "."},
        {5, NEWS_TRADEPICKS, NEWS_tradevalue(33, 5, 70), A + " TRADED THEIR ROUND 2 DRAFT PICK TO THE " + B + " FOR THEIR ROUND 3 DRAFT PICK."},
        {5, NEWS_TRADEPICKS, NEWS_tradevalue(40, 5, 70), A + " TRADED THE " + C + " ROUND 2 DRAFT PICK TO THE " + B + " FOR THEIR ROUND 3 DRAFT PICK."},
        {5, NEWS_TRADEPICKS, NEWS_tradevalue(33, 5, 40), A + " TRADED THEIR ROUND 2 DRAFT PICK TO THE " + B + " FOR THE " + C + " ROUND 2 DRAFT PICK."},
        {5, NEWS_TRADEPLAYERFORPICK, NEWS_tradevalue(a, 5, 70), A + " TRADED " + player(a) + " TO THE " + B + " FOR THEIR ROUND 3 DRAFT PICK."},
        {5, NEWS_TRADEPICKFORPLAYER, NEWS_tradevalue(40, 5, b), A + " TRADED THE " + C + " ROUND 2 DRAFT PICK TO THE " + B + " FOR " + player(b) + "."},
        {12, NEWS_TRADEPICKS, NEWS_tradevalue(33, 5, 70), A + " TRADED THEIR DRAFT PICK 3 IN ROUND 2 TO THE " + B + " FOR THEIR DRAFT PICK 9 IN ROUND 3."},
        {12, NEWS_TRADEPICKS, NEWS_tradevalue(40, 5, 40), A + " TRADED THE " + C + " DRAFT PICK 10 IN ROUND 2 TO THE " + B + " FOR THE " + C + " DRAFT PICK 10 IN ROUND 2."},
        {12, NEWS_TRADEPLAYERFORPICK, NEWS_tradevalue(a, 5, 40), A + " TRADED " + player(a) + " TO THE " + B + " FOR THE " + C + " DRAFT PICK 10 IN ROUND 2."},
        {12, NEWS_TRADEPICKFORPLAYER, NEWS_tradevalue(33, 5, b), A + " TRADED THEIR DRAFT PICK 3 IN ROUND 2 TO THE " + B + " FOR " + player(b) + "."},
        {5, NEWS_TRADESUMMARY, NEWS_summaryvalue(2, 1, 5, 3, 0), A + " TRADED 2 PLAYER(S) AND 1 DRAFT PICK(S) TO THE " + B + " FOR 3 PLAYER(S) AND 0 DRAFT PICK(S)."},
    };
    NEWS_setwidth(10000);   // one line each: the texts compare whole
    for (const Case& c : cases) {
        setphase(c.phase);
        EXPECT_EQ(text(2, c.type, c.value), c.expected) << "type " << c.type << " phase " << c.phase;
    }
}

// Items whose player is no longer where the item says, damaged types, teams and picks give no text.
TEST_F(News, ItemsWithoutText)
{
    const uint16_t a = ids2[0], b = ids5[1], stranger = ids5[2];
    struct Case {
        const char* name;
        int t, type;
        uint32_t value;
    };
    // Each entry breaks one condition of the formatter. In the trade with team 7 the first player
    // is on team 2 as he should be, but b is on team 5, which is neither side of the trade. Teams
    // run from 0 to 30, so 31 is the first bad one.
    const Case cases[] = {
        {"re-signed player of another team", 2, NEWS_RESIGNED, b},
        {"signed player of another team", 2, NEWS_SIGNED, stranger},
        {"hold-out of another team's player", 5, NEWS_HOLDOUT, a},
        {"retired id beyond the players", 2, NEWS_RETIRED, 0x1FFFu << 16},
        {"traded player on neither team", 2, NEWS_TRADEPLAYERS, NEWS_tradevalue(ids2[1], 7, b)},
        {"other team 31", 2, NEWS_TRADEPLAYERS, NEWS_tradevalue(a, 31, b)},
        {"pick past the table", 2, NEWS_TRADEPICKS, NEWS_tradevalue(200, 5, 3)},
        {"summary with team 31", 2, NEWS_TRADESUMMARY, NEWS_summaryvalue(1, 1, 31, 1, 1)},
        {"type 12", 2, 12, 0},
        {"type 13", 2, NEWS_EMPTY, 0},
        {"team 31", 31, NEWS_WARNING, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.t, c.type, c.value), "") << c.name;
}

TEST_F(News, RandomVariantDrawnAtEachFormatting)
{
    std::vector<std::string> seen;
    // The value 255 names no variant, so the formatter draws one from stream 1. The fixture seeds
    // the streams with a fixed 11, so the 40 draws are the same in every run and the count of five
    // cannot fail by chance.
    uint32_t before = RandStreams[1];
    for (int i = 0; i < 40; i++) {
        std::string s = text(3, NEWS_WARNING, 255);
        ASSERT_FALSE(s.empty());
        if (std::find(seen.begin(), seen.end(), s) == seen.end())
            seen.push_back(s);
    }
    EXPECT_NE(RandStreams[1], before) << "stream 1 draws the variant";
    EXPECT_EQ(seen.size(), 5u) << "all five warnings come up";
    EXPECT_FALSE(text(3, NEWS_FIRED, 255).empty());
}

TEST_F(News, StoreIndexAndWalks)
{
    NewsStore& store = *NEWS_getstore();
    EXPECT_EQ(store.warningtexts, 5);
    EXPECT_EQ(store.firingtexts, 3);
    EXPECT_EQ(store.width, 320);
    // Team 2: a release, a warning (shorter text), an item without text, a firing; team 5: a warning.
    NEWS_add(NEWS_RELEASED, 2, ids5[1], 0);
    NEWS_add(NEWS_WARNING, 2, 0, 0);
    // This player is on team 5, so the item is stored and counted but has no text. It must take up
    // no line in the index or the walks.
    NEWS_add(NEWS_HOLDOUT, 2, ids5[2], 0);
    NEWS_add(NEWS_FIRED, 2, 2, 0);
    NEWS_add(NEWS_WARNING, 5, 4, 0);
    // Team 31 and type 14 are out of range and must be dropped, which leaves 4 + 1 = 5 items in
    // the store.
    NEWS_add(NEWS_WARNING, 31, 4, 0);
    NEWS_add(14, 5, 4, 0);
    EXPECT_EQ(store.teams[2].count, 4);
    EXPECT_EQ(store.teams[5].count, 1);
    EXPECT_EQ(store.total, 5);

    // The width is set before the index is built, since the index counts lines as wrapped at that
    // width.
    NEWS_setwidth(120);
    NEWS_init();
    const NewsIndex* index = NEWS_getindex();
    ASSERT_NE(index, nullptr);
    int warning = index->lines[2][NEWS_WARNING], fired = index->lines[2][NEWS_FIRED];
    int released = index->lines[2][NEWS_RELEASED];
    EXPECT_GT(warning, 1) << "wrapped at 120";
    EXPECT_LE(warning, NEWS_MAXLINES);
    EXPECT_GE(fired, 1);
    EXPECT_GE(released, 1);
    EXPECT_EQ(index->lines[2][NEWS_HOLDOUT], 0);
    EXPECT_EQ(index->teamlines[2], warning + fired + released);
    EXPECT_EQ(index->typelines[NEWS_WARNING], warning + index->lines[5][NEWS_WARNING]);
    EXPECT_EQ(index->total, index->teamlines[2] + index->teamlines[5]);

    // Team 2's lines: warning lines first, then the firing, then the release (types in order).
    int line = -1;
    EXPECT_EQ(NEWS_finditem(index, 2, 0, &line), &store.teams[2].items[1]);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(NEWS_finditem(index, 2, warning, &line), &store.teams[2].items[3]);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(NEWS_finditem(index, 2, warning + fired, &line), &store.teams[2].items[0]);
    EXPECT_EQ(NEWS_finditem(index, 2, index->teamlines[2], &line), nullptr);
    // Over the league: team 2's warning, team 5's warning, then team 2's firing.
    int team = -1;
    // The league walk goes by type first and by team within a type, so team 5's warning comes
    // before team 2's firing.
    EXPECT_EQ(NEWS_pick(index, warning, &line, &team), &store.teams[5].items[0]);
    EXPECT_EQ(team, 5);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(NEWS_pick(index, index->typelines[NEWS_WARNING], &line, &team), &store.teams[2].items[3]);
    EXPECT_EQ(NEWS_pick(index, index->total, &line), nullptr);

    // An item added while the index exists is counted; a cleared one taken off.
    NEWS_add(NEWS_FIRED, 5, 0, 0);
    EXPECT_EQ(index->total, index->teamlines[2] + index->teamlines[5]);
    // Clearing empties the slot in place and leaves a gap between the release and the hold-out,
    // which the sort below closes.
    NEWS_clearitem(&store.teams[2].items[1]);
    EXPECT_EQ(index->lines[2][NEWS_WARNING], 0);
    EXPECT_EQ(store.teams[2].count, 3);
    EXPECT_EQ(index->total, index->teamlines[2] + index->teamlines[5]);

    // The sort is by type number, so the firing moves from slot 3 to slot 0, and the empty type,
    // being the highest, falls to the end.
    NEWS_sortteam(2);
    EXPECT_EQ(store.teams[2].items[0].type, NEWS_FIRED);
    EXPECT_EQ(store.teams[2].items[1].type, NEWS_HOLDOUT);
    EXPECT_EQ(store.teams[2].items[2].type, NEWS_RELEASED);
    EXPECT_EQ(store.teams[2].items[3].type, NEWS_EMPTY);

    NEWS_clearall();
    for (const NewsTeamList& list : store.teams) {
        EXPECT_EQ(list.count, 0);
        for (const NewsItem& item : list.items)
            EXPECT_EQ(item.type, NEWS_EMPTY);
    }
    EXPECT_EQ(store.total, 0);
    EXPECT_EQ(index->total, 0);
}

TEST_F(News, SixtyFirstItemIsDropped)
{
    // Five more than the list holds. The extra ones must change neither the team's count nor the
    // store's total.
    for (int i = 0; i < NEWS_ITEMS + 5; i++)
        NEWS_add(NEWS_WARNING, 7, uint32_t(i % 5), 0);
    EXPECT_EQ(NEWS_getstore()->teams[7].count, NEWS_ITEMS);
    EXPECT_EQ(NEWS_getstore()->total, NEWS_ITEMS);
    NEWS_init();
    // Team 7's warnings are the only items in the league, so the lines by type and the lines by
    // team must agree.
    EXPECT_EQ(NEWS_getindex()->typelines[NEWS_WARNING], NEWS_getindex()->teamlines[7]);
}

}  // namespace
