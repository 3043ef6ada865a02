// Frames of the dressed field in a seeded demo, drawn on the accelerator back end through the match's
// own frame: a pylon a runner knocked over lying on the turf, a helmet knocked off the carrier
// flying, live and in the replay of the play, and the figures of a celebrating player and of a
// substitute running on or off. Written beside the build (dressingframes/*.png) for a
// person to look at. Each object is told apart by drawing the same instant twice (no tick between),
// once with the object hidden: the pixels that differ are the object's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "camerasight.h"
#include "framepixels.h"
#include "engine/app.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "match/physics.h"
#include "match/player.h"
#include "platform/clock.h"
#include "platform/rasterizer.h"
#include "presentation/cameras.h"
#include "presentation/helmet.h"
#include "presentation/markers.h"
#include "presentation/pylons.h"
#include "presentation/replay.h"
#include "presentation/sideline.h"
#include "presentation/substitutions.h"
#include "assign/assign.h"
#include "frontend/usersettings.h"
#include "render/accel_fixture.h"
#include "render/model.h"
#include "render/palettes.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "scene/teamtextures.h"

namespace {

constexpr int32_t YARD = 1 << 20;
bool orange(Rgb c) { return c.r > 120 && c.r > c.g + 50 && c.g > c.b; }

// The pixels where two frames differ: how many, and their box.
struct Diff {
    int count = 0;
    int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    int orange = 0;   // of them, orange in the first frame
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
Diff diff(const Frame& a, const Frame& b)
{
    Diff d;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const size_t i = size_t(y) * 640 + size_t(x);
            if (a[i] == b[i])
                continue;
            d.count++;
            d.orange += orange(rgbof(a[i]));
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

Frame readframe(uint32_t buffer)
{
    Frame f(640 * 480, 0);
    EXPECT_TRUE(RAST_readregion(buffer, 0, 0, 640, 480, 640 * 2, f.data()));
    return f;
}

void setshown(ObjRecord* object, bool on)
{
    object->flags = on ? (object->flags | OBJF_ACTIVE) : (object->flags & ~OBJF_ACTIVE);
}

class DressingFrames : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});
        linkanimations();
    }
    void TearDown() override
    {
        if (kept.fliprender)
            hardwareservices = kept;
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // One main-loop pass after ms of time.
    void pass(uint32_t ms)
    {
        PLAT_advanceclock(ms);
        updatecontrollers();
        currentmode();
        TASK_run();
    }

    // The seed's demo, not drawn, up to the first scrimmage play live with a carrier for some ticks.
    bool untillive(uint32_t seed, int ticks)
    {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        // The scene is loaded with drawing on, as a window or a run writing frames loads it.
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5))
            return false;
        FRAMES_start(true, "", FrameSelect{});
        bool kicked = false;
        int live = 0;
        return rununtil(
            [&]() {
                if (currentmode != GAME_framecallback)
                    return false;
                kicked |= gamestate.down == DOWN_KICKOFF;
                const bool running = kicked && gamestate.down >= 1 && gamestate.down <= 4 &&
                                     (PlayFlags & PLAYFLAG_BALLLIVE) && gamestate.ballcarrier;
                live = running ? live + 1 : 0;
                return live >= ticks;
            },
            60000);
    }

    // The instant drawn: a drawn pass, then one that steps the tick the loop still owes, then the
    // frame of a pass that steps none.
    void drawing()
    {
        FRAMES_start(false, "", FrameSelect{});
        pass(FRAMEMS);
        pass(0);
    }
    Frame still()
    {
        pass(0);
        return readframe(RAST_BUFFER_FRONT);
    }
    // The pixels of an object at this instant: drawn with it and without it.
    Diff pixelsof(ObjRecord* object, Frame* with)
    {
        const int32_t ballat[3] = {BALL_body()->pos[0], BALL_body()->pos[1], BALL_body()->pos[2]};
        *with = still();
        setshown(object, false);
        const Frame without = still();
        setshown(object, true);
        EXPECT_TRUE(std::equal(ballat, ballat + 3, BALL_body()->pos)) << "a tick passed between the two";
        return diff(*with, without);
    }

    HardwareServices kept{};
};

