// The tables of routines through which the lower layers reach the higher ones, filled as the
// program fills them at start-up.
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/devices.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "game/programmain.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playbook.h"
#include "league/profiles.h"
#include "league/savedgame.h"
#include "league/players.h"
#include "league/putplayer.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"
#include "league/stadiums.h"
#include "league/teamart.h"
#include "match/matchinput.h"
#include "match/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using Routine = void (*)();

// Every table, kept aside while a test fills them and put back afterwards, so that other tests see
// the tables as they left them.
struct SavedTables {
    // These copies are taken when the struct is constructed. GoogleTest builds a new fixture
    // object for each test before SetUp and the body run, so they hold the tables as they were
    // before fillservices() wrote to them.
    MainServices main = mainservices;
    HardwareServices hardware = hardwareservices;
    PointerServices pointer = pointerservices;
    TeamArtServices teamart = teamartservices;
    LeagueServices league = LeagueHooks;
    GameTeamServices gameteams = GameTeamHooks;
    RosterServices roster = RosterHooks;
    SeasonServices season = SeasonHooks;
    StadiumServices stadium = StadiumHooks;
    PlaybookServices playbook = playbookservices;
    DepthServices depth = depthservices;
    PutPlayerServices putplayer = putplayerservices;
    ObjServices objects = objservices;
    ProfileServices profiles = profileservices;
    SavedGameServices savedgame = savedgameservices;
    ModeFunction frontendmode = TEAM_frontendmode;

    void restore() const {
        mainservices = main;
        hardwareservices = hardware;
        pointerservices = pointer;
        teamartservices = teamart;
        LeagueHooks = league;
        GameTeamHooks = gameteams;
        RosterHooks = roster;
        SeasonHooks = season;
        StadiumHooks = stadium;
        playbookservices = playbook;
        depthservices = depth;
        putplayerservices = putplayer;
        objservices = objects;
        profileservices = profiles;
        savedgameservices = savedgame;
        TEAM_frontendmode = frontendmode;
        // No copy of these two is held above, so they go back to null rather than to an earlier
        // value.
        ARC_setsessiontest(nullptr);
        DEV_setscreenprompt(nullptr);
    }
};

class Services : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the body early, so a failing test does not leave its
    // filled tables to the next one.
    void TearDown() override { saved.restore(); }
    SavedTables saved;
};

// A table seen as a row of routine slots.
struct Table {
    // Serves as the failure trace and as the key ismatchslot() looks up, so it must be spelled as
    // in matchslots.
    const char* name;
    const void* data;
    size_t size;
};

// Slots of routines of the match, which is not part of the program yet: they stay empty until it
// is. When one of them is filled, take it off this list.
struct MatchSlot {
    const char* table;
    // In bytes from the start of the table, as offsetof gives it, not a slot number.
    size_t offset;
};
const MatchSlot matchslots[] = {
    {"playbookservices", offsetof(PlaybookServices, possessioncontroller)},
};

// Names are compared by their text because two equal string literals need not share an address.
bool ismatchslot(const char* table, size_t offset) {
    for (const MatchSlot& slot : matchslots)
        if (std::strcmp(slot.table, table) == 0 && slot.offset == offset) return true;
    return false;
}

