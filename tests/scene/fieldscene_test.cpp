// The field set-up: the surface choice over weather, turf, roof and the themed grounds, the sky
// choice, the placement exchange, and whole match starts over the data set the build wrote (the
// stadium, surface, layers, end zones and logo; sky and precipitation by roof and weather; the
// placement spots; the wind redraw at stadium 8).
#include "scene/fieldscene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <algorithm>
#include <deque>

#include "engine/animids.h"
#include "engine/environment.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/match_fixture.h"
#include "frontend/usersettings.h"
#include "render/accelbackend.h"
#include "render/background.h"
#include "render/pixformat.h"
#include "engine/animstate.h"
#include "render/sceneservices.h"
#include "render/sprite.h"
#include "render/vram.h"
#include "render/vram_fixture.h"
#include "render/views.h"
#include "modes/situation.h"
#include "scene/animsets.h"
#include "scene/grids.h"
#include "scene/groundmarks.h"
#include "scene/modelentries.h"
#include "scene/playermodels.h"

namespace {

TEST(FieldChoice, SurfaceByWeatherTurfRoofAndTheme)
{
    struct Case {
        int stadium;
        uint16_t weather;
        bool turf, covered;
        uint32_t entry, companion;
        int row;
        WearTable wear;
        int32_t traction;
        uint8_t alpha;
        int surfaceclass;
    };
    const Case cases[] = {
        {0, WEATHER_FAIR, false, false, 565, 568, 0, WEARTABLE_GRASS, 0x10000, 178, 1},
        {4, WEATHER_WINDY, false, false, 566, 568, 1, WEARTABLE_GRASS, 0x10000, 178, 1},
        {5, WEATHER_RAINY, false, false, 575, 576, 5, WEARTABLE_WET, 0xC000, 102, 1},
        {6, WEATHER_SNOWY, false, false, 569, 572, 6, WEARTABLE_SNOW, 0xA000, 153, 2},
        {2, WEATHER_FAIR, true, false, 579, 580, 11, WEARTABLE_TURF, 0x10000, 255, 3},
        // Rain on turf keeps the dry turf and lowers the traction.
        {2, WEATHER_RAINY, true, false, 579, 580, 11, WEARTABLE_TURF, 0xC000, 255, 3},
        {7, WEATHER_SNOWY, true, false, 582, 584, 13, WEARTABLE_SNOWTURF, 0xA000, 191, 4},
        // A roof keeps the dry surface, the full traction and the dry alpha.
        {3, WEATHER_RAINY, true, true, 577, 580, 9, WEARTABLE_TURF, 0x10000, 255, 3},
        {9, WEATHER_SNOWY, false, true, 565, 568, 0, WEARTABLE_GRASS, 0x10000, 178, 1},
        // The themed grounds: their own pair, the snow wear table, variant 0; the night and snow
        // variants of a ground count as the ground.
        {41, WEATHER_FAIR, false, false, 586, 587, 15, WEARTABLE_SNOW, 0x10000, 178, 0},
        {51, WEATHER_RAINY, false, false, 606, 607, 25, WEARTABLE_SNOW, 0xC000, 102, 0},
        {41 + 55, WEATHER_SNOWY, false, false, 586, 587, 15, WEARTABLE_SNOW, 0xA000, 153, 0},
    };
    for (const Case& c : cases) {
        const SurfaceChoice s = FIELD_choosesurface(c.stadium, c.weather, c.turf, c.covered);
        EXPECT_EQ(s.entry, c.entry) << c.stadium;
        EXPECT_EQ(s.companion, c.companion) << c.stadium;
        EXPECT_EQ(s.colourrow, c.row) << c.stadium;
        EXPECT_EQ(s.wear, c.wear) << c.stadium;
        EXPECT_EQ(s.traction, c.traction) << c.stadium;
        EXPECT_EQ(s.alpha, c.alpha) << c.stadium;
        EXPECT_EQ(FIELD_surfaceclass(s.entry), c.surfaceclass) << c.stadium;
        EXPECT_TRUE(s.fade);
    }
    const SurfaceChoice grass = FIELD_choosesurface(0, WEATHER_FAIR, false, false);
    EXPECT_EQ(grass.colour[0], 166);
    EXPECT_EQ(grass.colour[2], 157);
}

TEST(FieldChoice, SkyByWeatherAndNight)
{
    struct Case {
        uint16_t weather;
        bool night, open;
        uint32_t entry;
        uint8_t colour[3];
    };
    const Case cases[] = {
        {WEATHER_FAIR, false, true, 53, {140, 173, 222}},  {WEATHER_RAINY, false, true, 54, {49, 49, 57}},
        {WEATHER_WINDY, false, true, 55, {148, 164, 215}}, {WEATHER_SNOWY, false, true, 56, {181, 198, 198}},
        {WEATHER_RAINY, true, true, 58, {13, 14, 33}},     {WEATHER_SNOWY, true, true, 58, {13, 14, 33}},
        {WEATHER_FAIR, true, true, 57, {0, 0, 0}},         {WEATHER_RAINY, false, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SkyChoice s = FIELD_choosesky(c.weather, c.night, c.open);
        EXPECT_EQ(s.open, c.open);
        EXPECT_EQ(s.entry, c.entry) << c.weather << c.night;
        EXPECT_EQ(0, std::memcmp(s.colour, c.colour, 3)) << c.weather << c.night;
    }
}

// A scripted peer: each receive takes the next answer (a byte count, 0 nothing yet, negative failure).
struct Peer {
    std::deque<int32_t> answers;
    uint32_t now = 0;
    int32_t sent = 0;
    bool escape = false;
};
Peer peer;
const PlacementIo peerio = {
    [](const void*, uint32_t size) { return peer.sent += int32_t(size), int32_t(size); },
    [](void* data, uint32_t size) {
        int32_t n = peer.answers.empty() ? 0 : peer.answers.front();
        if (!peer.answers.empty()) peer.answers.pop_front();
        if (n > 0) std::memset(data, 0xAB, std::min<uint32_t>(uint32_t(n), size));
        peer.now += 100;
        return n;
    },
    []() { return int32_t(0); },
    []() { return int32_t(peer.escape); },
    []() { return peer.now; },
};

TEST(FieldPlacement, OnlyTheWholeTableIsTaken)
{
    struct Case {
        const char* what;
        bool host;
        std::deque<int32_t> answers;
        bool escape;
        int32_t result;
    };
    const Case cases[] = {
        {"host, the table after a wait", true, {0, 0, 192}, false, 192},
        {"client", false, {192}, false, 192},
        {"a short receive", false, {0, 100}, false, PLACEMENT_FAILED},
        {"a failed receive", true, {-3}, false, PLACEMENT_FAILED},
        {"escape", false, {}, true, PLACEMENT_FAILED},
        {"time out", false, {}, false, PLACEMENT_FAILED},
    };
    for (const Case& c : cases) {
        peer = Peer{c.answers, 0, 0, c.escape};
        uint8_t table[PLACEMENT_BYTES];
        std::memset(table, 0x11, sizeof table);
        EXPECT_EQ(FIELD_exchangeplacement(table, c.host, peerio), c.result) << c.what;
        EXPECT_EQ(peer.sent, c.host ? 192 : 0) << c.what;
        const uint8_t expected = c.result == 192 ? 0xAB : 0x11;
        for (uint8_t b : table) ASSERT_EQ(b, expected) << c.what;
        if (std::string(c.what) == "time out") {
            EXPECT_GT(peer.now, 15000u);
        }
    }
}

class FieldScene : public MatchWorld {
protected:
    // The texture manager on a recording device, so the art makes textures.
    void SetUp() override
    {
        MatchWorld::SetUp();
        renderkind = RENDERKIND_GLIDE;
        initpixformats(RENDERKIND_GLIDE);
        devicerecord = DeviceRecord{};
        setvramdevice(RENDERKIND_GLIDE, &recordingdevice);
        ASSERT_EQ(inittextures(0x400000), 1);
    }
    void TearDown() override
    {
        endmatch();
        killtextures();
        setvramdevice(RENDERKIND_GLIDE, nullptr);
        MatchWorld::TearDown();
    }
    // Starts the match's loading with the conditions set; true once the start has run.
    bool start(uint16_t stadium, uint16_t weather, uint16_t night)
    {
        STAD_id = stadium;
        ENV_weather = weather;
        ENV_night = night;
        currentmode = GAME_start;
        return rununtil([]() { return currentmode != GAME_start; }, 5);
    }
    static int count(uint8_t kind)
    {
        int n = 0;
        for (ObjRecord* o = GAME_objectlist()->first; o; o = o->next)
            if (o->type == OBJTYPE_BACKGROUND && (static_cast<BgInstance*>(o->data)->kind & 0x7F) == kind) n++;
        return n;
    }
};

TEST_F(FieldScene, AnOpenStadiumInRainHasItsSkyRainAndWetField)
{
    ASSERT_TRUE(start(5, WEATHER_RAINY, 0));
    const FieldSceneObjects f = FIELD_objects();
    for (ObjRecord* o : {f.stadium, f.surface, f.companion, f.fade, f.wear, f.nearzone, f.farzone, f.logo})
        EXPECT_NE(o, nullptr);
    EXPECT_EQ(FIELD_surface().entry, 575u);
    EXPECT_EQ(gamestate.groundfriction, 0xC000);
    EXPECT_EQ(count(BG_SKY), 1);
    EXPECT_EQ(count(BG_RAIN), 1);
    EXPECT_EQ(count(BG_SNOW), 1);
    const uint8_t* colour = viewcolour(mainview());
    EXPECT_EQ(colour[0], 49);
    // The end zones lie beyond the goal lines; home team 13 has far art of its own, turned half round.
    const GridMesh* nearzone = gridmesh(f.nearzone);
    const GridMesh* farzone = gridmesh(f.farzone);
    ASSERT_NE(nearzone, nullptr);
    ASSERT_NE(farzone, nullptr);
    ASSERT_NE(nearzone->tiles, nullptr) << "the home team's end-zone art did not load";
    ASSERT_NE(farzone->tiles, nullptr);
    EXPECT_EQ(nearzone->yorigin, -384 + 4235);
    EXPECT_EQ(farzone->yorigin, -384 - 4235);
    EXPECT_EQ(farzone->flags, GRID_HALFTURN);
    EXPECT_NE(farzone->tiles, nearzone->tiles);
    EXPECT_EQ(nearzone->alpha, 102);
    EXPECT_NE(gridmesh(f.logo)->tiles, nullptr);
}

TEST_F(FieldScene, ACoveredStadiumHasNoSkyNoWeatherAndFullTraction)
{
    hometeam = 2;   // a home team without far art
    GAME_setupteams(2, 3, 1);
    ASSERT_TRUE(start(3, WEATHER_SNOWY, 1));
    // The far end zone is a half-turned copy of the near one, moved from its origin.
    const GridMesh* nearzone = gridmesh(FIELD_objects().nearzone);
    const GridMesh* farzone = gridmesh(FIELD_objects().farzone);
    ASSERT_NE(farzone, nullptr);
    ASSERT_NE(nearzone->tiles, nullptr);
    EXPECT_EQ(farzone->flags, GRID_HALFTURN | GRID_COPY);
    EXPECT_EQ(farzone->tiles, nearzone->tiles);
    EXPECT_EQ(farzone->yorigin, nearzone->yorigin - 8470);
    EXPECT_EQ(nearzone->alpha, 255);
    EXPECT_EQ(count(BG_SKY), 0);
    EXPECT_EQ(count(BG_RAIN), 0);
    EXPECT_EQ(count(BG_SNOW), 0);
    const uint8_t* colour = viewcolour(mainview());
    EXPECT_EQ(colour[0] | colour[1] | colour[2], 0);
    EXPECT_EQ(gamestate.groundfriction, 0x10000);
    EXPECT_EQ(FIELD_surface().entry, 577u);
}

TEST_F(FieldScene, PlacementComesFromTheStadiumsJointsAtTheFixedSpots)
{
    ASSERT_TRUE(start(0, WEATHER_FAIR, 0));
    ASSERT_NE(FIELD_objects().stadium, nullptr);
    for (int i = 0; i < STADIUM_PLACEMENTS; i++) {
        int32_t a[4], b[4], fa[4], fb[4];
        getsyncedplacement(a, b, i);
        fixedplacement(i, fa, fb);
        for (int k = 0; k < 3; k++) {
            // The joints are stored as floats at the model's scale: within a sixteenth of a yard.
            EXPECT_NEAR(a[k], fa[k], 1 << 16) << i;
            EXPECT_NEAR(b[k], fb[k], 1 << 16) << i;
        }
    }
    // The two group spots exactly where the match always placed its sides.
    for (int i = 0; i < 2; i++) {
        int32_t a[4], b[4], fa[4], fb[4];
        getsyncedplacement(a, b, i);
        fixedplacement(i, fa, fb);
        for (int k = 0; k < 4; k++) EXPECT_EQ(a[k], fa[k]) << i;
    }
    int32_t a[4], b[4];
    getsyncedplacement(a, b, 0);
    EXPECT_EQ(a[0], -22 << 20);
    EXPECT_EQ(a[1], -5 << 20);
}

TEST_F(FieldScene, TheWindyStadiumRedrawsAStrongWindOnStreamFiveOnly)
{
    ASSERT_TRUE(start(8, WEATHER_FAIR, 0));
    for (uint16_t wind : {uint16_t(50), uint16_t(20)}) {
        envconditions.windspeed = wind;
        const uint32_t draws = RAND_drawcount(), five = RandStreams[5];
        initskycolour();
        EXPECT_EQ(RAND_drawcount(), draws) << "stream 0 drawn";
        if (wind > 20) {
            EXPECT_LT(envconditions.windspeed, 20);
            EXPECT_NE(RandStreams[5], five);
        } else {
            EXPECT_EQ(envconditions.windspeed, 20);
            EXPECT_EQ(RandStreams[5], five);
        }
    }
}

TEST_F(FieldScene, TheSceneNodeHoldsTheFiguresAndTheDetailSettingLimitsTheirLevels)
{
    // Model detail (0-3) by the settings byte: the level a team figure takes two yards away.
    struct Row {
        uint8_t detail;
        int32_t level;
    };
    for (const Row& row : {Row{0, 2}, Row{1, 3}, Row{2, 4}, Row{3, 5}}) {
        usersettings[125] = row.detail;
        ASSERT_TRUE(start(0, WEATHER_FAIR, 0));
        EXPECT_EQ(choosemodellevel(0, 0x10000), row.level) << int(row.detail);
        ObjRecord* node = FIELD_scenenode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type, 3);
        bool inscene = false;
        for (ObjRecord* o = GAME_objectlist()->first; o; o = o->next) inscene |= o == node;
        EXPECT_TRUE(inscene);
        // Its list turns the sprites' light angles before it draws, and holds every figure.
        const ObjList* list = static_cast<const ObjList*>(node->data);
        EXPECT_EQ(list->beforedraw, &updatespriteangles);
        EXPECT_EQ(GAME_figurelist(), list);
        int figures = 0;
        for (ObjRecord* o = list->first; o; o = o->next) figures += o->type == 7;
        EXPECT_GE(figures, 22);
        endmatch();
    }
}

TEST_F(FieldScene, TheGrainIsADirectColourPageOnTheSecondUnitForBothStages)
{
    ASSERT_TRUE(start(0, WEATHER_FAIR, 0));
    const FieldObjects* field = fieldobjects();
    ASSERT_NE(field->second, nullptr);
    EXPECT_EQ(field->extra, field->second);
    EXPECT_EQ(field->surface, FIELD_objects().surface);
    const TexPage* page = texturepage(field->second->page);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->flags & 0x80, 0u) << "the grain's page is not placed on the second unit";
    // No palette of its own, which would take the table from the surface's texture: grey 5-6-5
    // pixels from the grain's ramp.
    EXPECT_EQ(page->format.flags & PIXF_INDEXED, 0u);
    EXPECT_EQ(page->format.bits, 16u);
    ASSERT_NE(page->memory, nullptr);
    const uint16_t* pixels = reinterpret_cast<const uint16_t*>(page->memory);
    uint32_t brightest = 0;
    for (uint32_t i = 0; i < 256 * 256; i++) {
        const uint32_t r = pixels[i] >> 11, g = (pixels[i] >> 5) & 63, b = pixels[i] & 31;
        ASSERT_EQ(r, b) << i;
        ASSERT_EQ(g >> 1, r) << i;
        brightest = std::max(brightest, g);
    }
    EXPECT_GT(brightest, 0u);
    EXPECT_LT(brightest, 16u) << "the grain is a faint addition, not a picture";
}

