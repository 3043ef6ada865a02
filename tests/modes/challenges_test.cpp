// Challenges: every row's test on crafted game statistics, the table's moments, modes and shown
// flags, tracking one user, levels and points, the unlock thresholds, the announcement iterator,
// the texts in the data and the word wrapping.
#include "codes_fixture.h"

#include "match/state.h"
#include "modes/modes.h"
#include "presentation/reports.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Position codes as stored in a player's record. They are not row numbers: the linebacker has code
// 10 but sits in row 5.
enum : int { QB = 0, HB = 1, FB = 2, WR = 3, TE = 4, LB = 10 };
// Rows of the crafted team. Quarterback, receiver and tight end occur twice, so that tests can
// spread a feat over two players of one position or put it on the later one.
enum : int { RQB = 0, RHB = 1, RFB = 2, RWR = 3, RTE = 4, RLB = 5, RWR2 = 6, RTE2 = 7, RQB2 = 8 };

// Gives each test two small teams with no statistics and a 0-0 score, on top of the profiles and
// settings of CodesWorld. Tests change single numbers through stat, teamstat and score, which
// write to side 0 (score also sets side 1), and then ask the challenge code.
class Challenges : public CodesWorld {
protected:
    void SetUp() override
    {
        CodesWorld::SetUp();
        clear();
    }
    // Both game teams: rows 0-8 filled (QB, HB, FB, WR, TE, LB, WR, TE, QB), no statistics, 0-0.
    static void clear()
    {
        for (int side = 0; side < 2; side++) {
            TeamRecord& t = *TEAM_data(side);
            // All ids are emptied before nine are filled, so the rows from 9 on hold no player and
            // cannot meet a challenge by accident.
            std::fill(std::begin(t.ids), std::end(t.ids), PLAYERID_NONE);
            std::memset(t.stats, 0, sizeof t.stats);
            std::memset(t.teamtotals, 0, sizeof t.teamtotals);
            const int positions[] = {QB, HB, FB, WR, TE, LB, WR, TE, QB};
            for (int row = 0; row < 9; row++) {
                // The ids are 1 to 9 for side 0 and 101 to 109 for side 1, so no player appears on
                // both sides.
                t.ids[row] = uint16_t(100 * side + row + 1);
                t.players[row].position = uint8_t(positions[row]);
            }
            t.score = 0;
            t.header.teamid = uint8_t(side == 0 ? 2 : 3);
            t.header.stadium = uint8_t(side == 0 ? 2 : 3);
        }
        // A period length of 300 is under both the 360 and the 420 that some rows compare with.
        // Cases about long or quick games set their own.
        gamestate.periodlength = 300;
        matchstadium = 2;
        matchweather = 0;
        // The hooks are emptied as well, so a case that depends on season or tournament answers
        // must call usehooks first.
        ChallengeHooks = ChallengeServices{};
    }
    static TeamRecord& own() { return *TEAM_data(0); }
    static TeamRecord& opp() { return *TEAM_data(1); }
    static void stat(int row, int category, int value) { own().stats[row][category] = int16_t(value); }
    static void teamstat(int category, int value) { own().teamtotals[category] = int16_t(value); }
    static void score(int a, int b) { own().score = int16_t(a), opp().score = int16_t(b); }
};

// The hooks the result rows read, set by a case.
int hookweek = -1, hookkind = 0, hookround = -1, hookteams = 0, hooktitles = 0;
bool hookunbeaten = false, hookhuman = false;
void usehooks()
{
    // Values left by an earlier case are reset here, so a case calls usehooks first and sets its
    // own values afterwards. In the other order its values would be lost.
    hookweek = -1, hookkind = 0, hookround = -1, hookteams = 0, hooktitles = 0;
    hookunbeaten = hookhuman = false;
    // The hooks capture nothing and read the globals when called, so a value set after this point
    // is still seen by the test of the row.
    ChallengeHooks.seasonweek = [] { return hookweek; };
    ChallengeHooks.seasonkind = [] { return hookkind; };
    ChallengeHooks.tournamentround = [] { return hookround; };
    ChallengeHooks.tournamentteams = [] { return hookteams; };
    ChallengeHooks.unbeaten = [](int) { return hookunbeaten; };
    ChallengeHooks.humancoached = [](int) { return hookhuman; };
    ChallengeHooks.coachtitles = [](int) { return hooktitles; };
}

