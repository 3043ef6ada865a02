// The second render back end over the 3D device stand-in: drivers and modes, the state table and
// its cache, the pixel-centre calibration, textures through the texture manager, screenshots, the
// flip's retries, and the same picture as the accelerator back end.
#include "engine/app.h"
#include "engine/frameclock.h"
#include "platform/clock.h"
#include "platform/d3device.h"
#include "platform/ddisplay.h"
#include "platform/rasterizer.h"
#include "render/d3dbackend.h"
#include "render/d3dtextures.h"
#include "render/ordertable.h"
#include "engine/objects.h"
#include "render/frametransitions.h"
#include "render/palettes.h"
#include "render/vram.h"

#include "accel_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Queues one quad, its corners running clockwise from the top left on a screen whose y grows
// downwards. The vertices have to be written between begindraw and commitdraw. The same q goes
// into all four corners and into both depth fields, so the texture is mapped flat, without
// perspective.
void quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0, float u1, float v1) {
    const float q = 0.01f;
    begindraw(PRIM_QUAD);
    vertexptr[0] = {x0, y0, q, colour, u0, v0, q};
    vertexptr[1] = {x1, y0, q, colour, u1, v0, q};
    vertexptr[2] = {x1, y1, q, colour, u1, v1, q};
    vertexptr[3] = {x0, y1, q, colour, u0, v1, q};
    commitdraw();
}

DDPixelFormat pixformat565dd() { return DDPixelFormat{16, 0xF800, 0x7E0, 0x1F, 0, false, false}; }

