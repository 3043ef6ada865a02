// Season, career and all-time statistics: building the blocks, the record index, the season update
// with its week rules and return records, the readers, and players moving between places.
#include "league/seasonstats.h"

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/statrecords.h"
#include "roster_fixture.h"

#include <cstring>

namespace {

// The hook lambdas capture nothing, so a test passes them its week and its first play-off week
// through these two variables.
int testweek = 0;
int testplayoffs = 0;

// The fixture opens the roster file, puts three created players in the save slot and attaches the
// season statistics. A test then fills the two game sides with setgameteam, sets figures in their
// lines, calls STAT_seasonupdate and reads the result through STAT_get or straight from the season
// bytes.
class SeasonStats : public RosterTest {
protected:
    SeasonStats() : RosterTest({.prefix = "tolvar-seasonstats-", .settings = true, .season = true}) {}
    void SetUp() override {
        // A fatal assertion inside the base SetUp returns only from that function, so the wrapper
        // is needed to stop this one as well.
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        RosterHooks = RosterServices{};
        GameTeamHooks = GameTeamServices{};
        StatisticsHooks = StatisticsServices{};
        StatisticsHooks.seasonweek = [] { return testweek; };
        StatisticsHooks.fantasyplayoffs = [] { return testplayoffs; };
        testweek = 0;
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        ROST_refresh();
        ROST_load(SAVE_seasonslot, 1);
        CreatedPlayerTable table;
        // Every byte starts as 0xFF, and the loop below then overwrites only the first three
        // records.
        std::memset(&table, 255, sizeof table);
        for (int n = 0; n < 3; n++) {
            table.records[n] = *ROST_player(uint16_t(7 + n));   // copies of league players
            std::snprintf(table.records[n].name, sizeof table.records[n].name, "CREATED%d", n);
        }
        ASSERT_TRUE(SAVE_writeblock(&table, SAVE_seasonslot, "CREA"));
        // The CREA block is written before created players are switched on. The tests address the
        // three records as ids 0x8000, 0x8001 and 0x8002.
        ROST_usecreated(1, SAVE_seasonslot);
        block = ROST_attach(SAVE_seasonslot);
        ASSERT_NE(block, nullptr);
        STAT_attachseason(STATMODE_SEASON);
        ASSERT_NE(STAT_seasonblock(nullptr), nullptr);
    }
    void TearDown() override {
        STAT_detachseason();
        while (PIDX_isopen()) PIDX_close();
        ROST_usecreated(0, SAVE_seasonslot);
        // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so the roster
        // block may not be there to release.
        if (ROST_block()) ROST_release(SAVE_seasonslot);
        ROST_close();
        StatisticsHooks = StatisticsServices{};
        RosterTest::TearDown();
    }

    // Game side `side` holds league team `slot` with cleared lines.
    void setgameteam(int side, int slot) {
        TeamRecord& team = *TEAM_data(side);
        team.header.teamid = uint8_t(slot);
        // Ids and player entries come from the same roster slots, so a game row matches the season
        // record of that team and slot: row 8 of team 3 belongs to record 3 * 55 + 8 = 173.
        for (int row = 0; row < ROSTER_SLOTS; row++) {
            team.ids[row] = block->teams[slot].ids[row];
            team.players[row] = *ROST_player(team.ids[row]);
        }
        // The season update adds whatever the lines hold, so figures left from an earlier game
        // would be counted for the new team.
        std::memset(team.stats, 0, sizeof team.stats);
        std::memset(team.teamtotals, 0, sizeof team.teamtotals);
        team.score = 0;
    }

    const uint8_t* seasonbytes() { return STAT_seasonblock(nullptr); }

