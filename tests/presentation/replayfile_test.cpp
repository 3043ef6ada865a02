// The saved replay item: its bytes from the live match and their write into the replay slot, the
// checks that keep a damaged item from touching the match, the description lines and the load
// screen's steps (the warning in a network session, the entry mode after a load).
#include "presentation/replayfile.h"

#include "engine/memory.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "platform/clock.h"
#include "presentation/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int asked;
int answer;
int disconnects;
bool connected;

class ReplayFile : public ::testing::Test {
protected:
    ReplaySample sample{};

    void SetUp() override {
        static const MemStartup startup = {0, 8u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t startrecord[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(startrecord);
        SAVE_replayslot = SAVE_format(&savelayout_replay);
        ASSERT_GE(SAVE_replayslot, 0);
        REPLAY_init();
        ASSERT_NE(REPLAY_buffer(), nullptr);
        savedgameservices = SavedGameServices{};
        savedgameservices.getmatch = [](SavedGame& r) {
            r.period = 2;
            r.secondsleft = 125;
            const uint8_t list[SAVEDGAME_CONTROLLERS] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            std::memcpy(r.controllers, list, sizeof list);
        };
        savedgameservices.yesno = [](const char*, const char*, const char*) { asked++; return answer; };
        savedgameservices.connected = [] { return connected; };
        savedgameservices.disconnect = [] { disconnects++; };
        asked = answer = disconnects = 0;
        connected = false;
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team = TeamRecord{};
            std::memcpy(team.header.shortname, side ? "XYZ" : "ABC", 3);
            for (int slot = 0; slot < ROSTER_SLOTS; slot++) team.players[slot].jersey = JERSEY_EMPTY;
        }
        EntryModeWord = ENTRYMODE_SEASON;
        recordplay();
    }
    void TearDown() override {
        PLAT_fixdate(0, 0);
        savedgameservices = SavedGameServices{};
        for (int side = 0; side < 2; side++) *TEAM_data(side) = TeamRecord{};
        EntryModeWord = 0;
        REPLAY_free();
        SAVE_shutdown();
        SAVE_replayslot = -1;
        MEM_shutdown();
    }
    // A short recorded play in the live buffer.
    void recordplay() {
        ReplayStartInfo info{};
        info.offence = 1;
        info.los = 20 << 20;
        info.firstdown = 30 << 20;
        for (int i = 0; i < REPLAY_PLAYERS; i++) info.slotmap[i] = int16_t(i);
        REPLAY_startwith(info);
        for (auto& m : sample.marks) m = 255;
        for (auto& b : sample.bodies) b.lookat = REPLAY_NOMARK;
        sample.carrierside = REPLAY_NOSIDE;
        for (int f = 0; f < 40; f++) {
            sample.bodies[0].pos[0] = f << 16;
            REPLAY_recordsample(sample, 2);
        }
        REPLAY_stoprecord();
        ASSERT_TRUE(replay_valid(REPLAY_buffer()));
    }
    std::vector<uint8_t> saveditem() {
        std::vector<uint8_t> item(REPLAYITEM_SIZE + 16, 0xEE);
        EXPECT_TRUE(SAVE_readblock(item.data(), SAVE_replayslot, "IRSV"));
        return item;
    }
};

TEST_F(ReplayFile, TheItemIsTheSavedGameThenTheBufferAndReadsBack)
{
    ASSERT_EQ(REPLAY_savefile(), 1);
    std::vector<uint8_t> item = saveditem();
    // Exactly 180,914 bytes were written: the bytes after them are untouched.
    EXPECT_EQ(item[REPLAYITEM_SIZE], 0xEE);
    const uint8_t* buf = REPLAY_buffer();
    EXPECT_EQ(std::memcmp(item.data() + REPLAYITEM_BUFFER, buf, REPLAY_BUFSIZE), 0);
    // The last two bytes: the high half of the buffer's replay kind word.
    const uint32_t kind = replay_get32(buf, REPLAYOFF_KIND);
    EXPECT_EQ(uint32_t(item[REPLAYITEM_SIZE - 2] | item[REPLAYITEM_SIZE - 1] << 8), kind >> 16);
    EXPECT_TRUE(REPLAY_checkitem(item.data(), nullptr));
    ReplayItemInfo info;
    REPLAY_iteminfo(item.data(), &info);
    EXPECT_STREQ(info.teams[0], "ABC");
    EXPECT_STREQ(info.teams[1], "XYZ");
    EXPECT_EQ(info.phase, 2);
    EXPECT_EQ(info.seconds, 125);
    // The same match saved again gives the same bytes.
    ASSERT_EQ(REPLAY_savefile(), 1);
    std::vector<uint8_t> again = saveditem();
    EXPECT_EQ(std::memcmp(item.data(), again.data(), REPLAYITEM_SIZE), 0);
}

TEST_F(ReplayFile, WithoutASlotOrABufferNothingIsSaved)
{
    const int slot = SAVE_replayslot;
    SAVE_replayslot = -1;
    EXPECT_EQ(REPLAY_savefile(), 0);
    SAVE_replayslot = slot;
    REPLAY_free();
    EXPECT_EQ(REPLAY_savefile(), 0);
    EXPECT_FALSE(REPLAY_loadfile());
    REPLAY_init();
}

TEST_F(ReplayFile, DamagedItemsAreRefusedBeforeTheMatchIsTouched)
{
    ASSERT_EQ(REPLAY_savefile(), 1);
    std::vector<uint8_t> good = saveditem();
    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"possession 7", SVGO_POSSESSION, 7},
        {"a controller past 7", SVGO_CONTROLLERS, 12},
        {"an unknown weather", SVGO_WEATHER, 0x77},
        {"the buffer's write index past its frames", REPLAYITEM_BUFFER + REPLAYHDR_WRITE + 1, 0x40},
    };
    std::vector<uint8_t> live(REPLAY_buffer(), REPLAY_buffer() + REPLAY_BUFSIZE);
    TeamRecord team0 = *TEAM_data(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad(good.begin(), good.begin() + REPLAYITEM_SIZE);
        bad[c.offset] = c.value;
        EXPECT_FALSE(REPLAY_checkitem(bad.data(), nullptr));
        ASSERT_TRUE(SAVE_writeblock(bad.data(), SAVE_replayslot, "IRSV"));
        EntryModeWord = ENTRYMODE_SEASON;
        EXPECT_FALSE(REPLAY_loadfile());
        EXPECT_EQ(std::memcmp(REPLAY_buffer(), live.data(), REPLAY_BUFSIZE), 0) << "the live buffer is kept";
        EXPECT_EQ(std::memcmp(TEAM_data(0)->header.shortname, team0.header.shortname, 3), 0);
        EXPECT_EQ(EntryModeWord, ENTRYMODE_SEASON);
        std::vector<uint8_t> kept = saveditem();
        EXPECT_EQ(std::memcmp(kept.data(), bad.data(), REPLAYITEM_SIZE), 0) << "the save is left as it was";
    }
    // A slot without the item loads nothing.
    SAVE_clearblock(SAVE_replayslot, "IRSV");
    EXPECT_FALSE(REPLAY_loadfile());
}

