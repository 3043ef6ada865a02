// A stand-in match for the league's per-play accounting: an event log, the game state words the
// accounting reads, both game teams with slot n on roster row n, and a fixed random seed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena_fixture.h"
#include "engine/random.h"
#include "league/matchlink.h"
#include "league/players.h"
#include "match/physics.h"

namespace linkfix {

// Gives tests a MatchLink whose answers they control. A test writes these namespace variables, and
// the code under test reads them back through the hooks that SetUp installs. Those hooks are
// lambdas without captures, so their state has to live here rather than in the fixture. The
// variables outlive a single test, which is why SetUp resets each of them.
inline std::vector<StatEvent> events;
inline int16_t down = 1;
inline uint32_t playflags = 0;
inline int32_t los16 = 0, togain16 = 0;
inline PenaltyOutcome outcome{};
inline uint16_t entrymode = 0;
inline std::vector<int> messages;

// With a negative side the given aux is dropped and 255 stored: ev(5) yields 255 and side -1,
// while ev(5, 0, 1, 3, 7) keeps the 7.
inline StatEvent ev(uint8_t op, int16_t y = 0, int side = -1, int slot = 0, uint8_t aux = 0, int32_t value = 0)
{
    return StatEvent{op, uint8_t(side < 0 ? 255 : aux), 0, y, value, int8_t(side), int8_t(slot)};
}

}  // namespace linkfix

class MatchLinkTest : public ArenaTest {
protected:
    void SetUp() override
    {
        using namespace linkfix;
        ArenaTest::SetUp();
        RAND_fixseed(true, 1234);
        RAND_init(1);
        events.clear();
        messages.clear();
        down = 1;
        playflags = 0;
        los16 = togain16 = 0;
        outcome = {};
        entrymode = 0;
        offenceside = 0;
        defenceside = 1;
        for (TeamRecord* t : {TEAM_game0(), TEAM_game1()}) {
            std::memset(static_cast<void*>(t), 0, sizeof *t);
            for (int i = 0; i < 11; i++)
                t->onfield[i] = int16_t(i);
            // Ids differ from row numbers, so mixing them up shows: slot 3 is row 3 with id 103.
            for (int i = 0; i < ROSTER_SLOTS; i++)
                t->ids[i] = uint16_t(100 + i);
            // Has to follow the clearing of the whole record, which would zero these bytes again.
            std::memset(t->injuries, 0xFF, sizeof t->injuries);
            t->timeouts = 3;
        }
        TEAM_game0()->header.teamid = 3;
        TEAM_game1()->header.teamid = 4;
        // Drops every hook, so a derived fixture must install its own after calling this SetUp, as
        // PenaltyTest does.
        MatchLink = {};
        MatchLink.eventcount = [] { return uint16_t(events.size()); };
        MatchLink.event = [](uint16_t n, StatEvent& out) {
            // Past the end of the log, out is left untouched.
            if (n >= events.size())
                return false;
            out = events[n];
            return true;
        };
        MatchLink.down = [] { return linkfix::down; };
        MatchLink.playflags = [] { return linkfix::playflags; };
        MatchLink.yards = PHYS_diff16;
        MatchLink.lineofscrimmage16 = [] { return linkfix::los16; };
        // The same position without its 16 fraction bits: 10 << 20 becomes 160.
        MatchLink.lineofscrimmage = [] { return linkfix::los16 >> 16; };
        MatchLink.linetogain16 = [] { return linkfix::togain16; };
        MatchLink.getoutcome = [](PenaltyOutcome& out) { out = linkfix::outcome; };
        MatchLink.entrymode = [] { return linkfix::entrymode; };
        MatchLink.resultmessage = [](int kind, int32_t, int, int) { linkfix::messages.push_back(kind); };
    }
    void TearDown() override
    {
        // Hooks set by a single test go too, so none reaches the next one.
        MatchLink = {};
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }
};
