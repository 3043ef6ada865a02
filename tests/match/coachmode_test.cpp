// Coach mode: the users' play maps saved in list order without the peer's controllers, switched off
// at the snap but for the two menu buttons, and put back after the play.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/arena_fixture.h"
#include "match/coachmode.h"
#include "match/controllers_fixture.h"

class CoachMode : public ArenaTest, public FakeControllers {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        savecontrollers();
        std::memset(static_cast<void*>(&gamestate), 0, sizeof gamestate);
        offenceside = 0;
        defenceside = 1;
        for (int n = 0; n < 4; n++) {
            fake(n, CTRL_KEYBOARD);
            setdefaultmap(n, 3);
            // Each controller's map differs, so a block in the wrong place shows.
            controllers[n].maps[0].entries[20].bit = uint32_t(100 + n);
        }
        controllers[1].flags |= CTRLF_REMOTE;
        PlayFlags = 0;
    }
    void TearDown() override
    {
        CTRL_setsaved(false);
        coachmapcount = 0;
        PlayFlags = 0;
        restorecontrollers();
        ArenaTest::TearDown();
    }
    static uint32_t reachable(int n)
    {
        uint32_t bits = 0;
        for (const MapEntry& entry : controllers[n].maps[0].entries)
            if (entry.section != MAPSECT_UNUSED)
                bits |= entry.buttons;
        return bits;
    }
};

TEST_F(CoachMode, DuringAPlayOnlyTheMenuButtonsReachTheGame)
{
    play({2, 1, 0}, {0, 1, 1});
    ButtonMap before[4];
    for (int n = 0; n < 4; n++)
        before[n] = controllers[n].maps[0];
    CTRL_setsaved(true);
    CTRL_saveall();
    EXPECT_EQ(coachmapcount, 2);   // the remote controller is skipped
    EXPECT_EQ(coachmaps[0].entries[20].bit, 102u);
    EXPECT_EQ(coachmaps[1].entries[20].bit, 100u);

    JOY_setplayflags();
    EXPECT_EQ(PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE), PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
    CTRL_unmarkbindings();
    EXPECT_EQ(PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE), 0u);
    for (int n : {0, 2}) {
        EXPECT_NE(reachable(n), 0u);
        EXPECT_EQ(reachable(n) & ~(BTN_SYSTEMA | BTN_SYSTEMB), 0u) << n;
    }
    EXPECT_EQ(0, std::memcmp(&controllers[1].maps[0], &before[1], sizeof(ButtonMap)));   // the peer's
    EXPECT_EQ(0, std::memcmp(&controllers[3].maps[0], &before[3], sizeof(ButtonMap)));   // not in play

    CTRL_restoreall();
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(0, std::memcmp(&controllers[n].maps[0], &before[n], sizeof(ButtonMap))) << n;
    EXPECT_EQ(PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE), PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
}

TEST_F(CoachMode, RestoresOnlySavedBlocksInListOrder)
{
    CTRL_setsaved(true);
    play({0});
    CTRL_saveall();
    ASSERT_EQ(coachmapcount, 1);
    ButtonMap own3 = controllers[3].maps[0];
    // Two local controllers now, one block saved: the first gets it, the second keeps its own map.
    play({2, 3});
    CTRL_unmarkbindings();
    CTRL_restoreall();
    EXPECT_EQ(controllers[2].maps[0].entries[20].bit, 100u);
    EXPECT_EQ(reachable(3) & ~(BTN_SYSTEMA | BTN_SYSTEMB), 0u);   // switched off, not overwritten
    EXPECT_NE(0, std::memcmp(&controllers[3].maps[0], &own3, sizeof(ButtonMap)));
    EXPECT_EQ(controllers[3].maps[0].entries[20].bit, 103u);
}

TEST_F(CoachMode, OutsideCoachModeNothingChanges)
{
    play({0, 2});
    ButtonMap before = controllers[0].maps[0];
    PlayFlags = PLAYFLAG_USEROFFENCE;
    CTRL_saveall();
    CTRL_unmarkbindings();
    CTRL_restoreall();
    EXPECT_EQ(coachmapcount, 0);
    EXPECT_EQ(PlayFlags, PLAYFLAG_USEROFFENCE);
    EXPECT_EQ(0, std::memcmp(&controllers[0].maps[0], &before, sizeof(ButtonMap)));
}