    // This points at the attached roster itself and is not a copy, so a test that writes ids
    // through it moves players for real.
    RosterBlock* block = nullptr;
};

TEST_F(SeasonStats, BuiltBlockHasKindsFreeReturnRecordsAndItsMarker) {
    const uint8_t* stat = seasonbytes();
    EXPECT_EQ(LE_get32(stat + STATOFF_MARKER), STAT_BUILTMARKER);
    // Slots 0, 17 and 30 are the first, a middle and the last of the 31 league teams.
    for (int t : {0, 17, 30})
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            uint16_t id = block->teams[t].ids[s];
            // The first byte of a record is its kind, which follows from the player's position. An
            // empty roster slot expects kind 0.
            uint8_t expected = id == PLAYERID_NONE ? 0 : STATREC_setkind(nullptr, PLAYER_poscode(*ROST_player(id)));
            ASSERT_EQ(stat[(t * ROSTER_SLOTS + s) * STATREC_SIZE], expected) << t << "/" << s;
        }
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        // A team has two kick return records of 8 bytes, hence the stride of 16, and one punt
        // return record of 8 bytes. A slot number of 127 marks a record as free, since real slots
        // stop at 54.
        EXPECT_EQ(LE_get16(stat + STATOFF_KICKRETURNS + t * 16), 127);
        EXPECT_EQ(LE_get16(stat + STATOFF_KICKRETURNS + t * 16 + 8), 127);
        EXPECT_EQ(LE_get16(stat + STATOFF_PUNTRETURNS + t * 8), 127);
    }
    // a built block is not rebuilt: values survive another attach
    uint8_t* record = STAT_seasonrecord(block->teams[2].ids[0]);
    ASSERT_NE(record, nullptr);
    LE_put16(record + 8, 77);
    STAT_detachseason();
    // Detaching leaves no mode active but remembers the one it left as the previous mode.
    EXPECT_EQ(STAT_mode(), STATMODE_NONE);
    EXPECT_EQ(STAT_prevmode(), STATMODE_SEASON);
    STAT_attachseason(STATMODE_SEASON);
    EXPECT_EQ(LE_get16(STAT_seasonrecord(block->teams[2].ids[0]) + 8), 77);
}

TEST_F(SeasonStats, RecordIndexByPlace) {
    // a created player on a team, one on the free-agent list, one nowhere
    block->teams[4].ids[10] = 0x8000;
    block->freeagents[5] = 0x8001;
    // The ids were written straight into the block, so the roster is refreshed before any place is
    // looked up.
    ROST_refresh();
    struct Case { const char* what; uint16_t id; uint16_t expected; };
    const Case cases[] = {
        {"league player", block->teams[3].ids[5], 3 * 55 + 5},
        {"free agent", block->freeagents[2], 1705 + 2},
        {"created player on a team", 0x8000, 4 * 55 + 10},
        {"created free agent", 0x8001, 1705 + 5},
        {"created player with no place", 0x8002, STAT_NORECORD},
        {"no player", PLAYERID_NONE, STAT_NORECORD},
    };
    // Records run team by team, 55 to a team, and the free agents follow from 31 * 55 = 1705. Team
    // 3 slot 5 is therefore record 170, and free agent 2 is record 1707.
    for (const Case& c : cases) EXPECT_EQ(STAT_recordindex(c.id), c.expected) << c.what;
    EXPECT_EQ(TEAM_index(9), 9);
    EXPECT_EQ(TEAM_index(200), 0xFFFF);
}

// The season takes a game by mode and week.
TEST_F(SeasonStats, SeasonUpdateFollowsModesAndWeeks) {
    struct Case { uint16_t mode; int week; int playoffs; bool counted; };
    // Season mode counts weeks 0 to 16 and stops at 17. Fantasy stops at its first play-off week,
    // so with play-offs from week 6, week 5 counts and week 6 does not. The tournament rows count
    // even at weeks 19 and 21.
    const Case cases[] = {
        {STATMODE_SEASON, 0, 0, true},      {STATMODE_SEASON, 16, 0, true},
        {STATMODE_SEASON, 17, 0, false},    {STATMODE_SEASON, 20, 0, false},
        {STATMODE_FANTASY, 5, 6, true},     {STATMODE_FANTASY, 6, 6, false},
        {STATMODE_TOURNAMENT, 19, 0, true}, {STATMODE_TOURNAMENT, 21, 0, true},
    };
    for (const Case& c : cases) {
        STAT_detachseason();
        STAT_attachseason(c.mode);
        // The figures of the previous case must go first, because a case that is not counted
        // proves itself by reading 0.
        STAT_seasonreset();
        testweek = c.week;
        testplayoffs = c.playoffs;
        setgameteam(0, 1);
        setgameteam(1, 2);
        TEAM_data(0)->stats[0][0] = 1;
        TEAM_data(0)->stats[0][19] = 4;
        TEAM_data(0)->teamtotals[2] = 120;
        STAT_seasonupdate();
        uint16_t id = TEAM_data(0)->ids[0];
        uint16_t mode = STAT_mode();
        EXPECT_EQ(STAT_get(id, 0), c.counted ? 1 : 0) << "mode " << mode << " week " << c.week;
        // The first argument of STAT_teamget is the game side, not the league slot: side 0 holds
        // team 1 here, and its total comes back for 0.
        EXPECT_EQ(STAT_teamget(0, 2), c.counted ? 120 : 0) << "mode " << mode << " week " << c.week;
    }
}

