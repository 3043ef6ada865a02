// The save-file manager: kinds and names of listed files, unique and display names, the save and
// load flows with their boxes (scripted), and what a refused or failed file leaves behind.
#include "league/savefiles.h"

#include "engine/memory.h"
#include "league/gameteams.h"
#include "league/seasonstats.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every box shown, its lines joined by "/", answered from a script (first button when empty).
std::vector<std::string> boxes;
// Taken from the front, one for each box. A test that expects a warning before the result box sets
// only the answer to the warning, and the result box then gets 0.
std::deque<int> answers;
bool franchise = false;
// Returned for marker 0, where 0xA55A stands for a season in progress. Setting it to 0 makes
// SAVE_cansave refuse seasons.
uint16_t seasonmarker = 0xA55A;

int scriptedbox(const char* const* lines, int count, const char* const*, int) {
    std::string text;
    for (int i = 0; i < count; i++) text += (i ? "/" : "") + std::string(lines[i]);
    boxes.push_back(text);
    if (answers.empty()) return 0;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

// Starts a test with an active season that has unsaved data, so that the first save succeeds.
// Boxes, hooks and slots are globals and are reset around each test.
class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 16u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        SAVE_settingsslot = SAVE_format(&savelayout_settings);
        folder = TEST_maketempdir("tolvar-savefiles-");
        SAVEDIR_setpath((folder.string() + "/").c_str());
        boxes.clear();
        answers.clear();
        franchise = false;
        seasonmarker = 0xA55A;
        SaveFileHooks = SaveFileServices{};
        SaveFileHooks.messagebox = scriptedbox;
        SaveFileHooks.franchiseloaded = [] { return franchise; };
        SaveFileHooks.marker = [](int which) { return which == 0 ? seasonmarker : uint16_t(0); };
        // a season with something in it
        std::vector<uint8_t> pattern(3156);
        // The bytes step by 13 and wrap at 256, so byte 20 is 260 - 256 = 4. Neighbours differ, so
        // data shifted by a byte would not compare equal.
        for (size_t i = 0; i < pattern.size(); i++) pattern[i] = uint8_t(i * 13);
        SAVE_writeblock(pattern.data(), SAVE_seasonslot, "SEAS");
    }
    void TearDown() override {
        SaveFileHooks = SaveFileServices{};
        SAVE_shutdown();
        SAVE_seasonslot = SAVE_settingsslot = -1;
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        fs::remove_all(folder);
    }
    // Returns a copy, so an image taken before a load or a write can be compared with the slot
    // afterwards.
    std::vector<uint8_t> seasonimage() {
        const uint8_t* image = SAVE_image(SAVE_seasonslot);
        return std::vector<uint8_t>(image, image + SAVE_imagesize(&savelayout_season));
    }
    // Writing any block of the season counts as a change since the last save; without it a second
    // save returns 2. The fill byte is the number of boxes so far, so it varies as a test goes on.
    void touchseason() {
        std::vector<uint8_t> data(500, uint8_t(boxes.size()));
        SAVE_writeblock(data.data(), SAVE_seasonslot, "SINJ");
    }
    std::string file(const std::string& name) { return TEST_getfile(folder, name); }
    int save(const char* name, uint32_t overwrite = 0) {
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        // With overwrite 0 the manager picks an unused name; the overwrite case passes
        // SAVEFILE_OVERWRITE combined with the file's index instead. Results seen here are 0 for
        // saved, 2 for nothing to save or cancelled, and 3 for a failed write.
        int result = SAVE_savekind(&cursor, overwrite, name, SAVEKIND_SEASON);
        SAVE_end(&cursor);
        return result;
    }
    int load(const char* fullname, bool ask = true) {
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        int index = SAVE_findname(&cursor, SAVEKIND_ANY, fullname);
        // A name that is not found becomes SAVE_NOTFOUND, for which SAVE_load returns 2, while a
        // file that is there but unreadable gives 4.
        int result = SAVE_load(&cursor, index < 0 ? SAVE_NOTFOUND : index, ask);
        SAVE_end(&cursor);
        return result;
    }

    fs::path folder;
};

