/*
 * Exercises the PLAT file calls against real files in a temporary folder, mostly through paths
 * with backslashes and the wrong letter case. Each test builds its files with exact names, makes
 * the calls with other spellings, then checks the outcome through the standard filesystem library,
 * so a wrongly resolved name shows up as a missing or additional entry. The checks run from path
 * resolution through descriptor calls and folder operations to listing and whole-file replacement.
 * Within a test the steps build on each other, since later checks rely on files that earlier ones
 * left behind.
 */
#include "platform/files.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class PlatFiles : public ::testing::Test {
protected:
    // The folder name joins the test name and a random number, so tests running at the same time
    // don't share files. Removing the folder before creating it guarantees an empty start, which
    // the exact listings from names() depend on.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("tolvar_files_") + info->name() + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The trailing slash lets tests append a relative path directly.
        base = root.string() + "/";
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the folder goes away
    // then too.
    void TearDown() override { fs::remove_all(root); }

    void put(const std::string& relative, const std::string& content) { TEST_putfile(root, relative, content); }
    std::string get(const std::string& relative) { return TEST_getfile(root, relative); }
    // Lists one level only, without "." and "..". Directory order is unspecified, hence the sort;
    // it compares bytes, so capitals come before small letters.
    std::vector<std::string> names(const std::string& relative = "") {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root / relative)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root;
    std::string base;
};

