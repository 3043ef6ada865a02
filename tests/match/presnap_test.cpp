/*
 * Sets global match state by hand, makes one call into the pre-snap code and checks the globals or
 * the return value it leaves. The fixture clears the practice, play-flag and play-art state before
 * a test and puts shared globals back afterwards, since they outlive the test object. The tests
 * cover the practice respot, the showing of play art and the choice of controller for a replay
 * request.
 */
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "match/gamestart.h"
#include "match/matchinput.h"
#include "match/presnap.h"
#include "presentation/fielddressing.h"

#include "player_fixture.h"

class PresnapTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        PlayFlags = 0;
        practicekind = 0;
        practicesubmode = 3;
        practicerespot = 0;
        practicerequest = 0;
        PLAYART_hideboth();
    }
    void TearDown() override
    {
        EntryModeWord = 0;
        practicesubmode = 0;
        practicekind = 0;
        playartoption = teambanneroption = 0;
        // An end marker in the first entry empties the list, whatever a test wrote in the later
        // entries.
        ctrlactive[0] = CTRLLIST_END;
        PlayerTest::TearDown();
    }
};

TEST_F(PresnapTest, ARespotIsClampedToTheMiddleAndNotInKickoffPractice)
{
    EntryModeWord = ENTRYMODE_PRACTICE;
    struct Case {
        uint8_t kind;
        int32_t x, y;
        int32_t wantx, wanty;
        uint8_t respot;
    };
    const Case cases[] = {
        {0, 10 * YARD, 60 * YARD, PRACTICE_SPOTXMAX, (50 << 20) - 16, 1},
        {1, -10 * YARD, -60 * YARD, -PRACTICE_SPOTXMAX, -((50 << 20) - 16), 1},
        {1, YARD, 20 * YARD, YARD, 20 * YARD, 1},
        {2, 10 * YARD, 60 * YARD, 10 * YARD, 60 * YARD, 0},   // kickoff practice: nothing
        {3, 10 * YARD, 60 * YARD, 10 * YARD, 60 * YARD, 0},
    };
    for (const Case& c : cases) {
        practicekind = c.kind;
        practicerespot = 0;
        ball.spotx = c.x;
        ball.spoty = c.y;
        // Starting from third down makes the reset to first down visible in the respot cases.
        gamestate.down = 3;
        AI_practicespot();
        EXPECT_EQ(ball.spotx, c.wantx) << int(c.kind);
        EXPECT_EQ(ball.spoty, c.wanty) << int(c.kind);
        EXPECT_EQ(practicerespot, c.respot);
        if (c.respot) {
            EXPECT_EQ(practicespot[1], c.wanty);
            EXPECT_EQ(gamestate.down, 1);
            EXPECT_FALSE(PlayFlags & PLAYFLAG_PRESNAP);
        }
    }
    // The limit lies just inside 50 yards: at 1 << 20 units to the yard, 16 units are about
    // 0.000015 yard, which gives about 49.999985.
    EXPECT_LT(double(PRACTICE_SPOTYMAX) / YARD, 50.0);
    EXPECT_GT(double(PRACTICE_SPOTYMAX) / YARD, 49.99998);
}

TEST_F(PresnapTest, PlayArtShowsBySideAndOption)
{
    struct Case {
        uint8_t option;
        bool offence, defence;
    };
    // The high hex digit of the option turns on the offence's art and the low digit the defence's,
    // so 0x11 shows both.
    const Case cases[] = {{0x10, true, false}, {0x01, false, true}, {0x11, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        PLAYART_hideboth();
        playartoption = c.option;
        sidestate[0] = sidestate[1] = SIDESTATE_SET;
        gamestate.secondsleft = 100;
        PlayFlags = PLAYFLAG_PRESNAP;
        AI_presnappanel();
        EXPECT_EQ(PLAYART_isshown(PLAYART_OFFENCE), c.offence) << int(c.option);
        EXPECT_EQ(PLAYART_isshown(PLAYART_DEFENCE), c.defence) << int(c.option);
        PlayFlags = PLAYFLAG_BALLLIVE;   // the ball live: both hide
        AI_presnappanel();
        EXPECT_FALSE(PLAYART_isshown(0));
        EXPECT_FALSE(PLAYART_isshown(1));
    }
}

TEST_F(PresnapTest, NoInstantReplayInNetworkPlayUnderTheScreenOrOnceSet)
{
    // List order decides, not controller number: once 0 and 2 both press, 2 wins because it is
    // listed first.
    ctrlactive[0] = 2;
    ctrlactive[1] = 0;
    ctrlactive[2] = CTRLLIST_END;
    gamestate.stepbuttons[0] = 0x1000000;
    gamestate.stepbuttons[2] = 0;
    EXPECT_EQ(AI_replayrequest(), 0);   // the first listed controller that presses
    gamestate.stepbuttons[2] = 0x1000000;
    EXPECT_EQ(AI_replayrequest(), 2);
    // Both buttons stay pressed from here on, and each blocking condition is undone before the
    // next is set, so every -1 has a single cause.
    pcallscreen = 1;
    EXPECT_EQ(AI_replayrequest(), -1);
    pcallscreen = 0;
    PlayFlags = PLAYFLAG_PRESNAP;
    EXPECT_EQ(AI_replayrequest(), -1);
    PlayFlags = 0;
    betweenplaysdelay = 3;
    EXPECT_EQ(AI_replayrequest(), -1);
    betweenplaysdelay = 0;
}
