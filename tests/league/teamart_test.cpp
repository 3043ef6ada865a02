/*
 * Checks which pictures are chosen for league, extra and custom teams, and that making and
 * releasing them leaves the current font archive, the open archives and the object pool as they
 * were. The fixture installs an image type whose create routine copies the declaration and the
 * archive current at that moment into the object, so a test reads back what was asked for through
 * made() and nothing has to be drawn. Tests add custom teams, set the team ids of the two sides,
 * make the art and then compare sources and handles. The last test works without the fixture and
 * reads the igt.dat that the build wrote.
 */
#include "league/teamart.h"

#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "messages.h"
#include "mkdata/archivewriter.h"
#include "render/imageobjects.h"
#include "testfiles.h"

#include "engine/archive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t SOMEFONT = 7;  // a font archive handle that is no archive here

// What a picture object was made from, kept in its data block by the test's type routines.
struct Made {
    // Held by value, so it can still be read after the caller's declaration is gone.
    ImageDecl decl;
    uint16_t font;          // the current font archive at creation
    uint32_t fontentries;   // that archive's entry count
};

// Counted by madedestroy and reset in SetUp; it shows that a second release destroys nothing more.
int destroyed;

// Runs while the object is being made, so it sees an archive that the tested code makes current
// only for that time and puts back afterwards.
void madecreate(ObjRecord* object, const void* argument) {
    Made made{};
    made.decl = *static_cast<const ImageDecl*>(argument);
    made.font = getpicturearchive();
    // SOMEFONT is not an open archive, so its entry count is not asked for and 0 is stored.
    made.fontentries = made.font == SOMEFONT ? 0 : ARC_entrycount(made.font);
    std::memcpy(object->data, &made, sizeof made);
}

void madedestroy(ObjRecord*) { ++destroyed; }

// The reference points into the object's own data block: take what is needed from it before the
// object is destroyed.
const Made& made(const ObjRecord* object) { return *static_cast<const Made*>(object->data); }

ObjTypeTable maketable() {
    ObjTypeTable table{};
    table.objectpoolsize = 32;
    table.listpoolsize = 2;
    // The data size of sizeof(Made) is what gives madecreate room for its copy.
    table.rows[OBJTYPE_IMAGE] = {24, sizeof(Made), madecreate, madedestroy, nullptr, nullptr};
    return table;
}
const ObjTypeTable PictureTypes = maketable();

// Neither function does anything; the tests only put their addresses in currentmode to say whether
// the front end is running.
void frontendmode() {}
void othermode() {}

// With 223 file teams the extra-player team has id 223 and custom ids start at 224.
constexpr uint16_t FILETEAMS = 223;              // a full roster file
constexpr uint16_t EXTRATEAM = FILETEAMS;        // ROST_teamcount - 1
constexpr uint16_t FIRSTCUSTOM = FILETEAMS + 1;  // ROST_teamcount

