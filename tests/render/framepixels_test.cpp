// A whole display frame on the accelerator back end: display objects of a test type queue draw
// callbacks into the layers of two views (the match's 3D view with its layer modes and fog, and a
// 2D view over it); the callbacks queue draw commands; updateframe walks the ordering tables, flips,
// and the front buffer holds the expected pixels, the frame-rate meter's digits included.
#include "accel_fixture.h"

#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "platform/clock.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/rendermode.h"
#include "render/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

constexpr int32_t FAR = 0x7FFF0000;  // the farthest command depth: w = 32767
constexpr int32_t DEPTH(int w) { return w << 16; }

// One piece of the scene: a layer, a bucket depth and a command (the payload after the header).
struct Piece {
    int view;       // 0: the 3D view, 1: the 2D view
    uint32_t layer;
    int32_t bucket;
    uint8_t type;
    uint8_t payload[64];
};

std::vector<Piece> pieces;
OrderTable* tables[2];

void putpoint(uint8_t*& at, int32_t x, int32_t y, int32_t z) {
    const int32_t v[3] = {x << 16, y << 16, z};
    std::memcpy(at, v, 12);
    at += 12;
}

// Type 9: a flat quad, corners clockwise, colour R, G, B, A.
Piece flatquad(int view, uint32_t layer, int32_t bucket, int x0, int y0, int x1, int y1, int32_t z, uint32_t rgb) {
    Piece p{view, layer, bucket, 9, {}};
    uint8_t* at = p.payload;
    putpoint(at, x0, y0, z);
    putpoint(at, x1, y0, z);
    putpoint(at, x1, y1, z);
    putpoint(at, x0, y1, z);
    const uint8_t colour[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0xFF};
    std::memcpy(at, colour, 4);
    return p;
}

// Type 23: a sprite, one texel a pixel, from the texture's place on its page.
Piece sprite(int view, uint32_t layer, const TexRect* texture, int x, int y, int32_t z) {
    Piece p{view, layer, 0, 23, {}};
    uint8_t* at = p.payload;
    const uint16_t handle[2] = {texture->page, 0};
    const int32_t xy[2] = {x << 16, y << 16};
    const int16_t uv[2] = {int16_t(texture->x), int16_t(texture->y)};
    const int32_t rest[3] = {z, texture->width, texture->height};
    std::memcpy(at, handle, 4);
    std::memcpy(at + 4, xy, 8);
    std::memcpy(at + 12, uv, 4);
    std::memcpy(at + 16, rest, 12);
    return p;
}

// The layer callback queues its piece's command.
void piececallback(ObjRecord* object) {
    const Piece& p = pieces[size_t(object->value)];
    OrderTable* table = tables[p.view];
    DrawCmd* command = alloccommand(table, p.type);
    ASSERT_FALSE(isrefusedcommand(command));
    std::memcpy(reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd), p.payload, drawcmdsize[p.type] - sizeof(DrawCmd));
    command->key = 0;
    addcommand(table, command, p.bucket);
}

int32_t drawpiece(ObjRecord* object, void* context) {
    adddraw(static_cast<OrderTable*>(context), piececallback, object, pieces[size_t(object->value)].layer);
    return 0;
}

