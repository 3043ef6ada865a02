// Situation games: the stored record and its checks, the historic-game presets of the built
// "league.dat", the match set-up they make, and what winning, losing or quitting one changes.
#include "modes/situation.h"

#include "engine/archive_fixture.h"
#include "frontend/frontend.h"
#include "frontend/situationscreens.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "match/state.h"
#include "modes/codes.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// Fixture with the roster file, the archives and a default situation. The tests change globals
// such as the code sets, the save hooks and the game phase, so SetUp gives them known values and
// TearDown puts them back before it closes the files.
class Situation : public RosterTest {
protected:
    Situation() : RosterTest({.prefix = "tolvar-situ-", .settings = true}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        // SITU_connect puts its own functions in this table; the copy lets TearDown restore what
        // was there.
        savedhooks = SaveFileHooks;
        codesets = CodeSets{};
        // Set before SITU_setdefault, which takes the length of the periods from it.
        setupquarterlength = 300;
        gamestate.gamephase = PHASE_ENDSEQUENCE;
        SITU_setdefault();
    }
    void TearDown() override
    {
        SaveFileHooks = savedhooks;
        codesets = CodeSets{};
        gamestate.gamephase = 0;
        setgreatgame(255);
        // Closed in the reverse of the order in which they were opened, the base fixture last.
        ROST_close();
        ARC_shutdown();
        DEV_shutdown();
        FILE_shutdown();
        RosterTest::TearDown();
    }
    // Makes a whole record comparable with EXPECT_EQ, so that a change in any one byte shows.
    static std::string bytes(const SituationRec& r)
    {
        return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    }
    SaveFileServices savedhooks;
};

TEST_F(Situation, DefaultIsAKickOffBetweenTeamsThreeAndThirteen)
{
    // Differs from the 300 of SetUp, which shows that the length is read when the default is made.
    setupquarterlength = 420;
    SITU_setdefault();
    const SituationRec& r = SITU_get();
    EXPECT_EQ(uint16_t(r.first), 3);
    EXPECT_EQ(uint16_t(r.second), 13);
    EXPECT_EQ(r.possession, 0);
    EXPECT_EQ(r.timeouts[0], 3);
    EXPECT_EQ(r.timeouts[1], 3);
    EXPECT_EQ(r.scores[0] + r.scores[1], 0);
    EXPECT_EQ(r.phase, 1);
    EXPECT_EQ(r.secondsleft, 420);
    EXPECT_EQ(r.periodlength, 420);
    EXPECT_EQ(r.down, -1);
    EXPECT_EQ(r.spot, 0);
    EXPECT_EQ(r.distance, 10 * SITU_YARD);
    EXPECT_EQ(r.preset, -1);
    // One byte longer than the record; the marker in it must survive, which shows that SITU_copy
    // stops at the record's size.
    uint8_t out[SITUATION_RECORDSIZE + 1];
    out[SITUATION_RECORDSIZE] = 0xEE;
    SITU_copy(out);
    EXPECT_EQ(std::memcmp(out, &r, SITUATION_RECORDSIZE), 0);
    EXPECT_EQ(out[SITUATION_RECORDSIZE], 0xEE);
}