TEST_F(DressingFrames, AKnockedPylonLiesOnTheTurf)
{
    // A match whose first run keeps the knocked pylon in the main shot until it lies still; the
    // fixture's own seed stopped doing so when the defence's line-up changed.
    constexpr uint32_t PYLONSEED = 1;
    ASSERT_TRUE(untillive(PYLONSEED, 20)) << "no live play";
    PlayerRec* carrier = gamestate.ballcarrier;
    // A pylon where the shot sees it clear of the players: four yards from the carrier towards the
    // camera, the carrier running into it.
    ObjRecord* pylon = SIDE_scenery().pylons[0];
    ASSERT_NE(pylon, nullptr);
    const ViewRec* view = GAME_mainview();
    const int32_t sign = viewmirrored(view) ? -1 : 1;
    const int32_t tocamera[2] = {sign * (view->yardpos[0] << 16) - carrier->body->pos[0],
                                 sign * (view->yardpos[1] << 16) - carrier->body->pos[1]};
    int32_t step[2];
    PHYS_polartovec(PHYS_vectoangle(tocamera) & 0xFFF, step, 4 * YARD);
    pylon->pos[0] = carrier->body->pos[0] + step[0];
    pylon->pos[1] = carrier->body->pos[1] + step[1];
    PHYS_polartovec(PHYS_vectoangle(tocamera) & 0xFFF, carrier->body->vel, 0x30000);
    ASSERT_EQ(PYLON_hit(carrier->body, pylon), 1);
    FRAMES_start(true, "", FrameSelect{});
    ASSERT_TRUE(rununtil(
        [&]() {
            const PylonMotion& m = PYLON_motion();
            return m.pylon != pylon || (!m.wobbling && !pylon->vel[0] && !pylon->vel[1] && !pylon->vel[2]);
        },
        600));
    ASSERT_EQ(PYLON_motion().pylon, pylon) << "the play ended before the pylon came to rest";
    const PylonMotion& m = PYLON_motion();
    EXPECT_TRUE(std::abs(m.angle[0]) >= 900 || std::abs(m.angle[1]) >= 900) << "it lies on its side";

    drawing();
    int32_t sx, sy;
    ASSERT_TRUE(CAMTEST_inframe(GAME_mainview(), pylon->pos, &sx, &sy)) << "the shot does not see the pylon";
    // The players are left out of these frames: one standing between the camera and the pylon would
    // hide the shape the test measures.
    std::vector<ObjRecord*> people;
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            if (const PlayerRec* p = gamestate.players[side][slot]; p && p->body && (p->body->flags & OBJF_ACTIVE))
                people.push_back(p->body);
    for (ObjRecord* body : people)
        setshown(body, false);
    Frame lyingframe, standingframe;
    const Diff lying = pixelsof(pylon, &lyingframe);
    FRAME_save(lyingframe, "dressingframes", "pylon_lying.png");
    // The same pylon at the same spot stood up.
    const int16_t upright[3] = {0, 0, 0};
    setmodelrotation(pylon, upright);
    const Diff standing = pixelsof(pylon, &standingframe);
    FRAME_save(standingframe, "dressingframes", "pylon_standing.png");
    for (ObjRecord* body : people)
        setshown(body, true);

    const std::string seen = "lying " + std::to_string(lying.count) + " px (" + std::to_string(lying.orange) +
                             " orange) in " + std::to_string(lying.width()) + "x" + std::to_string(lying.height()) +
                             " at " + std::to_string(lying.x0) + "," + std::to_string(lying.y0) + "; standing " +
                             std::to_string(standing.count) + " px in " + std::to_string(standing.width()) + "x" +
                             std::to_string(standing.height()) + "; base at " + std::to_string(sx) + "," + std::to_string(sy);
    SCOPED_TRACE(seen);
    ASSERT_GT(lying.count, 6) << "the lying pylon is not drawn";
    ASSERT_GT(standing.count, 6);
    EXPECT_LT(std::abs((lying.x0 + lying.x1) / 2 - sx), 40);
    EXPECT_LT(std::abs(lying.y1 - sy), 40);
    EXPECT_GT(lying.orange * 2, lying.count) << "mostly orange";
    EXPECT_GT(standing.orange * 2, standing.count);
    // Standing it is tall and narrow; lying lower, and wider for its height.
    EXPECT_GT(standing.height(), 2 * standing.width());
    EXPECT_LT(lying.height(), standing.height());
    EXPECT_GT(lying.width() * standing.height(), 2 * standing.width() * lying.height()) << "lying on its side";
}