TEST_F(SeasonStats, NegativesClippedExceptYardages) {
    setgameteam(0, 1);
    setgameteam(1, 2);
    int16_t* line = TEAM_data(0)->stats[3];
    // All four figures are negative, but only 10 and 14 are yardages that may stay so.
    line[0] = 1, line[9] = -2, line[10] = -6, line[12] = -1, line[14] = -4;
    STAT_seasonupdate();
    // Clipping changes the game line itself, so code that reads the line after the update sees 0
    // here and not -2.
    EXPECT_EQ(line[9], 0);
    EXPECT_EQ(line[12], 0);
    EXPECT_EQ(line[10], -6);
    EXPECT_EQ(line[14], -4);
    uint16_t id = TEAM_data(0)->ids[3];
    int position = PLAYER_poscode(TEAM_data(0)->players[3]);
    // The season figure is checked only when the player in row 3 has a position code up to 9, so
    // the roster data decides whether this part runs.
    if (position <= 9) {
        EXPECT_EQ(STAT_get(id, 10), -6) << "rushing yards stay signed";
    }
}

TEST_F(SeasonStats, ReturnRecordsTwoKickReturnersAndSaturation) {
    setgameteam(0, 5);
    setgameteam(1, 6);
    TeamRecord& team = *TEAM_data(0);
    for (int row : {20, 21, 22}) {   // three kick returners: the third keeps no season figures
        team.stats[row][0] = 1;
        team.stats[row][40] = 2;
        team.stats[row][41] = 45;
    }
    // Row 23 is a punt returner: value 43 is the number of returns and 44 the yards. The 30000 is
    // chosen so that the third update passes 16 bits.
    team.stats[23][43] = 1;
    team.stats[23][44] = 30000;
    STAT_seasonupdate();
    EXPECT_EQ(STAT_get(team.ids[20], 41), 45);
    EXPECT_EQ(STAT_get(team.ids[21], 41), 45);
    // Rows 20 and 21 have taken the team's two kick return records, so row 22 has nowhere to keep
    // its figures and reads 0.
    EXPECT_EQ(STAT_get(team.ids[22], 40), 0);
    EXPECT_EQ(STAT_get(team.ids[22], 41), 0);
    // The update leaves the game lines in place, so calling it again counts the same game twice: 2
    // + 2 = 4 returns, and 30000 + 30000 = 60000 yards, which fits only because the figure is
    // unsigned.
    STAT_seasonupdate();
    EXPECT_EQ(STAT_get(team.ids[20], 40), 4);
    EXPECT_EQ(STAT_get(team.ids[23], 44), 60000);
    STAT_seasonupdate();   // 90000 is past 16 bits: the figure stops at 0xFFFF
    EXPECT_EQ(STAT_get(team.ids[23], 44), 0xFFFF);
    // return yards are no yardage exception: a negative game figure is clipped before it is added
    setgameteam(0, 7);
    // Team 7 has not played in this test, so its punt return record is still free for row 2.
    TEAM_data(0)->stats[2][43] = 1;
    TEAM_data(0)->stats[2][44] = -5;
    STAT_seasonupdate();
    EXPECT_EQ(STAT_get(TEAM_data(0)->ids[2], 43), 1);
    EXPECT_EQ(STAT_get(TEAM_data(0)->ids[2], 44), 0);
}