TEST(SaveFileNames, KindsFromTheName) {
    struct Case { const char* fullname; int kind; };
    // The kind comes from the three letters after the last dot, followed by one more character of
    // any value. Settings are recognised by the name itself, whatever the extension, or with none.
    const Case cases[] = {
        {"MY SEASON.SEA0", SAVEKIND_SEASON},   {"A.B.FRA3", SAVEKIND_FRANCHISE},  // the last "."
        {"X.DFTZ", SAVEKIND_FANTASY},          {"X.TRN1", SAVEKIND_TOURNAMENT},
        {"TLVR2K SETTINGS.STG0", SAVEKIND_SETTINGS}, {"TLVR2K SETTINGS.XYZ9", SAVEKIND_SETTINGS},
        {"TLVR2K SETTINGS", SAVEKIND_SETTINGS},
        {"P.PRO0", SAVEKIND_PROFILE},          {"S.SIT0", SAVEKIND_SITUATION},
        {"R.IRS0", SAVEKIND_REPLAY},           {"G.SAV0", SAVEKIND_SAVEDGAME},
        {"T.TEM0", SAVEKIND_CUSTOMTEAM},
        {"x.sea0", SAVEKIND_UNKNOWN},          // compared case-sensitively
        {"NOEXTENSION", SAVEKIND_UNKNOWN},     {"SHORT.SE", SAVEKIND_UNKNOWN},
        {"TRAILING.", SAVEKIND_UNKNOWN},       {"X.SEA.TXT0", SAVEKIND_UNKNOWN},
    };
    for (const Case& c : cases) {
        SaveDirEntry entry{};
        std::snprintf(entry.fullname, sizeof entry.fullname, "%s", c.fullname);
        EXPECT_EQ(SAVE_kindof(&entry), c.kind) << c.fullname;
    }
}

TEST(SaveFileNames, DisplayNames) {
    struct Case { const char* fullname; int width; const char* shown; };
    // The last character of the extension is read as a digit from 0 to Z: 1 shows as (1), A as
    // (10), Z as (35), and 0 shows nothing. The width includes the terminating zero, so the 13
    // characters of "MY SEASON (1)" need 14; if the suffix does not fit it is left out whole.
    const Case cases[] = {
        {"MY SEASON.SEA0", 20, "MY SEASON"},  {"MY SEASON.SEA1", 20, "MY SEASON (1)"},
        {"MY SEASON.SEAA", 20, "MY SEASON (10)"}, {"MY SEASON.SEAZ", 20, "MY SEASON (35)"},
        {"MY SEASON.SEA1", 13, "MY SEASON"},  // no room for the suffix
        {"MY SEASON.SEA1", 14, "MY SEASON (1)"}, {"MY SEASON.SEAB", 14, "MY SEASON"},
        {"ODD.SE", 20, "ODD"},
    };
    for (const Case& c : cases) {
        SaveDirEntry entry{};
        std::snprintf(entry.fullname, sizeof entry.fullname, "%s", c.fullname);
        char text[64];
        SAVE_displayname(&entry, text, c.width);
        EXPECT_STREQ(text, c.shown) << c.fullname << " width " << c.width;
    }
}

TEST_F(SaveFiles, SavingTwiceGivesUniqueNamesAndTheListingCounts) {
    EXPECT_EQ(save("MY SEASON"), 0);
    EXPECT_EQ(save("MY SEASON"), 2) << "nothing changed since the last save";
    EXPECT_EQ(boxes.back(), "NO SEASON/DATA TO SAVE.");
    touchseason();
    // The name is taken by now, so the file gets the next free last character, SEA1.
    EXPECT_EQ(save("MY SEASON"), 0);
    EXPECT_FALSE(file("MY SEASON.SEA0").empty());
    EXPECT_FALSE(file("MY SEASON.SEA1").empty());
    EXPECT_EQ(boxes.back(), "SEASON/SAVED CORRECTLY.");
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    EXPECT_EQ(SAVE_countkind(&cursor, SAVEKIND_SEASON), 2);
    EXPECT_EQ(SAVE_countkind(&cursor, SAVEKIND_ANY), int(cursor.filecount));
    EXPECT_EQ(SAVE_findnth(&cursor, SAVEKIND_REPLAY, 0), SAVE_NOTFOUND);
    // Counting starts at 0, so with two seasons the number 2 is already past the end.
    EXPECT_EQ(SAVE_findnth(&cursor, SAVEKIND_SEASON, 2), SAVE_NOTFOUND);
    EXPECT_GE(SAVE_findname(&cursor, SAVEKIND_SEASON, "my season.sea1"), 0);   // ignoring case
    EXPECT_EQ(SAVE_load(&cursor, SAVE_NOTFOUND, false), 2);
    EXPECT_EQ(SAVE_load(&cursor, 1000, false), 2);
    SAVE_end(&cursor);
}