// The object system with a picture type that records its declarations, the archives with "igt.dat"
// on a data disc of the test's own, a full roster file's team count and no custom teams.
class TeamArt : public ::testing::Test {
protected:
    // Memory comes up first and the archives before the objects; TearDown takes them down the
    // other way round. Globals that are changed here are saved first so other tests find them as
    // they were.
    void SetUp() override {
        static const MemStartup startup = {0, 8u << 20, 1024, 8};
        MEM_init(&startup);
        teamartservices = TeamArtServices{makepictureobject, getpicturearchive, setpicturearchive};
        root = TEST_maketempdir("teamart");
        savedlaunch = launchoptions;
        // Has to be set before the archives start, so that they look in this test's own directory.
        launchoptions.data = (root / "disc").string();
        // A table entry takes 12 bytes, so this makes an archive with a full-sized table but no
        // pictures in it.
        std::vector<uint8_t> igt = MKARC_build({}, IGT_TABLESIZE / 12);
        TEST_putfile(root, "disc/TOLVAR00/teams/igt.dat", std::string(igt.begin(), igt.end()));
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        ASSERT_NE(OBJ_init(&PictureTypes), nullptr);
        savedroster = RosterState;
        RosterState.teamcount = FILETEAMS;
        alloccustomteams(4);
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        savedmode = currentmode;
        TEAM_frontendmode = frontendmode;
        currentmode = othermode;
        // A known value that is no archive: a test that finds anything else afterwards knows the
        // current archive was not put back.
        setpicturearchive(SOMEFONT);
        destroyed = 0;
        TEST_collectmessages();
        TEST_clearmessages();
    }
    void TearDown() override {
        // The art goes first, while the object system and the picture services it needs are still
        // there.
        TEAM_releaseart();
        teamartservices = {};
        DBG_setsink(nullptr);
        currentmode = savedmode;
        TEAM_frontendmode = nullptr;
        freecustomteamarray();
        RosterState = savedroster;
        OBJ_shutdown();
        TEST_stoparchives();
        launchoptions = savedlaunch;
        // With an error code the removal reports failure without throwing, so the rest of the
        // teardown still runs.
        std::error_code error;
        fs::remove_all(root, error);
        MEM_shutdown();
    }

    // A loaded custom team; the newest has the first custom id.
    static CustomTeam* addcustom(uint16_t options, uint16_t uniform) {
        // Each new team takes the first custom id and moves the earlier ones up: after two calls
        // the team added first is FIRSTCUSTOM + 1.
        CustomTeam* team = newcustomteamslot();
        team->options = options;
        team->uniformteam = uniform;
        return team;
    }

    // True when "igt.dat" is open now (an open archive of that name is shared, not opened anew).
    static bool igtopen() {
        int opened = 0;
        // The flag tells whether this call had to open the archive. If so it was not open before,
        // and it is closed again so that asking changes nothing.
        uint16_t handle = ARC_openshared("igt.dat", IGT_TABLESIZE, &opened);
        if (opened) ARC_close(handle);
        return handle != ARC_NONE && !opened;
    }

    fs::path root;
    LaunchOptions savedlaunch;
    RosterTables savedroster;
    ModeFunction savedmode;
};

// ---- image ids ----

TEST_F(TeamArt, ImageIdsDependOnTheFrontEndAndTheCustomTeamsArtChoice) {
    addcustom(0x05, 12);                     // id FIRSTCUSTOM + 1: built on team 12
    addcustom(0x05 | CUSTOMOPT_EXTRAART, 12);  // id FIRSTCUSTOM: shows the extra-player team
    int league12 = TEAM_imageid(12);
    int extra = TEAM_imageid(EXTRATEAM);
    int missing = TEAM_imageid(TEAM_MISSINGUNIFORM);
    // The three ids must differ, or the comparisons below could not tell which team's picture was
    // chosen.
    ASSERT_NE(league12, extra);
    ASSERT_NE(league12, missing);
    ASSERT_NE(extra, missing);

    struct Row {
        const char* what;
        uint16_t teamid;
        int sameas;
    };
    const Row rows[] = {
        {"custom team on its base uniform team", FIRSTCUSTOM + 1, league12},
        {"custom team with option 0x10", FIRSTCUSTOM, extra},
        {"custom team that is not loaded", FIRSTCUSTOM + 2, missing},
    };
    for (const Row& row : rows) EXPECT_EQ(TEAM_imageid(row.teamid), row.sameas) << row.what;

    // Outside the front end the match's pictures (448 on); in it the front end's (227 on).
    for (uint16_t teamid : {uint16_t(0), uint16_t(12), EXTRATEAM, uint16_t(FIRSTCUSTOM)}) {
        currentmode = othermode;
        int match = TEAM_imageid(teamid);
        currentmode = frontendmode;
        int frontend = TEAM_imageid(teamid);
        // The two sets are 448 - 227 = 221 apart for each team tried, so a team has the same index
        // in both. The bounds below keep the front end's ids within 227 to 482.
        EXPECT_EQ(match - frontend, 448 - 227) << teamid;
        EXPECT_GE(frontend, 227) << teamid;
        EXPECT_LT(frontend, 227 + 256) << teamid;
    }
    // Without a front end mode set the front end never runs.
    TEAM_frontendmode = nullptr;
    // Both pointers are now null and therefore equal. The match's image is still expected, so
    // equality alone must not count as the front end.
    currentmode = nullptr;
    EXPECT_EQ(TEAM_imageid(12), league12);
}