TEST_F(SeasonStats, CareerValueIsCareerPlusSeason) {
    ASSERT_NE(CSTT_block(), nullptr);
    CSTT_build();
    uint16_t id = block->teams[0].ids[0];
    int position = PLAYER_poscode(*ROST_player(id));
    // The category depends on the position code: 3 for code 0, 9 for codes 1 to 9, 19 for codes 10
    // to 20 and 35 above that.
    int category = position == 0 ? 3 : position <= 9 ? 9 : position <= 20 ? 19 : 35;
    int32_t career = CSTT_value(id, category);
    setgameteam(0, 0);
    setgameteam(1, 1);
    TEAM_data(0)->stats[0][0] = 1;
    TEAM_data(0)->stats[0][category] = 6;
    STAT_seasonupdate();
    // With a career figure C and 6 in the season, this reads C + 6. CSTT_store makes the career C
    // + 6 while the season keeps its 6, so the next check reads C + 12.
    EXPECT_EQ(CSTT_value(id, category), career + 6);
    CSTT_store();   // the season joins the career: career + season counts the season twice now
    EXPECT_EQ(CSTT_value(id, category), career + 12);
    CSTT_invalidate();
    EXPECT_EQ(CSTT_value(id, category), 6) << "an invalid career block reads as none";
}

TEST_F(SeasonStats, PercentagesAndTenths) {
    struct Case { int32_t a, b, pct, tenths; };
    // The tenths form packs the whole part into the upper 16 bits and one cut-off decimal into the
    // lower: 7 / 2 gives 3 and 5, and 1 / 3 gives 0 and 3. A divisor of 0 yields 0 in both forms.
    // In the last row 3000000 keeps only its low 16 bits, 50880.
    const Case cases[] = {
        {7, 7, 100, 1 << 16},
        {7, 2, 350, 3 << 16 | 5},
        {5, 0, 0, 0},
        {1, 3, 33, 0 << 16 | 3},
        {30000000, 10, 300000000, int32_t(3000000u << 16)},   // products past 32 bits; the whole part keeps 16 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(STAT_ratiotenths(c.a, c.b), c.tenths) << c.a << "/" << c.b;
        EXPECT_EQ(STAT_percent(c.a, c.b), c.pct) << c.a << "/" << c.b;
    }
}

TEST_F(SeasonStats, SwapsCarryRecordsAndReturnFigures) {
    setgameteam(0, 3);
    setgameteam(1, 4);
    TEAM_data(0)->stats[8][0] = 1;
    TEAM_data(0)->stats[8][40] = 1;
    TEAM_data(0)->stats[8][41] = 33;
    STAT_seasonupdate();
    uint8_t before[STATREC_SIZE];
    // The bytes are copied out before the swap because seasonbytes points at the live block, where
    // this record is about to change.
    std::memcpy(before, seasonbytes() + (3 * 55 + 8) * STATREC_SIZE, STATREC_SIZE);
    STAT_swapplayers(3, 8, 4, 12);
    EXPECT_EQ(std::memcmp(seasonbytes() + (4 * 55 + 12) * STATREC_SIZE, before, STATREC_SIZE), 0);
    // the return record moved to team 4's slot 12
    EXPECT_EQ(LE_get16(seasonbytes() + STATOFF_KICKRETURNS + 4 * 16), 12);
    EXPECT_EQ(LE_get16(seasonbytes() + STATOFF_KICKRETURNS + 4 * 16 + 4), 33);
    // Team 3 gets its record back as free, so another returner can take it.
    EXPECT_EQ(LE_get16(seasonbytes() + STATOFF_KICKRETURNS + 3 * 16), 127);
    // a row outside any team or the free-agent list is no record
    STAT_swapplayers(-1, 0, 4, 12);
    STAT_swapplayers(255, 200, 4, 12);
    EXPECT_EQ(std::memcmp(seasonbytes() + (4 * 55 + 12) * STATREC_SIZE, before, STATREC_SIZE), 0);
}

