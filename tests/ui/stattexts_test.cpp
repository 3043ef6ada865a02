// Statistics texts by descriptor: each kind's text, ratings in place of statistics, constants, and
// team figures that exist only with the game flag.
#include "ui/stattexts.h"

#include "league/players.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer starts with text in it, so an empty result proves that TEXT_careerstat wrote a
// terminator and didn't merely return.
std::string playertext(uint8_t kind, uint8_t a, uint32_t flags, const PlayerEntry& record) {
    const uint8_t descriptor[3] = {kind, a, 0};
    char buffer[16] = "garbage";
    TEXT_careerstat(descriptor, 0, record, buffer, sizeof buffer, flags);
    return buffer;
}

TEST(StatTexts, KindsFormatTheirValues) {
    PlayerEntry record{};
    // Each rating is 40 plus its index, so the text shows which one was read: index 3 gives 43,
    // and index 10 gives 50, or 100 - 50 for the inverse kind.
    for (int i = 0; i < RATING_COUNT; i++) record.ratings[i] = uint8_t(40 + i);
    struct Case {
        uint8_t kind, a;
        uint32_t flags;
        std::string text;
    } cases[] = {
        {STATKIND_COUNT, 3, STATF_RATING, "43"},
        {STATKIND_PERCENT, 10, STATF_RATING, "50%"},
        {STATKIND_INVERSE, 10, STATF_RATING, "50%"},
        {STATKIND_INVERSE, 0, STATF_RATING, "60%"},      // 100 - 40
        {STATKIND_CONSTANT, 7, 0, ""},                   // kind 4 has no player text
        {STATKIND_TIME, 2, STATF_RATING, ""},
        {7, 3, STATF_RATING, ""},                        // past the kinds
    };
    for (const Case& c : cases) EXPECT_EQ(playertext(c.kind, c.a, c.flags, record), c.text) << int(c.kind) << "/" << int(c.a);
    const uint8_t constant[3] = {STATKIND_CONSTANT, 9, 0};
    // The value function returns the constant itself, without any flag, although the same kind
    // yields an empty text.
    EXPECT_EQ(TEXT_careerstatvalue(constant, 0, record, 0), 9);
    const uint8_t beyond[3] = {7, 1, 0};
    EXPECT_EQ(TEXT_careerstatvalue(beyond, 0, record, STATF_RATING), 0);
    // Room for two digits and the terminator: "52", from rating 12, fills it exactly.
    char small[3];
    TEXT_careerstat(constant, 0, record, small, sizeof small, STATF_RATING);  // bounded by the buffer
    EXPECT_EQ(std::string(small), "");
    const uint8_t count[3] = {STATKIND_COUNT, 12, 0};
    TEXT_careerstat(count, 0, record, small, sizeof small, STATF_RATING);
    EXPECT_EQ(std::string(small), "52");
}

// STAT_teamstatvalue gives 0 without STATF_GAME even for a constant, while STAT_teamvalue takes no
// flags and returns the 12 directly.
TEST(StatTexts, TeamFiguresNeedTheGameFlag) {
    const uint8_t constant[3] = {STATKIND_CONSTANT, 12, 0};
    EXPECT_EQ(STAT_teamstatvalue(constant, 0, STATF_GAME), 12);
    EXPECT_EQ(STAT_teamstatvalue(constant, 0, 0), 0);
    EXPECT_EQ(STAT_teamvalue(constant, 1), 12);
    char buffer[16] = "garbage";
    TEXT_teamstat(constant, 0, buffer, sizeof buffer);  // kind 4 has no team text
    EXPECT_EQ(std::string(buffer), "");
    // A kind beyond the known ones counts as 0, as it does for players.
    const uint8_t unknown[3] = {9, 1, 2};
    EXPECT_EQ(STAT_teamvalue(unknown, 0), 0);
}

}  // namespace