TEST_F(ReplayFile, DescriptionsByPhaseWithTheDateOfDescribing)
{
    std::vector<uint8_t> item(REPLAYITEM_SIZE, 0);
    struct Row {
        int16_t phase, seconds;
        const char* expect;
    };
    const Row rows[] = {
        {5, 300, "ABC V XYZ 7-4 OVERTIME"}, {6, 0, "ABC V XYZ 7-4 GAME END"}, {8, 0, "ABC V XYZ 7-4 GAME END"},
        {2, 125, "ABC V XYZ 7-4 Q2 T205"},  {4, 59, "ABC V XYZ 7-4 Q4 T059"}, {1, 900, "ABC V XYZ 7-4 Q1 T1500"},
    };
    // Abbreviations that fill their three bytes with no zero after them.
    std::memcpy(item.data() + 87, "ABCD", 4);
    std::memcpy(item.data() + 12563, "XYZW", 4);
    for (const Row& r : rows) {
        item[SVGO_PERIOD] = uint8_t(r.phase);
        item[SVGO_PERIOD + 1] = uint8_t(r.phase >> 8);
        item[SVGO_SECONDS] = uint8_t(r.seconds);
        item[SVGO_SECONDS + 1] = uint8_t(r.seconds >> 8);
        char line[64];
        REPLAY_describeitem(item.data(), 7, 4, line, sizeof line);
        EXPECT_STREQ(line, r.expect);
    }
    // A small buffer is never overrun.
    char small[8];
    std::memset(small, 'Q', sizeof small);
    REPLAY_describeitem(item.data(), 12, 31, small, 6);
    EXPECT_STREQ(small, "ABC V");
    EXPECT_EQ(small[7], 'Q');
}

TEST_F(ReplayFile, TheLoadScreensStepsForReplayFiles)
{
    // Step 7 describes the slot's item on the fixed date.
    ASSERT_EQ(REPLAY_savefile(), 1);
    PLAT_fixdate(7, 4);
    const char* line = nullptr;
    EXPECT_EQ(REPLAY_describe(7, 7, &line, 0), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "ABC V XYZ 7-4 Q2 T205");
    // Step 4 outside a session goes on without asking.
    EXPECT_EQ(REPLAY_describe(4, 7, nullptr, 0), 0);
    EXPECT_EQ(asked, 0);
    // In a session NO keeps the connection and cancels; YES breaks it and goes on.
    connected = true;
    answer = 1;
    EXPECT_EQ(REPLAY_describe(4, 7, nullptr, 0), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(disconnects, 0);
    answer = 0;
    EXPECT_EQ(REPLAY_describe(4, 7, nullptr, 0), 0);
    EXPECT_EQ(disconnects, 1);
    // Step 6 after a replay was loaded: the entry mode of replay playback, back to the front end.
    savedgameservices.setentrymode = [](uint16_t mode) { EntryModeWord = mode; };
    EXPECT_EQ(REPLAY_describe(6, 7, nullptr, 0), 3);
    EXPECT_EQ(EntryModeWord, ENTRYMODE_REPLAYFILE);
    // Other steps and codes do nothing.
    EntryModeWord = ENTRYMODE_SEASON;
    EXPECT_EQ(REPLAY_describe(6, 8, nullptr, 0), 0);
    EXPECT_EQ(REPLAY_describe(5, 7, nullptr, 0), 0);
    EXPECT_EQ(EntryModeWord, ENTRYMODE_SEASON);
}

}  // namespace
