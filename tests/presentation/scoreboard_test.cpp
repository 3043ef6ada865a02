/*
 * Drives the scoreboard through the global team records and game state, and checks its text
 * against whole expected lines. The fixture saves that shared state, fills it with known numbers
 * and puts it back afterwards. Box score tests read the string SCORE_boxscore returns. The
 * running-line tests change a score, phase or clock between SCORE_frame calls and collect the
 * output through a memory stream, so the order of those steps decides what is expected.
 */
#include "presentation/scoreboard.h"

#include "league/gamestats.h"
#include "league/players.h"
#include "match/state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two game teams with a few players and known totals: side 1 the visitors, side 0 the home team.
class Scoreboard : public ::testing::Test {
protected:
    void SetUp() override {
        saved[0] = *TEAM_data(0);
        saved[1] = *TEAM_data(1);
        savedstate = gamestate;
        for (int side = 0; side < 2; side++) {
            TeamRecord& t = *TEAM_data(side);
            std::memset(static_cast<void*>(&t), 0, sizeof t);
            // 0xFFFF marks a roster slot as empty. The memset alone would leave id 0, which is not
            // that marker.
            for (uint16_t& id : t.ids) id = 0xFFFF;
            std::strcpy(t.header.name, side ? "Harbor Gulls" : "Lakeside Elks");
            std::strcpy(t.header.shortname, side ? "HAR" : "LAK");
        }
        TeamRecord& v = *TEAM_data(1);
        addplayer(v, 0, "A PASSER", SC_PASSYARDS, 212);
        v.stats[0][SC_COMPLETIONS] = 17;
        v.stats[0][SC_ATTEMPTS] = 29;
        addplayer(v, 1, "B RUNNER", SC_RUSHYARDS, 88);
        v.stats[1][SC_RUSHES] = 19;
        addplayer(v, 2, "C CATCHER", SC_RECYARDS, 97);
        v.stats[2][SC_RECEPTIONS] = 6;
        addplayer(v, 3, "D LINEBACK", SC_TACKLES, 9);
        v.stats[3][SC_SACKS] = 2;
        v.stats[4][SC_PUNTS] = 5;     // an empty slot's numbers never count
        v.teamtotals[TC_FIRSTDOWNS] = 18;
        v.teamtotals[TC_THIRDCONV] = 5;
        v.teamtotals[TC_THIRDATT] = 12;
        v.teamtotals[TC_PENALTIES] = 4;
        v.teamtotals[TC_PENALTYYARDS] = 35;
        // In seconds: 754 = 12 * 60 + 34, which the box score shows as 12:34.
        v.teamtotals[TC_POSSESSION] = 754;
        TeamRecord& h = *TEAM_data(0);
        addplayer(h, 7, "E KICKER", SC_FGATTEMPTS, 3);
        h.stats[7][SC_FGMADE] = 2;
        h.stats[7][SC_TRYATTEMPTS] = 1;
        h.stats[7][SC_TRYMADE] = 1;
        addplayer(h, 8, "F PUNTER", SC_PUNTS, 4);
        gamestate.gamephase = PHASE_PERIOD1;
        gamestate.secondsleft = 133;
        // Comes after the records, phase and clock are in place, so the board is reset against the
        // finished setup.
        SCORE_reset();
    }
    void TearDown() override {
        // The printed helper clears the output itself, but not if its callable throws; clearing it
        // here keeps that stream from reaching the next test.
        SCORE_setoutput(nullptr);
        *TEAM_data(0) = saved[0];
        *TEAM_data(1) = saved[1];
        gamestate = savedstate;
    }
    // Giving the slot an id other than 0xFFFF is what makes it count as filled. Just one statistic
    // is written; the slot's others keep their values.
    static void addplayer(TeamRecord& t, int slot, const char* name, int category, int16_t value) {
        t.ids[slot] = uint16_t(100 + slot);
        std::strcpy(t.players[slot].name, name);
        t.stats[slot][category] = value;
    }
    // What the board printed during f.
    template <typename F>
    static std::string printed(F f) {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        SCORE_setoutput(out);
        f();
        // Detach the board before closing, so it never holds a closed stream.
        SCORE_setoutput(nullptr);
        // open_memstream guarantees buffer and size only after a flush or close, so the string is
        // built after this. The buffer then belongs to the caller and must be freed.
        std::fclose(out);
        std::string text(buffer, size);
        free(buffer);
        return text;
    }
    TeamRecord saved[2];
    GameState savedstate;
};

TEST_F(Scoreboard, BoxScoreRowsReadVisitorsThenHome) {
    std::istringstream box(SCORE_boxscore());
    std::vector<std::string> lines;
    for (std::string line; std::getline(box, line);) lines.push_back(line);
    // The yard rows expect 0 although the visitors' players hold 212 and 88 yards: those rows do
    // not add up player statistics, and the fixture leaves the team yardage at zero. Sacks and
    // punts do come from the players.
    const std::vector<std::string> rows = {
        "Team HAR LAK",
        "First downs 18 0",
        "Rushing yards 0 0",
        "Passing yards 0 0",
        "Total yards 0 0",
        "Sacks 2 0",
        "Turnovers 0 0",
        "Punts 0 4",
        "Field goals 0/0 2/3",
        "Extra points 0/0 1/1",
        "Third downs 5/12 0/0",
        "Kick returns 0 0",
        "Penalties 4-35 0-0",
        "Time of possession 12:34 0:00",
        "Leaders HAR passing A PASSER 17/29 212 yds, rushing B RUNNER 19 for 88 yds, receiving C CATCHER 6 for 97 yds, "
        "tackles D LINEBACK 9",
        "Leaders LAK passing none, rushing none, receiving none, tackles none",
        "FINAL Harbor Gulls 0, Lakeside Elks 0",
    };
    EXPECT_EQ(lines, rows);
}