TEST_F(TeamArt, EveryLeagueTeamHasPicturesOfItsOwn) {
    // Sets drop duplicates, so a size equal to the number of teams means that no two teams share a
    // picture.
    std::set<int> images;
    std::set<uint32_t> logos;
    for (uint16_t teamid = 0; teamid < LEAGUE_SLOTS; ++teamid) {
        images.insert(TEAM_imageid(teamid));
        ObjRecord* logo = TEAM_logoart(teamid);
        ASSERT_NE(logo, nullptr);
        logos.insert(made(logo).decl.source);
        // Destroyed at once, so the loop holds no more than one of the pool's 32 objects.
        OBJ_destroyunlinked(logo);
    }
    EXPECT_EQ(images.size(), size_t(LEAGUE_SLOTS));
    EXPECT_EQ(logos.size(), size_t(LEAGUE_SLOTS));
    for (uint32_t logo : logos) EXPECT_LT(logo, 672u);  // below the uniform art of "igt.dat"
}

// ---- logos ----

TEST_F(TeamArt, LogoOpensTheArchiveOnlyWhenItIsNotOpenAndRestoresTheFont) {
    // Not open: opened for the object, made current meanwhile, closed again.
    ASSERT_FALSE(igtopen());
    ObjRecord* logo = TEAM_logoart(3);
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(made(logo).font, SOMEFONT);
    // The entry count identifies the archive that was current during creation as igt.dat.
    EXPECT_EQ(made(logo).fontentries, IGT_TABLESIZE / 12);
    EXPECT_FALSE(made(logo).decl.flags & IMAGEF_COPY);
    EXPECT_EQ(made(logo).decl.layer, 3);
    // The logo is in no object list, which is why the tests release it with OBJ_destroyunlinked.
    EXPECT_EQ(logo->list, nullptr);
    EXPECT_EQ(getpicturearchive(), SOMEFONT);
    EXPECT_FALSE(igtopen());
    // Copied out now, because made() refers to data that goes with the object on the next line.
    uint32_t logo3 = made(logo).decl.source;
    OBJ_destroyunlinked(logo);

    // Open already: that archive is used and stays open.
    uint16_t igt = ARC_open("igt.dat", IGT_TABLESIZE);
    ASSERT_NE(igt, ARC_NONE);
    logo = TEAM_logoart(3);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(made(logo).font, igt);
    EXPECT_EQ(made(logo).decl.source, logo3);
    EXPECT_EQ(getpicturearchive(), SOMEFONT);
    // The archive still answers for its entries, so the logo call did not close an archive that it
    // had not opened.
    EXPECT_EQ(ARC_entrycount(igt), IGT_TABLESIZE / 12);
    EXPECT_TRUE(igtopen());
    OBJ_destroyunlinked(logo);
    ARC_close(igt);
}