TEST_F(SeasonStats, AllTimeRecordDefaults) {
    STAT_storerecords();
    const int16_t values[ARECORDS] = {71, 62, 51, 58, 59, 71, 347, 203, 156, 3, 3, 4, 10, 112};
    char text[ARECORD_TEXT];
    for (int n = 0; n < ARECORDS; n++) {
        EXPECT_EQ(ARECORD_value(n), values[n]) << n;
        ARECORD_holder(n, text);
        EXPECT_STREQ(text, "CPU");
    }
    // a text without its terminator reads bounded
    uint8_t* arec = STAT_records();
    // The holder name of record 0 starts at byte 280. Filling its whole width leaves no
    // terminator, and the reader must still end the text within ARECORD_TEXT.
    std::memset(arec + 280, 'X', ARECORD_TEXT);
    ARECORD_name(0, text);
    EXPECT_EQ(std::strlen(text), size_t(ARECORD_TEXT - 1));
    // Index 14 lies after the 14 defaults listed above and reads 0.
    EXPECT_EQ(ARECORD_value(14), 0);
}

}  // namespace

namespace {

// The career block starts from the roster file's statistics, by value index.
TEST_F(SeasonStats, CareerBuiltFromRosterFileStatistics) {
    CSTT_build();
    struct Case { int position; int index; int category; };
    // Each case pairs a position with a value index in the roster file's statistics and the
    // category under which CSTT_value returns the same figure.
    const Case cases[] = {{POS_QB, 0, 3}, {POS_QB, 2, 5}, {POS_HB, 6, 9}, {POS_HB, 7, 10},
                          {POS_WR, 10, 13}, {POS_WR, 11, 14}, {POS_LE, 15, 19}, {POS_K, 21, 30}, {POS_P, 28, 36}};
    int checked = 0, nonzero = 0;
    for (int t = 0; t < 4; t++) {
        PlayerEntry records[ROSTER_SLOTS];
        PlayerStatsRec stats[ROSTER_SLOTS];
        // The smaller of the two counts keeps the loop inside what both reads delivered.
        int count = std::min(ROST_readteamentry(uint16_t(t), records), ROST_readteamstats(uint16_t(t), stats));
        for (int s = 0; s < count; s++)
            for (const Case& c : cases) {
                if (PLAYER_poscode(records[s]) != c.position) continue;
                uint16_t id = block->teams[t].ids[s];
                // Row s of the file must be the player in slot s of the loaded roster. If the
                // positions differ, comparing their figures means nothing, so the test stops.
                ASSERT_EQ(PLAYER_poscode(*ROST_player(id)), c.position);
                EXPECT_EQ(CSTT_value(id, c.category), STATSREC_value(stats[s], c.index)) << t << "/" << s;
                checked++;
                nonzero += STATSREC_value(stats[s], c.index) != 0;
            }
    }
    // These two checks keep the test from passing on nothing: enough figures must be compared, and
    // more than half of them must differ from 0.
    EXPECT_GT(checked, 20);
    EXPECT_GT(nonzero, checked / 2) << "the builder writes career figures at their value indices";
}

}  // namespace

