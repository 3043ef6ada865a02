// Roster files: refused when they break the format, refused names, the editor's commit and its
// stamp, safe writes, the file listing and the extra players.
#include "league/depthchart.h"
#include "league/roster_fixture.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The file starts with a table of 12-byte entries. The first word of an entry is where its data
// begins, and the word at +4 is the length of that data.
uint32_t entryoffset(const std::string& bytes, uint32_t entry) { return TEST_getword(bytes, entry * 12); }

class RosterFile : public RosterTest {
protected:
    RosterFile() : RosterTest({.prefix = "tolvar-rosterfile-", .settings = true}) {}
};

// Each case breaks one rule of the format in an otherwise good file and expects its own reason in
// the message, so a refusal for some other cause does not pass.
TEST_F(RosterFile, DamagedFilesAreRefusedWithAClearMessage) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    // The cases address the table directly: entry 0 is the team table, entry 1 the players of one
    // team, entry 224 the extra players and entry 225 the header.
    const Case cases[] = {
        {"an oversized team entry", [](std::string& b) { TEST_setword(b, 1 * 12 + 4, 56 * ROSTF_ELEMENTSIZE); },
         "HAS 56 PLAYERS, MORE THAN 55"},
        {"too many extra players", [](std::string& b) {
             // The entry is first pointed at the data of entry 1, so that 129 elements from there
             // still lie inside the file. The count limit then refuses it, not the bounds check.
             TEST_setword(b, 224 * 12, entryoffset(b, 1));
             TEST_setword(b, 224 * 12 + 4, 129 * ROSTF_ELEMENTSIZE);
         },
         "EXTRA PLAYERS, MORE THAN 128"},
        {"an id out of range",
         [](std::string& b) {
             // Skips three whole team records and the header of the fourth to reach that team's
             // first id. Stored low byte first, 0x60 and 0xEA make 0xEA60, which is 60000 and far
             // above the player ids in use.
             size_t at = entryoffset(b, 0) + 3 * TEAM_ENTRYSIZE + TEAM_HEADERSIZE;
             b[at] = char(0x60);
             b[at + 1] = char(0xEA);
         },
         "IS NOT BELOW THE PLAYER COUNT"},
        {"an id naming another team's player",
         [](std::string& b) { b[entryoffset(b, 0) + 5 * TEAM_ENTRYSIZE + TEAM_HEADERSIZE] ^= 1; }, "DOES NOT NAME"},
        {"a truncated table", [](std::string& b) { b.resize(2000); }, "TOO SHORT FOR THE ENTRY TABLE"},
        {"a truncated file", [](std::string& b) { b.resize(b.size() - 10); }, "LIES OUTSIDE THE FILE"},
        {"a broken team table", [](std::string& b) { TEST_setword(b, 4, 223 * TEAM_ENTRYSIZE - 100); },
         "NOT A WHOLE NUMBER OF TEAMS"},
        {"too few teams", [](std::string& b) { TEST_setword(b, 4, 10 * TEAM_ENTRYSIZE); }, "TEAM COUNT 10"},
        {"a broken element size", [](std::string& b) { TEST_setword(b, 2 * 12 + 4, 3 * ROSTF_ELEMENTSIZE + 1); },
         "NOT A WHOLE NUMBER OF ELEMENTS"},
        {"a short header", [](std::string& b) { TEST_setword(b, 225 * 12 + 4, 35); }, "HEADER SIZE 35"},
        {"an offset beyond the file", [](std::string& b) { TEST_setword(b, 224 * 12, 0xFFFFFF00u); }, "LIES OUTSIDE"},
        {"header counts that disagree", [](std::string& b) { TEST_setword(b, entryoffset(b, 225) + 24, 7); },
         "DISAGREE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, since the damage is done in place and would otherwise add up
        // from case to case.
        std::string bytes = shipped;
        c.damage(bytes);
        TEST_putfile(folder, "rosters/BAD.DAT", bytes);
        // Without this, messages from the case before would be counted in the exact counts of one
        // below.
        TEST_clearmessages();
        EXPECT_FALSE(ROST_open("BAD.DAT"));
        EXPECT_FALSE(ROST_isopen());
        EXPECT_EQ(TEST_messageswith("ROSTER FILE BAD.DAT REFUSED"), 1u);
        EXPECT_EQ(TEST_messageswith(c.reason), 1u);
    }
    // The good file still opens afterwards.
    EXPECT_TRUE(ROST_open("ROSTDATA.DAT"));
}