// A loaded saved game's field made again in the running match: the covered stadium in snow by night
// becomes an open one in rain by day and back. The new objects take one place in the list, the rest
// keep their order, and neither the ground friction nor stream 0 moves.
// A historic game that names the championship's bowl field lays each team's own end zone, the away
// team's turned half round; one that names none keeps the home team's ends (team 3 has no far art, so
// its far end is a turned copy of the near one).
TEST_F(FieldScene, AHistoricTitleGameIsPlayedOnTheBowlField)
{
    for (int preset = 0; preset < SITU_PRESETS; preset++) {
        ASSERT_NE(SITU_preset(preset), nullptr) << "league.dat holds the historic games";
        const bool bowl = SITU_preset(preset)->bowlfield != 0;
        EXPECT_EQ(bowl, preset == 0) << "only the first historic game is a title game";
        if (preset > 1) continue;
        resetworld(SEED);
        hometeam = 3;
        awayteam = 13;
        GAME_setupteams(3, 13, 1);
        SITU_setdefault();
        SituationRec situation = SITU_get();
        situation.preset = int8_t(preset);
        ASSERT_TRUE(SITU_set(situation)) << preset;
        EntryModeWord = ENTRYMODE_SITUATION;
        ASSERT_TRUE(start(0, WEATHER_FAIR, 0)) << preset;
        const GridMesh* near = gridmesh(FIELD_objects().nearzone);
        const GridMesh* far = gridmesh(FIELD_objects().farzone);
        ASSERT_NE(near, nullptr);
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->flags & GRID_COPY, bowl ? 0 : GRID_COPY) << preset;
        EXPECT_EQ(far->flags & GRID_HALFTURN, GRID_HALFTURN) << preset;
        endmatch();
    }
}