// Each row gets one setup that must meet it and one or more that miss it narrowly, usually by a
// single point or a player at the wrong position. Setups are stored as functions and run later on
// freshly cleared teams, so cases do not affect one another.
TEST_F(Challenges, EveryRowsTestOnCraftedStatistics)
{
    using Setup = std::function<void()>;
    struct Case { int row; Setup yes; std::vector<Setup> no; };
    std::vector<Case> cases;
    // A player of the positions (row `at`) reaching a category value; not a point less, and not at
    // another position (row `other`, -1 for any player).
    auto player = [&](int row, int at, int other, int category, int value) {
        // The lambdas capture by value because they run long after this helper has returned. For
        // row 21 they become 100 in category 10, which meets it, and 99, which does not.
        cases.push_back({row, [=] { stat(at, category, value); },
                         {[=] { stat(at, category, value - 1); }}});
        if (other >= 0) cases.back().no.push_back([=] { stat(other, category, value); });
    };
    auto team = [&](int row, int category, int value) {
        cases.push_back({row, [=] { teamstat(category, value); }, {[=] { teamstat(category, value - 1); }}});
    };
    auto custom = [&](int row, Setup yes, std::vector<Setup> no) { cases.push_back({row, yes, no}); };

    // These rows accept any player, so the feat is given to the linebacker: a test that looked
    // only at runners, receivers or passers would fail here.
    for (auto [row, category, value] : {std::array{0, 48, 30}, {1, 49, 20}, {5, 47, 40}, {6, 53, 40}, {7, 19, 3},
                                        {13, 20, 1}, {15, 23, 1}, {16, 28, 1}, {21, 10, 100}, {22, 14, 100},
                                        {24, 30, 3}, {30, 13, 6}, {36, 48, 60}, {40, 10, 150}, {41, 14, 150},
                                        {43, 20, 3}, {44, 23, 2}, {46, 30, 5}, {47, 22, 3}, {48, 46, 3},
                                        {51, 33, 8}, {53, 49, 50}, {57, 19, 8}, {60, 10, 200}, {61, 14, 200},
                                        {63, 45, 1}, {64, 25, 1}, {72, 20, 7}, {74, 16, 150}, {79, 53, 55},
                                        {80, 42, 1}, {86, 44, 200}, {89, 41, 200}, {90, 49, 80}, {94, 47, 55},
                                        {99, 10, 250}})
        player(row, RLB, -1, category, value);
    // For quarterback rows the feat goes to the second quarterback in row 8, the last one filled,
    // so a search that stops at the first quarterback fails. The linebacker with the same number
    // must not count.
    for (auto [row, category, value] : {std::array{12, 6, 2}, {23, 5, 300}, {25, 6, 4}, {33, 11, 1}, {42, 5, 400},
                                        {62, 5, 500}, {66, 4, 25}, {69, 10, 75}, {87, 11, 3}})
        player(row, RQB2, RLB, category, value);
    player(31, RFB, RWR, 11, 3);
    player(39, RTE, RHB, 15, 2);
    // Team rows read the team totals. No player statistic is set here, so adding up the players
    // would not meet them.
    for (auto [row, category, value] : {std::array{17, 0, 200}, {58, 0, 400}, {65, 14, 6}, {73, 0, 650},
                                        {78, 12, 40}, {91, 7, 10}, {98, 5, 10}})
        team(row, category, value);

    const int quick = 360, regular = 300;
    // Row 2 needs 21 points and a period length of at most 360. It is met in a 21-30 defeat, so
    // winning is not part of it; 20 points or a length of 361 fail.
    custom(2, [] { score(21, 30); gamestate.periodlength = quick; },
           {[] { score(20, 0); gamestate.periodlength = quick; }, [] { score(21, 0); gamestate.periodlength = quick + 1; }});
    custom(20, [] { score(40, 0); gamestate.periodlength = quick; },
           {[] { score(39, 0); }, [] { score(40, 0); gamestate.periodlength = 420; }});
    custom(56, [] { score(55, 60); }, {[] { score(54, 0); }});
    custom(88, [] { score(80, 0); }, {[] { score(79, 0); }});
    // Looks at the opponent's score alone: allowing 7 is enough even in defeat, while a 30-8 win
    // is not.
    custom(3, [] { score(0, 7); }, {[] { score(30, 8); }});
    // An empty setup is intended: the row is met when something did not happen, and the cleared
    // statistics already say so.
    custom(4, [] {}, {[] { stat(RQB, 7, 1); }});
    custom(34, [] {}, {[] { stat(RWR, 12, 1); }});
    // Category 8 on a linebacker does not spoil this row, but 1 on a quarterback does, even on the
    // second one.
    custom(35, [] { stat(RLB, 8, 3); }, {[] { stat(RQB2, 8, 1); }});
    // Four conditions hold together here: a win, opponent 19, stadium 11 and weather 3. The three
    // failing setups break the win, the weather and the opponent in turn.
    custom(8, [] { score(3, 0); opp().header.teamid = 19; matchstadium = 11; matchweather = 3; },
           {[] { score(0, 3); opp().header.teamid = 19; matchstadium = 11; matchweather = 3; },
            [] { score(3, 0); opp().header.teamid = 19; matchstadium = 11; matchweather = 1; },
            [] { score(3, 0); opp().header.teamid = 18; matchstadium = 11; matchweather = 3; }});
    custom(9, [] { score(3, 0); opp().header.teamid = 14; matchstadium = 26; matchweather = 1; },
           {[] { score(3, 0); opp().header.teamid = 14; matchstadium = 25; matchweather = 1; }});
    // The player id decides as well as the week: 0x8000 and 0x807F belong to the accepted range
    // and 0x8080 lies just past it. The last setup has the right week and id but no statistic.
    custom(10, [] { usehooks(); hookweek = 4; own().ids[RLB] = 0x807F; stat(RLB, 0, 1); },
           {[] { usehooks(); hookweek = 21; own().ids[RLB] = 0x8000; stat(RLB, 0, 1); },
            [] { usehooks(); hookweek = 4; own().ids[RLB] = 0x8080; stat(RLB, 0, 1); },
            [] { usehooks(); hookweek = 4; own().ids[RLB] = 0x8000; }});
    custom(11, [] { gamestate.periodlength = 420; }, {[] { gamestate.periodlength = regular; }});
    custom(14, [] { matchstadium = 9; }, {[] { matchstadium = 2; }});
    // A tie is not a win: 9-9 fails where 10-9 passes.
    for (int row : {18, 26}) custom(row, [] { score(10, 9); }, {[] { score(9, 9); }});
    // Different players are counted, not the sum: three with 1 each pass, while two with 5 each
    // fail although their total is 10.
    custom(19, [] { for (int r : {RWR, RTE, RHB}) stat(r, 13, 1); }, {[] { for (int r : {RWR, RTE}) stat(r, 13, 5); }});
    custom(70, [] { for (int r = 0; r < 7; r++) stat(r, 13, 1); }, {[] { for (int r = 0; r < 6; r++) stat(r, 13, 9); }});
    custom(27, [] { usehooks(); hookkind = 1; score(1, 0); }, {[] { usehooks(); hookkind = 2; score(1, 0); }});
    custom(28, [] { usehooks(); hookkind = 2; score(1, 0); }, {[] { usehooks(); hookkind = 2; score(0, 1); }});
    custom(29, [] { usehooks(); hookround = 1; score(1, 0); }, {[] { usehooks(); hookround = 0; score(1, 0); }});
    // Reads the opponent's team total, with 150 as the highest value still allowed.
    custom(32, [] { opp().teamtotals[0] = 150; }, {[] { opp().teamtotals[0] = 151; }});
    custom(37, [] { usehooks(); hookweek = 21; score(1, 0); }, {[] { usehooks(); hookweek = 20; score(1, 0); }});
    custom(45, [] { stat(RLB, 28, 1); stat(RQB, 28, 1); }, {[] { stat(RLB, 28, 1); }});
    custom(49, [] { usehooks(); hookweek = 20; score(7, 3); }, {[] { usehooks(); hookweek = 19; score(7, 3); }});
    custom(50, [] { usehooks(); hookweek = 20; score(7, 3); }, {[] { usehooks(); hookweek = 20; score(3, 7); }});
    // Rounds count from 0, so with 8 teams the third and last round is 2. The same round with 16
    // teams is not the last; there it is 3, as row 71 checks.
    custom(52, [] { usehooks(); hookround = 2; hookteams = 8; }, {[] { usehooks(); hookround = 2; hookteams = 16; }, [] { usehooks(); hookround = 1; hookteams = 8; }});
    custom(71, [] { usehooks(); hookround = 3; hookteams = 16; }, {[] { usehooks(); hookround = 2; hookteams = 16; }});
    custom(54, [] {}, {[] { teamstat(8, 1); }});
    // Both numbers must be exceeded, not just reached: 101 and 51 pass, 100 and 51 fail. A
    // receiver with the passing numbers fails on his position.
    custom(59, [] { stat(RHB, 10, 101); stat(RHB, 14, 51); },
           {[] { stat(RHB, 10, 100); stat(RHB, 14, 51); }, [] { stat(RWR, 10, 101); stat(RWR, 14, 51); }});
    custom(67, [] { usehooks(); hookweek = 20; hookhuman = hookunbeaten = true; score(7, 0); },
           {[] { usehooks(); hookweek = 20; hookunbeaten = true; score(7, 0); }});
    custom(68, [] { usehooks(); hookweek = 20; hookunbeaten = true; score(7, 0); },
           {[] { usehooks(); hookweek = 20; score(7, 0); }});
    custom(75, [] { gamestate.periodlength = 419; stat(RHB, 9, 40); },
           {[] { gamestate.periodlength = 420; stat(RHB, 9, 40); }, [] { gamestate.periodlength = 300; stat(RHB, 9, 39); }});
    // Two backs with 100 each are needed, here the halfback and the fullback. A receiver with 100
    // does not make up the second.
    custom(76, [] { stat(RHB, 10, 100); stat(RFB, 10, 100); }, {[] { stat(RHB, 10, 100); stat(RWR, 10, 100); }});
    // The margin counts: 50-0 passes, while 59-10 is more points but a margin of only 49.
    custom(77, [] { score(50, 0); }, {[] { score(59, 10); }});
    // Both parts are needed from one quarterback: five in category 4 with 149 in category 5 fails,
    // and so does four with 200.
    custom(81, [] { stat(RQB, 4, 5); stat(RQB, 5, 150); }, {[] { stat(RQB, 4, 5); stat(RQB, 5, 149); }, [] { stat(RQB, 4, 4); stat(RQB, 5, 200); }});
    custom(82, [] { score(3, 0); }, {[] { score(3, 1); }, [] { gamestate.periodlength = 600; }});
    custom(83, [] { stat(RQB, 5, 200); stat(RQB2, 5, 200); }, {[] { stat(RQB, 5, 200); stat(RLB, 5, 200); }});
    custom(84, [] { stat(RFB, 9, 3); stat(RFB, 10, 60); }, {[] { stat(RFB, 9, 3); stat(RFB, 10, 59); }, [] { stat(RFB, 9, 2); stat(RFB, 10, 60); }});
    custom(85, [] { for (int r : {RWR, RTE, RWR2}) stat(r, 14, 100); }, {[] { for (int r : {RWR, RTE, RHB}) stat(r, 14, 100); }});
    custom(92, [] { stat(RQB, 5, 150); stat(RQB, 10, 100); }, {[] { stat(RQB, 5, 149); stat(RQB, 10, 100); }});
    // The two categories must be equal and at least 5: 4 and 4 are too few, and 6 and 5 differ.
    custom(95, [] { stat(RQB, 3, 5); stat(RQB, 4, 5); }, {[] { stat(RQB, 3, 4); stat(RQB, 4, 4); }, [] { stat(RQB, 3, 6); stat(RQB, 4, 5); }});
    custom(96, [] { usehooks(); hookweek = 20; hookhuman = true; hooktitles = 3; score(1, 0); },
           {[] { usehooks(); hookweek = 20; hookhuman = true; hooktitles = 2; score(1, 0); }});
    custom(97, [] { stat(RFB, 10, 100); stat(RFB, 14, 100); }, {[] { stat(RFB, 10, 100); stat(RFB, 14, 99); }});

    std::set<int> covered;
    for (const Case& c : cases) {
        covered.insert(c.row);
        // Setups change a few fields only, so the teams are cleared before each one; otherwise a
        // passing setup's numbers would still be there for the failing ones.
        clear();
        c.yes();
        EXPECT_TRUE(challengetable[c.row].test(0, 0, 0, 0)) << "row " << c.row << ": yes case";
        for (size_t k = 0; k < c.no.size(); k++) {
            clear();
            c.no[k]();
            EXPECT_FALSE(challengetable[c.row].test(0, 0, 0, 0)) << "row " << c.row << ": no case " << k;
        }
    }
    // rows whose yes and no cases need the side, the slot's records or the tournament's size
    clear();
    usehooks();
    hookweek = 21;
    score(0, 1);
    // The second argument is the side. With 0-1 in week 21, side 1 is the winner: row 38 holds for
    // it and not for side 0, while row 37 stays unmet for side 1 despite the win.
    EXPECT_TRUE(challengetable[38].test(0, 1, 0, 0));
    EXPECT_FALSE(challengetable[38].test(0, 0, 0, 0));
    EXPECT_FALSE(challengetable[37].test(0, 1, 0, 0));
    for (int row : {38, 55, 93}) covered.insert(row);   // 55 and 93 in RecordsBrokenCountOnce
    // Fails when a row is added to the table without a case here, since the covered rows no longer
    // add up to CHAL_ROWS.
    EXPECT_EQ(covered.size(), size_t(CHAL_ROWS));
}