TEST_F(DressingFrames, AHelmetKnockedOffFliesLiveAndInTheReplay)
{
    ASSERT_TRUE(untillive(SEED, 20)) << "no live play";
    PlayerRec* carrier = gamestate.ballcarrier;
    PlayerRec* tackler = nullptr;
    for (int slot = 0; slot < 11 && !tackler; slot++)
        if (PlayerRec* p = PLAYER_get(1 - carrier->side, slot); p && p->body)
            tackler = p;
    ASSERT_NE(tackler, nullptr);
    // A hard hit: the pop's one-in-sixty draw comes up within a few hundred hits.
    for (int i = 0; i < 2000 && !HELMET_state().flying && !HELMET_state().pending; i++) {
        carrier->hitscratch = 60;
        HELMET_pop(carrier, tackler);
    }
    ASSERT_TRUE(HELMET_state().flying) << "no pop (or the carrier was in a wrap-up)";
    ASSERT_EQ(HELMET_owner(), carrier);
    ObjRecord* helmet = HELMET_state().object;
    FRAMES_start(true, "", FrameSelect{});
    // Up off his head for a few ticks.
    int ticks = 0;
    rununtil([&]() { return ++ticks >= 6; }, 6);
    ASSERT_TRUE(HELMET_state().flying) << "the play ended at once";

    drawing();
    int32_t sx, sy;
    ASSERT_TRUE(CAMTEST_inframe(GAME_mainview(), helmet->pos, &sx, &sy)) << "the shot does not see the helmet";
    Frame live;
    const Diff flying = pixelsof(helmet, &live);
    FRAME_save(live, "dressingframes", "helmet_live.png");
    EXPECT_GT(helmet->pos[2], YARD / 4) << "in the air";
    SCOPED_TRACE("helmet " + std::to_string(flying.count) + " px in " + std::to_string(flying.width()) + "x" +
                 std::to_string(flying.height()) + " at " + std::to_string(flying.x0) + "," + std::to_string(flying.y0) +
                 "; projected " + std::to_string(sx) + "," + std::to_string(sy));
    ASSERT_GT(flying.count, 6) << "the helmet is not drawn";
    EXPECT_LT(std::abs((flying.x0 + flying.x1) / 2 - sx), 30);
    EXPECT_LT(std::abs((flying.y0 + flying.y1) / 2 - sy), 30);
    EXPECT_LT(flying.width(), 80) << "a helmet, not a screenful";

    // The rest of the play undrawn, and its replay from just before the hit: frames where the
    // recorded helmet is shown in the air are kept.
    FRAMES_start(true, "", FrameSelect{});
    const uint32_t popped = framecounter;
    ASSERT_TRUE(rununtil([]() { return REPLAY_isavailable() && !(PlayFlags & PLAYFLAG_BALLLIVE); }, 20000));
    const int32_t start = std::max(0, replay_endtick(REPLAY_buffer()) - int32_t(framecounter - popped) - 20);
    // Undrawn until the recorded helmet has been in the air a few frames; then one frame is drawn
    // and kept, and the playback is ended as when the program closes.
    kept = hardwareservices;
    static int (*flip)() = nullptr;
    static Frame replayed;
    static int shownframes;
    static bool inframe;
    flip = kept.fliprender;
    replayed.clear();
    shownframes = 0;
    inframe = false;
    hardwareservices.fliprender = []() -> int {
        const int r = flip ? flip() : 1;
        ObjRecord* object = HELMET_state().object;
        int32_t x, y;
        if (FRAMES_drawing() && replayed.empty()) {
            replayed = readframe(RAST_BUFFER_FRONT);
            inframe = object && (object->flags & OBJF_ACTIVE) && CAMTEST_inframe(GAME_mainview(), object->pos, &x, &y);
            AppState = APPSTATE_EXITING;
        } else if (object && (object->flags & OBJF_ACTIVE) && object->pos[2] > YARD / 4 && ++shownframes == 4) {
            FRAMES_start(false, "", FrameSelect{});
        }
        PLAT_advanceclock(17);
        return r;
    };
    REPLAY_play(carrier->side, carrier->slot, 1, start);
    AppState = APPSTATE_ACTIVE;
    hardwareservices = kept;
    kept = HardwareServices{};
    ASSERT_GE(shownframes, 4) << "the replay shows the helmet in the air";
    ASSERT_FALSE(replayed.empty());
    EXPECT_TRUE(inframe) << "the replay's shot does not see the flying helmet";
    FRAME_save(replayed, "dressingframes", "helmet_replay.png");
    EXPECT_FALSE(REPLAY_isplaying());
}