// The figures' sequence sets come with the match scene and go with it.
TEST_F(FieldScene, TheSequenceSetsAreLoadedWithTheSceneAndForgottenAtItsEnd)
{
    linkanimations();
    // The game installs the scene's services at start-up; the sets are read through them.
    const SceneServices kept = sceneservices;
    initsceneservices();
    // Earlier matches of this process ran without the services, so nothing forgot their sprite
    // archive when the archive layer closed.
    spritearchive = ARC_NONE;
    EXPECT_EQ(getanimset(300), nullptr);
    ASSERT_TRUE(start(0, WEATHER_FAIR, 0));
    const struct {
        int32_t id;
        const SeqBank* set;
    } rows[] = {{0, nullptr},  {255, nullptr}, {256, getspriteseq(SPRITEBANK_FIRSTSET)}, {511, getspriteseq(SPRITEBANK_FIRSTSET)},
                {512, getspriteseq(SPRITEBANK_SECONDSET)}, {767, getspriteseq(SPRITEBANK_SECONDSET)}, {768, nullptr}, {-1, nullptr}};
    ASSERT_NE(rows[2].set, nullptr);
    ASSERT_NE(rows[4].set, nullptr);
    EXPECT_NE(rows[2].set, rows[4].set);
    for (const auto& row : rows) EXPECT_EQ(getanimset(row.id), row.set) << row.id;
    endmatch();
    EXPECT_EQ(getanimset(300), nullptr);
    EXPECT_EQ(getanimset(600), nullptr);
    sceneservices = kept;
    ANIMST_setattach(nullptr);
}