// The render kind, the pixel formats and the environment variable are process-wide, so each test
// starts from a set state and hands the globals back to the other suites. The tests call D3D_init
// themselves or go through open().
class D3DBackend : public PixelTest {
protected:
    // The variable is cleared first so that a value in the developer's own shell can't pick the
    // driver. initpixformats takes the render kind as its argument, so the kind is set before it.
    void SetUp() override {
        PixelTest::SetUp();
        unsetenv(D3D_DEVICEVARIABLE);
        DD_reset();
        D3_reset();
        renderkind = RENDERKIND_DIRECT3D;
        initpixformats(renderkind);
    }
    void TearDown() override {
        stoprender();
        D3D_shutdown();
        unsetenv(D3D_DEVICEVARIABLE);
        D3_reset();
        DD_reset();
        renderkind = RENDERKIND_GLIDE;
        PixelTest::TearDown();
    }
    // Returns void because the ASSERT macros need that. The clip rectangle is set to the full
    // mode, so no test pixel is cut off.
    void open() {
        ASSERT_EQ(startrender(RENDERBACKEND_DIRECT3D), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        setcliprect(0, 0, 640, 480);
    }
    // Copies the whole front buffer, with pixel (x, y) at index y * 640 + x. The pitch is in
    // bytes, two a pixel. Drawing shows up here only after fliprender(), so tests flip before they
    // call it.
    static std::vector<uint16_t> front() {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    // Asks the device itself and not the back end's cache, so a value that was cached but never
    // sent is noticed.
    static uint32_t state(D3State s) {
        uint32_t value = 0;
        D3_getrenderstate(s, &value);
        return value;
    }
};

TEST_F(D3DBackend, DriverFilterAndModeList) {
    struct Case {
        const char* variable;  // null: unset
        bool secondhas3d;
        // The length of the whole mode list. A variable that names no driver gives 0, not a fall
        // back to the first driver.
        uint32_t modes;
        uint32_t driver;       // of the 640 x 480 x 16 node
    } cases[] = {
        {nullptr, true, 15, 1},          // the second driver has 3D and replaces the first
        {"", true, 15, 1},
        {"tOLVAR 3d", true, 15, 1},      // the name without regard to case
        {"Primary Display", true, 15, 0},
        {"Another Card", true, 0, 0},
        {nullptr, false, 15, 0},         // a second driver without 3D replaces nothing
    };
    for (const Case& c : cases) {
        // The null of an unset variable is replaced here, since a trace message can't be built
        // from it safely.
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        if (c.variable) setenv(D3D_DEVICEVARIABLE, c.variable, 1);
        else unsetenv(D3D_DEVICEVARIABLE);
        D3_setdriver(1, c.secondhas3d, true);
        ASSERT_EQ(D3D_init(), 1);
        uint32_t count = 0;
        const D3DModeNode* nodes = D3D_modes(&count);
        EXPECT_EQ(count, c.modes);
        // With an empty list the loop does nothing, so the driver column of the "Another Card" row
        // is not compared.
        for (uint32_t i = 0; i < count; i++)
            if (nodes[i].width == 640 && nodes[i].height == 480 && nodes[i].bits == 16) {
                EXPECT_EQ(nodes[i].driver, c.driver);
            }
        // Closes the back end so that the next row lists the drivers afresh, under its own
        // variable and driver setup.
        D3D_shutdown();
    }
}

// The answer depends on the driver that ended up owning the mode, not on whether some driver has a
// depth buffer. In the fourth row driver 0 has one, yet the mode belongs to driver 1, which has
// none, so the result is 0.
TEST_F(D3DBackend, CheckModeWantsASixteenBitDepthBuffer) {
    struct Case {
        bool depth0, depth1, has3d1;
        int expected;
    } cases[] = {
        {true, true, true, 1},
        {false, false, true, 0},
        {false, true, true, 1},
        {true, false, true, 0},   // the second, 3D-capable driver took the mode without depth
        {false, true, false, 0},  // a second driver without 3D does not replace the first
    };
    for (const Case& c : cases) {
        D3_setdriver(0, true, c.depth0);
        D3_setdriver(1, c.has3d1, c.depth1);
        // Run again for each row without a shutdown between them. The expected results differ from
        // row to row, so each call has to take in the drivers as they are now.
        ASSERT_EQ(D3D_init(), 1);
        EXPECT_EQ(D3D_checkmode(640, 480, 16), c.expected);
        EXPECT_EQ(D3D_checkmode(640, 400, 16), 0);
    }
}

// Two views are compared: what the device holds, through state(), and how many changes reached it,
// through D3_takestatechanges(). The second shows whether the cache held back a repeated value.
TEST_F(D3DBackend, StatesGoThroughTheCache) {
    open();
    // On this device the calibration comes out at no offset at all.
    EXPECT_EQ(D3D_pixelcentre(), 0.0f);
    EXPECT_EQ(state(D3RS_ALPHAREF), getrenderstate(RS_ALPHAREF) << 16);  // the queue's default sent
    D3D_setstate(RS_ALPHATEST, 6);
    // Reading the count also clears it. The result is dropped here so that the next check counts
    // only the repeated call.
    D3_takestatechanges();
    D3D_setstate(RS_ALPHATEST, 6);  // on, greater: unchanged, nothing sent
    EXPECT_EQ(D3_takestatechanges(), 0u);
    // Value 1 switches the test off. Exactly one change is expected, so no compare function is
    // sent along with it.
    D3D_setstate(RS_ALPHATEST, 1);
    EXPECT_EQ(state(D3RS_ALPHATEST), 0u);
    EXPECT_EQ(D3_takestatechanges(), 1u);
    D3D_setstate(RS_ALPHATEST, 1);
    EXPECT_EQ(D3_takestatechanges(), 0u);
    // The rows run in order on one open device. Alpha test and depth compare share a numbering
    // here: 4 is less, 5 less or equal, 6 greater, 7 greater or equal. The alpha reference is
    // moved up 16 bits, so 100 arrives as 6553600, and a dither value of 3 arrives as a plain 1.
    struct Case {
        uint32_t state, value;
        D3State device;
        uint32_t expected;
    } cases[] = {
        {RS_ALPHATEST, 6, D3RS_ALPHAFUNC, D3CMP_GREATER},
        {RS_ALPHATEST, 4, D3RS_ALPHAFUNC, D3CMP_LESS},
        {RS_ALPHAREF, 100, D3RS_ALPHAREF, 100u << 16},
        {RS_DEPTHCOMPARE, 5, D3RS_ZFUNC, D3CMP_LESSEQUAL},
        {RS_DEPTHCOMPARE, 7, D3RS_ZFUNC, D3CMP_GREATEREQUAL},
        {RS_CULL, 2, D3RS_CULL, D3CULL_CCW},
        {RS_DEPTHWRITE, 0, D3RS_ZWRITE, 0},
        {RS_DITHER, 3, D3RS_DITHER, 1},
    };
    for (const Case& c : cases) {
        D3D_setstate(c.state, c.value);
        EXPECT_EQ(state(c.device), c.expected) << c.state << " " << c.value;
    }
    // The test was switched off before the table, so this holds only because a compare value also
    // switches it back on.
    EXPECT_EQ(state(D3RS_ALPHATEST), 1u);
}

// A quad from 10 to 20 must fill pixels 10 to 19 on both axes: the centre of pixel 10 lies at
// 10.5, inside, and that of pixel 20 at 20.5, outside. The scan takes two more pixels on every
// side, so a shift in any direction shows.
TEST_F(D3DBackend, CalibratedQuadCoversItsPixels) {
    open();
    clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
    // All bits set stands for no texture, which leaves the white vertex colour alone to mark the
    // covered pixels.
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_COLOUROP, 0);
    setrenderstate(RS_ALPHATEST, 1);
    quad(10, 10, 20, 20, 0xFFFFFFFF, 0, 0, 0, 0);
    fliprender();
    const std::vector<uint16_t> f = front();
    for (int y = 8; y < 22; y++)
        for (int x = 8; x < 22; x++) EXPECT_EQ(f[size_t(y) * 640 + x] != 0, x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
}

TEST_F(D3DBackend, IndexedPageWithoutPalettisedFormatsIsKeptAs1555) {
    // Set before open(), so that the back end already starts on a device without palettised
    // formats.
    D3_setnopalettised(true);
    open();
    EXPECT_EQ(D3D_capabilities() & 1, 0u);
    // Index 0 is red and index 1 green. The texture below holds nothing but index 1, so any texel
    // tells which palette the page was converted with.
    PixFormat p8 = indexedformat(registerentries({0xFFFF0000, 0xFF00FF00}));
    TexRect* t = createtexture(16, 16, 0, &p8);
    ASSERT_NE(t, nullptr);
    std::vector<uint8_t> indices(256, 1);
    ASSERT_EQ(uploadtexture(t, indices.data(), 16, &p8), 1);
    ASSERT_EQ(usetexturepage(t->page), 1);
    TexPage* page = texturepage(t->page);
    ASSERT_TRUE(page->flags & PAGE_INDEXED16);
    // Reads one texel of the device's copy, three in from the texture's corner and so well inside
    // its 16 x 16. The texture may lie anywhere in its page, hence t->x and t->y. The alpha mask
    // 0x8000 confirms the 1555 layout.
    auto texel = [&] {
        DDSurfaceDesc desc;
        const uint8_t* pixels = DD_pixels(*static_cast<DDSurface**>(page->device), &desc);
        EXPECT_EQ(desc.format.alpha, 0x8000u);
        uint16_t v;
        std::memcpy(&v, pixels + desc.pitch * (t->y + 3) + 2 * (t->x + 3), 2);
        return v;
    };
    EXPECT_EQ(texel() & 0x7FFF, 0x03E0);  // green
    // A changed palette sends the page again.
    uint32_t blue = 0xFF0000FF;
    // Describes a single 32-bit entry, which replaces entry 1, the one all the texels use. The
    // page's own indices stay as they are.
    const PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 1, 32, &blue};
    PIX_setpaletteentries(p8.paletteid, 1, 1, &desc);
    // The test sets no dirty flag here. Choosing the page again has to notice the new palette by
    // itself and convert the texels once more.
    ASSERT_EQ(usetexturepage(t->page), 1);
    EXPECT_EQ(texel() & 0x7FFF, 0x001F);
    // A page handle past the tables is refused.
    TexPage outside{};
    // Valid handles end at MAXPAGES - 1, so this is the first one outside.
    outside.handle = MAXPAGES;
    EXPECT_EQ(D3D_loadtexturepage(&outside), 0);
}

TEST_F(D3DBackend, MipMappedPageIsSentLevelByLevel) {
    open();
    TexRect* t = createtexture(64, 64, TEX_MIPMAPS, &pixformat565);
    ASSERT_NE(t, nullptr);
    TexPage* page = texturepage(t->page);
    ASSERT_TRUE(page->flags & PAGE_MIPMAPS);
    // 64, 32, 16, 8, 4, 2 and 1 make seven levels.
    ASSERT_EQ(page->levels, 7u);
    // Each level a colour of its own, straight into the memory copy (level 0 first, the smaller after).
    const uint16_t colours[7] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0x8410};
    // The levels lie back to back without gaps, 4096 pixels, then 1024, down to a single one, so
    // one running pointer fills them all.
    uint16_t* memory = reinterpret_cast<uint16_t*>(page->memory);
    for (uint32_t level = 0, size = 64; level < 7; level++, size /= 2)
        for (uint32_t i = 0; i < size * size; i++) *memory++ = colours[level];
    // The pixels were written past the texture manager, which can't know of it. The flag makes the
    // next use send the page.
    page->flags |= PAGE_DIRTY;
    ASSERT_EQ(usetexturepage(t->page), 1);
    // The device texture is a chain of the page's shape, each level holding its own pixels.
    uint32_t levels = 0;
    for (DDSurface* level = *static_cast<DDSurface**>(page->device); level; level = DD_nextlevel(level), levels++) {
        DDSurfaceDesc desc;
        const uint8_t* pixels = DD_pixels(level, &desc);
        // Also guards the colour table: an eighth level would be compared with 64 >> 7, which is
        // 0, and the test would end before colours[7] is read.
        ASSERT_EQ(desc.width, 64u >> levels);
        ASSERT_EQ(desc.height, 64u >> levels);
        // Wrong pixels are counted, so a bad level gives one failure and not thousands.
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < desc.height; y++)
            for (uint32_t x = 0; x < desc.width; x++) {
                uint16_t v;
                std::memcpy(&v, pixels + desc.pitch * y + 2 * x, 2);
                wrong += v != colours[levels];
            }
        EXPECT_EQ(wrong, 0u) << "level " << levels;
    }
    EXPECT_EQ(levels, 7u);
    // Drawn at an eighth of its size: the top level while the device samples no levels (its default),
    // level 3 once it samples the nearest level.
    const struct {
        uint32_t filter;
        uint16_t expected;
    } cases[] = {{D3MIP_NONE, colours[0]}, {D3MIP_POINT, colours[3]}};
    // 64 texels over 8 pixels is a step of eight texels a pixel, and 8 is 2 to the power 3, hence
    // level 3. The filter is set on the device directly, not through a render state.
    for (const auto& c : cases) {
        ASSERT_EQ(D3_settexturestage(0, D3TS_MIPFILTER, c.filter), DD_OK);
        clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
        setrenderstate(RS_FILTER, 0);
        setrenderstate(RS_TEXTURE, t->page);
        setrenderstate(RS_COLOUROP, 1);
        setrenderstate(RS_ALPHATEST, 1);
        quad(100, 100, 108, 108, 0xFFFFFFFF, t->x, t->y, t->x + 64.0f, t->y + 64.0f);
        fliprender();
        // Pixel (104, 104) is in the middle of the quad, away from its edges.
        EXPECT_EQ(front()[104 * 640 + 104], c.expected) << c.filter;
    }
    freetexture(t);
}