// The two lines of a seeded demo, each drawn as a strip across the field where the shot sees it: the
// red line at the ball spot for a moment after the ball is spotted anew, the yellow line to gain while
// the teams line up. The field-line setting (byte 98) shows both; a line is told apart by drawing the
// same instant with the setting leaving it out.
TEST_F(DressingFrames, TheBallSpotAndFirstDownLinesAreDrawnAcrossTheField)
{
    constexpr int FIELDLINES = 98;
    ASSERT_TRUE(untillive(SEED, 20)) << "no live play";
    const uint8_t setting = usersettings[FIELDLINES];
    usersettings[FIELDLINES] = 3;
    const struct {
        const char* what;
        int which;
        uint8_t alone;   // the setting without this line
        const char* file;
        bool (*colour)(Rgb);
    } lines[] = {
        {"ball spot", MARKER_BALLSPOT, 2, "line_ballspot.png", [](Rgb c) { return c.r > 100 && c.g < 70 && c.b < 70; }},
        {"first down", MARKER_FIRSTDOWN, 1, "line_firstdown.png",
         [](Rgb c) { return c.r > 100 && c.g > 100 && c.b < c.r / 2; }},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.what);
        LineMarker* marker = MARKER_get(line.which);
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(marker->quad, nullptr);
        // The next moment the line shows with 20 yards of its width across the field in the shot (its
        // centre alone may be seen at the frame's edge, the strip running out of it).
        ASSERT_TRUE(rununtil(
            [&]() {
                if (!marker->visible || REPLAY_isplaying())
                    return false;
                for (int32_t x : {-10 * YARD, 0, 10 * YARD}) {
                    const int32_t point[3] = {x, marker->liney, 0};
                    int32_t sx, sy;
                    if (!CAMTEST_inframe(GAME_mainview(), point, &sx, &sy) || sy <= 120 || sy >= 460)
                        return false;
                }
                return true;
            },
            20000))
            << "the line never showed in the shot";
        drawing();
        ASSERT_TRUE(marker->quad->flags & OBJF_ACTIVE);
        const Frame with = still();
        usersettings[FIELDLINES] = line.alone;
        setshown(marker->quad, false);
        const Frame without = still();
        usersettings[FIELDLINES] = 3;
        setshown(marker->quad, true);
        FRAME_save(with, "dressingframes", line.file);
        const Diff strip = diff(with, without);
        int coloured = 0;
        for (size_t i = 0; i < with.size(); i++)
            coloured += with[i] != without[i] && line.colour(rgbof(with[i]));
        SCOPED_TRACE(std::to_string(strip.count) + " px (" + std::to_string(coloured) + " in its colour) in " +
                     std::to_string(strip.width()) + "x" + std::to_string(strip.height()) + " at " +
                     std::to_string(strip.x0) + "," + std::to_string(strip.y0));
        ASSERT_GT(strip.count, 100) << "the line is not drawn";
        EXPECT_GT(coloured * 4, strip.count * 3) << "in the line's colour";
        // Seen from behind the play the strip runs across the screen, from the sideline up it.
        const int length = std::max(strip.width(), strip.height());
        // (Players standing on it hide part of it.)
        EXPECT_GT(length, 140) << "across the field";
        EXPECT_LT(strip.count, 24 * length) << "a thin strip, not an area";
    }
    usersettings[FIELDLINES] = setting;
}