TEST_F(SaveFiles, SavedSeasonLoadsBackByteIdentical) {
    ASSERT_EQ(save("ROUND TRIP"), 0);
    // Taken after the save, because packing recomputes the sum in the image's header.
    std::vector<uint8_t> saved = seasonimage();
    std::vector<uint8_t> other(3156, 0x5C);
    SAVE_writeblock(other.data(), SAVE_seasonslot, "SEAS");
    ASSERT_NE(seasonimage(), saved);
    answers = {0};   // continue past the warning
    EXPECT_EQ(load("ROUND TRIP.SEA0"), 0);
    // The warning is the last box but one, since the result box follows it.
    EXPECT_EQ(boxes[boxes.size() - 2], "WARNING.  THIS WILL ERASE/THE CURRENT SEASON.");
    EXPECT_EQ(boxes.back(), "SEASON/LOADED CORRECTLY.");
    std::vector<uint8_t> back = seasonimage();
    // the image sum is recomputed when packed: compare everything after the image header
    EXPECT_TRUE(std::equal(saved.begin() + 12, saved.end(), back.begin() + 12));
}

TEST_F(SaveFiles, DamagedFileIsRefusedAndChangesNothing) {
    ASSERT_EQ(save("DAMAGED"), 0);
    std::string bytes = file("DAMAGED.SEA0");
    // Flips a single bit in the middle of the file; that alone must be enough for the load to
    // refuse it.
    bytes[4000] ^= 0x40;
    TEST_putfile(folder, "DAMAGED.SEA0", bytes);
    std::vector<uint8_t> before = seasonimage();
    EXPECT_EQ(load("DAMAGED.SEA0"), 4);
    EXPECT_EQ(boxes.back(), "LOAD FAILED.  UNABLE TO/READ FILE.");
    // The slot must be unchanged after the refusal, so the file has to be checked before any of it
    // reaches the current season.
    EXPECT_EQ(seasonimage(), before);
    EXPECT_EQ(file("DAMAGED.SEA0"), bytes);
    // a short file and an empty one too
    TEST_putfile(folder, "SHORT.SEA0", bytes.substr(0, 1000));
    TEST_putfile(folder, "EMPTY.SEA0", "");
    EXPECT_EQ(load("SHORT.SEA0"), 4);
    EXPECT_EQ(load("EMPTY.SEA0"), 4);
    EXPECT_EQ(seasonimage(), before);
}

TEST_F(SaveFiles, FailingOverwriteKeepsTheOldFile) {
    ASSERT_EQ(save("KEEP"), 0);
    std::string old = file("KEEP.SEA0");
    // the season slot no longer holds a season image: the write fails
    SAVE_free(SAVE_seasonslot);
    // Gives the season slot the saved-game layout, so the overwrite passes its question and fails
    // only when the image is to be written.
    SAVE_seasonslot = SAVE_format(&savelayout_savedgame);
    std::vector<uint8_t> game(25104, 1);
    SAVE_writeblock(game.data(), SAVE_seasonslot, "SVGM");
    FileCursor cursor;
    SAVE_begin(&cursor, true);
    int index = SAVE_findname(&cursor, SAVEKIND_SEASON, "KEEP.SEA0");
    ASSERT_GE(index, 0);
    answers = {0};
    // The index travels in the same word as the overwrite flag, and the name may be null because
    // the existing file already has one.
    EXPECT_EQ(SAVE_savekind(&cursor, SAVEFILE_OVERWRITE | uint32_t(index), nullptr, SAVEKIND_SEASON), 3);
    SAVE_end(&cursor);
    EXPECT_EQ(boxes[boxes.size() - 2], "DO YOU REALLY WANT TO/OVERWRITE THIS FILE?");
    EXPECT_EQ(boxes.back(), "SAVE FAILED.  UNABLE TO/SAVE FILE./ ");
    // An overwrite must not empty or truncate the old file before the new data is known to be
    // good.
    EXPECT_EQ(file("KEEP.SEA0"), old);
    // cancelling the overwrite writes nothing
    SAVE_begin(&cursor, true);
    answers = {1};
    EXPECT_EQ(SAVE_savekind(&cursor, SAVEFILE_OVERWRITE | uint32_t(index), nullptr, SAVEKIND_SEASON), 2);
    SAVE_end(&cursor);
    EXPECT_EQ(file("KEEP.SEA0"), old);
}