class FramePixels : public AccelTest {
protected:
    ObjList* scenes[2]{};
    ViewRec* views[2]{};

    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        static ObjTypeTable types{};
        types.objectpoolsize = 64;
        types.listpoolsize = 8;
        types.rows[0] = ObjTypeRow{64, 4, nullptr, nullptr, nullptr, drawpiece};
        OBJ_init(&types);
        // The match's two views.
        initviews();
        views[0] = createview(4, 11);
        setviewport(views[0], 640, 480);
        setviewcolor(views[0], 128, 128, 255);
        setlistentry(views[0]->table, 29, 0xE0, 1);
        for (int layer = 28; layer >= 25; layer--) setlistentry(views[0]->table, layer, 0x80, 1);
        setlistentry(views[0]->table, 24, 0x81, 5);
        setlistentry(views[0]->table, 23, 0x89, 4);
        setlistentry(views[0]->table, 22, 0x101, 4);
        setlistentry(views[0]->table, 21, 0x80, 4);
        setlistentry(views[0]->table, 20, 1, 4);
        views[1] = createview(10, 4);
        setviewport(views[1], 640, 480);
        activateview(views[1]);
        for (int v = 0; v < 2; v++) {
            scenes[v] = OBJ_newlist(0, 0, nullptr);
            setviewscene(views[v], scenes[v]);
            tables[v] = views[v]->table;
        }
        envconditions = EnvConditions{};
        envconditions.fog[0] = 1;
        envconditions.fog[1] = 255;  // yellow fog
        envconditions.fog[2] = 255;
        envconditions.fog[3] = 0;
        envconditions.foglevel = 64;  // density 1
    }
    void TearDown() override {
        setframeratemeter(false);
        setmeterview(nullptr);
        for (ObjList* list : scenes) OBJ_freelist(list);
        killallviews();
        OBJ_shutdown();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        envconditions = EnvConditions{};
        PLAT_userealclock();
        pieces.clear();
        AccelTest::TearDown();
    }

    void add(const Piece& piece) {
        pieces.push_back(piece);
        ObjRecord* object = OBJ_create(scenes[piece.view], 0, nullptr);
        ASSERT_NE(object, nullptr);
        object->value = int32_t(pieces.size() - 1);
        OBJ_activate(object);
    }

    static std::vector<uint16_t> front() {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    static uint16_t at(const std::vector<uint16_t>& frame, int x, int y) { return frame[size_t(y) * 640 + x]; }

    // A 16x16 keyed texture: the left half the key colour, the right half cyan.
    TexRect* keyedtexture() {
        int32_t palette = registerentries({0xFFFF00FF, 0xFF00FFFF});
        PixFormat format = keyedformat(indexedformat(palette), 0);
        TexRect* texture = createtexture(16, 16, 0, &format);
        EXPECT_NE(texture, nullptr);
        std::vector<uint8_t> indices(256);
        for (int i = 0; i < 256; i++) indices[size_t(i)] = (i % 16) < 8 ? 0 : 1;
        EXPECT_EQ(uploadtexture(texture, indices.data(), 16, &format), 1);
        return texture;
    }
};

// The fog the back end's table gives at depth w (density 1, end 0.8, table entries to w 57344), as a byte.
double fogat(double w) {
    double wmin = 1.0, wmax = RAST_fogindextow(RAST_FOGENTRIES - 1);
    double f = (w - wmin) / (wmax - wmin);
    return 255.0 * (1.0 - std::exp(-f / 0.8));
}

TEST_F(FramePixels, TwoViewsOfLayersFogDepthKeyedSpriteAndBuckets) {
    TexRect* keyed = keyedtexture();
    ASSERT_NE(keyed, nullptr);
    // The 3D view, farthest layer first. 24 (fog, depth writes, less or equal): a near red quad and a
    // far black one.
    add(flatquad(0, 24, 0, 40, 40, 200, 140, DEPTH(2), 0xFF0000));
    add(flatquad(0, 24, 0, 240, 40, 300, 100, FAR, 0x000000));
    // 22 (always processed, no fog, less): a green quad behind the red one, and a blue one.
    add(flatquad(0, 22, 0, 120, 80, 260, 180, DEPTH(3), 0x00FF00));
    add(flatquad(0, 22, 0, 390, 290, 430, 330, DEPTH(3), 0x0000FF));
    // 20 (no fog, less): the same far black quad unfogged, and the keyed sprite over the blue quad.
    add(flatquad(0, 20, 0, 320, 40, 380, 100, FAR, 0x000000));
    add(sprite(0, 20, keyed, 400, 300, DEPTH(2)));
    // 10 (buckets, compare always): a near magenta quad queued before a far white one; the buckets
    // draw the far one first.
    add(flatquad(0, 10, 5, 500, 200, 560, 260, DEPTH(2), 0xFF00FF));
    add(flatquad(0, 10, 100, 530, 230, 600, 290, DEPTH(9), 0xFFFFFF));
    // The 2D view after it: a blue quad nearer than the red one, and a white one in layer 1.
    add(flatquad(1, 19, 0, 60, 60, 100, 100, DEPTH(1), 0x0000FF));
    add(flatquad(1, 1, 0, 40, 300, 80, 340, DEPTH(1), 0xFFFFFF));

    updateframe();
    std::vector<uint16_t> frame = front();

    const uint16_t yellow = rgb565(255, 255, 0);
    const struct {
        int x, y;
        uint16_t pixel;
        const char* what;
    } expected[] = {
        {620, 20, yellow, "the clear of layer 29 carried to fogged layer 24: the fog colour"},
        {620, 460, yellow, "the clear covers the screen"},
        {50, 50, rgb565(255, 0, 0), "a near quad in the fog is unfogged"},
        {150, 110, rgb565(255, 0, 0), "the green quad behind it fails the depth test"},
        {230, 160, rgb565(0, 255, 0), "and passes where nothing is nearer"},
        {250, 90, rgb565(0, 255, 0), "it is nearer than the far black quad"},
        {350, 70, 0, "the far quad in a layer without fog is black"},
        {404, 304, rgb565(0, 0, 255), "the sprite's keyed half leaves the blue quad"},
        {412, 312, rgb565(0, 255, 255), "its other half is drawn"},
        {395, 295, rgb565(0, 0, 255), "the blue quad around the sprite"},
        {545, 245, rgb565(255, 0, 255), "buckets: the near quad over the far one"},
        {590, 280, rgb565(255, 255, 255), "the far quad where the near one is not"},
        {80, 80, rgb565(0, 0, 255), "the 2D view draws over the 3D view, nearer"},
        {60, 320, rgb565(255, 255, 255), "its layer 1 quad"},
    };
    for (const auto& e : expected) EXPECT_EQ(at(frame, e.x, e.y), e.pixel) << e.what << " at " << e.x << "," << e.y;

    // The far black quad in the fogged layer takes the fog the table gives at its depth.
    uint16_t fogged = at(frame, 270, 70);
    double fog = fogat(32767.0);
    EXPECT_GT(fog, 100.0);
    EXPECT_NEAR(fogged >> 11, fog / 255.0 * 31.0, 1.5);
    EXPECT_NEAR((fogged >> 5) & 63, fog / 255.0 * 63.0, 1.5);
    EXPECT_EQ(fogged & 31, 0);
}