// The shots behind the play-calling screen (the stadium's points 0 and 1, by the team groups) see the
// sideline: its figures are drawn, in the frame's lower part and not as a screenful. Told apart by
// drawing the same instant with every prop and figure hidden.
TEST_F(DressingFrames, ThePlayCallingShotsSeeTheSidelineFigures)
{
    ASSERT_TRUE(untillive(SEED, 20)) << "no live play";
    ASSERT_GT(SIDE_scenery().figurecount, 0);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        SIDE_startcamera(BALL_body(), kind);
        ASSERT_TRUE(SIDE_iscamera());
        drawing();
        const Frame with = still();
        SIDE_hideall();
        const Frame without = still();
        SIDE_showall();
        const std::string file = "sideline_shot" + std::to_string(kind) + ".png";
        FRAME_save(with, "dressingframes", file.c_str());
        const Diff sideline = diff(with, without);
        SCOPED_TRACE(std::to_string(sideline.count) + " px in " + std::to_string(sideline.width()) + "x" +
                     std::to_string(sideline.height()) + " at " + std::to_string(sideline.x0) + "," +
                     std::to_string(sideline.y0));
        EXPECT_GT(sideline.count, 400) << "the sideline's figures and props are not drawn";
        EXPECT_LT(sideline.count, 640 * 480 / 3) << "not a screenful";
        SIDE_endcamera();
    }
}