TEST_F(RosterFile, NamesWithPathsAreRefused) {
    const char* const bad[] = {"../ROSTDATA.DAT", "rosters/ROSTDATA.DAT", "..\\X", "A\\B", "C:X", "..", ""};
    // With an edit running, the false results in the loop come from the names and not from there
    // being nothing to write.
    ASSERT_TRUE(beginrosteredit());
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ROST_nameok(name));
        EXPECT_FALSE(ROST_writefile(name, ".DAT", false));
        EXPECT_FALSE(ROST_deletefile(name, ".DAT"));
        EXPECT_FALSE(ROST_editload(name));
    }
    // This path leads back to the good file itself, so it is the form of the name that is refused,
    // wherever the path ends.
    EXPECT_FALSE(ROST_open("../rosters/ROSTDATA.DAT"));
    EXPECT_TRUE(ROST_nameok("CURRENT"));
    EXPECT_FALSE(fs::exists(folder / "ROSTDATA.DAT"));
}

TEST_F(RosterFile, CommittingTheDefaultRosterWritesCurrentAndKeepsRostdata) {
    ASSERT_TRUE(beginrosteredit());
    // The temporary file exists only while the edit is open; a successful commit must remove it,
    // as checked below.
    EXPECT_TRUE(fs::exists(folder / "rosters/__TEMP__.TMP"));
    PlayerEntry* players = getrosterplayers();
    std::snprintf(players[0].name, sizeof players[0].name, "Z EDITED");
    ASSERT_TRUE(endrosteredit(true));
    EXPECT_TRUE(file("ROSTDATA.DAT") == shipped);
    EXPECT_FALSE(fs::exists(folder / "rosters/__TEMP__.TMP"));
    std::string current = file("CURRENT.DAT");
    ASSERT_FALSE(current.empty());
    EXPECT_STREQ(ROST_currentname(), "CURRENT");

    // The written bytes go through the same format check, which also fills the view with the
    // header and the entry offsets used below.
    RosterFileView view;
    char error[256];
    ASSERT_TRUE(ROSTF_check(reinterpret_cast<const uint8_t*>(current.data()), current.size(), "CURRENT.DAT", &view,
                            error, sizeof error))
        << error;
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    // tm_year counts from 1900 and tm_mon from 0, while the header holds plain calendar values:
    // 124 and 2 stand for 2024 and month 3.
    EXPECT_EQ(view.header.year, local.tm_year + 1900);
    EXPECT_EQ(view.header.month, local.tm_mon + 1);
    EXPECT_EQ(view.header.day, local.tm_mday);
    EXPECT_EQ(view.header.charts, 1);
    // "DATE" in the settings holds the written header.
    uint8_t date[ROSTF_HEADERSIZE];
    ASSERT_TRUE(SAVE_readblock(date, SAVE_settingsslot, "DATE"));
    EXPECT_EQ(0, std::memcmp(date, current.data() + view.offset[ROSTF_HEADERENTRY], ROSTF_HEADERSIZE));
    // The game's roster file is now CURRENT, with the edit and all 31 charts.
    EXPECT_STREQ(ROST_player(0)->name, "Z EDITED");
    EXPECT_EQ(0, std::memcmp(DEPTH_leaguecharts(), current.data() + view.offset[ROSTF_CHARTSENTRY], ROSTF_CHARTSSIZE));
    DepthChart chart;
    // Slots count from 0, so 30 is the last of the 31 charts.
    EXPECT_TRUE(TEAM_getinfoslot(30, chart));
}

