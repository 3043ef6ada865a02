#include "presentation/playcalling.h"

#include "engine/random.h"
#include "league/players.h"
#include "match/state.h"

#include <gtest/gtest.h>

namespace {

class PlayCallingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        RAND_fixseed(true, 4242);
        RAND_init(2);
        savedflags = PlayFlags;
        savedstate = gamestate;
        gamestate.down = 1;
        gamestate.secondsleft = 300;
        arcademode = 0;
    }
    void TearDown() override {
        PCALL_resetstate();
        PlayFlags = savedflags;
        gamestate = savedstate;
        arcademode = 0;
        RAND_shutdown();
        RAND_fixseed(false, 0);
    }
    // Raises the screen and runs 2-tick steps until both sides have called; the ticks it took.
    static int ticksuntilcalled() {
        pcallscreen = 1;
        PCALL_handler(2);
        int ticks = 0;
        while (pcallscreen == 3 && ticks < 2000) {
            PCALL_handler(2);
            ticks += 2;
        }
        return ticks;
    }
    uint32_t savedflags;
    GameState savedstate;
};

// The computer offence calls after its delay: 60, 270 or 630 ticks plus a draw below 180, by the
// quick-snap and two-second-snap flags and the game clock; a user offence calls at once.
TEST_F(PlayCallingScreen, ComputerCallDelayByFlags) {
    struct Case {
        uint32_t flags;
        int16_t seconds;
        int low, high;
    } cases[] = {
        {PLAYFLAG_QUICKSNAP, 300, 60, 240},
        {0, 300, 270, 450},
        {PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 14, 630, 810},
        {PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 13, 270, 450},
        {PLAYFLAG_GAMECLOCK, 300, 270, 450},
        {PLAYFLAG_USEROFFENCE, 300, 0, 2},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 20; round++) {
            PlayFlags = c.flags;
            gamestate.secondsleft = c.seconds;
            int ticks = ticksuntilcalled();
            EXPECT_GE(ticks, c.low) << "flags " << c.flags << " clock " << c.seconds;
            EXPECT_LE(ticks, c.high) << "flags " << c.flags << " clock " << c.seconds;
            ASSERT_EQ(pcallscreen, 5);
            PCALL_handler(2);
            EXPECT_EQ(pcallscreen, 0);
            EXPECT_EQ(PlayFlags & PLAYFLAG_GAMECLOCK, c.flags & PLAYFLAG_GAMECLOCK) << "the game clock comes back";
        }
    }
}

// While both sides have called the game clock and the play clock are stopped; arcade kickoffs skip
// the screen.
TEST_F(PlayCallingScreen, ClocksStopWhileUpAndArcadeKickoffsSkip) {
    PlayFlags = PLAYFLAG_GAMECLOCK | PLAYFLAG_PLAYCLOCK | PLAYFLAG_USEROFFENCE;
    pcallscreen = 1;
    PCALL_handler(2);
    PCALL_handler(2);
    EXPECT_EQ(pcallscreen, 5);
    EXPECT_EQ(PlayFlags & (PLAYFLAG_GAMECLOCK | PLAYFLAG_PLAYCLOCK), 0u);

    PCALL_resetstate();
    arcademode = 1;
    gamestate.down = DOWN_KICKOFF;
    uint32_t draws = RAND_drawcount();
    pcallscreen = 1;
    PCALL_handler(2);
    EXPECT_EQ(pcallscreen, 0);
    EXPECT_EQ(RAND_drawcount(), draws);
}

}  // namespace
