/*
 * Runs the output writer's stage, commit and abandon calls on real files in a temporary folder.
 * The calls take no handle, so the list of staged files carries over from one call to the next.
 * Each test therefore ends its last round with a commit or an abandon before it removes the
 * folder.
 */
#include "mkdata/outputs.h"

#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

static std::vector<uint8_t> bytesof(const std::string& text) { return {text.begin(), text.end()}; }

// A writer's files take their names only at the commit; until then the files of an earlier run are
// untouched, and an abandoned run leaves neither outputs nor temporaries.
TEST(MkdataOutputs, FilesAppearOnlyWhenCommitted) {
    const fs::path folder = TEST_maketempdir("mkoutputs");
    TEST_putfile(folder, "a.dat", "earlier a");
    TEST_putfile(folder, "a.dat.tmp", "left by an interrupted run");
    std::string error;

    ASSERT_TRUE(MKOUT_stage((folder / "a.dat").string(), bytesof("new a"), &error)) << error;
    // Nothing here creates the folder sub, so the writer has to.
    ASSERT_TRUE(MKOUT_stage((folder / "sub/b.dat").string(), bytesof("new b"), &error)) << error;
    EXPECT_EQ(TEST_getfile(folder, "a.dat"), "earlier a");
    EXPECT_FALSE(fs::exists(folder / "sub/b.dat"));
    MKOUT_abandon();
    EXPECT_TRUE(MKOUT_staged().empty());
    EXPECT_EQ(TEST_getfile(folder, "a.dat"), "earlier a");
    EXPECT_FALSE(fs::exists(folder / "sub/b.dat"));
    // This covers the planted a.dat.tmp too, which must not outlive the abandon.
    EXPECT_FALSE(fs::exists(folder / "a.dat.tmp"));
    EXPECT_FALSE(fs::exists(folder / "sub/b.dat.tmp"));

    ASSERT_TRUE(MKOUT_stage((folder / "a.dat").string(), bytesof("first"), &error)) << error;
    ASSERT_TRUE(MKOUT_stage((folder / "sub/b.dat").string(), bytesof("new b"), &error)) << error;
    ASSERT_TRUE(MKOUT_stage((folder / "a.dat").string(), bytesof("new a"), &error)) << error;  // written again
    // Staging a path again replaces its content and adds no entry: three calls leave two paths,
    // and the commit gives "new a", not "first".
    EXPECT_EQ(MKOUT_staged().size(), 2u);
    ASSERT_TRUE(MKOUT_commit(&error)) << error;
    EXPECT_TRUE(MKOUT_staged().empty());
    EXPECT_EQ(TEST_getfile(folder, "a.dat"), "new a");
    EXPECT_EQ(TEST_getfile(folder, "sub/b.dat"), "new b");
    EXPECT_FALSE(fs::exists(folder / "a.dat.tmp"));
    fs::remove_all(folder);
}

TEST(MkdataOutputs, UnwritablePlaceIsReported) {
    const fs::path folder = TEST_maketempdir("mkoutputs");
    // A plain file stands where the path needs a folder, so the stage itself fails and lists
    // nothing.
    TEST_putfile(folder, "file", "x");
    std::string error;
    EXPECT_FALSE(MKOUT_stage((folder / "file/below.dat").string(), bytesof("y"), &error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
    EXPECT_TRUE(MKOUT_staged().empty());
    // A temporary that cannot be renamed over a folder of the output's name fails the commit.
    fs::create_directories(folder / "taken.dat/inside");
    ASSERT_TRUE(MKOUT_stage((folder / "taken.dat").string(), bytesof("z"), &error)) << error;
    EXPECT_FALSE(MKOUT_commit(&error));
    EXPECT_NE(error.find("taken.dat"), std::string::npos) << error;
    // After a failed commit the abandon is still due, and no temporary may remain.
    MKOUT_abandon();
    EXPECT_FALSE(fs::exists(folder / "taken.dat.tmp"));
    fs::remove_all(folder);
}