// Walks each table as raw memory, one pointer-sized step at a time, so a routine added to a
// table's struct is checked without a change here. A whole new table has to be added to the list
// by hand, and to SavedTables as well.
TEST_F(Services, EveryRoutineSlotOfEveryTableIsFilled) {
    fillservices();
    const Table tables[] = {
        {"mainservices", &mainservices, sizeof mainservices},
        {"hardwareservices", &hardwareservices, sizeof hardwareservices},
        {"pointerservices", &pointerservices, sizeof pointerservices},
        {"teamartservices", &teamartservices, sizeof teamartservices},
        {"LeagueHooks", &LeagueHooks, sizeof LeagueHooks},
        {"GameTeamHooks", &GameTeamHooks, sizeof GameTeamHooks},
        {"RosterHooks", &RosterHooks, sizeof RosterHooks},
        {"SeasonHooks", &SeasonHooks, sizeof SeasonHooks},
        {"StadiumHooks", &StadiumHooks, sizeof StadiumHooks},
        {"playbookservices", &playbookservices, sizeof playbookservices},
        {"depthservices", &depthservices, sizeof depthservices},
        {"putplayerservices", &putplayerservices, sizeof putplayerservices},
        {"objservices", &objservices, sizeof objservices},
        {"profileservices", &profileservices, sizeof profileservices},
        {"savedgameservices", &savedgameservices, sizeof savedgameservices},
    };
    size_t matchslotsseen = 0;
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        // An ASSERT, because the loop below relies on it: with 8-byte pointers and a 12-byte
        // table, the copy at offset 8 would read 4 bytes past the end.
        ASSERT_EQ(table.size % sizeof(Routine), 0u) << "a table holds routine slots only";
        for (size_t offset = 0; offset < table.size; offset += sizeof(Routine)) {
            Routine routine;
            // The slots have differing function types, so the bytes are copied into one common
            // pointer type. The result is only compared with null and must not be called through
            // this type.
            std::memcpy(&routine, static_cast<const uint8_t*>(table.data) + offset, sizeof routine);
            if (ismatchslot(table.name, offset)) {
                ++matchslotsseen;
                EXPECT_EQ(routine, nullptr) << "the slot at byte " << offset << " is filled now: take it off the list";
            } else {
                EXPECT_NE(routine, nullptr) << "the slot at byte " << offset << " is empty";
            }
        }
    }
    // Catches a list entry that matches no slot, such as one with a misspelled table name, which
    // the loop alone would pass over.
    EXPECT_EQ(matchslotsseen, std::size(matchslots));
    // A single pointer outside the tables, so the walk above does not reach it.
    EXPECT_EQ(TEAM_frontendmode, runfrontend);
}

// Changes the program's own state words after the tables are filled, which shows that the routines
// read them at the time of the call. SavedTables does not cover these words, so the test saves
// them itself. It uses EXPECT throughout, so a failed check still reaches the lines that put them
// back.
TEST_F(Services, TheLeagueAsksTheFrontEndAndTheMatchWordsThroughTheTables) {
    fillservices();
    const uint16_t mode = EntryModeWord;
    const uint16_t side = offenceside;
    const ModeFunction current = currentmode;
    struct Case {
        uint16_t entrymode;
        bool over;  // no season runs: only exhibition and demo games never end a season
    } cases[] = {{2, false}, {ENTRYMODE_DEMO, false}, {1, true}, {0, true}};
    // Set before the load, so that the state is loaded under the same mode whatever an earlier
    // test left.
    EntryModeWord = 0;
    SEAS_loadstate();  // no season state left from elsewhere
    for (const Case& c : cases) {
        EntryModeWord = c.entrymode;
        EXPECT_EQ(SEAS_isover(), c.over) << "entry mode " << c.entrymode;
    }
    // Both sides are tried, so a routine with a constant answer fails.
    for (uint16_t possession : {uint16_t(0), uint16_t(1)}) {
        offenceside = possession;
        EXPECT_EQ(playbookservices.possession(), possession);
    }
    // The mode is only pointed at, not run: the answer depends on which routine currentmode holds.
    currentmode = runfrontend;
    EXPECT_TRUE(playbookservices.infrontend());
    currentmode = nullptr;
    EXPECT_FALSE(playbookservices.infrontend());
    EntryModeWord = mode;
    offenceside = side;
    currentmode = current;
}

// The expected values are addresses inside gamestate, so the routines must hand out the match's
// own buffers and not copies. A team's plays lie in one row with side 1 after the 24 of side 0:
// side 1, play 3 is entry 24 + 3 = 27, and side 1, play 23 is entry 47. Play 24 of side 0 must
// give null, as plain arithmetic would reach side 1's first play.
TEST_F(Services, ProfilesReachTheCustomPlayBuffersAndTheSavedGameTheSettings) {
    fillservices();
    struct Case { int team, side, k; uint8_t* play; uint8_t* summary; };
    const Case cases[] = {
        {0, 0, 0, gamestate.customplays[0][0], gamestate.customsummaries[0][0]},
        {1, 1, 3, gamestate.customplays[1][27], gamestate.customsummaries[1][27]},
        {0, 1, 23, gamestate.customplays[0][47], gamestate.customsummaries[0][47]},
        {2, 0, 0, nullptr, nullptr}, {0, 2, 0, nullptr, nullptr}, {0, 0, 24, nullptr, nullptr}, {1, 0, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileservices.compiledplay(c.team, c.side, c.k), c.play) << c.team << " " << c.side << " " << c.k;
        EXPECT_EQ(profileservices.playsummary(c.team, c.side, c.k), c.summary) << c.team << " " << c.side << " " << c.k;
    }
    const uint8_t side = ctrlside[3];
    ctrlside[3] = 1;
    EXPECT_EQ(profileservices.controllerside(3), 1);
    // A number without a controller gets -1, which can't be mistaken for side 0 or 1.
    EXPECT_EQ(profileservices.controllerside(16), -1);
    ctrlside[3] = side;

    const int16_t home = hometeam, away = awayteam;
    // Home comes first. 224 would turn into -32 if it passed through a signed byte on the way.
    savedgameservices.setteams(224, 7);
    EXPECT_EQ(hometeam, 224);
    EXPECT_EQ(awayteam, 7);
    hometeam = home;
    awayteam = away;
    const ModeFunction current = currentmode;
    currentmode = runfrontend;
    EXPECT_TRUE(savedgameservices.infrontend());
    currentmode = current;
}

