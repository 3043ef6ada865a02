/*
 * Checks the views from their pool and sorted list up to whole drawn frames, and the choice of
 * which frames are written as pictures. The fixture puts a recording backend under the renderer
 * and a virtual clock under the frame step, so a test moves time itself and then reads the drawn
 * vertices and the flip from the log. Views, the current view and the tick count are global, so
 * each test starts with initviews and a zero tick count and ends by killing its views. The frame
 * writing tests replace the output functions with recorders and need no real frame.
 */
#include "render/views.h"

#include "engine/app.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "messages.h"
#include "platform/clock.h"
#include "recordingbackend.h"
#include "render/framecapture.h"
#include "render/matchdisplay.h"
#include "render/viewmirror.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using recording::log;

class Views : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        TEST_collectmessages();
        TEST_clearmessages();
        // With real time the tick counts would vary from run to run; here tests advance the clock
        // by exact amounts.
        PLAT_usevirtualclock(100000, 1);
        hardwareservices = HardwareServices{};
        // updateframe flips through this service table, so the recorder must be in it for the flip
        // to show up in the log.
        hardwareservices.fliprender = fliprender;
        frameticks = 0;
        initviews();
    }
    void TearDown() override {
        // initviews keeps views that already exist, so any left here would turn up in the next
        // test's list and use up its pool.
        killallviews();
        hardwareservices = HardwareServices{};
        PLAT_userealclock();
        DBG_setsink(nullptr);
        RecordingTest::TearDown();
    }
};

// Walks the list from its head, main view included, so the expected lists begin with the main
// view's key 0.
std::vector<uint16_t> listkeys() {
    std::vector<uint16_t> keys;
    for (ViewRec* view = firstview(); view; view = view->next) keys.push_back(view->orderkey);
    return keys;
}

