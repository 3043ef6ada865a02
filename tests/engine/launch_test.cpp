/*
 * Feeds command lines to LAUNCH_parse and checks the global launchoptions that it fills. Most
 * tests are tables: a row holds the words, whether they must be accepted and the options expected.
 * For a refused row only the presence of an error text is checked, so its option columns are mere
 * fillers. LAUNCH_commandline turns the same words back into text to label failures, and the last
 * test checks that text itself. Since launchoptions is shared, a row of defaults after a row with
 * options also shows that a successful parse starts afresh.
 */
#include "engine/launch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Launch, CommandLineWords) {
    struct Row {
        // The vector has no null pointer after its last word, so the parser has to rely on the
        // count it is given.
        std::vector<const char*> argv;
        bool ok;
        bool headless, verbose, seeded;
        uint32_t seed;
        const char* data;
    };
    // The seed must be a whole unsigned 32-bit number: 4294967295 is the largest accepted, and
    // 4294967296 is refused, not wrapped to 0. A trailing letter or a minus sign is refused too.
    // An unknown word is let through, but an unknown word with leading dashes is an error.
    const Row rows[] = {
        {{"tolvar"}, true, false, false, false, 0, ""},
        {{"tolvar", "--headless", "--verbose"}, true, true, true, false, 0, ""},
        {{"tolvar", "--seed", "4294967295", "--data", "/tmp/d"}, true, false, false, true, 4294967295u, "/tmp/d"},
        {{"tolvar", "dozedizad"}, true, false, false, false, 0, ""},  // lobby words stay in the text
        {{"tolvar", "--seed"}, false, false, false, false, 0, ""},
        {{"tolvar", "--seed", "12x"}, false, false, false, false, 0, ""},
        {{"tolvar", "--seed", "4294967296"}, false, false, false, false, 0, ""},
        {{"tolvar", "--seed", "-1"}, false, false, false, false, 0, ""},
        {{"tolvar", "--data"}, false, false, false, false, 0, ""},
        {{"tolvar", "--fullscreen"}, false, false, false, false, 0, ""},
    };
    for (const Row& row : rows) {
        // A fresh string for each row, so that a text found after a refusal comes from this parse.
        std::string error;
        bool ok = LAUNCH_parse(static_cast<int>(row.argv.size()), row.argv.data(), &error);
        std::string line = LAUNCH_commandline(static_cast<int>(row.argv.size()), row.argv.data());
        EXPECT_EQ(ok, row.ok) << line;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        EXPECT_EQ(launchoptions.headless, row.headless) << line;
        EXPECT_EQ(launchoptions.verbose, row.verbose) << line;
        EXPECT_EQ(launchoptions.seeded, row.seeded) << line;
        EXPECT_EQ(launchoptions.seed, row.seed) << line;
        EXPECT_EQ(launchoptions.data, row.data) << line;
    }
}

// --frames names the folder; --frame-select a list, 0-/300 when not given; a bad list is refused.
TEST(Launch, FramesAndTheirSelection) {
    struct Row {
        std::vector<const char*> argv;
        bool ok;
        const char* frames;
        std::vector<uint32_t> selected;  // of 0, 100, 299, 300, 600, 601
    };
    // The default picks multiples of 300 with no upper end. In "0-600/100" the end is included, so
    // 600 is taken while 299 and 601 are not. A selection is accepted without a folder, but an
    // empty folder name is refused like an absent one, as is a range that runs backwards.
    const Row rows[] = {
        {{"tolvar", "--frames", "out"}, true, "out", {0, 300, 600}},
        {{"tolvar", "--frames", "o", "--frame-select", "0-600/100"}, true, "o", {0, 100, 300, 600}},
        {{"tolvar", "--frame-select", "601,299"}, true, "", {299, 601}},
        {{"tolvar", "--frames"}, false, "", {}},
        {{"tolvar", "--frames", ""}, false, "", {}},
        {{"tolvar", "--frame-select"}, false, "", {}},
        {{"tolvar", "--frame-select", "600-0"}, false, "", {}},
        {{"tolvar", "--frame-select", "1,x"}, false, "", {}},
    };
    for (const Row& row : rows) {
        std::string error;
        bool ok = LAUNCH_parse(static_cast<int>(row.argv.size()), row.argv.data(), &error);
        std::string line = LAUNCH_commandline(static_cast<int>(row.argv.size()), row.argv.data());
        // A wrong verdict ends the whole test here, while the other tables go on to their next
        // row.
        ASSERT_EQ(ok, row.ok) << line;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        EXPECT_EQ(launchoptions.frames, row.frames) << line;
        std::vector<uint32_t> selected;
        // The frames are tried in ascending order, so "601,299" still yields {299, 601}.
        for (uint32_t frame : {0u, 100u, 299u, 300u, 600u, 601u})
            if (FRAMES_selected(launchoptions.frameselect, frame)) selected.push_back(frame);
        EXPECT_EQ(selected, row.selected) << line;
    }
}

TEST(Launch, SoundOptions) {
    std::string error;
    const char* both[] = {"tolvar", "--headless", "--wav", "/tmp/match.wav", "--nosound"};
    // The two sound options do not exclude each other: both are stored.
    ASSERT_TRUE(LAUNCH_parse(5, both, &error)) << error;
    EXPECT_EQ(launchoptions.wav, "/tmp/match.wav");
    EXPECT_TRUE(launchoptions.nosound);
    const char* none[] = {"tolvar"};
    // launchoptions still holds the values of the parse above, so the empty path and the false
    // flag show that they were reset.
    ASSERT_TRUE(LAUNCH_parse(1, none, &error));
    EXPECT_TRUE(launchoptions.wav.empty());
    EXPECT_FALSE(launchoptions.nosound);
    const char* missing[] = {"tolvar", "--wav"};
    EXPECT_FALSE(LAUNCH_parse(2, missing, &error));
    EXPECT_EQ(error, "--wav needs a value");
}