TEST_F(RosterFile, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(beginrosteredit());
    ASSERT_TRUE(ROST_writefile("KEEP", ".DAT", false));
    std::string before = file("KEEP.DAT");
    // The edit makes the new contents differ from the sated file; with equal contents the
    // comparisons below could not tell a kept file from a rewritten one.
    getrosterplayers()[5].jersey = 77;
    // Only the next safe write fails, which is why ROST_saveas further down succeeds without any
    // reset.
    PLAT_failnextsafewrite(1000);
    TEST_clearmessages();
    EXPECT_FALSE(ROST_writefile("KEEP", ".DAT", false));
    EXPECT_EQ(TEST_messageswith("NOT WRITTEN"), 1u);
    EXPECT_TRUE(file("KEEP.DAT") == before);
    EXPECT_TRUE(ROST_saveas("KEEP.XYZ"));  // cut at the point, written as KEEP.DAT
    EXPECT_FALSE(file("KEEP.DAT") == before);
}

TEST_F(RosterFile, OnlyFilesOfOurLeagueAreOffered) {
    std::string other = shipped;
    size_t name = entryoffset(other, 0) + 1;
    // Nine bytes are the eight letters and the closing zero. They overwrite the first team's name
    // in place, so the file keeps its length and is still well formed, but belongs to another
    // league.
    std::memcpy(other.data() + name, "Nobodies", 9);
    TEST_putfile(folder, "rosters/OTHER.DAT", other);
    TEST_putfile(folder, "rosters/mine.dat", shipped);
    TEST_putfile(folder, "rosters/EMPTY.DAT", "");
    // Four files are in the folder. OTHER.DAT has the wrong team name and EMPTY.DAT has no
    // contents, which leaves ROSTDATA.DAT and mine.dat.
    EXPECT_EQ(ROST_countfiles(), 2);
    char shortname[64], fullname[512];
    ASSERT_TRUE(ROST_filebyindex(1, shortname, sizeof shortname, fullname, sizeof fullname));
    // The listed name is in capitals and without its extension, though the file is mine.dat on
    // disk.
    EXPECT_STREQ(shortname, "MINE");
    EXPECT_FALSE(ROST_filebyindex(2, shortname, sizeof shortname, fullname, sizeof fullname));
    EXPECT_GT(ROST_validfile((folder / "rosters/ROSTDATA.DAT").string().c_str()), 0u);
    EXPECT_EQ(ROST_validfile((folder / "rosters/OTHER.DAT").string().c_str()), 0u);
    EXPECT_EQ(ROST_filesize(0), other.size());  // EMPTY.DAT is skipped
}

TEST_F(RosterFile, ExtraPlayersAreAddedAndDeletedInPlace) {
    ASSERT_TRUE(beginrosteredit());
    int used = countcreatedplayers();
    uint32_t extras = ROST_header().extracount;
    ASSERT_EQ(uint32_t(used), extras);
    PlayerEntry created = getrosterplayers()[0];
    std::snprintf(created.name, sizeof created.name, "C MADE");
    while (ROST_header().extracount < ROSTF_EXTRAMAX) ASSERT_EQ(addcreatedplayer(created), 1);
    // The two calls report a full list differently: addcreatedplayer returns 0,
    // copytocreatedplayer returns 255.
    EXPECT_EQ(addcreatedplayer(created), 0);
    EXPECT_EQ(copytocreatedplayer(0), 255);
    uint16_t second = createdplayerid(1);
    // Copied into a string before the deletion, because the entries after the deleted one move
    // down and overwrite their old places.
    std::string third = getrosterplayers()[createdplayerid(2)].name;
    deletecreatedplayer(second);
    EXPECT_EQ(ROST_header().extracount, ROSTF_EXTRAMAX - 1);
    EXPECT_EQ(third, getrosterplayers()[second].name);
    // Closing the gap frees the last place, which must be emptied so that no second copy of the
    // last player remains there.
    EXPECT_TRUE(PLAYER_isempty(getrosterplayers()[createdplayerid(ROSTF_EXTRAMAX - 1)]));
    // Written and read back, the file keeps the count.
    ASSERT_TRUE(ROST_writefile("TEMP", ".DAT", false));
    ASSERT_TRUE(ROST_loadall("TEMP", ".DAT", false));
    EXPECT_EQ(countcreatedplayers(), int(ROSTF_EXTRAMAX - 1));
}

