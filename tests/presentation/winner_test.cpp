// The winner presentation's state: none after a match's display set-up, and the statistics'
// milestone report on each side of 1457.
#include "presentation/winner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Winner, TheMilestoneValueSetsTheStateOnEachSideOf1457)
{
    struct Row {
        int32_t value, state;
        const char* text;
    };
    const Row rows[] = {{1457, WINNERSTATE_LOST, "1457"}, {1458, WINNERSTATE_MILESTONE, "1458"},
                        {-3, WINNERSTATE_LOST, "-3"},     {32767, WINNERSTATE_MILESTONE, "32767"}};
    for (const Row& r : rows) {
        WINNER_setstate();
        EXPECT_EQ(WINNER_getstate(), WINNERSTATE_NONE);
        WINNER_setresult(1, r.value);
        EXPECT_EQ(WINNER_getstate(), r.state) << r.value;
        EXPECT_EQ(WINNER_team(), 1);
        EXPECT_EQ(std::string(WINNER_valuetext()), r.text);
    }
    WINNER_setstate();
}

}  // namespace