TEST_F(D3DBackend, MipChainsOfTheDisplayStandIn) {
    int result = 0;
    // 64 x 16: seven levels down to 1 x 1, the shorter side staying at 1 once it gets there.
    DDSurface* chain = DD_createmipchain(64, 16, pixformat565dd(), DDS_TEXTURE | DDS_SYSTEMMEMORY, 7, &result);
    ASSERT_NE(chain, nullptr);
    // The shorter side reaches 1 at the fifth level and stays there while the longer one goes on
    // halving.
    const uint32_t sizes[7][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    uint32_t n = 0;
    for (DDSurface* level = chain; level; level = DD_nextlevel(level), n++) {
        DDSurfaceDesc desc;
        ASSERT_EQ(DD_describe(level, &desc), DD_OK);
        EXPECT_EQ(desc.width, sizes[n][0]);
        EXPECT_EQ(desc.height, sizes[n][1]);
    }
    EXPECT_EQ(n, 7u);
    // Every level counts as a live surface of its own, not just the top.
    EXPECT_EQ(DD_livesurfaces(), 7u);
    // No more levels than the longer side has halvings, and never none.
    EXPECT_EQ(DD_createmipchain(64, 16, pixformat565dd(), DDS_TEXTURE, 8, &result), nullptr);
    EXPECT_EQ(DD_createmipchain(64, 16, pixformat565dd(), DDS_TEXTURE, 0, &result), nullptr);
    // A change of a smaller level is a change of the chain; a copy takes every level, between chains
    // of the same shape only.
    const uint32_t before = DD_version(chain);
    DDSurface* last = chain;
    while (DD_nextlevel(last)) last = DD_nextlevel(last);
    // Only the 1 x 1 level at the very end is changed, which is the hardest one for the version
    // and the copy to miss.
    ASSERT_EQ(DD_colorfill(last, 0, 0, 1, 1, 0x1234), DD_OK);
    EXPECT_NE(DD_version(chain), before);
    DDSurface* copy = DD_createmipchain(64, 16, pixformat565dd(), DDS_TEXTURE, 7, &result);
    DDSurface* shorter = DD_createmipchain(64, 16, pixformat565dd(), DDS_TEXTURE, 6, &result);
    ASSERT_EQ(DD_copy(copy, chain), DD_OK);
    EXPECT_EQ(DD_copy(shorter, chain), DD_FAILED);
    DDSurface* copied = copy;
    while (DD_nextlevel(copied)) copied = DD_nextlevel(copied);
    DDSurfaceDesc desc;
    uint16_t v;
    std::memcpy(&v, DD_pixels(copied, &desc), 2);
    // The value was written to the last level alone, so finding it here proves that the copy went
    // down the whole chain.
    EXPECT_EQ(v, 0x1234);
    // Releasing a top releases its levels.
    DD_release(copy);
    DD_release(shorter);
    DD_release(chain);
    // Reaching zero also shows that the two refused creations above left no surfaces behind.
    EXPECT_EQ(DD_livesurfaces(), 0u);
}

// Runs on the virtual clock, so the five seconds of retries take no real time and can be measured
// closely.
TEST_F(D3DBackend, FlipGivesUpOnSurfacesThatStayLost) {
    open();
    PLAT_usevirtualclock(1000, 1);
    AppState = APPSTATE_ACTIVE;
    // Far more losses than the flip can work through before its time is up.
    DD_losesurfaces(1000000);
    const uint32_t start = PLAT_millis();
    D3D_flip();
    const uint32_t waited = PLAT_millis() - start;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 5200u);
    DD_losesurfaces(0);
    D3D_flip();  // restored and shown at once
    // Start plus waited is the moment the first flip returned, so this is the time of the second
    // flip alone: exactly 100 ms, against more than 5000 before.
    EXPECT_EQ(PLAT_millis() - start - waited, 100u);
    // Clock and application state are shared by the whole process and have to be put back for the
    // tests that follow.
    PLAT_userealclock();
    AppState = APPSTATE_STARTING;
}