// A close shot of each side's first figure (its bench lead or head coach): he stands tall enough
// to read at 640 x 480, and much of him is in his team's jersey colours, which differ between the
// two sides. The shot is the sideline camera moved in front of him, looking at his chest.
TEST_F(DressingFrames, ACloseShotShowsEachBenchFigureTallInItsTeamsColours)
{
    ASSERT_TRUE(untillive(SEED, 20)) << "no live play";
    const SideScenery& s = SIDE_scenery();
    // The second team's figures come first, then the first team's, each on its side's palette.
    std::vector<ObjRecord*> leads;
    for (int i = 0; i < s.figurecount; i++) {
        const auto* sprite = static_cast<const SpriteInstance*>(s.figures[i]->data);
        if (sprite->palette != 255 && (leads.empty() ||
                                       static_cast<const SpriteInstance*>(leads.back()->data)->palette != sprite->palette))
            leads.push_back(s.figures[i]);
    }
    ASSERT_EQ(leads.size(), 2u);
    Rgb jerseys[2];
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        ObjRecord* figure = leads[size_t(n)];
        const auto* sprite = static_cast<const SpriteInstance*>(figure->data);
        const PaletteDesc* palette = PIX_getpalette(spritepaletteid(sprite->palette));
        ASSERT_NE(palette, nullptr);
        SIDE_startcamera(BALL_body(), 0);
        CameraRec* camera = SIDE_camera();
        ASSERT_NE(camera, nullptr);
        // Five yards in from him towards the field, eye at his chest.
        const int32_t eye[3] = {figure->pos[0] + (figure->pos[0] < 0 ? 5 : -5) * YARD, figure->pos[1], YARD * 5 / 4};
        const int32_t look[3] = {figure->pos[0], figure->pos[1], YARD};
        const bool mirrored = viewmirrored(camera->view);
        for (int i = 0; i < 3; i++) {
            camera->viewpos[i] = camera->destpos[i] = (i < 2 && mirrored) ? -eye[i] : eye[i];
            camera->viewvel[i] = camera->cposvel[i] = camera->cposacc[i] = 0;
        }
        const int32_t flat[2] = {look[0] - eye[0], look[1] - eye[1]};
        const int32_t d = int32_t(std::sqrt(double(flat[0]) * flat[0] + double(flat[1]) * flat[1]));
        const int32_t tilt[2] = {eye[2] - look[2], d};
        const int16_t angles[3] = {int16_t((1024 + PHYS_vectoangle(tilt)) & 0xFFF), 0, int16_t(PHYS_vectoangle(flat) & 0xFFF)};
        for (int i = 0; i < 3; i++) {
            camera->viewangle[i] = camera->destangle[i] = angles[i];
            camera->anglevel[i] = camera->cangvel[i] = camera->cangacc[i] = 0;
        }
        // Two frames for the cut to settle: a shot started while the main camera was moving still
        // shows the view it left on its first frames.
        pass(FRAMEMS);
        pass(FRAMEMS);
        drawing();
        Frame with;
        const Diff man = pixelsof(figure, &with);
        FRAME_save(with, "dressingframes", n == 0 ? "bench_close0.png" : "bench_close1.png");
        SCOPED_TRACE(std::to_string(man.count) + " px in " + std::to_string(man.width()) + "x" + std::to_string(man.height()) +
                     " at " + std::to_string(man.x0) + "," + std::to_string(man.y0));
        EXPECT_GT(man.height(), 120) << "tall enough to read";
        EXPECT_LT(man.height(), 480);
        EXPECT_GT(man.count, 3000);
        // His jersey's lit shade, and the pixels of him near one of the jersey ramp's colours.
        const auto* entries = static_cast<const uint32_t*>(palette->entries);
        jerseys[n] = Rgb{int(entries[PAL_JERSEY + 12] >> 16 & 255), int(entries[PAL_JERSEY + 12] >> 8 & 255),
                         int(entries[PAL_JERSEY + 12] & 255)};
        int injersey = 0;
        for (int y = man.y0; y <= man.y1; y++)
            for (int x = man.x0; x <= man.x1; x++) {
                const Rgb c = rgbof(with[size_t(y) * 640 + size_t(x)]);
                for (uint32_t i = PAL_JERSEY; i < PAL_JERSEYEND && c.r >= 0; i++) {
                    const int r = int(entries[i] >> 16 & 255), g = int(entries[i] >> 8 & 255), b = int(entries[i] & 255);
                    if (std::abs(c.r - r) + std::abs(c.g - g) + std::abs(c.b - b) < 40) {
                        injersey++;
                        break;
                    }
                }
            }
        EXPECT_GT(injersey * 6, man.count) << "a sixth of him or more in the jersey's colours";
        SIDE_endcamera();
    }
    EXPECT_GT(std::abs(jerseys[0].r - jerseys[1].r) + std::abs(jerseys[0].g - jerseys[1].g) + std::abs(jerseys[0].b - jerseys[1].b), 60)
        << "the two teams' jerseys";
}