class MeterPixels : public FramePixels {
protected:
    void SetUp() override {
        FramePixels::SetUp();
        // Black under the meter, in the last layer processed: the meter's quads (depth 600) are drawn
        // with that layer's states, so the quad lies behind them.
        add(flatquad(0, 20, 0, 0, 400, 200, 480, DEPTH(1000), 0x000000));
        setmeterview(views[0]);
        setframeratemeter(true);
    }
    // Each digit of the rate measured before the frame (the one the meter shows) and the frame.
    template <typename Check>
    void frames(Check check) {
        for (int frame = 0; frame < 12; frame++) {
            std::string digits = std::to_string(int(framerate(10) + 0.5));
            updateframe();
            std::vector<uint16_t> pixels = front();
            for (size_t i = 0; i < digits.size(); i++) check(pixels, int(i), digits[i] - '0');
        }
    }
};

// Each digit's texels land one to one from (10, 444), 8 pixels apart: the glyph quad covers the
// cell's first 7 columns and 11 rows (its corners are inclusive), so pixel (10 + 8 i + c, 444 + r)
// is white exactly where the digit's bitmap is, and the cell's last column and row, and the pixels
// left of and above the first cell, stay black. With the meter off the cells are black.
TEST_F(MeterPixels, TheDigitsStartAt10And444) {
    const uint8_t* bitmap = meterbitmap();
    frames([&](const std::vector<uint16_t>& pixels, int index, int glyph) {
        int white = 0;
        for (int row = 0; row < METERHEIGHT; row++)
            for (int column = 0; column < METERGLYPH; column++) {
                bool drawn = column < METERGLYPH - 1 && row < METERHEIGHT - 1;
                bool set = drawn && bitmap[row * METERWIDTH + glyph * METERGLYPH + column] != 0;
                uint16_t p = at(pixels, 10 + METERGLYPH * index + column, 444 + row);
                EXPECT_EQ(p, set ? 0xFFFF : 0) << "digit " << glyph << " in cell " << index << " at " << column << ","
                                                << row;
                white += set;
            }
        EXPECT_GT(white, 0) << "digit " << glyph;
        for (int column = -1; column < METERGLYPH; column++)
            EXPECT_EQ(at(pixels, 10 + METERGLYPH * index + column, 443), 0) << "above cell " << index;
        for (int row = 0; row < METERHEIGHT; row++) EXPECT_EQ(at(pixels, 9, 444 + row), 0) << "left of the first cell";
    });
    setframeratemeter(false);
    updateframe();
    std::vector<uint16_t> pixels = front();
    for (int y = 440; y < 460; y++)
        for (int x = 8; x < 50; x++) ASSERT_EQ(at(pixels, x, y), 0) << x << "," << y;
}

}  // namespace