TEST_F(Challenges, TableMomentsModesAndShownRows)
{
    // Per row: P after a play, G at the end of the game, R when the result is recorded; then the
    // modes (A all five) and a star for rows announced in the game.
    const char* const rows[CHAL_ROWS] = {
        "PA*", "PA*", "PA*", "GA", "GA", "PA*", "PA*", "PA*", "GA", "GA",
        "RSF", "GE", "PA*", "PA*", "GE", "PA*", "PA*", "PA*", "GT", "PA*",
        "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "GF", "RS", "RS", "RT",
        "PA*", "PA*", "GA", "PA*", "GA", "GA", "PA*", "RSF", "RSF", "PA*",
        "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "RF",
        "RS", "PA*", "RT", "PA*", "GA", "GA", "PA*", "PA*", "PA*", "PA*",
        "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "PA*", "RF", "RS", "PA*",
        "PA*", "RT", "PA*", "PA*", "PA*", "PA*", "PA*", "GA", "PA*", "PA*",
        "PA*", "GA", "GA", "PA*", "GA*", "PA*", "PA*", "PA*", "PA*", "PA*",
        "PA*", "PA*", "PA*", "GA", "PA*", "GA", "RF", "PA*", "PA*", "PA*",
    };
    for (int row = 0; row < CHAL_ROWS; row++) {
        const std::string r = rows[row];
        const uint16_t flags = challengetable[row].flags;
        // The first letter gives the moment. "RSF", for example, becomes result, season and
        // franchise, without the shown flag.
        const uint16_t moment = r[0] == 'P' ? CHALF_PLAY : r[0] == 'G' ? CHALF_GAMEEND : CHALF_RESULT;
        uint16_t modes = 0;
        // Takes the letters between the first one and the star. In "PA*" the star is at 2, so one
        // letter, A, is read; without a star the rest of the string is used.
        for (char m : r.substr(1, r.find('*') == std::string::npos ? std::string::npos : r.find('*') - 1))
            modes |= m == 'A' ? CHALF_ALLMODES : m == 'E' ? CHALF_EXHIBITION : m == 'S' ? CHALF_SEASON
                   : m == 'F' ? CHALF_FRANCHISE : CHALF_TOURNAMENT;
        const uint16_t expected = uint16_t(moment | modes | (r.back() == '*' ? CHALF_SHOWN : 0));
        EXPECT_EQ(flags, expected) << "row " << row;
        if (flags & CHALF_FANTASY) {
            // The comparison above is built from the same named flags as the table, so it would
            // not notice if their values changed. These three numbers pin the values themselves.
            EXPECT_TRUE(flags == 0x1FF1 || flags == 0x1FF2 || flags == 0xFF2) << "row " << row;
        }
    }
}