TEST_F(PlatFiles, ResolvePathFindsMixedCaseNamesAndKeepsMissingOnes) {
    put("ROSTERS/RostData.DAT", "r");
    put("sponsors/Stadium/ad.dat", "s");
    put("Mix/File.TXT", "upper");
    put("Mix/file.txt", "lower");
    fs::create_directories(root / "deep/Deeper");

    // Both paths are relative to base. In the last row "SPONSORS" becomes "sponsors", but "gone"
    // doesn't exist, so "STADIUM" keeps its capitals although sponsors/Stadium is there.
    struct Row {
        const char* given;
        const char* expected;
    };
    const Row rows[] = {
        {"rosters\\rostdata.dat", "ROSTERS/RostData.DAT"},
        {"ROSTERS\\ROSTDATA.DAT", "ROSTERS/RostData.DAT"},
        {"Rosters/RostData.dat", "ROSTERS/RostData.DAT"},
        {"SPONSORS\\STADIUM\\AD.DAT", "sponsors/Stadium/ad.dat"},
        {"rosters\\", "ROSTERS/"},
        {"DEEP\\deeper\\", "deep/Deeper/"},
        // Exact matches win over other spellings in the same folder.
        {"mix\\file.txt", "Mix/file.txt"},
        {"MIX\\File.TXT", "Mix/File.TXT"},
        // Missing components, and everything below one, are kept as given.
        {"rosters\\NEW.DAT", "ROSTERS/NEW.DAT"},
        {"Nothere\\ROSTERS\\x.dat", "Nothere/ROSTERS/x.dat"},
        {"SPONSORS\\gone\\STADIUM", "sponsors/gone/STADIUM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(PLAT_resolvepath(base + row.given), base + row.expected);
    }
    // Several spellings and no exact one: the smallest name, whatever order the folder lists.
    EXPECT_EQ(PLAT_resolvepath(base + "MIX\\FILE.TXT"), base + "Mix/File.TXT");
    // "file.TXT" matches neither File.TXT nor file.txt exactly; "F" sorts before "f", so File.TXT
    // is chosen.
    EXPECT_EQ(PLAT_resolvepath(base + "mix\\file.TXT"), base + "Mix/File.TXT");
    // Relative paths resolve against the current folder without gaining a prefix.
    EXPECT_EQ(PLAT_resolvepath("no_such_tolvar_folder\\X.DAT"), "no_such_tolvar_folder/X.DAT");
}

TEST_F(PlatFiles, OpenReadWriteAndMapThroughMixedCaseNames) {
    put("Data/Holding.DAT", "0123456789");
    int fd = PLAT_open((base + "DATA\\holding.dat").c_str(), PLATFILE_READ | PLATFILE_WRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PLAT_filesize(fd), 10);

    char buffer[16] = {};
    // The arguments after the buffer are length, then offset: 4 bytes from offset 3 give "3456".
    EXPECT_EQ(PLAT_pread(fd, buffer, 4, 3), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(PLAT_pread(fd, buffer, 16, 8), 2);  // short at the end
    EXPECT_EQ(PLAT_pread(fd, buffer, 4, 100), 0);
    // The file holds 10 bytes, so writing 2 at offset 12 leaves bytes 10 and 11 as zeros and makes
    // the size 14.
    EXPECT_EQ(PLAT_pwrite(fd, "AB", 2, 12), 2);   // past the end: the gap is zeros
    EXPECT_EQ(PLAT_filesize(fd), 14);
    EXPECT_TRUE(PLAT_sync(fd));

    const void* view = PLAT_mapfile(fd, 14);
    ASSERT_NE(view, nullptr);
    // The zeros in the gap would end a string comparison early, so all 14 bytes are compared as
    // memory.
    EXPECT_EQ(std::memcmp(view, "0123456789\0\0AB", 14), 0);
    PLAT_unmapfile(const_cast<void*>(view), 14);
    EXPECT_TRUE(PLAT_close(fd));

    // Creation modes.
    EXPECT_LT(PLAT_open((base + "data\\HOLDING.DAT").c_str(), PLATFILE_WRITE | PLATFILE_CREATE | PLATFILE_EXCLUSIVE), 0);
    EXPECT_EQ(PLAT_lasterror(), EEXIST);
    EXPECT_LT(PLAT_open((base + "data\\missing.dat").c_str(), PLATFILE_READ), 0);
    EXPECT_EQ(PLAT_lasterror(), ENOENT);
    EXPECT_LT(PLAT_open((base + "data").c_str(), PLATFILE_READ), 0);  // a folder is not a file
    // Without PLATFILE_CREATE this has to find the existing Holding.DAT; the size of 0 then shows
    // that its 14 bytes were dropped.
    fd = PLAT_open((base + "data\\HOLDING.DAT").c_str(), PLATFILE_WRITE | PLATFILE_TRUNCATE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PLAT_filesize(fd), 0);
    PLAT_close(fd);
    EXPECT_EQ(PLAT_mapfile(-1, 10), nullptr);
}

TEST_F(PlatFiles, FolderOperations) {
    EXPECT_TRUE(PLAT_makedirs((base + "a\\b\\c\\").c_str()));
    EXPECT_TRUE(PLAT_makedirs((base + "A\\B\\C").c_str()));  // already there, under another case
    EXPECT_TRUE(PLAT_isdirectory((base + "A\\b\\C").c_str()));
    // A second folder "C" beside "c" would show up here.
    EXPECT_EQ(names("a/b"), std::vector<std::string>{"c"});
    put("a/File.Sav", "12345");
    EXPECT_FALSE(PLAT_makedirs((base + "a\\file.sav\\x").c_str()));  // a file stands in the way

    EXPECT_TRUE(PLAT_exists((base + "A\\FILE.SAV").c_str()));
    EXPECT_FALSE(PLAT_isdirectory((base + "A\\FILE.SAV").c_str()));
    // The source is found under another case, while the target doesn't exist yet and so keeps the
    // spelling given.
    EXPECT_TRUE(PLAT_rename((base + "a\\FILE.SAV").c_str(), (base + "a\\b\\moved.sav").c_str()));
    EXPECT_EQ(get("a/b/moved.sav"), "12345");
    EXPECT_FALSE(PLAT_exists((base + "a\\file.sav").c_str()));
    EXPECT_TRUE(PLAT_delete((base + "A\\B\\MOVED.SAV").c_str()));
    // The same call again: the file is already gone, so it fails with ENOENT.
    EXPECT_FALSE(PLAT_delete((base + "A\\B\\MOVED.SAV").c_str()));
    EXPECT_EQ(PLAT_lasterror(), ENOENT);

    EXPECT_TRUE(PLAT_writable(base.c_str()));
    EXPECT_FALSE(PLAT_writable((base + "missing").c_str()));
    uint64_t bytes = 0;
    EXPECT_TRUE(PLAT_freespace((base + "A").c_str(), &bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(PLAT_freespace((base + "missing").c_str(), &bytes));
}

TEST_F(PlatFiles, ListingReportsEveryEntryWithSizes) {
    put("Save/one.SEA", "1234");
    // An empty file with two dots inside its name must be listed as an ordinary file, unlike "..".
    put("Save/a..b", "");
    fs::create_directories(root / "Save/sub");
    std::vector<PlatDirEntry> entries;
    ASSERT_TRUE(PLAT_listdir((base + "save\\").c_str(), &entries));
    std::vector<std::string> seen;
    for (const PlatDirEntry& entry : entries) {
        seen.push_back(entry.name);
        // "." and ".." are expected in the listing and count as folders.
        bool folder = entry.name == "sub" || entry.name == "." || entry.name == "..";
        EXPECT_EQ(entry.directory, folder) << entry.name;
        if (entry.name == "one.SEA") {
            EXPECT_EQ(entry.size, 4u);
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "a..b", "one.SEA", "sub"}));
    EXPECT_FALSE(PLAT_listdir((base + "nothere").c_str(), &entries));
}

TEST_F(PlatFiles, WriteFileSafelyReplacesWholeFilesOrNothing) {
    // A new file, then a replacement under another spelling of its name: the existing file is the
    // one replaced, and no temporary file stays behind.
    ASSERT_TRUE(PLAT_writefilesafely((base + "Settings.DAT").c_str(), "first", 5));
    EXPECT_EQ(get("Settings.DAT"), "first");
    // The directory listing two lines below proves that no second file named SETTINGS.dat
    // appeared.
    ASSERT_TRUE(PLAT_writefilesafely((base + "SETTINGS.dat").c_str(), "second!", 7));
    EXPECT_EQ(get("Settings.DAT"), "second!");
    EXPECT_EQ(names(), std::vector<std::string>{"Settings.DAT"});
    // A null pointer is accepted with length 0 and still creates the file.
    ASSERT_TRUE(PLAT_writefilesafely((base + "empty").c_str(), nullptr, 0));
    EXPECT_EQ(fs::file_size(root / "empty"), 0u);

    struct Row {
        const char* name;
        int64_t failafter;   // -1: no injected fault
        const char* target;  // relative to the folder
    };
    const Row rows[] = {
        {"write fails at once", 0, "Settings.DAT"},
        {"write fails part-way", 3, "Settings.DAT"},
        {"folder missing", -1, "nothere/Settings.DAT"},
        {"a folder stands at the name", -1, "Taken"},
    };
    // The subfolder keeps Taken from being empty, and the loop checks that it survives the failed
    // write.
    fs::create_directories(root / "Taken/inside");
    const std::string big(100000, 'x');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PLAT_failnextsafewrite(row.failafter);
        EXPECT_FALSE(PLAT_writefilesafely((base + row.target).c_str(), big.data(), big.size()));
        EXPECT_NE(PLAT_lasterror(), 0);
        // After every failure the old content must be intact, and the listing must show no
        // leftover temporary file.
        EXPECT_EQ(get("Settings.DAT"), "second!");
        EXPECT_EQ(names(), (std::vector<std::string>{"Settings.DAT", "Taken", "empty"}));
        EXPECT_TRUE(fs::is_directory(root / "Taken/inside"));
    }
    PLAT_failnextsafewrite(-1);
    // The injected fault is used up by one call.
    PLAT_failnextsafewrite(2);
    // Two identical calls: the first consumes the fault and fails, the second succeeds without any
    // reset between them.
    EXPECT_FALSE(PLAT_writefilesafely((base + "Settings.DAT").c_str(), "third", 5));
    EXPECT_TRUE(PLAT_writefilesafely((base + "Settings.DAT").c_str(), "third", 5));
    EXPECT_EQ(get("Settings.DAT"), "third");
}

}  // namespace
