// The fixture the mode tests share: a roster test's arena and save slots, the archives, the random
// streams seeded with 11 and the builder's roster file open; torn down in the reverse order.
#pragma once
#include "engine/archive_fixture.h"
#include "engine/random.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"

class LeagueTest : public RosterTest {
protected:
    explicit LeagueTest(const RosterTestSetup& setup) : RosterTest(setup) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        RAND_fixseed(true, 11);
        RAND_init(2);
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    }
    void TearDown() override
    {
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ROST_close();
        ARC_shutdown();
        DEV_shutdown();
        FILE_shutdown();
        RosterTest::TearDown();
    }
};