TEST_F(Views, ListOrderPoolAndRefusals) {
    ViewRec* a = createview(4, 5);
    ViewRec* b = createview(10, 4);
    ViewRec* c = createview(4, 5);   // equal keys keep creation order
    ViewRec* d = createview(0, 2);   // after the main view
    // In order these are the main view, d, a, c and b: ascending keys, with a view of equal key
    // placed after those already there.
    EXPECT_EQ(listkeys(), (std::vector<uint16_t>{0, 0, 4, 4, 10}));
    EXPECT_EQ(firstview(), mainview());
    EXPECT_EQ(mainview()->next, d);
    EXPECT_EQ(d->next, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(a->flags, VIEW_ACTIVE | VIEW_CREATED);
    EXPECT_EQ(mainview()->flags, VIEW_ACTIVE | VIEW_CREATED | VIEW_MAIN);

    // Seven in the pool: three more fit, the eighth is refused and null is accepted everywhere.
    std::vector<ViewRec*> more;
    for (int i = 0; i < 3; i++) more.push_back(createview(20, 1));
    EXPECT_TRUE(TEST_nomessages());
    ViewRec* none = createview(20, 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(TEST_countmessages("createview - NO FREE VIEW\n"), 1u);
    const int32_t pos[3] = {1, 2, 3};
    const int16_t angles[3] = {1, 2, 3};
    int16_t out[3] = {};
    // The refused view is null, and callers may pass it on unchecked: each of these calls must
    // return without touching a record.
    setvieworigin(none, 1, 1);
    setviewport(none, 1, 1);
    setviewheightfrac(none, 1);
    setviewcolor(none, 1, 1, 1);
    setviewposition(none, pos);
    setviewangles(none, angles);
    getviewangles(none, out);
    setviewcallback(none, nullptr, nullptr);
    mirrorview(none);
    EXPECT_FALSE(viewmirrored(none));
    updateviewzoom(none);
    stepviewfade(none);
    killview(none);

    killview(mainview());
    EXPECT_EQ(TEST_countmessages("killview - MAIN VIEW\n"), 1u);
    // The main view and the seven from the pool: the refused kill removed nothing.
    EXPECT_EQ(listkeys().size(), 8u);
    killview(c);
    EXPECT_EQ(listkeys(), (std::vector<uint16_t>{0, 0, 4, 10, 20, 20, 20}));
    EXPECT_NE(createview(30, 1), nullptr) << "the record went back to the pool";

    // A second initviews (the front end, then the match) keeps the pool, the arena and the views.
    OrderTable* maintable = mainview()->table;
    // A colour other than the default shows that the second initviews resets the main view's
    // settings, although it keeps its table.
    setviewcolor(mainview(), 9, 9, 9);
    initviews();
    EXPECT_EQ(listkeys(), (std::vector<uint16_t>{0, 0, 4, 10, 20, 20, 20, 30}));
    EXPECT_EQ(mainview()->table, maintable);
    EXPECT_EQ(mainview()->red, 0);
    // The whole arena is free again after the second call, so repeated starts do not use it up.
    EXPECT_EQ(commandarenaleft(), COMMANDARENA_BYTES);
}

TEST_F(Views, TablesOfNewViews) {
    // A table has 2 to the power of bits buckets, with bits capped at 11: 4 gives 16, while 12 and
    // 15 both give 2048.
    const struct {
        int bits;
        uint32_t buckets;
    } sizes[] = {{0, 1}, {4, 16}, {11, 2048}, {12, 2048}, {15, 2048}};
    for (const auto& s : sizes) {
        ViewRec* view = createview(4, s.bits);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->table->bucketcount, s.buckets) << s.bits;
        ASSERT_EQ(view->table->layercount, 30u);
        for (int layer = 0; layer < 30; layer++) {
            const OrderLayer& l = view->table->layers[layer];
            // Layers 0 and 1 have flags 0, layers 2 to 18 have flags 4, and layers 19 to 29 have
            // flags 1. The compare value changes only at layer 19, from 1 to 4.
            uint32_t flags = layer >= 19 ? 1 : layer >= 2 ? 4 : 0;
            uint32_t compare = layer >= 19 ? 4 : 1;
            EXPECT_EQ(l.flags, flags) << layer;
            EXPECT_EQ(l.compare, compare) << layer;
        }
        killview(view);
    }
    // The main view does not get the 30 layers of created views, so code must not assume that
    // those layers exist in every table.
    EXPECT_EQ(mainview()->table->bucketcount, 2u);
    EXPECT_EQ(mainview()->table->layercount, 1u);
}

TEST_F(Views, PositionsMirroringAndGeometry) {
    ViewRec* view = createview(4, 11);
    // 167 yards across, 10.5 deep, 2 up: sixteenths c >> 16, world units c x 4.8.
    const int32_t pos[3] = {0xA70000, 0xA8000, -0x20000};
    // Values are rounded down first and negated afterwards. Across, 167 x 4.8 = 801.6 becomes 801
    // and mirrored -801, not -802; 10.5 yards deep becomes 10 and then -10, not -11. Height is not
    // mirrored: -2 x 4.8 = -9.6 rounds down to -10 in both cases.
    struct {
        bool mirrored;
        int16_t yard[3], world[3];
    } cases[] = {{false, {167, 10, -2}, {801, 50, -10}}, {true, {-167, -10, -2}, {-801, -50, -10}}};
    for (const auto& c : cases) {
        if (c.mirrored) mirrorview(view);
        EXPECT_EQ(viewmirrored(view), c.mirrored);
        // Mirroring acts when a position is stored, so the position has to be set again after
        // mirrorview for the new signs to appear.
        setviewposition(view, pos);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(view->yardpos[i], c.yard[i]) << c.mirrored << i;
            EXPECT_EQ(view->worldpos[i], c.world[i]) << c.mirrored << i;
        }
    }
    unmirrorview(view);
    EXPECT_FALSE(viewmirrored(view));
    EXPECT_EQ(view->worldpos[0], -801) << "unmirroring does not restore stored positions";

    // The origin must already be set when the viewport is, as the edges are sums: 100 + 321 = 421
    // and 50 + 241 = 291. Odd sizes show the rounding: the half width keeps its fraction, 160.5,
    // but the centre uses the whole half, 100 + 160 = 260.
    setvieworigin(view, 100, 50);
    setviewport(view, 321, 241);
    EXPECT_EQ(view->right, 421);
    EXPECT_EQ(view->bottom, 291);
    EXPECT_FLOAT_EQ(view->halfwidth, 160.5f);
    EXPECT_FLOAT_EQ(view->centrex, 260.0f);
    EXPECT_FLOAT_EQ(view->centrey, 170.0f);
    // Whole-number division: 600 x 321 / 640 gives 300. Setting the height fraction to 1000 puts
    // it in place of the 600 and gives 501.
    EXPECT_EQ(view->basefocal, 600 * 321 / 640);
    EXPECT_FLOAT_EQ(view->widthfrac, 321.0f / 640);
    setviewheightfrac(view, 1000);
    EXPECT_EQ(view->basefocal, 321 * 1000 / 640);
}