TEST_F(SaveFiles, NoThirtySeventhTwinAndCaseOnlyTwinsOverwriteNothing) {
    const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Takes all 36 possible last characters. The contents are no real saves, but a name counts as
    // used just by being there.
    for (char c : chars) TEST_putfile(folder, std::string("FULL.SEA") + c, "x");
    EXPECT_EQ(save("FULL"), 3);
    // "[" follows "Z" in ASCII, so a search that simply kept counting up would have created this
    // file.
    EXPECT_FALSE(fs::exists(folder / "FULL.SEA["));
    EXPECT_EQ(boxes.back(), "SAVE FAILED.  UNABLE TO/SAVE FILE./ ");

    TEST_putfile(folder, "twin.SEA0", "old twin");
    touchseason();
    EXPECT_EQ(save("TWIN"), 0);
    // Where the file system ignores case, TWIN.SEA0 and twin.SEA0 are the same file. The search
    // for a free name must therefore ignore case too, and moves on to SEA1.
    EXPECT_EQ(file("twin.SEA0"), "old twin");
    EXPECT_FALSE(file("TWIN.SEA1").empty());
}

TEST_F(SaveFiles, WarningsAndRefusalsByActiveMode) {
    ASSERT_EQ(save("MODES"), 0);
    franchise = true;
    EXPECT_EQ(save("MODES"), 2);
    EXPECT_EQ(boxes.back(), "NO SEASON/DATA TO SAVE.");
    // The second button cancels at the warning, so the load returns 2 and reads nothing into the
    // season.
    answers = {1};
    EXPECT_EQ(load("MODES.SEA0"), 2);
    EXPECT_EQ(boxes.back(), "WARNING.  THIS WILL ERASE/ANY UNSAVED FRANCHISE/INFORMATION.");
    franchise = false;
    seasonmarker = 0;
    EXPECT_EQ(SAVE_cansave(SAVEKIND_SEASON), 2);
    EXPECT_EQ(SAVE_cansave(SAVEKIND_TOURNAMENT), 2);
    // A replay does not depend on the season or tournament markers, so it can still be saved.
    EXPECT_EQ(SAVE_cansave(SAVEKIND_REPLAY), 0);
    TEST_putfile(folder, "ODD.XYZ0", "?");
    // An unknown kind is turned away with 2, not with the 4 of a file that could not be read.
    EXPECT_EQ(load("ODD.XYZ0"), 2);
    EXPECT_EQ(boxes.back(), "CAN'T LOAD/THIS FILE.");
}

// A unit that is not ready saves nothing and says so.
TEST_F(SaveFiles, UnitNotReadyIsNoSuccess) {
    struct Case { uint8_t status; bool interactive; int result; const char* box; };
    // The unit's status alone decides the result; interactive only decides whether a box is shown.
    // Status 4 gives 6 and status 2 gives 4 both ways.
    const Case cases[] = {
        {4, false, 6, nullptr},
        {2, false, 4, nullptr},
        {4, true, 6, "PLEASE DELETE NOTES/OR SELECT ANOTHER/CONTROLLER PAK."},
        {2, true, 4, "SAVE FAILED.  UNABLE TO/SAVE FILE./ "},
    };
    for (const Case& c : cases) {
        boxes.clear();
        FileCursor cursor;
        SAVE_begin(&cursor, c.interactive);
        // Set after SAVE_begin, so that the save meets an opened cursor whose unit reports this
        // status.
        cursor.status = c.status;
        EXPECT_EQ(SAVE_savekind(&cursor, 0, "NOWHERE", SAVEKIND_SEASON), c.result) << int(c.status);
        if (c.box) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back(), c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        SAVE_end(&cursor);
        EXPECT_FALSE(fs::exists(folder / "NOWHERE.SEA0"));
    }
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    EXPECT_EQ(SAVE_savekind(&cursor, 0, "NOWHERE", 11), 2);
    SAVE_end(&cursor);
}

TEST_F(SaveFiles, SettingsWriteReportsFailure) {
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    EXPECT_EQ(SAVE_writesettings(&cursor, false), 0);
    EXPECT_FALSE(file("TLVR2K SETTINGS.STG0").empty());
    SAVE_free(SAVE_settingsslot);
    // Swaps in a slot with the replay layout, so there is no settings image and the write must
    // report 4 instead of success.
    SAVE_settingsslot = SAVE_format(&savelayout_replay);   // no settings image to write
    EXPECT_EQ(SAVE_writesettings(&cursor, false), 4);
    SAVE_end(&cursor);
}

}  // namespace