TEST_F(FieldScene, TheRebuiltFieldFollowsTheGameStateAndTouchesNothingOfTheMatch)
{
    ASSERT_TRUE(start(3, WEATHER_SNOWY, 1));
    auto listed = [] {
        std::vector<ObjRecord*> out;
        for (ObjRecord* o = GAME_objectlist()->first; o; o = o->next) out.push_back(o);
        return out;
    };
    auto fieldobjects = [] {
        const FieldSceneObjects f = FIELD_objects();
        std::vector<ObjRecord*> out = {f.stadium, f.surface, f.companion, f.fade, f.wear, f.nearzone, f.farzone, f.logo};
        for (ObjRecord* o = GAME_objectlist()->first; o; o = o->next)
            if (o->type == OBJTYPE_BACKGROUND || o->type == OBJTYPE_GROUNDMARKS) out.push_back(o);
        std::erase(out, nullptr);
        return out;
    };
    const int32_t friction = gamestate.groundfriction;
    const uint32_t stream0 = RandStreams[0], draws = RAND_drawcount();
    ObjRecord* const scenenode = FIELD_scenenode();

    struct Case {
        uint16_t stadium, weather, night;
        uint32_t surface;
        int sky, rain, snow;
        uint8_t red;
    };
    for (const Case& c : {Case{5, WEATHER_RAINY, 0, 575, 1, 1, 1, 49}, Case{3, WEATHER_SNOWY, 1, 577, 0, 0, 0, 0}}) {
        const std::vector<ObjRecord*> before = listed(), dropped = fieldobjects();
        STAD_id = c.stadium;
        ENV_weather = c.weather;
        ENV_night = c.night;
        FIELD_rebuild();
        EXPECT_EQ(FIELD_surface().entry, c.surface) << c.stadium;
        EXPECT_EQ(count(BG_SKY), c.sky) << c.stadium;
        EXPECT_EQ(count(BG_RAIN), c.rain) << c.stadium;
        EXPECT_EQ(count(BG_SNOW), c.snow) << c.stadium;
        EXPECT_EQ(viewcolour(mainview())[0], c.red) << c.stadium;
        const FieldSceneObjects f = FIELD_objects();
        for (ObjRecord* o : {f.stadium, f.surface, f.companion, f.fade, f.wear, f.nearzone, f.farzone, f.logo})
            EXPECT_NE(o, nullptr) << c.stadium;
        ASSERT_NE(gridmesh(f.nearzone), nullptr);
        EXPECT_NE(gridmesh(f.nearzone)->tiles, nullptr) << "the end-zone art did not load again";
        EXPECT_EQ(FIELD_scenenode(), scenenode) << "the figures' group is kept";
        EXPECT_EQ(gamestate.groundfriction, friction) << c.stadium;
        EXPECT_EQ(RandStreams[0], stream0) << c.stadium;
        EXPECT_EQ(RAND_drawcount(), draws) << c.stadium;

        // The objects kept are in their order; the new ones in one run where the first dropped was.
        auto isdropped = [&](ObjRecord* o) { return std::find(dropped.begin(), dropped.end(), o) != dropped.end(); };
        std::vector<ObjRecord*> kept;
        size_t firstdropped = before.size();
        for (size_t i = 0; i < before.size(); i++) {
            if (!isdropped(before[i])) kept.push_back(before[i]);
            else if (firstdropped == before.size()) firstdropped = kept.size();
        }
        const std::vector<ObjRecord*> after = listed(), made = fieldobjects();
        ASSERT_EQ(after.size(), kept.size() + made.size()) << c.stadium;
        for (size_t i = 0, k = 0; i < after.size(); i++) {
            const bool isnew = std::find(made.begin(), made.end(), after[i]) != made.end();
            if (isnew) {
                EXPECT_GE(i, firstdropped) << c.stadium;
                EXPECT_LT(i, firstdropped + made.size()) << c.stadium;
            } else {
                ASSERT_LT(k, kept.size());
                EXPECT_EQ(after[i], kept[k++]) << c.stadium << ": object " << i << " moved";
            }
        }
    }
}

}  // namespace