TEST_F(Views, ZoomFocalLengthAndFade) {
    ViewRec* view = createview(4, 11);
    struct {
        // The focal length is 600 x 4096 / zoom, so doubling the zoom value halves it. Zero ticks
        // and a target equal to the zoom keep the zoom still while this is checked.
        uint16_t zoom;
        uint16_t focal;
    } focals[] = {{4096, 600}, {8192, 300}, {2048, 1200}};
    frameticks = 0;
    for (const auto& f : focals) {
        view->zoom = view->targetzoom = f.zoom;
        updateviewzoom(view);
        EXPECT_EQ(view->focal, f.focal) << f.zoom;
        EXPECT_FLOAT_EQ(view->recipfocal, 1.0f / f.focal);
    }

    // Target 5000 from 4096 at 32 a tick, 3 ticks a frame: up by 96, resting at 4960.
    view->zoom = 4096;
    view->targetzoom = 5000;
    frameticks = 3;
    std::vector<uint16_t> seen;
    for (int frame = 0; frame < 12; frame++) {
        updateviewzoom(view);
        seen.push_back(view->zoom);
    }
    EXPECT_EQ(seen[0], 4192);
    // Nine steps reach 4096 + 9 x 96 = 4960. The tenth would give 5056, past the target, so it is
    // taken back and the zoom rests short of 5000.
    EXPECT_EQ(seen[8], 4960);
    EXPECT_EQ(seen[11], 4960);

    // A long frame neither wraps the zoom nor lets it reach 0.
    frameticks = 30000;
    view->zoom = 4096;
    view->targetzoom = 4000;
    updateviewzoom(view);
    // The step down is 30000 x 32 = 960000, far more than the zoom holds; it stops at 1 because
    // the focal length divides by the zoom.
    EXPECT_EQ(view->zoom, 1);
    frameticks = 1000;
    view->zoom = 40000;
    view->targetzoom = 65000;
    updateviewzoom(view);
    // 40000 + 32000 = 72000 would wrap to 6464 in 16 bits, which looks like a value still below
    // the target. The comparison therefore has to come before the sum is cut to 16 bits.
    EXPECT_EQ(view->zoom, 40000) << "a step past the target from below is taken back, without wrapping";

    // A fade down by 8 from 16: 0 after two ticks, the third deactivates the view.
    view->flags |= VIEW_FADING;
    view->fadelevel = 16;
    view->fadestep = -8;
    frameticks = 3;
    stepviewfade(view);
    EXPECT_EQ(view->fadelevel, 0);
    EXPECT_EQ(view->flags & (VIEW_ACTIVE | VIEW_FADING), 0);
    // The finished fade cleared both flags, so they are set again before the next fade can run.
    view->flags |= VIEW_ACTIVE | VIEW_FADING;
    view->fadelevel = 16;
    frameticks = 2;
    stepviewfade(view);
    EXPECT_EQ(view->flags & VIEW_ACTIVE, VIEW_ACTIVE) << "two ticks only reach 0";
    // Upwards it stops at 255 and the fade ends on the tick after; mode 2 does not step.
    view->fadelevel = 250;
    view->fadestep = 4;
    frameticks = 3;
    stepviewfade(view);
    // The ticks go 250, 254, then 258 held at 255; the third finds the limit reached and clears
    // the fading flag.
    EXPECT_EQ(view->fadelevel, 255);
    EXPECT_EQ(view->flags & VIEW_FADING, 0);
    view->fademode = 2;
    view->fadelevel = 10;
    stepviewfade(view);
    EXPECT_EQ(view->fadelevel, 10);
}