TEST_F(TeamArt, CustomTeamLogoFollowsTheSameTeamChoice) {
    addcustom(0x05, 40);
    addcustom(CUSTOMOPT_EXTRAART, 40);
    struct Row {
        uint16_t teamid;
        uint16_t artteam;
    };
    // A plain custom team uses its base team 40, one with the extra-art option the extra-player
    // team, and an id that is not loaded the missing-uniform picture. This is the choice
    // TEAM_imageid makes too.
    const Row rows[] = {{FIRSTCUSTOM + 1, 40}, {FIRSTCUSTOM, EXTRATEAM}, {FIRSTCUSTOM + 5, TEAM_MISSINGUNIFORM}};
    for (const Row& row : rows) {
        ObjRecord* custom = TEAM_logoart(row.teamid);
        ObjRecord* standard = TEAM_logoart(row.artteam);
        ASSERT_TRUE(custom && standard);
        EXPECT_EQ(made(custom).decl.source, made(standard).decl.source) << row.teamid;
        OBJ_destroyunlinked(custom);
        OBJ_destroyunlinked(standard);
    }
}

TEST_F(TeamArt, LogoWithoutAFreeArchiveSlotMakesNothing) {
    std::vector<uint8_t> fill = MKARC_build({}, 1);
    TEST_putfile(root, "disc/TOLVAR00/teams/fill.dat", std::string(fill.begin(), fill.end()));
    std::vector<uint16_t> handles;
    // Opening the same name repeatedly with ARC_open takes a new slot each time, which fills the
    // table.
    for (int i = 0; i < ARC_SLOTS; ++i) handles.push_back(ARC_open("fill.dat", 12));
    for (uint16_t handle : handles) ASSERT_NE(handle, ARC_NONE);  // every slot taken
    // With no slot left igt.dat cannot be opened, so no object comes back and the current archive
    // must stay untouched.
    EXPECT_EQ(TEAM_logoart(3), nullptr);
    EXPECT_EQ(getpicturearchive(), SOMEFONT);
    for (uint16_t handle : handles) ARC_close(handle);
}

// ---- making and releasing ----

TEST_F(TeamArt, MakesFourObjectsPerTeamWithTheirPictures) {
    addcustom(0x05, 12);
    TEAM_game0()->header.teamid = 5;
    TEAM_game1()->header.teamid = FIRSTCUSTOM;
    TEAM_makeart();
    EXPECT_EQ(getpicturearchive(), SOMEFONT);
    EXPECT_FALSE(igtopen());

    struct Row {
        TeamRecord* team;
        uint16_t teamid;
        uint32_t picture;  // 224 + u
    };
    // Team 5 gives picture 229. The custom team gives 224 + 223 = 447, the extra-player team's
    // picture, although its image further down comes from its base team 12.
    const Row rows[] = {{TEAM_game0(), 5, 224 + 5}, {TEAM_game1(), FIRSTCUSTOM, 224 + EXTRATEAM}};
    std::set<uint32_t> handles;
    for (const Row& row : rows) {
        ObjRecord* objects[TEAMART_COUNT];
        for (int place = 0; place < TEAMART_COUNT; ++place) {
            handles.insert(row.team->art[place]);
            objects[place] = TEAM_artobject(row.team->art[place]);
            ASSERT_NE(objects[place], nullptr) << row.teamid << " place " << place;
            EXPECT_EQ(objects[place]->list, nullptr);
            EXPECT_EQ(made(objects[place]).decl.layer, 3);
        }
        const Made& picture = made(objects[TEAMART_PICTURE]);
        EXPECT_EQ(picture.decl.source, row.picture);
        EXPECT_EQ(picture.decl.flags, 0u);
        EXPECT_EQ(picture.font, SOMEFONT);
        const Made& copy = made(objects[TEAMART_COPY]);
        EXPECT_EQ(copy.decl.source, row.picture);
        EXPECT_EQ(copy.decl.flags, IMAGEF_COPY);
        // The copy refers to the picture object itself, so the picture has to exist before the
        // copy is made.
        EXPECT_EQ(copy.decl.sourceobject, objects[TEAMART_PICTURE]);
        const Made& logo = made(objects[TEAMART_LOGO]);
        EXPECT_NE(logo.font, SOMEFONT);
        EXPECT_EQ(logo.fontentries, IGT_TABLESIZE / 12);
        // A second logo made directly for the same team serves as the reference; it belongs to
        // this test and is destroyed here.
        ObjRecord* own = TEAM_logoart(row.teamid);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(logo.decl.source, made(own).decl.source);
        OBJ_destroyunlinked(own);
        const Made& image = made(objects[TEAMART_IMAGE]);
        EXPECT_EQ(image.decl.source, uint32_t(TEAM_imageid(row.teamid)));
        EXPECT_EQ(image.font, SOMEFONT);
    }
    // All eight handles differ and none is 0, the value that stands for no object.
    EXPECT_EQ(handles.size(), size_t(2 * TEAMART_COUNT));
    EXPECT_EQ(handles.count(0u), 0u);
    // The custom team's image is its base uniform team's.
    EXPECT_EQ(made(TEAM_artobject(TEAM_game1()->art[TEAMART_IMAGE])).decl.source, uint32_t(TEAM_imageid(12)));
    EXPECT_TRUE(TEST_nomessages());
}