// The words of a headless network run: the clock rate, the lobby's link and the checksum lines.
TEST(Launch, NetworkRunWords) {
    struct Row {
        std::vector<const char*> argv;
        bool ok;
        uint32_t clockrate, kind;
        const char* address;
        bool checksums;
    };
    // The clock rate runs from 1 to 64, and 0 stands for not given, which is why "0" is refused as
    // a value. The link kind is exactly four characters packed with the first in the highest byte:
    // "netw" is 6E 65 74 77. The text is split at the first equals sign, so the address
    // "SER:/tmp/a=b" keeps its own. The sign is required, though nothing need follow it.
    const Row rows[] = {
        {{"tolvar", "dozedizad2"}, true, 0, 0, "", false},
        {{"tolvar", "--clockrate", "16", "--checksums"}, true, 16, 0, "", true},
        {{"tolvar", "--clockrate", "1"}, true, 1, 0, "", false},
        {{"tolvar", "--clockrate", "64"}, true, 64, 0, "", false},
        {{"tolvar", "--netlink", "netw=UDP:127.0.0.1"}, true, 0, 0x6E657477, "UDP:127.0.0.1", false},
        {{"tolvar", "--netlink", "serl=SER:/tmp/a=b"}, true, 0, 0x7365726C, "SER:/tmp/a=b", false},
        {{"tolvar", "--netlink", "inet="}, true, 0, 0x696E6574, "", false},
        {{"tolvar", "--clockrate", "0"}, false, 0, 0, "", false},
        {{"tolvar", "--clockrate", "65"}, false, 0, 0, "", false},
        {{"tolvar", "--clockrate", "8x"}, false, 0, 0, "", false},
        {{"tolvar", "--clockrate"}, false, 0, 0, "", false},
        {{"tolvar", "--netlink", "inet"}, false, 0, 0, "", false},
        {{"tolvar", "--netlink", "lan=IPX:1"}, false, 0, 0, "", false},
        {{"tolvar", "--netlink"}, false, 0, 0, "", false},
    };
    for (const Row& row : rows) {
        std::string error;
        const bool ok = LAUNCH_parse(static_cast<int>(row.argv.size()), row.argv.data(), &error);
        const std::string line = LAUNCH_commandline(static_cast<int>(row.argv.size()), row.argv.data());
        EXPECT_EQ(ok, row.ok) << line;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        EXPECT_EQ(launchoptions.clockrate, row.clockrate) << line;
        EXPECT_EQ(launchoptions.netlinkkind, row.kind) << line;
        EXPECT_EQ(launchoptions.netlinkaddress, row.address) << line;
        // The kind decides and not the address: "inet=" has an empty address but still counts as a
        // link.
        EXPECT_EQ(launchoptions.netlink.empty(), row.kind == 0) << line;
        EXPECT_EQ(launchoptions.checksums, row.checksums) << line;
    }
}

// The debug words that play one chosen play from one spot: a book slot (m for the mirrored
// formation) and an own yard line 1..99; anything else is refused.
TEST(Launch, ForcedPlayAndSpot) {
    struct Row {
        std::vector<const char*> argv;
        bool ok;
        int32_t play, spot;
    };
    // Without the options the play is -1, since 0 is a valid slot, and the spot is 0, which lies
    // outside 1..99. The suffix m sets bit 0x2000, just above the largest slot 8191, so the flag
    // cannot be confused with a number: 12m gives 8204. For the same reason a plain 8192 is
    // refused. A lone m, a second m and an m on a spot are refused as well.
    const Row rows[] = {
        {{"tolvar"}, true, -1, 0},
        {{"tolvar", "--force-play", "0", "--force-spot", "1"}, true, 0, 1},
        {{"tolvar", "--force-play", "12m", "--force-spot", "99"}, true, 12 | 0x2000, 99},
        {{"tolvar", "--force-play", "8191"}, true, 8191, 0},
        {{"tolvar", "--force-play", "8192"}, false, -1, 0},
        {{"tolvar", "--force-play", "m"}, false, -1, 0},
        {{"tolvar", "--force-play", "3mm"}, false, -1, 0},
        {{"tolvar", "--force-play", "-1"}, false, -1, 0},
        {{"tolvar", "--force-play"}, false, -1, 0},
        {{"tolvar", "--force-spot", "0"}, false, -1, 0},
        {{"tolvar", "--force-spot", "100"}, false, -1, 0},
        {{"tolvar", "--force-spot", "30m"}, false, -1, 0},
        {{"tolvar", "--force-spot"}, false, -1, 0},
    };
    for (const Row& row : rows) {
        std::string error;
        const bool ok = LAUNCH_parse(static_cast<int>(row.argv.size()), row.argv.data(), &error);
        const std::string line = LAUNCH_commandline(static_cast<int>(row.argv.size()), row.argv.data());
        EXPECT_EQ(ok, row.ok) << line;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        EXPECT_EQ(launchoptions.forceplay, row.play) << line;
        EXPECT_EQ(launchoptions.forcespot, row.spot) << line;
    }
}

TEST(Launch, CommandLineTextQuotesWordsWithBlanks) {
    // Only the first word contains a blank, so only it is quoted; the others are joined by single
    // blanks.
    const char* argv[] = {"/opt/my games/tolvar", "--data", "d"};
    EXPECT_EQ(LAUNCH_commandline(3, argv), "\"/opt/my games/tolvar\" --data d");
}

}  // namespace