// The callback is a plain function, so its results go into a global list, which the test empties
// before the first run.
std::vector<std::string> callbackorder;
// The data pointer carries the view's label, and the edges are read during the call because they
// are set for each view in turn. An entry reads "a 100 50": label, right edge, bottom edge.
void recordcallback(ViewRec* view, void* data) {
    callbackorder.push_back(std::string(static_cast<const char*>(data)) + " " + std::to_string(viewcallbackedges[0]) + " " +
                            std::to_string(viewcallbackedges[1]));
    EXPECT_EQ(currentview, mainview()) << "the current view is not changed";
    (void)view;
}

TEST_F(Views, CallbacksRunPerViewWithTheirEdges) {
    ViewRec* a = createview(4, 4);
    ViewRec* b = createview(10, 4);
    setviewport(a, 100, 50);
    setvieworigin(b, 10, 20);
    setviewport(b, 30, 40);
    // Values off the default, to show that setting a callback puts zoom back to 4096 and its rate
    // to 32.
    a->zoom = 9000;
    a->zoomrate = 7;
    setviewcallback(a, recordcallback, const_cast<char*>("a"));
    setviewcallback(b, recordcallback, const_cast<char*>("b"));
    EXPECT_EQ(a->zoom, 4096);
    EXPECT_EQ(a->zoomrate, 32);
    callbackorder.clear();
    // Null runs the callbacks of all views in list order, while a view runs just its own. The
    // three runs give a and b, then b, then b alone, since a was cleared.
    runviewcallbacks(nullptr);
    runviewcallbacks(b);
    clearviewcallback(a);
    runviewcallbacks(nullptr);
    // The edges include the origin: b starts at 10, 20 and measures 30 by 40, so it ends at 40,
    // 60.
    EXPECT_EQ(callbackorder, (std::vector<std::string>{"a 100 50", "b 40 60", "b 40 60", "b 40 60"}));
    EXPECT_EQ(a->flags & VIEW_CALLBACK, 0);
}

// A test display object: its draw queues a callback into layer 20 of the view's table, which queues
// a flat quad coloured by the object's id; layer 1 gets one drawn at once.
uint8_t objectid(ObjRecord* object) { return static_cast<uint8_t>(object->value); }
// A queued callback receives only the object, so testdraw leaves the table here for it.
OrderTable* drawingtable;
void quadcallback(ObjRecord* object) {
    // The id goes into the top byte of the command's colour and comes back in bits 16 to 23 of the
    // recorded vertex, where drawnids reads it.
    CommandBytes(9).point(0, 0, 0x10000).point(4, 0, 0x10000).point(4, 4, 0x10000).point(0, 4, 0x10000)
        .colour(uint32_t(objectid(object)) << 24 | 0xFF)
        .queue(drawingtable, 3);
}
// Odd ids go to layer 20 and even ids to layer 1, so a single scene exercises both the queued and
// the immediate path.
int32_t testdraw(ObjRecord* object, void* context) {
    drawingtable = static_cast<OrderTable*>(context);
    adddraw(drawingtable, quadcallback, object, objectid(object) % 2 ? 20 : 1);
    return 0;
}