TEST_F(TeamArt, ReleaseDestroysAllEightObjectsAndIsHarmlessTwice) {
    TEAM_game0()->header.teamid = 1;
    TEAM_game1()->header.teamid = 2;
    TEAM_makeart();
    uint32_t handles[2][TEAMART_COUNT];
    // Release sets the art places to 0, so the handles are saved first to check that the old ones
    // no longer lead to an object.
    std::memcpy(handles[0], TEAM_game0()->art, sizeof handles[0]);
    std::memcpy(handles[1], TEAM_game1()->art, sizeof handles[1]);

    TEAM_releaseart();
    EXPECT_EQ(destroyed, 2 * TEAMART_COUNT);
    for (int side = 0; side < 2; ++side) {
        for (int place = 0; place < TEAMART_COUNT; ++place) {
            EXPECT_EQ(TEAM_data(side)->art[place], 0u);
            EXPECT_EQ(TEAM_artobject(handles[side][place]), nullptr);
        }
    }
    // All places hold 0 by now, so a second call finds nothing to destroy and the count stays at
    // eight.
    TEAM_releaseart();
    EXPECT_EQ(destroyed, 2 * TEAMART_COUNT);
    EXPECT_TRUE(TEST_nomessages());  // no object was destroyed twice

    // The pool got every object back: a second match makes its art again.
    TEAM_makeart();
    for (int side = 0; side < 2; ++side)
        for (uint32_t handle : TEAM_data(side)->art) EXPECT_NE(TEAM_artobject(handle), nullptr);
}

TEST_F(TeamArt, HandlesOutsideTheTableNameNoObject) {
    // 0 is also what a released art place holds, so looking up such a place gives null.
    for (uint32_t handle : {0u, 9u, 0xFFFFFFFFu}) EXPECT_EQ(TEAM_artobject(handle), nullptr) << handle;
}

// ---- the data set ----

TEST(TeamArtData, TheBuildWritesIgtDatWithItsTable) {
    std::ifstream in(TOLVAR_BUILD_DIR + "/igt.dat", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The whole table must be present before its entries are read from the buffer.
    ASSERT_GE(bytes.size(), IGT_TABLESIZE);
    for (uint32_t i = 0; i < IGT_TABLESIZE / 12; ++i)
        ASSERT_TRUE(ARC_checkentry(ARC_tableentry(bytes.data(), i), bytes.size())) << i;
    // A match makes its team pictures and images from this archive: every team's are there.
    for (int team = 0; team < TEAM_ARTTEAMS; ++team) {
        // The fixture's igt.dat has no pictures, so this loop is where the presence of real ones
        // is checked, through the same index constants a match uses.
        EXPECT_GT(ARC_tableentry(bytes.data(), TEAM_PICTUREFIRST + uint32_t(team)).size, 10u) << "picture of " << team;
        EXPECT_GT(ARC_tableentry(bytes.data(), uint32_t(TEAM_IMAGEMATCH + TEAM_imageindex(team))).size, 10u)
            << "image of " << team;
    }
}

}  // namespace
