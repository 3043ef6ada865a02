// The fixture the mode tests share: a roster test's arena and save slots, the archives, the random
// streams seeded with 11 and the builder's roster file open; torn down in the reverse order.
#pragma once
#include "engine/archive_fixture.h"
#include "engine/random.h"
#include "league/roster_fixture.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "modes/contracts.h"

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
    // Team t's roster as the roster file holds it: its size, the id in slot s, and that player with his
    // franchise contract words.
    static int rostersize(int t)
    {
        uint16_t ids[ROSTER_SLOTS];
        TEAM_loadroster(uint16_t(t), ids);
        return ROST_count(ids);
    }
    static uint16_t idat(int t, int s)
    {
        uint16_t ids[ROSTER_SLOTS];
        TEAM_loadroster(uint16_t(t), ids);
        return ids[s];
    }
    static PlayerEntry playerat(int t, int s)
    {
        PlayerEntry p = *ROST_player(idat(t, s));
        FRAN_setcontractinfo(uint8_t(t), uint8_t(s), idat(t, s), p);
        return p;
    }
    // The open franchise saved as a file of the save folder, and a save file loaded by its full name.
    static int savefile(const char* name)
    {
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        int result = SAVE_savekind(&cursor, 0, name, SAVEKIND_FRANCHISE);
        SAVE_end(&cursor);
        return result;
    }
    static int loadfile(const char* fullname)
    {
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        int index = SAVE_findname(&cursor, SAVEKIND_ANY, fullname);
        int result = SAVE_load(&cursor, index < 0 ? SAVE_NOTFOUND : index, false);
        SAVE_end(&cursor);
        return result;
    }
};
