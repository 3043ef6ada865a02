// Player statistics records: adding game lines and records, reading categories, converting roster
// file statistics, for each of the four kinds.
#include "league/statrecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Record = std::array<uint8_t, STATREC_SIZE>;
using Line = std::array<int16_t, STAT_CATEGORYLINE>;

Record makerecord(int position) {
    Record r{};
    STATREC_setkind(r.data(), position);
    return r;
}

TEST(StatRecords, KindFollowsThePositionCode) {
    struct Case { int position; uint8_t kind; };
    const Case cases[] = {{0, 0}, {1, 1}, {9, 1}, {10, 2}, {20, 2}, {21, 3}, {22, 3}, {63, 3}};
    for (const Case& c : cases) EXPECT_EQ(makerecord(c.position)[0], c.kind) << "position " << c.position;
}

// Each kind keeps its categories at their offsets and reads the others as 0.
TEST(StatRecords, GameLinesAddIntoTheKindsFields) {
    struct Case {
        int position;
        int category;
        int16_t first, second;
        int32_t expected;
        int offset;   // where the field lives (-1: not held)
    };
    const Case cases[] = {
        {0, 5, 250, 120, 370, 20},      // passing yards, 32-bit
        {0, 10, 12, -20, -8, 24},       // a negative rushing total lowers the 32-bit yards
        {0, 8, 2, 3, 5, 2},
        {0, 13, 4, 4, 0, -1},           // a quarterback keeps no receptions
        {3, 14, 80, 40, 120, 20},
        {3, 10, -5, -7, -12, 24},       // runners' rushing yards are signed as well
        {3, 18, 1, 1, 2, 2},
        {12, 26, 20, 35, 35, 22},       // longest return keeps the maximum
        {12, 26, 35, 20, 35, 22},       // ... in either order
        {12, 19, 6, 7, 13, 8},
        {12, 5, 100, 100, 0, -1},
        {21, 47, 52, 31, 52, 14},       // longest field goal
        {22, 36, 200, 250, 450, 4},     // punting yards, 32-bit
        {21, 33, 3, 4, 7, 24},
    };
    for (const Case& c : cases) {
        Record r = makerecord(c.position);
        Line a{}, b{};
        a[0] = b[0] = 1;
        a[c.category] = c.first;
        b[c.category] = c.second;
        STAT_recordadd(r.data(), a.data());
        STAT_recordadd(r.data(), b.data());
        EXPECT_EQ(STAT_recordget(r.data(), c.category), c.expected) << "position " << c.position << " category " << c.category;
        EXPECT_EQ(STAT_recordget(r.data(), 0), 2) << "games";
        if (c.offset >= 0) {
            // the value sits at its little-endian offset
            EXPECT_EQ(r[c.offset], uint8_t(c.expected)) << "position " << c.position << " category " << c.category;
        }
    }
}

TEST(StatRecords, TouchdownsReadByKind) {
    Line line{};
    line[11] = 2;   // rushing
    line[15] = 3;   // receiving
    Record qb = makerecord(0), back = makerecord(1), defender = makerecord(15);
    for (Record* r : {&qb, &back, &defender}) STAT_recordadd(r->data(), line.data());
    EXPECT_EQ(STAT_recordget(qb.data(), STATCAT_TOUCHDOWNS), 2);
    EXPECT_EQ(STAT_recordget(back.data(), STATCAT_TOUCHDOWNS), 5);
    EXPECT_EQ(STAT_recordget(defender.data(), STATCAT_TOUCHDOWNS), 0);
}

TEST(StatRecords, KindByteAboveThreeReadsZeroAndAddsNothing) {
    Record r{};
    r[0] = 4;
    Line line{};
    line.fill(9);
    STAT_recordadd(r.data(), line.data());
    Record untouched{};
    untouched[0] = 4;
    EXPECT_EQ(r, untouched);
    EXPECT_EQ(STAT_recordget(r.data(), 0), 0);
    EXPECT_EQ(STATREC_careerget(r.data(), 3), 0);
}

TEST(StatRecords, RecordsAddFieldByFieldAndKeepTheLongest) {
    Record career = makerecord(15), season = makerecord(15);
    Line a{}, b{};
    a[0] = 1, a[19] = 40, a[26] = 35, a[24] = 50;
    b[0] = 1, b[19] = 2, b[26] = 20, b[24] = 7;
    STAT_recordadd(career.data(), a.data());
    STAT_recordadd(season.data(), b.data());
    STATREC_addrecord(career.data(), season.data());
    EXPECT_EQ(STATREC_careerget(career.data(), 19), 42);
    EXPECT_EQ(STATREC_careerget(career.data(), 24), 57);
    EXPECT_EQ(STATREC_careerget(career.data(), 26), 35);
    EXPECT_EQ(STATREC_careerget(career.data(), 0), 2);

    Record kicker = makerecord(21);   // another kind adds nothing
    Record before = career;
    STATREC_addrecord(career.data(), kicker.data());
    EXPECT_EQ(career, before);

    Record veteran = makerecord(15);  // games saturate instead of wrapping
    veteran[1] = 250;
    season[1] = 10;
    STATREC_addrecord(veteran.data(), season.data());
    EXPECT_EQ(veteran[1], 255);
}

// Roster-file statistics (big-endian, by value index) convert into each kind.
TEST(StatRecords, RosterStatisticsConvertByValueIndex) {
    struct Case { int position; int index; uint16_t value; int category; int32_t expected; };
    const Case cases[] = {
        {0, 0, 31, 3, 31},   {0, 1, 20, 4, 20},   {0, 2, 0xFFFF, 5, 65535},  // zero-extended
        {0, 3, 4, 6, 4},     {0, 4, 2, 7, 2},     {0, 5, 3, 8, 3},
        {0, 6, 9, 9, 9},     {0, 7, 44, 10, 44},  {0, 8, 1, 11, 1},  {0, 9, 2, 12, 2},
        {2, 6, 15, 9, 15},   {2, 7, 0xFFFF, 10, 65535}, {2, 8, 2, 11, 2}, {2, 9, 1, 12, 1},
        {3, 10, 70, 13, 70}, {3, 11, 900, 14, 900}, {3, 12, 8, 15, 8},   {3, 13, 300, 16, 300},
        {3, 14, 5, 17, 5},   {3, 0, 9, 18, 0},    // sacks allowed start at 0
        {12, 15, 60, 19, 60}, {12, 16, 9, 20, 9}, {12, 17, 3, 23, 3},  {12, 18, 2, 27, 2},
        {12, 19, 1, 28, 1},  {12, 20, 7, 22, 7},  {12, 21, 5, 21, 0},
        {21, 21, 25, 30, 25}, {21, 22, 30, 29, 30}, {21, 23, 1, 31, 1}, {21, 24, 40, 33, 40},
        {21, 25, 41, 32, 41}, {21, 26, 1, 34, 1}, {22, 27, 70, 35, 70}, {22, 28, 3000, 36, 3000},
        {22, 29, 20, 37, 20}, {22, 30, 2, 38, 2}, {21, 31, 9, 47, 0},
    };
    for (const Case& c : cases) {
        PlayerStatsRec stats{};
        STATSREC_setvalue(stats, c.index, c.value);
        Record r{};
        r[1] = 9;
        STATREC_init(r.data(), c.position, &stats);
        EXPECT_EQ(STAT_recordget(r.data(), c.category), c.expected)
            << "position " << c.position << " index " << c.index;
        EXPECT_EQ(r[1], 0) << "games start at 0";
    }
}

}  // namespace