// Refused records, set directly and through the save file's "SITU" hook, leave the default.
TEST_F(Situation, DamagedRecordsLeaveTheDefault)
{
    SITU_connect();
    // A copy, not a reference, because the stored record is replaced many times below.
    const SituationRec fallback = SITU_get();
    SituationRec good = fallback;
    good.first = 40;
    good.second = 41;
    good.phase = 4;
    good.down = 3;
    good.spot = 20 * SITU_YARD;
    good.distance = 4 * SITU_YARD;
    good.preset = 9;
    ASSERT_TRUE(SITU_set(good));
    EXPECT_EQ(bytes(SITU_get()), bytes(good));
    // Each case spoils one field of an otherwise good record, mostly by one step past its limit:
    // the goal lines lie 50 yards from midfield, so 51 is refused, and the longest distance is
    // 100, so 101 is.
    struct Case {
        const char* name;
        void (*damage)(SituationRec&);
    } const cases[] = {
        {"period 0", [](SituationRec& r) { r.phase = 0; }},
        {"period 6", [](SituationRec& r) { r.phase = 6; }},
        {"down -2", [](SituationRec& r) { r.down = -2; }},
        {"down 5", [](SituationRec& r) { r.down = 5; }},
        {"spot past a goal line", [](SituationRec& r) { r.spot = 51 * SITU_YARD; }},
        {"spot behind the other", [](SituationRec& r) { r.spot = -51 * SITU_YARD; }},
        {"negative distance", [](SituationRec& r) { r.distance = -SITU_YARD; }},
        {"distance past the field", [](SituationRec& r) { r.distance = 101 * SITU_YARD; }},
        {"four time-outs", [](SituationRec& r) { r.timeouts[1] = 4; }},
        {"possession 2", [](SituationRec& r) { r.possession = 2; }},
        {"first team outside the table", [](SituationRec& r) { r.first = uint16_t(RosterState.teamcount); }},
        {"second team outside the table", [](SituationRec& r) { r.second = 0xFFFF; }},
        {"preset 10", [](SituationRec& r) { r.preset = 10; }},
        {"preset -2", [](SituationRec& r) { r.preset = -2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SituationRec damaged = good;
        c.damage(damaged);
        // The good record goes in first. Otherwise the default would still be there from before,
        // and the check could not tell a reset from a refusal that changed nothing.
        ASSERT_TRUE(SITU_set(good));
        EXPECT_FALSE(SITU_set(damaged));
        EXPECT_EQ(bytes(SITU_get()), bytes(fallback));
        ASSERT_TRUE(SITU_set(good));
        uint8_t item[SITUATION_ITEMSIZE] = {};
        std::memcpy(item, &damaged, sizeof damaged);
        SaveFileHooks.situationsetup(item);
        EXPECT_EQ(bytes(SITU_get()), bytes(fallback));
    }
    // The hook takes a good item back as it was saved.
    ASSERT_TRUE(SITU_set(good));
    uint8_t item[SITUATION_ITEMSIZE];
    // Filled with a pattern so that the 0 expected in the spare byte must have been written by the
    // hook.
    std::memset(item, 0xAA, sizeof item);
    SaveFileHooks.situationget(item);
    EXPECT_EQ(item[SITUATION_RECORDSIZE], 0) << "the spare byte";
    // Replaces the stored record, so the good one can only come back out of the item.
    SITU_setdefault();
    SaveFileHooks.situationsetup(item);
    EXPECT_EQ(bytes(SITU_get()), bytes(good));
    EXPECT_EQ(EntryModeWord, ENTRYMODE_SITUATION);
}

TEST_F(Situation, PresetsAreHistoricGamesOfClassicTeams)
{
    std::set<int> teams;
    int night = 0;
    for (int n = 0; n < SITU_PRESETS; n++) {
        SCOPED_TRACE(n);
        const SituationPreset* p = SITU_preset(n);
        ASSERT_NE(p, nullptr) << "league.dat has no presets";
        // A copy: the presets lie packed in the file's data, at any address.
        alignas(4) const SituationRec r = p->situation;
        EXPECT_EQ(r.preset, n);
        EXPECT_GE(uint16_t(r.first), LEAGUE_SLOTS);
        EXPECT_GE(uint16_t(r.second), LEAGUE_SLOTS);
        // insert reports false for a number already in the set, so a team shared by two presets,
        // or used twice in one, fails here.
        EXPECT_TRUE(teams.insert(uint16_t(r.first)).second && teams.insert(uint16_t(r.second)).second) << "a team in two presets";
        EXPECT_FALSE(SITU_presetusable(n)) << "its teams are locked until won or typed";
        EXPECT_LE(uint16_t(r.secondsleft), uint16_t(r.periodlength));
        const TeamEntry* first = TEAM_headerptr(r.first);
        const TeamEntry* second = TEAM_headerptr(r.second);
        ASSERT_TRUE(first && second);
        const std::string description = p->description;
        for (const TeamEntry* team : {first, second}) {
            std::string name = team->header.name;
            // The descriptions write team names in capitals, the headers may not. The cast is
            // needed because toupper is undefined for negative char values.
            for (char& ch : name)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_NE(description.find(name), std::string::npos) << description;
        }

        ASSERT_TRUE(SITU_set(r));
        // Neither 0 nor 1, so the check below shows that SITU_setupgame wrote the flag.
        nightgame = 9;
        SITU_setupgame();
        EXPECT_EQ(EntryModeWord, ENTRYMODE_SITUATION);
        // The second team plays at home, yet the stadium checked below is the first team's.
        EXPECT_EQ(hometeam, r.second);
        EXPECT_EQ(awayteam, r.first);
        EXPECT_EQ(matchstadium, first->header.stadium);
        EXPECT_EQ(setupquarterlength, r.periodlength);
        // The first character of the kick-off time decides: '8' makes a night game, while '1'
        // stays a day game, and so does a time that starts with '5'.
        EXPECT_EQ(nightgame, p->kickoff[0] > '5' ? 1 : 0) << p->kickoff;
        night += nightgame;
        SITU_setupgame(7);
        EXPECT_EQ(matchstadium, 7) << "a chosen stadium stays";
        // One open team is not enough; the preset becomes usable with the second. As no team
        // occurs in two presets, this does not open a later one.
        CODE_unlockteam(r.first);
        EXPECT_FALSE(SITU_presetusable(n));
        CODE_unlockteam(r.second);
        EXPECT_TRUE(SITU_presetusable(n));
    }
    // Both kinds must occur, or the flag check above would have tested just one side of the rule.
    EXPECT_GT(night, 0);
    EXPECT_LT(night, SITU_PRESETS);
    EXPECT_EQ(SITU_preset(-1), nullptr);
    EXPECT_EQ(SITU_preset(SITU_PRESETS), nullptr);
    // A user-made situation leaves the night flag alone.
    SITU_setdefault();
    nightgame = 1;
    SITU_setupgame();
    EXPECT_EQ(nightgame, 1);
}

TEST_F(Situation, OnlyAWonLockedPresetUnlocksItsTeams)
{
    struct Case {
        const char* name;
        bool wins, quit, unlockedbefore;
        bool unlocks;
    } const cases[] = {
        {"won", true, false, false, true},
        {"lost", false, false, false, false},
        {"won but quit", true, true, false, false},
        {"won, already unlocked", true, false, true, false},
    };
    const int n = 2;
    const SituationPreset* p = SITU_preset(n);
    ASSERT_NE(p, nullptr);
    // The winner is a side, 0 or 1, which is why `winner ^ 1` below gives the opponent.
    const int winner = p->winner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing unlocked and no great game pending, for which 255 stands,
        // so that one case's reward cannot carry over into the next.
        codesets = CodeSets{};
        setgreatgame(255);
        if (c.unlockedbefore)
            SITU_unlockpreset(n);
        // Taken after the optional unlocking, so that the comparison below sees just what
        // SITU_finish changes.
        const CodeSets before = codesets;
        ASSERT_TRUE(SITU_set(p->situation));
        SITU_setupgame();
        GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
        // The opponent has 21 in each case: 24 wins and 17 loses.
        TEAM_data(winner)->score = c.wins ? 24 : 17;
        TEAM_data(winner ^ 1)->score = 21;
        // SITU_finish has to tell a game that was played out from one that was left by this phase,
        // as the score of a quit game may still show a win.
        gamestate.gamephase = c.quit ? PHASE_ENDGAME : PHASE_ENDSEQUENCE;
        SITU_finish();
        EXPECT_EQ(SITU_presetusable(n), c.unlocks || c.unlockedbefore);
        // A preset that was already open announces nothing, so the reward comes once.
        EXPECT_EQ(greatgamepending(), c.unlocks ? n : 255);
        if (!c.unlocks) {
            // Compares the code sets as a whole, so an unlock of some other team or preset would
            // show too.
            EXPECT_EQ(std::memcmp(&codesets, &before, sizeof before), 0);
        }
    }
    EXPECT_TRUE(SITU_presetcompleted(n));
    // The neighbour stays open, which shows that completion is kept for each preset on its own.
    EXPECT_FALSE(SITU_presetcompleted(n + 1));
}

}  // namespace