// A player celebrating with his animation playing: the celebration step in its last state.
PlayerRec* celebrating(int side, int slot)
{
    PlayerRec* p = PLAYER_get(side, slot);
    constexpr int W_STATE = 6;
    return p && p->body && ASSIGN_current(p) == STEP_CELEBRATE && p->work[W_STATE] == 4 ? p : nullptr;
}

// A player of a running substitution on his way off the field (a leaver, then his substitute).
PlayerRec* substituting(int side, int slot)
{
    const VisSubSide* s = VISSUB_side(side);
    PlayerRec* p = PLAYER_get(side, slot);
    if (!s || !p || !p->body || s->state != VISSUB_RUNNING)
        return nullptr;
    const VisSubSlot& v = s->slots[slot];
    return v.moving && v.step == VISSTEP_RUNOFF && v.before != v.after ? p : nullptr;
}

class FigureFrames : public DressingFrames {
protected:
    // The first tick of the seed's demo (undrawn up to it) at which find names a player the main view
    // has well inside its frame; null when the demo ends first.
    PlayerRec* untilseen(uint32_t seed, PlayerRec* (*find)(int, int))
    {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5))
            return nullptr;
        FRAMES_start(true, "", FrameSelect{});
        PlayerRec* seen = nullptr;
        rununtil(
            [&]() {
                if (currentmode != GAME_framecallback || !GAME_objectlist())
                    return false;
                for (int side = 0; side < 2 && !seen; side++)
                    for (int slot = 0; slot < 11 && !seen; slot++) {
                        PlayerRec* p = find(side, slot);
                        int32_t sx, sy;
                        if (p && (p->body->flags & OBJF_ACTIVE) && CAMTEST_inframe(GAME_mainview(), p->body->pos, &sx, &sy) &&
                            sx > 40 && sx < 600 && sy > 40 && sy < 440)
                            seen = p;
                    }
                return seen != nullptr;
            },
            400000);
        return seen;
    }

    // The figure drawn where the view projects his body: the pixels his figure covers (drawn with it
    // and without it at one instant) surround his projected place.
    void drawnathisplace(PlayerRec* player, const char* file)
    {
        drawing();
        int32_t sx, sy;
        ASSERT_TRUE(CAMTEST_inframe(GAME_mainview(), player->body->pos, &sx, &sy)) << "out of the shot";
        Frame with;
        const Diff figure = pixelsof(player->body, &with);
        FRAME_save(with, "dressingframes", file);
        SCOPED_TRACE("figure " + std::to_string(figure.count) + " px in " + std::to_string(figure.width()) + "x" +
                     std::to_string(figure.height()) + " at " + std::to_string(figure.x0) + "," +
                     std::to_string(figure.y0) + "; projected " + std::to_string(sx) + "," + std::to_string(sy));
        ASSERT_GT(figure.count, 20) << "the figure is not drawn (or hidden behind others)";
        EXPECT_GE(sx, figure.x0 - 4);
        EXPECT_LE(sx, figure.x1 + 4);
        EXPECT_GE(sy, figure.y0 - 4);
        EXPECT_LE(sy, figure.y1 + 4);
        EXPECT_LT(figure.width(), 200) << "a figure, not a screenful";
    }
};

TEST_F(FigureFrames, ACelebratingPlayerIsDrawnAtHisPlace)
{
    PlayerRec* player = nullptr;
    for (uint32_t seed : {7u, 3u, 22u, 14u, 21u})
        if ((player = untilseen(seed, celebrating)) != nullptr)
            break;
    ASSERT_NE(player, nullptr) << "no celebration in the shot in the demos of five seeds";
    drawnathisplace(player, "celebration.png");
}

TEST_F(FigureFrames, ASubstituteRunningOffIsDrawnAtHisPlace)
{
    PlayerRec* player = untilseen(7, substituting);
    ASSERT_NE(player, nullptr) << "no substitution in the shot in the demo of seed 7";
    drawnathisplace(player, "substitute.png");
}

}  // namespace