TEST_F(Services, WithoutANetworkSessionTheFrameMeterShowsNoLateness) {
    fillservices();
    // Without a session the answer is -1 and not 0.
    EXPECT_EQ(hardwareservices.networklateness(), -1);
}

// ---------------------------------------------------------------------------------------------
// A match set up through the program's tables

class ServicesMatch : public RosterTest {
protected:
    ServicesMatch() : RosterTest({.prefix = "tolvar-services-"}) {}
    void SetUp() override {
        // An ASSERT that fails in the base class returns only from its own SetUp. The wrapper
        // stops this one too, before a roster is opened on a half-made set-up.
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        // Comes before the roster is opened, so that the program's routines are in place for all
        // the league code called from here on.
        fillservices();
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        ROST_refresh();
    }
    void TearDown() override {
        saved.restore();
        RosterTest::TearDown();
    }
    // Puts the player of roster row `row` into injury slot `n` of the side with the state byte.
    static void injure(int side, int n, int row, uint8_t state) {
        uint8_t* slot = TEAM_data(side)->injuries[n];
        uint16_t id = TEAM_data(side)->ids[row];
        // The id is stored low byte first: 167 becomes 0xA7, 0x00. The last test line of
        // ANewMatchStartsWithoutThePreviousMatchsInjuries joins the bytes the same way.
        slot[0] = uint8_t(id);
        slot[1] = uint8_t(id >> 8);
        slot[2] = 7;
        slot[3] = state;
    }
    SavedTables saved;
};

TEST_F(ServicesMatch, ANewMatchStartsWithoutThePreviousMatchsInjuries) {
    GAME_setupteams(3, 4, 0);
    injure(0, 0, 2, 0x21);
    injure(1, 3, 5, INJSTATE_PENDING);
    // Shows that the hand-written slots do count as injuries. Without this the checks after the
    // second set-up would prove nothing.
    ASSERT_EQ(INJ_available(0, 2), 0);
    ASSERT_EQ(INJ_available(1, 5), 0);

    // The same two teams again, so the same players are in the same rows and an entry left over
    // would still find its player.
    GAME_setupteams(3, 4, 0);
    for (int side = 0; side < 2; side++) {
        for (int row = 0; row < ROSTER_SLOTS; row++) EXPECT_EQ(INJ_available(side, row), 1) << side << "/" << row;
        // An empty slot has both id bytes at 0xFF. The shift binds tighter than the |, so no
        // brackets are needed.
        for (const uint8_t* slot : TEAM_data(side)->injuries) EXPECT_EQ(slot[0] | slot[1] << 8, 0xFFFF);
    }
}

TEST_F(ServicesMatch, TheInjuredPlayersListHoldsTheGameTeamsInjuredPlayers) {
    GAME_setupteams(3, 4, 0);
    injure(0, 0, 2, 0x21);
    injure(0, 1, 7, INJSTATE_PENDING);
    injure(0, 2, 9, INJSTATE_HEALED);  // healed: he plays again
    PlayerFilter filter;
    PFILTER_init(&filter, PFILTER_INJURED, nullptr, 0, TEAM_data(0));
    PlayerList* list = PLIST_sorted(&filter, ROSTER_SLOTS, PLIST_QUICK);
    std::vector<uint32_t> rows(list->values, list->values + list->count);
    // The test is about which rows are listed, not their order, so they are sorted before the
    // comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<uint32_t>{2, 7}));
    // The list belongs to the caller. The rows were copied out above, and the EXPECT does not
    // return early, so this line is reached.
    PLIST_free(list);
}

}  // namespace