std::vector<int> drawnids() {
    std::vector<int> ids;
    std::vector<RenderVertex> all = recording::vertices();
    // A quad is recorded as two triangles, six vertices, so every sixth vertex yields one id.
    for (size_t i = 0; i < all.size(); i += 6) ids.push_back(int(all[i].colour >> 16 & 0xFF));
    return ids;
}

TEST_F(Views, UpdateFrameDrawsActiveViewsInOrderAndCountsTicks) {
    static ObjTypeTable types{};
    types.objectpoolsize = 16;
    types.listpoolsize = 4;
    types.rows[0] = ObjTypeRow{8, 4, nullptr, nullptr, nullptr, testdraw};
    ASSERT_NE(OBJ_init(&types), nullptr);
    ObjList* scenes[3] = {OBJ_newlist(0, 0, nullptr), OBJ_newlist(0, 0, nullptr), OBJ_newlist(0, 0, nullptr)};
    ViewRec* later = createview(10, 4);
    ViewRec* first = createview(4, 11);
    ViewRec* dark = createview(6, 4);
    setviewscene(later, scenes[0]);
    setviewscene(first, scenes[1]);
    setviewscene(dark, scenes[2]);
    // This view keeps its scene and viewport, so only the missing active flag can keep object 7
    // out of the frame.
    dark->flags &= ~VIEW_ACTIVE;
    for (ViewRec* view : {later, first, dark}) setviewport(view, 640, 480);
    const struct {
        ObjList* list;
        int id;
    } objects[] = {{scenes[0], 3}, {scenes[0], 4}, {scenes[1], 5}, {scenes[1], 6}, {scenes[2], 7}};
    for (const auto& o : objects) {
        ObjRecord* object = OBJ_create(o.list, 0, nullptr);
        object->value = o.id;
        OBJ_activate(object);
    }
    // Starts the tick count from the present clock, so time spent on the setup does not count
    // towards the first frame.
    resetframecount();
    EXPECT_EQ(frameticks, 0);
    uint8_t parity = frameparity;
    log = {};
    PLAT_advanceclock(50);  // three ticks
    updateframe();
    EXPECT_EQ(frameparity, parity ^ 1);
    EXPECT_EQ(frameticks, 3);
    // Per view: layer 20's quad (odd ids) through the buckets, then layer 1's drawn at once; view 4
    // before view 10; the dark view not at all; everything before the flip.
    EXPECT_EQ(drawnids(), (std::vector<int>{5, 6, 3, 4}));
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "flip");
    // Drawing does move the current view, and it stays on the last active view drawn.
    EXPECT_EQ(currentview, later);

    // A frame shorter than a tick publishes 0; the flips are counted.
    uint32_t flips = flipcount();
    PLAT_advanceclock(5);
    updateframe();
    EXPECT_EQ(frameticks, 0);
    EXPECT_EQ(flipcount(), flips + 1);

    // While the clock is held (an inactive window) time does not count.
    frameclock(0xFF);
    PLAT_advanceclock(5000);
    frameclock(1);
    // Two ticks are due for these 34 units, as 50 made three. Had the 5000 held units counted, the
    // result would be about 300.
    PLAT_advanceclock(34);
    updateframe();
    EXPECT_EQ(frameticks, 2);

    // A headless run is never inactive: the frame step does not wait for the window.
    AppState.store(APPSTATE_INACTIVE);
    ASSERT_TRUE(APP_isheadless());
    updateframe();
    AppState.store(APPSTATE_STARTING);
    for (ObjList* list : scenes) OBJ_freelist(list);
    OBJ_shutdown();
}