// Ids are positions in the player array, so removing one entry moves every later player down and
// each list that names them must follow.
TEST_F(RosterFile, DeletingAPlayerRenumbersEveryList) {
    ASSERT_TRUE(beginrosteredit());
    TeamEntry* teams = ROST_teamtable();
    int count0 = ROST_count(teams[0].ids);
    uint16_t team1first = teams[1].ids[0];
    std::string next = getrosterplayers()[3].name;
    deleterosterplayer(2);
    EXPECT_EQ(ROST_count(teams[0].ids), count0 - 1);
    // Slot 2 now holds the player who had id 3: the list closed up by one slot and his id fell
    // from 3 to 2.
    EXPECT_EQ(teams[0].ids[2], 2);
    EXPECT_EQ(next, getrosterplayers()[2].name);
    // Team 1 lost nobody, but its players come after the deleted one, so its ids fall by one as
    // well.
    EXPECT_EQ(teams[1].ids[0], team1first - 1);
    ASSERT_TRUE(ROST_writefile("TEMP", ".DAT", false));
    EXPECT_TRUE(ROST_loadall("TEMP", ".DAT", false));
}

TEST_F(RosterFile, ReleasingAPlayerCompactsTheLeaguesChartAndStoresIt) {
    ASSERT_TRUE(beginrosteredit());
    RosterBlock* block = ROST_attach(SAVE_settingsslot);
    ASSERT_NE(block, nullptr);
    // A failed ASSERT returns from the test at once; the destructor still releases the attached
    // block on that path.
    struct Releaser {
        ~Releaser() { ROST_release(SAVE_settingsslot); }
    } releaser;
    auto team = std::make_unique<TeamRecord>();
    std::memset(team.get(), 0, sizeof(TeamRecord));
    team->header.teamid = 0;
    copyteamplayerids(0, team->ids);
    std::memset(team->players, 255, sizeof team->players);
    copyplayersbyid(team->ids, team->players);
    team->depth = *DEPTH_leagueslot(0);
    // The block starts with the same chart and ids as the team record, so the comparisons at the
    // end show that the release updated the block too.
    block->teams[0].chart = team->depth;
    std::copy(std::begin(team->ids), std::end(team->ids), block->teams[0].ids);
    DepthChart expected = team->depth;
    // The expected chart is worked out on a copy with slot 2 taken out, leaving the team's own
    // chart for releaserosterplayer to change.
    DEPTH_posbits(expected, 2, true);
    ASSERT_NE(0, std::memcmp(&expected, &team->depth, sizeof expected));  // slot 2 stood in the chart
    int count = ROST_count(team->ids);
    uint16_t third = team->ids[3];

    releaserosterplayer(*team, 2, 255);
    EXPECT_EQ(ROST_count(team->ids), count - 1);
    // The player from slot 3 moves into slot 2, and his id also drops by one because the released
    // player's entry left the array before his.
    EXPECT_EQ(team->ids[2], third - 1);
    EXPECT_EQ(0, std::memcmp(block->teams[0].ids, team->ids, sizeof team->ids));
    EXPECT_EQ(0, std::memcmp(&block->teams[0].chart, &expected, sizeof expected));
    EXPECT_EQ(0, std::memcmp(DEPTH_leagueslot(0), &expected, sizeof expected));
}

}  // namespace
