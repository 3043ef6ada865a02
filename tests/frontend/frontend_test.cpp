// The front end's scripted user match: the exhibition quick start's set-up and CONTROLLER SELECT's
// accept; the match settings copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "match/controllers_fixture.h"
#include "match/match_fixture.h"
#include "match/player.h"
#include "match/state.h"

class FrontEndStart : public MatchWorld {
protected:
    void TearDown() override
    {
        matchstyle = 0;
        ControllerSelectList[0] = CTRLLIST_END;
        std::fill(std::begin(ctrlactive), std::end(ctrlactive), CTRLLIST_END);
        MatchWorld::TearDown();
    }
};

TEST_F(FrontEndStart, QuickStartDrawsTwoLeagueTeamsOnStreamZero)
{
    const uint16_t* teams = ROST_leagueteams();
    const uint16_t* end = teams + ROST_leaguecount();
    usersettings[USET_TUTORIAL] = 1;
    int16_t first[2] = {0, 0};
    for (int run = 0; run < 2; run++) {
        RandStreams[0] = 4242;
        const uint32_t cosmetic = RandStreams[1];
        EntryModeWord = ENTRYMODE_DEMO;
        exhibitionquickstart();
        EXPECT_EQ(EntryModeWord, ENTRYMODE_EXHIBITION);
        EXPECT_EQ(matchstyle, 1);
        EXPECT_TRUE(arcadestylesetting());
        EXPECT_EQ(USET_byte(USET_TUTORIAL), 0);
        EXPECT_NE(hometeam, awayteam);
        EXPECT_NE(std::find(teams, end, uint16_t(hometeam)), end);
        EXPECT_NE(std::find(teams, end, uint16_t(awayteam)), end);
        EXPECT_NE(RandStreams[0], 4242u);
        EXPECT_EQ(RandStreams[1], cosmetic);   // the cosmetic stream is not drawn
        if (run == 0) {
            first[0] = hometeam;
            first[1] = awayteam;
        }
    }
    EXPECT_EQ(hometeam, first[0]);   // the same stream-0 state, the same match-up
    EXPECT_EQ(awayteam, first[1]);
}

TEST_F(FrontEndStart, AcceptPutsThePlacedControllersInPlay)
{
    RandStreams[1] = 0x1234567;
    const uint8_t placed[] = {3, 0, 12, CTRLLIST_END};
    std::memcpy(ControllerSelectList, placed, sizeof placed);
    controllerteamside[3] = 1;
    controllerteamside[0] = 0;
    startmatchfromcselect();
    EXPECT_EQ(RandStreams[0], 0x1234567u);
    EXPECT_EQ(RandStreams[6], 0x1234567u);
    const uint8_t active[] = {3, 0, CTRLLIST_END};   // 12 can't play
    EXPECT_EQ(0, std::memcmp(ctrlactive, active, sizeof active));
    EXPECT_EQ(ctrlside[3], 1);
    EXPECT_EQ(ctrlside[0], 0);
}

// The match settings copy: the injury and fatigue switches by style, mode and settings, and each
// penalty id's level from its own settings byte.
TEST_F(FrontEndStart, MatchSettingsSetInjuriesFatigueAndEveryPenaltyLevel)
{
    struct Case {
        uint16_t entrymode;
        uint8_t style, injuries, fatigue;
        bool injured, tired;
    } const cases[] = {
        {ENTRYMODE_EXHIBITION, 0, 1, 1, true, true},   {ENTRYMODE_EXHIBITION, 0, 0, 1, false, true},
        {ENTRYMODE_EXHIBITION, 0, 1, 0, true, false},  {ENTRYMODE_EXHIBITION, 0, 0, 0, false, false},
        {ENTRYMODE_DEMO, 0, 1, 1, true, true},         {ENTRYMODE_EXHIBITION, 1, 1, 1, false, false},
        {ENTRYMODE_PRACTICE, 0, 1, 1, false, false},
    };
    const uint16_t savedmode = EntryModeWord;
    for (const Case& c : cases) {
        EntryModeWord = c.entrymode;
        matchstyle = c.style;
        usersettings[USET_INJURIES] = c.injuries;
        usersettings[USET_FATIGUE] = c.fatigue;
        // the switches a match left behind must not decide
        gamestate.fatigueoption = c.tired ? 0 : 1;
        if (c.injured) INJ_disable(); else INJ_enable();
        applymatchsettings();
        SCOPED_TRACE(testing::Message() << "mode " << c.entrymode << " style " << int(c.style) << " injuries "
                                        << int(c.injuries) << " fatigue " << int(c.fatigue));
        EXPECT_EQ(INJ_enabled(), c.injured);
        EXPECT_EQ(gamestate.fatigueoption != 0, c.tired);
    }
    EntryModeWord = savedmode;

    // Distinct levels, the ids whose level mirrors onto another (1, 2, 3 onto 15, 14, 13) among them.
    for (int id = 0; id < PENALTY_IDS; id++) usersettings[USET_PENALTYLEVELS + id] = uint8_t((id * 5 + 1) % 8);
    applymatchsettings();
    for (int id = 0; id < PENALTY_IDS; id++) EXPECT_EQ(PEN_level(id), (id * 5 + 1) % 8) << "penalty " << id;
    USET_setdefaults();
    applymatchsettings();
    PEN_defaultlevels();
}