namespace {

// The first index is the table, 0 for offence and 1 for defence, and the second is the week, 0 to
// 17. The hooks below read and write these rows in place of a real store.
uint8_t awardrows[2][18][STAT_AWARDROW];
int32_t scoreof[2][ROSTER_SLOTS];
int boxgame = -1;

// Players of the week: the best offensive and defensive players by score; a lower score keeps the
// stored player. The box score of the week's game is stored too.
TEST_F(SeasonStats, PlayersOfTheWeekAndBoxScore) {
    // A row of 0xFF bytes has the id 0xFFFF, so it stands for a week with no player stored yet.
    std::memset(awardrows, 0xFF, sizeof awardrows);
    std::memset(scoreof, 0, sizeof scoreof);
    StatisticsHooks.getawardrow = [](int table, int week, uint8_t* row) {
        std::memcpy(row, awardrows[table][week], STAT_AWARDROW);
        return true;
    };
    StatisticsHooks.setawardrow = [](int table, int week, const uint8_t* row) {
        std::memcpy(awardrows[table][week], row, STAT_AWARDROW);
    };
    StatisticsHooks.playerscore = [](const TeamRecord& team, int row) {
        // The update has to switch to match mode while it asks for scores. The check after the
        // update shows that season mode is back.
        EXPECT_EQ(STAT_mode(), STATMODE_MATCH) << "scores read the game lines";
        return scoreof[TEAM_gameside(&team)][row];
    };
    StatisticsHooks.statline = [](const TeamRecord&, int row, int16_t* values) {
        // Values name their row and place, so row 7 gives 70 to 74 and a mixed-up row would show.
        for (int v = 0; v < 5; v++) values[v] = int16_t(row * 10 + v);
    };
    StatisticsHooks.gameofteam = [](int, int) { return boxgame; };
    testweek = 3;
    boxgame = 5;
    setgameteam(0, 10);
    setgameteam(1, 11);
    auto rowof = [](int side, int lowest, int highest) {
        for (int row = 0; row < ROSTER_SLOTS; row++) {
            int p = PLAYER_poscode(TEAM_data(side)->players[row]);
            if (TEAM_data(side)->ids[row] != PLAYERID_NONE && p >= lowest && p <= highest) return row;
        }
        return -1;
    };
    // The two winners are put on opposite sides, so the update has to search both teams for each
    // award.
    int offence = rowof(1, 0, 9), defence = rowof(0, 10, 20);
    ASSERT_GE(offence, 0);
    ASSERT_GE(defence, 0);
    scoreof[1][offence] = 50;
    scoreof[0][defence] = 30;
    TEAM_data(1)->stats[offence][0] = 1;
    STAT_seasonupdate();
    EXPECT_EQ(STAT_mode(), STATMODE_SEASON);
    EXPECT_EQ(LE_get16(awardrows[0][3]), TEAM_data(1)->ids[offence]);
    EXPECT_EQ(awardrows[0][3][2], 11);
    // An award row holds the player id in bytes 0 and 1, the team slot in byte 2 and 16-bit values
    // from byte 3. The fifth value is thus at 3 + 2 * 4 = 11.
    EXPECT_EQ(LE_get16(awardrows[0][3] + 3 + 2 * 4), offence * 10 + 4);
    EXPECT_EQ(LE_get16(awardrows[1][3]), TEAM_data(0)->ids[defence]);
    // Box scores are 3392 bytes each, 16 to a week, with side 1 starting at 1696. Week 3, game 5
    // is entry 53, at byte 179776.
    EXPECT_EQ(LE_get16(SAVE_findchunk("GSTT", SAVE_seasonslot) + (3 * 16 + 5) * 3392 + 1696 + offence * 2),
              TEAM_data(1)->ids[offence]);

    // another game of the week with a lower offensive score and a higher defensive one
    setgameteam(0, 12);
    setgameteam(1, 13);
    std::memset(scoreof, 0, sizeof scoreof);
    int offence2 = rowof(0, 0, 9), defence2 = rowof(1, 10, 20);
    // The first game stored 50 and 30. Here 49 falls short and 31 wins. All scores were cleared
    // above, so the marks to beat must have been kept by the first update.
    scoreof[0][offence2] = 49;
    scoreof[1][defence2] = 31;
    STAT_seasonupdate();
    EXPECT_EQ(awardrows[0][3][2], 11) << "a lower score keeps the stored player";
    EXPECT_EQ(awardrows[1][3][2], 13);
    EXPECT_EQ(LE_get16(awardrows[1][3]), TEAM_data(1)->ids[defence2]);

    // play-off weeks keep no players of the week; week 21 stores no box score
    testweek = 17;
    std::memset(awardrows, 0xFF, sizeof awardrows);
    STAT_seasonupdate();
    EXPECT_EQ(LE_get16(awardrows[0][17]), 0xFFFF);
    testweek = 21;
    uint8_t* g = SAVE_findchunk("GSTT", SAVE_seasonslot) + (21 * 16 + 5) * 3392;
    // The first two bytes are zeroed beforehand, so any id written there by the update would show.
    std::memset(g, 0, 2);
    STAT_seasonupdate();
    EXPECT_EQ(LE_get16(g), 0) << "no box score in week 21";
}

}  // namespace