TEST_F(Views, FrameSelectionChoosesWrittenFrames) {
    // A selection is a comma-separated list of a frame, a range or an open range, each with an
    // optional step counted from its start: 2-9/3 gives 2, 5 and 8. The last frame may lie beyond
    // the 0 to 12 tried here, as 600 does, and an open range has no last frame. Empty parts, a
    // falling range, a step of 0, spaces and numbers too large are refused.
    struct {
        const char* text;
        bool ok;
        std::vector<uint32_t> selected;  // of frames 0..12
        uint32_t last;
    } cases[] = {
        {"0-/300", true, {0}, FRAMES_OPEN},
        {"3", true, {3}, 3},
        {"2-8/3", true, {2, 5, 8}, 8},
        {"2-9/3,0,11-", true, {0, 2, 5, 8, 11, 12}, FRAMES_OPEN},
        {"1-4,10-12/2", true, {1, 2, 3, 4, 10, 12}, 12},
        {"5/4", true, {5}, 5},
        {"0-600/100", true, {0}, 600},
        {"", false, {}, 0},
        {"5-2", false, {}, 0},
        {"1,,2", false, {}, 0},
        {"1-2/0", false, {}, 0},
        {"a", false, {}, 0},
        {"-3", false, {}, 0},
        {"3,", false, {}, 0},
        {"1/", false, {}, 0},
        {"99999999999", false, {}, 0},
        {"1 2", false, {}, 0},
    };
    for (const auto& c : cases) {
        FrameSelect select;
        ASSERT_EQ(FRAMES_parseselect(c.text, &select), c.ok) << c.text;
        if (!c.ok) continue;
        std::vector<uint32_t> got;
        for (uint32_t frame = 0; frame <= 12; frame++)
            if (FRAMES_selected(select, frame)) got.push_back(frame);
        EXPECT_EQ(got, c.selected) << c.text;
        EXPECT_EQ(FRAMES_lastselected(select), c.last) << c.text;
    }
}

std::vector<std::string> writtenpaths;
std::vector<bool> drawingswitch;
// Reports success without writing a file, so the test leaves nothing on disk.
bool recordpng(const char* path) {
    writtenpaths.push_back(path);
    return true;
}
void recorddrawing(bool on) { drawingswitch.push_back(on); }

// Drawing stays on from the first frame until the last selected one is written, then goes off
// (headless) or stays on (windowed); without --frames a headless run never draws.
TEST_F(Views, FramesAreWrittenByFlipCountAndDrawingStopsAfterTheLast) {
    // The output functions are global; they are put back at the end so that later tests do not
    // call these recorders.
    FrameOutput saved = frameoutput;
    frameoutput = FrameOutput{recorddrawing, recordpng};
    // The switches list holds each call in order. Headless with 1-5/2 switches on at the start and
    // off once frame 5 is written; the windowed run's second call leaves drawing on. The open
    // selection has no last frame, so no second call comes.
    struct {
        bool headless;
        const char* folder;
        const char* select;
        std::vector<std::string> paths;
        std::vector<bool> switches;
    } cases[] = {
        {true, "out", "1-5/2", {"out/frame-000001.png", "out/frame-000003.png", "out/frame-000005.png"}, {true, false}},
        {true, "", "0-/300", {}, {false}},
        {false, "", "0-/300", {}, {true}},
        {false, "w", "2", {"w/frame-000002.png"}, {true, true}},
        {true, "o", "0-/4", {"o/frame-000000.png", "o/frame-000004.png"}, {true}},
    };
    for (const auto& c : cases) {
        FrameSelect select;
        ASSERT_TRUE(FRAMES_parseselect(c.select, &select));
        writtenpaths.clear();
        drawingswitch.clear();
        // Starting again must also reset the count of written frames, since each case compares it
        // with its own paths alone.
        FRAMES_start(c.headless, c.folder, select);
        // Plain numbers stand in for the flip count; frames 6 and 7 show that nothing is written
        // after the last selected one.
        for (uint32_t frame = 0; frame < 8; frame++) FRAMES_afterflip(frame);
        EXPECT_EQ(writtenpaths, c.paths) << c.select;
        EXPECT_EQ(drawingswitch, c.switches) << c.select;
        EXPECT_EQ(FRAMES_written(), c.paths.size());
    }
    EXPECT_EQ(FRAMES_filename(123456), "frame-123456.png");
    frameoutput = saved;
}

}  // namespace