TEST_F(D3DBackend, ScreenshotAndStencilPair) {
    open();
    clearbuffers(CLEAR_COLOUR, 0xFF00FF00);
    fliprender();
    // The process id keeps test runs going on at the same time from writing to one another's file.
    const auto path = std::filesystem::temp_directory_path() / ("tolvar-d3d-" + std::to_string(::getpid()) + ".tga");
    ASSERT_EQ(D3D_screenshot(path.c_str()), 1);
    // 18 bytes are the fixed TGA header, and 614400 is 640 x 480 pixels at two bytes each, so the
    // picture is stored uncompressed.
    EXPECT_EQ(std::filesystem::file_size(path), 18u + 17u + 614400u);
    std::filesystem::remove(path);

    setrenderstate(RS_COLOUROP, 7);
    quad(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 0, 0);
    // Sends the queued quad to the device. Until then the stencil counts would not include it.
    flushbuffers();
    uint32_t inc = 0, dec = 0;
    D3_stencilcounts(&inc, &dec);
    EXPECT_EQ(inc, 2u);
    EXPECT_EQ(dec, 2u);
}

// The same scene through both back ends: equal key pixels (within one 5-bit step a channel), and a
// transition's first frame shows the captured picture.
TEST_F(D3DBackend, SameSceneThroughBothBackEndsAndTransitionFromEach) {
    HardwareServices saved = hardwareservices;
    hardwareservices = HardwareServices{};
    setdisplaymode(640, 480, 16, 0);
    ObjTypeTable types{};
    types.objectpoolsize = 4;
    types.listpoolsize = 2;
    // Only row 21 is filled. It gives the object system the transition's create, kill and draw
    // functions, so OBJ_drawall can draw it like any other object.
    types.rows[21] = {1, TRANSITION_DATASIZE, createtransition, killtransition, nullptr, drawtransition};
    ObjList* list = OBJ_init(&types);
    createcommandarena();
    OrderTable* table = createordertable(16, 4);
    std::vector<uint16_t> pictures[2], transitions[2];
    const int backends[2] = {RENDERBACKEND_GLIDE, RENDERBACKEND_DIRECT3D};
    for (int b = 0; b < 2; b++) {
        // Kind and pixel formats are switched before the back end starts, so each pass makes its
        // textures in formats that belong to it.
        renderkind = b == 0 ? RENDERKIND_GLIDE : RENDERKIND_DIRECT3D;
        initpixformats(renderkind);
        GLIDE_load();
        ASSERT_EQ(startrender(backends[b]), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        setcliprect(0, 0, 640, 480);
        clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0xFF203040);
        // Cells of 8 x 8 texels. Red rises by two 5-bit steps from column to column and green by
        // two from row to row, more than the one step the comparison forgives, so a texture
        // shifted by a cell is caught. Texel (8, 16) is 0x111F.
        std::vector<uint16_t> texels(64 * 64);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) texels[size_t(y) * 64 + x] = uint16_t((x / 8) << 12 | (y / 8) << 7 | 0x1F);
        TexRect* t = createtexture(64, 64, 0, &pixformat565);
        ASSERT_NE(t, nullptr);
        uploadtexture(t, texels.data(), 128, &pixformat565);
        setrenderstate(RS_FILTER, 0);
        setrenderstate(RS_TEXTURE, t->page);
        setrenderstate(RS_COLOUROP, 1);
        setrenderstate(RS_ALPHATEST, 1);
        quad(100, 100, 228, 228, 0xFFFFFFFF, t->x, t->y, t->x + 64.0f, t->y + 64.0f);
        setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
        setrenderstate(RS_COLOUROP, 0);
        quad(300, 50, 500, 150, 0xFFC08020, 0, 0, 0, 0);
        quad(350, 100, 600, 400, 0x80FFFFFF, 0, 0, 0, 0);  // half see-through over the first
        fliprender();
        pictures[b] = front();
        // Started after the flip, as the transition captures the picture then on show. That is
        // also why pictures[b] is read first.
        ASSERT_EQ(starttransition(4, 0, 42, 2, 0, 10, 15, 0, list), 1);
        // Draw pool and layers are emptied before the objects add their commands, so the table
        // holds this frame's drawing only.
        resetdrawpool();
        emptylayers(table);
        OBJ_drawall(list, table);
        drawordertable(table);
        fliprender();
        transitions[b] = front();
        endtransition();
        // The texture belongs to this pass's back end and is freed before that back end stops.
        freetexture(t);
        stoprender();
    }
    // Green has six bits and is halved, so that all three channels are compared in 5-bit steps.
    // 0x07E0 and 0x07C0 both give a green of 31 and count as equal.
    auto near = [](uint16_t a, uint16_t c) {
        const int d[3] = {(a >> 11) - (c >> 11), ((a >> 5) & 63) / 2 - ((c >> 5) & 63) / 2, (a & 31) - (c & 31)};
        return std::abs(d[0]) <= 1 && std::abs(d[1]) <= 1 && std::abs(d[2]) <= 1;
    };
    // The grid has 53 rows and 58 columns, 3074 points in all. The check against 2000 below keeps
    // a changed loop from passing by comparing next to nothing.
    int compared = 0;
    for (int y = 4; y < 480; y += 9)
        for (int x = 4; x < 640; x += 11) {
            const size_t i = size_t(y) * 640 + x;
            EXPECT_TRUE(near(pictures[0][i], pictures[1][i])) << x << "," << y;
            // The transition's first frame is the picture it captured, on either back end.
            for (int b = 0; b < 2; b++) EXPECT_TRUE(near(transitions[b][i], pictures[b][i])) << b << " " << x << "," << y;
            compared++;
        }
    EXPECT_NE(pictures[0][150 * 640 + 150], pictures[0][10 * 640 + 10]);  // the scene is not blank
    EXPECT_GT(compared, 2000);
    killordertable(table);
    freecommandarena();
    OBJ_shutdown();
    hardwareservices = saved;
}

}  // namespace