// The leaders come from the players who tried (threw, carried, caught, tackled), by yards even when
// those are lost; ties go to the lower roster slot, and an empty roster row never leads.
TEST_F(Scoreboard, LeadersAreTheBestOfThoseWhoTried) {
    struct Stat {
        int slot;
        int category;
        int16_t value;
    };
    struct Case {
        const char* name;
        std::vector<Stat> stats;
        const char* leaders;
    };
    // In the yards case P11's 25 yards on 3 carries beat P10's 20 on 12, and one catch for 40
    // beats five for 39. The tie case lists slot 12 before slot 10, so the order of entry cannot
    // decide it.
    const Case cases[] = {
        {"nobody tried", {}, "Leaders LAK passing none, rushing none, receiving none, tackles none"},
        {"only incompletions and lost yards",
         {{10, SC_ATTEMPTS, 6}, {11, SC_RUSHES, 3}, {11, SC_RUSHYARDS, -4}},
         "Leaders LAK passing P10 0/6 0 yds, rushing P11 3 for -4 yds, receiving none, tackles none"},
        {"yards over attempts",
         {{10, SC_RUSHES, 12}, {10, SC_RUSHYARDS, 20}, {11, SC_RUSHES, 3}, {11, SC_RUSHYARDS, 25},
          {12, SC_RECEPTIONS, 1}, {12, SC_RECYARDS, 40}, {13, SC_RECEPTIONS, 5}, {13, SC_RECYARDS, 39}},
         "Leaders LAK passing none, rushing P11 3 for 25 yds, receiving P12 1 for 40 yds, tackles none"},
        {"ties to the lower slot",
         {{12, SC_TACKLES, 4}, {10, SC_TACKLES, 4}, {11, SC_TACKLES, 2}},
         "Leaders LAK passing none, rushing none, receiving none, tackles P10 4"},
        {"an empty row's numbers",
         {{20, SC_ATTEMPTS, 30}, {20, SC_PASSYARDS, 300}, {10, SC_ATTEMPTS, 2}, {10, SC_COMPLETIONS, 1},
          {10, SC_PASSYARDS, 7}},
         "Leaders LAK passing P10 1/2 7 yds, rushing none, receiving none, tackles none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamRecord& home = *TEAM_data(0);
        // SetUp runs once for the whole table, so each case must wipe the previous one's numbers.
        // The kicker and punter stay in slots 7 and 8 with zeros and must not show up as leaders.
        std::memset(home.stats, 0, sizeof home.stats);
        // Fills slots 10 to 13 only; slot 20 keeps its empty id for the last case.
        for (int slot = 10; slot < 14; slot++) addplayer(home, slot, ("P" + std::to_string(slot)).c_str(), 0, 0);
        for (const Stat& stat : c.stats) home.stats[stat.slot][stat.category] = stat.value;
        std::string box = SCORE_boxscore();
        size_t at = box.find("Leaders LAK");
        // Stops here if the line is absent, because substr would throw on npos.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(box.substr(at, box.find('\n', at) - at), c.leaders);
    }
}

// One line per score with the period, clock, both scores and the kind; one line per period end;
// the final line last.
TEST_F(Scoreboard, ScoresAndPeriodEndsPrintOnce) {
    // The score's increase gives the kind: 3 a field goal, 6 a touchdown, then 1 more an extra
    // point. The repeated frames must add nothing.
    std::string text = printed([] {
        SCORE_frame();
        TEAM_data(0)->score = 3;
        SCORE_frame();
        SCORE_frame();
        gamestate.secondsleft = 41;
        TEAM_data(1)->score = 6;
        SCORE_frame();
        TEAM_data(1)->score = 7;
        SCORE_frame();
        gamestate.gamephase = PHASE_PERIOD2;
        SCORE_frame();
        gamestate.gamephase = PHASE_GAMEOVER;
        SCORE_frame();
        SCORE_frame();
    });
    // END Q1 appears once the phase already reads PHASE_PERIOD2: the line names the period just
    // left.
    EXPECT_EQ(text,
              "SCORE Q1 2:13 HAR 0 LAK 3 LAK field goal\n"
              "SCORE Q1 0:41 HAR 6 LAK 3 HAR touchdown\n"
              "SCORE Q1 0:41 HAR 7 LAK 3 HAR extra point\n"
              "END Q1 HAR 7 LAK 3\n"
              "END Q2 HAR 7 LAK 3\n");
    std::string final = printed([] { SCORE_final(); });
    // Taking everything from the last FINAL onward also proves that nothing follows that line.
    EXPECT_EQ(final.substr(final.rfind("FINAL")), "FINAL Harbor Gulls 7, Lakeside Elks 3\n");
    EXPECT_EQ(printed([] { SCORE_frame(); }), "") << "nothing prints without a change";
}

// A match cut short (a demo ended by a key) prints no box score: it never reached its final whistle.
TEST_F(Scoreboard, NoBoxScoreForAMatchCutShort) {
    SCORE_reset();
    gamestate.gamephase = PHASE_PERIOD1;
    std::string text = printed([] {
        SCORE_frame();
        gamestate.gamephase = PHASE_ENDGAME;
        // No frame runs after the phase changes, so the expected END Q1 line has to come from this
        // call, without the box score.
        SCORE_final();
    });
    EXPECT_EQ(text, "END Q1 HAR 0 LAK 0\n");
}

}  // namespace