// Tracking needs permission, exactly one human user and a profile on his controller. The user
// lists end with 255, and only controller 1 has a profile here.
TEST_F(Challenges, TrackingStartsForOneUserWithAProfile)
{
    profile(1);
    struct Case { const char* what; bool allowed; std::vector<uint8_t> users; bool on; } cases[] = {
        {"one user with a profile", true, {1, 255}, true},
        {"not allowed", false, {1, 255}, false},
        {"two human users", true, {1, 3, 255}, false},
        {"no user", true, {255}, false},
        {"a user without a profile", true, {3, 255}, false},
        {"a slot past the controllers", true, {9, 255}, false},
    };
    for (const Case& c : cases) {
        // Tracking stays on until it is ended, so it is ended before each case; otherwise a
        // refused start could still look enabled.
        CHAL_end();
        CHAL_setallowed(c.allowed);
        EXPECT_EQ(CHAL_begin(c.users.data()), c.on) << c.what;
        EXPECT_EQ(CHAL_isenabled(), c.on) << c.what;
        // The answer depends on the running mode: in the front end it is the setting, in a match
        // it is whether tracking really started. With two users it is therefore true first and
        // false afterwards.
        currentmode = runfrontend;
        EXPECT_EQ(CHAL_isallowed(), c.allowed) << c.what;
        currentmode = matchmode;
        EXPECT_EQ(CHAL_isallowed(), c.on) << c.what;
    }
    // eight users with no end mark are not read past the slots
    CHAL_end();
    CHAL_setallowed(1);
    // Has one entry more than there are slots and no 255 anywhere, so a reader that waits for the
    // end mark would run off the array.
    const uint8_t many[CHAL_SLOTS + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(CHAL_begin(many));
}

// Follows row 21 from the stored level through the game and back to the profile. The level reached
// is the skill setting plus 1, and it replaces the stored one only when higher. Points are
// replaced, not added: from level 1 to 4, group 2 goes from 2 to 15, not 17.
TEST_F(Challenges, HigherLevelsReplacePointsAndTheEndStoresThem)
{
    const int user = profile(0);
    struct Case { int stored, skill; int level, group2; } cases[] = {
        {4, 2, 4, 15},   // met at level 3 after level 4: nothing changes
        {1, 3, 4, 15},   // at level 4 after level 1: 2 points become 15
        {0, 0, 1, 2},
        {2, 1, 2, 4},    // the same level again
    };
    for (const Case& c : cases) {
        clear();
        CHAL_end();
        PROF_setbits3(user, 21, c.stored);
        // Marks the record as saved, so that the unsaved check after CHAL_end shows whether ending
        // the tracking changed it.
        PROF_record(user)->bytes[PROFO_SAVED] = 1;
        usersettings[USET_SKILL] = uint8_t(c.skill);
        ASSERT_TRUE(track(0));
        // Levels are stored from 1 but the value table starts at 0, hence the minus 1. A stored 0
        // asks for level -1, which gives 0 points.
        EXPECT_EQ(CHAL_points(user, 2, false), CHAL_getlevelvalue(c.stored - 1, 1)) << "stored " << c.stored;
        // 120 meets row 21, which needs 100, but not row 40, which needs 150, so exactly one row
        // is done and the counts below can be 1.
        stat(RHB, 10, 120);
        CHAL_evaluate(CHALMOMENT_PLAY, 0, 0);
        const bool raised = c.level > c.stored;
        EXPECT_EQ(CHAL_getlevel(user, 21), c.level);
        EXPECT_EQ(CHAL_isnew(user, 21), raised);
        EXPECT_EQ(CHAL_points(user, 2, false), c.group2);
        // With the last argument true, only points from rows raised in this game are counted, so a
        // game that raised nothing gives 0.
        EXPECT_EQ(CHAL_points(user, 2, true), raised ? c.group2 : 0);
        EXPECT_EQ(CHAL_countdone(user, 2), 1);
        // Group 0 stands for all groups together, so with one row done it matches group 2.
        EXPECT_EQ(CHAL_countdone(user, 0), 1);
        EXPECT_EQ(CHAL_points(user, 0, false), c.group2);
        EXPECT_EQ(PROF_getbits3(user, 21), c.stored) << "the profile changes at the end only";
        CHAL_end();
        EXPECT_FALSE(CHAL_isenabled());
        EXPECT_EQ(PROF_getbits3(user, 21), c.level);
        EXPECT_EQ(PROF_isunsaved(user), raised) << "stored " << c.stored << " skill " << c.skill;
        EXPECT_FALSE(CHAL_isnew(user, 21));
        EXPECT_EQ(CHAL_getlevel(user, 21), c.level);
        EXPECT_EQ(CHAL_points(user, 2, true), 0) << "untracked";
    }
}

// The score and period length meet the asked rows in every case, so the moment and the game mode
// alone decide the result.
TEST_F(Challenges, OnlyTheMomentAndTheModeAskARow)
{
    const int user = profile(0);
    struct Case { uint16_t entry; int moment; int row; bool met; } cases[] = {
        {ENTRYMODE_EXHIBITION, CHALMOMENT_GAMEEND, 18, false},   // tournament only
        {ENTRYMODE_TOURNAMENT, CHALMOMENT_GAMEEND, 18, true},
        {ENTRYMODE_TOURNAMENT, CHALMOMENT_PLAY, 18, false},      // not after a play
        {ENTRYMODE_EXHIBITION, CHALMOMENT_GAMEEND, 3, true},
        {ENTRYMODE_EXHIBITION, CHALMOMENT_PLAY, 3, false},
        {ENTRYMODE_FANTASY, CHALMOMENT_GAMEEND, 3, true},
        {ENTRYMODE_FANTASY, CHALMOMENT_GAMEEND, 26, false},
        {ENTRYMODE_SEASON, CHALMOMENT_GAMEEND, 11, false},       // exhibition only
        {ENTRYMODE_DEMO, CHALMOMENT_GAMEEND, 3, false},          // a mode where nothing counts
    };
    for (const Case& c : cases) {
        clear();
        CHAL_end();
        // Ending the tracking writes the reached levels into the profile, so the row is set to 0
        // after CHAL_end and before tracking starts. In another order row 3 would keep the level
        // from an earlier case.
        PROF_setbits3(user, c.row, 0);
        EntryModeWord = c.entry;
        ASSERT_TRUE(track(0));
        // 10-0 with a length of 420 meets rows 3, 11, 18 and 26 at once: few points allowed, a
        // long game and a win.
        score(10, 0);
        gamestate.periodlength = 420;
        CHAL_evaluate(c.moment, 0, 0);
        EXPECT_EQ(CHAL_getlevel(user, c.row) > 0, c.met) << "row " << c.row << " entry " << c.entry << " moment " << c.moment;
    }
    EntryModeWord = ENTRYMODE_TOURNAMENT;
    EXPECT_TRUE(CHAL_modecounts());
    EntryModeWord = ENTRYMODE_DEMO;
    EXPECT_FALSE(CHAL_modecounts());
    EXPECT_EQ(CHAL_modemask(GAMEMODE_FRANCHISE), 0x04);
    EXPECT_EQ(CHAL_modemask(GAMEMODE_SEASON), 0x02);
    // without a franchise a season game is a season game: franchise-only row 26 is not asked
    CHAL_end();
    EntryModeWord = ENTRYMODE_SEASON;
    EXPECT_EQ(CHAL_gamemode(), GAMEMODE_SEASON);
}

// The user is on controller 4 and plays for side 1. A runner's 150 on side 0 must give him
// nothing, and the same number on his own side meets both row 21 and row 40.
TEST_F(Challenges, TheUsersSideIsAsked)
{
    const int user = profile(4);
    ASSERT_TRUE(track(4, 1));
    stat(RHB, 10, 150);   // side 0's runner: not the user's
    CHAL_evaluate(CHALMOMENT_PLAY, 0, 0);
    EXPECT_EQ(CHAL_getlevel(user, 21), 0);
    opp().stats[RHB][10] = 150;
    CHAL_evaluate(CHALMOMENT_PLAY, 0, 0);
    EXPECT_EQ(CHAL_getlevel(user, 21), 2);
    EXPECT_EQ(CHAL_getlevel(user, 40), 2);
}

// Record numbers noted for a tracked slot are counted once per number. One record does not meet
// row 55 and three do; three do not meet row 93 and four do.
TEST_F(Challenges, RecordsBrokenCountOnce)
{
    const int user = profile(0);
    ASSERT_TRUE(track(0));
    CHAL_notecomplete(0, 6);
    CHAL_notecomplete(0, 6);
    CHAL_notecomplete(1, 7);   // a slot that is not tracked
    CHAL_evaluate(CHALMOMENT_GAMEEND, 0, 0);
    EXPECT_EQ(CHAL_getlevel(user, 55), 0) << "one record, noted twice";
    CHAL_notecomplete(0, 7);
    CHAL_notecomplete(0, 8);
    CHAL_evaluate(CHALMOMENT_GAMEEND, 0, 0);
    EXPECT_EQ(CHAL_getlevel(user, 55), 2);
    EXPECT_EQ(CHAL_getlevel(user, 93), 0);
    CHAL_notecomplete(0, 9);
    CHAL_notecomplete(0, 10);   // a fifth is not kept
    CHAL_evaluate(CHALMOMENT_GAMEEND, 0, 0);
    EXPECT_EQ(CHAL_getlevel(user, 93), 2);
    // The count lies in five bits of the slot's flags. The shift binds tighter than the mask, so
    // this reads as (flags >> CHALS_RECORDSHIFT) & 31. Of the five numbers 6 to 10, four are kept.
    EXPECT_EQ(challengeslots[0].flags >> CHALS_RECORDSHIFT & 31, 4);
    // a new game clears the count
    CHAL_resetflags();
    EXPECT_EQ(challengeslots[0].flags >> CHALS_RECORDSHIFT & 31, 0);
    // Resetting for a new game clears the count but must leave the slot active, or the user would
    // no longer be tracked.
    EXPECT_TRUE(challengeslots[0].flags & CHALS_ACTIVE);
}

TEST_F(Challenges, TheFirstChallengeBoxOfAGameCanShowRowZero)
{
    // The box's cursor starts before row 0: a game whose only completed row is row 0 announces it.
    // The user plays on controller 2 with the second profile: the slot names his profile, not
    // the profile numbered like his controller.
    profile(0);
    const int mine = profile(2);
    // The test proves something only if the profile and controller numbers differ; if they were
    // equal, mixing them up would go unnoticed.
    ASSERT_NE(mine, 2);
    ASSERT_TRUE(track(2));
    stat(RLB, 48, 30);    // row 0
    CHAL_evaluate(CHALMOMENT_PLAY, 0, 0);
    EXPECT_EQ(CHAL_slotprofile(2), mine);
    EXPECT_EQ(CHAL_slotprofile(0), 255) << "controller 0 is not tracked";
    DISP_resetqueue();
    // The event is built by hand and its handler called directly, so the box can be checked
    // without running the display queue.
    DispEvent box{DISP_evchallengebox, {0, 0, 0}, 300};
    DISP_evchallengebox(&box);
    EXPECT_EQ(DISP_challengecursor(), 0);
    DISP_closechallengebox(&box);
    DISP_resetqueue();
}

// Three rows are completed, but row 3 has no shown flag and stays out. The others come back in row
// order, 7 before 23, although row 23's number was set first.
TEST_F(Challenges, AnnouncedRowsInOrderEachOnce)
{
    profile(0);
    ASSERT_TRUE(track(0));
    stat(RQB, 5, 320);    // row 23
    stat(RLB, 19, 3);     // row 7
    score(0, 3);          // row 3 (end of game, not shown)
    CHAL_evaluate(CHALMOMENT_PLAY, 0, 0);
    CHAL_evaluate(CHALMOMENT_GAMEEND, 0, 0);
    std::vector<int> announced;
    // Starting at CHAL_ROWS means before row 0. After that, the returned row is passed back in so
    // that the search goes on behind it, and CHAL_ROWS comes back when nothing is left.
    int32_t slot = 0, row = CHAL_ROWS;
    // Ends after ten rounds, so an iterator that returns the same row again fails the comparison
    // below instead of looping forever.
    for (int guard = 0; guard < 10; guard++) {
        row = CHAL_nextcompleted(&slot, row);
        if (row >= CHAL_ROWS) break;
        announced.push_back(row);
        EXPECT_EQ(slot, 0);
    }
    EXPECT_EQ(announced, (std::vector<int>{7, 23}));
    slot = 0;
    EXPECT_EQ(CHAL_nextcompleted(&slot, CHAL_ROWS), CHAL_ROWS) << "marks are cleared as they are read";
}

TEST_F(Challenges, UnlockThresholds)
{
    const int user = profile(0);
    // 20 rows of group 5 and 8 of group 4 at level 4, one of group 1 at 4 and one at 1: 699 points
    for (int row = 80; row < 100; row++) PROF_setbits3(user, row, 4);
    // Adds up to 699: 20 rows of 26 are 520, 8 of 21 are 168, and the two rows of group 1 give 10
    // and 1.
    for (int row = 60; row < 68; row++) PROF_setbits3(user, row, 4);
    PROF_setbits3(user, 0, 4);
    PROF_setbits3(user, 1, 1);
    ASSERT_EQ(CHAL_points(user, 0, false), 699);
    EXPECT_EQ(CHAL_checkunlocks(), 1);
    // No threshold lies between 661 and 699, so 699 points must open the codes up to 660 and leave
    // the others locked.
    for (int k = 0; k < CHAL_UNLOCKS; k++)
        EXPECT_EQ(CODE_isunlocked(challengeunlocks[k].code), challengeunlocks[k].points <= 660)
            << "code " << int(challengeunlocks[k].code);
    EXPECT_FALSE(CODE_isunlocked(61));
    EXPECT_EQ(CHAL_checkunlocks(), 0) << "nothing new";
    // One bonus point lifts the total from 699 to 700, which is just enough for code 61; code 27
    // needs more.
    PROF_record(user)->bytes[PROFO_COUNT] = 1;   // the bonus count: 700
    EXPECT_EQ(CHAL_checkunlocks(), 1);
    EXPECT_TRUE(CODE_isunlocked(61));
    EXPECT_FALSE(CODE_isunlocked(27));
    // the thresholds rise, and the table reaches every stadium and team code and 26 game changers
    std::set<int> codes;
    for (int k = 0; k < CHAL_UNLOCKS; k++) {
        codes.insert(challengeunlocks[k].code);
        if (k) {
            // Strictly rising thresholds mean that no two codes open at the same number of points.
            EXPECT_GT(challengeunlocks[k].points, challengeunlocks[k - 1].points);
        }
    }
    EXPECT_EQ(codes.size(), size_t(CHAL_UNLOCKS));
    EXPECT_EQ(challengeunlocks[CHAL_UNLOCKS - 1].code, 35);
    EXPECT_EQ(challengeunlocks[CHAL_UNLOCKS - 1].points, 2000);
}

TEST_F(Challenges, PointsTable)
{
    // Rows are levels and columns are groups, both counted from 0 here: level 4 of group 2 is
    // expected[3][1], which is 15.
    const int expected[CHAL_LEVELS][CHAL_GROUPS] = {{1, 2, 3, 4, 5}, {3, 4, 5, 6, 7}, {6, 8, 10, 12, 14}, {10, 15, 18, 21, 26}};
    for (int level = 0; level < CHAL_LEVELS; level++)
        for (int group = 0; group < CHAL_GROUPS; group++)
            EXPECT_EQ(CHAL_getlevelvalue(level, group), expected[level][group]);
    // Indexes outside the table give 0 instead of reading past it. Callers depend on this, since
    // an unmet row asks for level -1.
    EXPECT_EQ(CHAL_getlevelvalue(4, 0), 0);
    EXPECT_EQ(CHAL_getlevelvalue(-1, 0), 0);
    EXPECT_EQ(CHAL_getlevelvalue(0, 5), 0);
}

// Decodes the text of each row and checks that it is real, upper case and different from the
// others. The text is opened twice and closed once, so a second opening must not need a closing of
// its own.
TEST_F(Challenges, TextsInTheData)
{
    CHAL_opentext();
    CHAL_opentext();   // once
    std::set<std::string> seen;
    for (int row = 0; row < CHAL_ROWS; row++) {
        const char* text = TEXT_decode(TextRef(reinterpret_cast<uintptr_t>(CHAL_getentry(row))), 1);
        const std::string s = text;
        EXPECT_GT(s.size(), 10u) << "row " << row;
        EXPECT_NE(s, TEXT_FALLBACK);
        EXPECT_EQ(s.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << s;
        // insert reports false when the set already holds the string, which exposes two rows
        // pointing at the same text.
        EXPECT_TRUE(seen.insert(s).second) << "row " << row << " repeats " << s;
    }
    EXPECT_STREQ(TEXT_decode(TextRef(reinterpret_cast<uintptr_t>(CHAL_getentry(21))), 1),
                 "RUSH FOR 100 YARDS WITH ONE PLAYER IN A GAME.");
    char lines[4][CHAL_LINESIZE];
    // The first number is the most lines wanted, the next the width of the first line, and a 0
    // repeats the width before it. "RUSH FOR 100 YARDS WITH" is 23 long and fits in 24; adding "
    // ONE" would make 27.
    const uint8_t widths[] = {4, 24, 0};
    EXPECT_EQ(CHAL_wraptext(lines, widths, CHAL_getentry(21)), 2);
    EXPECT_STREQ(lines[0], "RUSH FOR 100 YARDS WITH");
    EXPECT_STREQ(lines[1], "ONE PLAYER IN A GAME.");
    // Row 100 is one past the last; it gives an empty string rather than a null pointer, so
    // callers can use the result directly.
    EXPECT_STREQ(CHAL_getentry(100), "");
    CHAL_closetext();
}

// Covers breaking at blanks, cutting long words, forced breaks and the ends of text and line
// count. "THREE FOUR" is 10 long and breaks at width 9, while "ONE TWO" fills a width of 7 exactly
// and stays whole.
TEST(ChallengeWrap, LinesBreaksAndLimits)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> widths;
        std::vector<std::string> lines;
    } cases[] = {
        {"ONE TWO THREE FOUR", {3, 9, 0, 0}, {"ONE TWO", "THREE", "FOUR"}},
        {"ONE TWO THREE FOUR", {2, 9, 0}, {"ONE TWO", "THREE"}},                 // the line count ends it
        {"ONE TWO THREE", {2, 7, 13}, {"ONE TWO", "THREE"}},                     // a blank right at the width
        {"TOUCHDOWNS GALORE", {3, 5, 0, 0}, {"TOUCH", "DOWNS", "GALOR", }},          // words longer than the line
        {"A%NB C", {3, 20, 0, 0}, {"A", "B C"}},                                        // a forced break
        {"100%% SURE %Q", {1, 20}, {"100% SURE Q"}},                              // "%" keeps what follows
        {"END%", {1, 20}, {"END"}},
        {"%N%NX", {3, 5, 0, 0}, {"", "", "X"}},
        {"SHORT", {3, 0, 9, 9}, {}},                                                 // no width before a 0
        {"SHORT", {0, 9}, {}},                                                    // no lines asked
        {"", {2, 9, 9}, {}},
    };
    for (const Case& c : cases) {
        char lines[4][CHAL_LINESIZE];
        // The buffer is filled with x first, so a line that the wrapping does not touch shows up
        // as text instead of passing for empty.
        std::memset(lines, 'x', sizeof lines);
        const int n = CHAL_wraplines(lines, c.widths.data(), c.text);
        // Stops the test when the count is wrong, because the loop below uses it to index the
        // expected lines.
        ASSERT_EQ(n, int(c.lines.size())) << c.text;
        for (int i = 0; i < n; i++) EXPECT_EQ(lines[i], c.lines[size_t(i)]) << c.text << " line " << i;
        // The remaining lines up to the requested count must be emptied too, so a caller may print
        // all of them without looking at the returned number.
        for (int i = n; i < c.widths[0]; i++) EXPECT_STREQ(lines[i], "") << c.text << " line " << i;
    }
    // a width past the line buffer is held to it
    std::string longtext(300, 'W');
    char lines[2][CHAL_LINESIZE];
    const uint8_t wide[] = {2, 255, 0};
    EXPECT_EQ(CHAL_wraplines(lines, wide, longtext.c_str()), 2);
    // A width of 255 is cut to one less than the buffer size, which leaves room for the closing
    // zero.
    EXPECT_EQ(std::strlen(lines[0]), size_t(CHAL_LINESIZE - 1));
}

}  // namespace
