// Model objects on the data builder's fixtures: loading, checks, preparation, the operations, the
// sponsor board; and model drawing through the render queue into a recording back end.
#include "model_fixture.h"
#include "recordingbackend.h"
#include "vram_fixture.h"

#include "engine/bmp8.h"
#include "engine/debug.h"
#include "render/accelbackend.h"
#include "render/modeldraw.h"
#include "render/palettes.h"
#include "render/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// A minimal 8-bit bitmap file (bottom-up rows) of one colour index per row.
std::vector<uint8_t> bmpfile(uint32_t width, int32_t height, uint8_t fill, uint16_t bits = 8, uint32_t compression = 0) {
    uint32_t stride = (width + 3) & ~3u, rows = uint32_t(height < 0 ? -height : height);
    std::vector<uint8_t> f(54 + 1024 + size_t(stride) * rows, 0);
    auto put32 = [&f](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, width);
    put32(22, uint32_t(height));
    f[26] = 1;
    f[28] = uint8_t(bits);
    put32(30, compression);
    for (uint32_t i = 0; i < 256; ++i) {   // blue, green, red
        f[54 + 4 * i] = uint8_t(i);
        f[55 + 4 * i] = uint8_t(255 - i);
        f[56 + 4 * i] = uint8_t(i / 2);
    }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t x = 0; x < width; ++x) f[54 + 1024 + size_t(r) * stride + x] = uint8_t(fill + r);
    return f;
}

TEST(Bmp8, ReadsUncompressedEightBitFilesAndRefusesTheRest) {
    std::vector<uint8_t> good = bmpfile(5, 3, 10);
    EXPECT_EQ(bmpwidth(good), 5u);
    EXPECT_EQ(bmpheight(good), 3u);
    std::vector<uint8_t> pixels(15, 0xEE), palette(1024, 0xEE);
    ASSERT_EQ(readbmp8(good, pixels.data(), 15, palette.data(), 1024), 1);
    // Bottom-up rows: the top row is the last stored (fill + 2).
    EXPECT_EQ(pixels[0], 12);
    EXPECT_EQ(pixels[14], 10);
    // Blue-green-red becomes red-green-blue.
    EXPECT_EQ((std::vector<uint8_t>(palette.begin() + 4 * 7, palette.begin() + 4 * 8)), (std::vector<uint8_t>{3, 248, 7, 0}));
    std::vector<uint8_t> topdown = bmpfile(5, -3, 10);
    ASSERT_EQ(readbmp8(topdown, pixels.data(), 15, palette.data(), 1024), 1);
    EXPECT_EQ(pixels[0], 10);

    struct Bad {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t pixelbytes;
    } bad[] = {
        {"24-bit", bmpfile(5, 3, 0, 24), 15},
        {"compressed", bmpfile(5, 3, 0, 8, 1), 15},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), 15},
        {"small buffer", good, 14},
        {"no signature", [&] { auto f = good; f[0] = 'X'; return f; }(), 15},
        {"pixels past the end", [&] { auto f = good; f[10] = 0xF0; f[11] = 0xFF; return f; }(), 15},
        {"too many colours", [&] { auto f = good; f[47] = 2; return f; }(), 15},
        {"header", std::vector<uint8_t>(good.begin(), good.begin() + 20), 15},
    };
    for (const Bad& b : bad) {
        std::vector<uint8_t> p(16, 0xEE), pal(1024, 0xEE);
        EXPECT_EQ(readbmp8(b.file, p.data(), b.pixelbytes, pal.data(), 1024), 0) << b.name;
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t v) { return v == 0xEE; })) << b.name;
        EXPECT_TRUE(std::all_of(pal.begin(), pal.end(), [](uint8_t v) { return v == 0xEE; })) << b.name;
        if (b.pixelbytes == 15) {
            EXPECT_EQ(bmpwidth(b.file), 0u) << b.name;
            EXPECT_EQ(bmpheight(b.file), 0u) << b.name;
        }
    }
}

// The data builder's sponsor boards are what the board takes: uncompressed 8-bit, 128 x 80.
TEST(Bmp8, TheBuildersSponsorBoardsRead) {
    for (const char* name : {"orbital.bmp", "kestrel.bmp", "halvard.bmp"}) {
        std::string bytes = TEST_getfile(TOLVAR_BUILD_DIR + "/sponsors/stadium", name);
        std::vector<uint8_t> file(bytes.begin(), bytes.end()), pixels(128 * 80), palette(1024);
        EXPECT_EQ(bmpwidth(file), 128u) << name;
        EXPECT_EQ(bmpheight(file), 80u) << name;
        ASSERT_EQ(readbmp8(file, pixels.data(), 128 * 80, palette.data(), 1024), 1) << name;
        // Lettered: the letters' end of the ramp is used.
        EXPECT_GT(*std::max_element(pixels.begin(), pixels.end()), 200) << name;
    }
}

std::vector<std::string> debugtexts;
void collect(const char* text) { debugtexts.push_back(text); }

class Models : public VramTest {
protected:
    void SetUp() override {
        VramTest::SetUp();
        debugtexts.clear();
        DBG_setsink(collect);
        ASSERT_NO_FATAL_FAILURE(MODELWORLD_start());
    }
    void TearDown() override {
        MODELWORLD_stop();
        DBG_setsink(nullptr);
        VramTest::TearDown();
    }
    // Puts a model (or any bytes) at a free entry of the archive and reopens it.
    uint32_t put(const std::vector<uint8_t>& bytes, uint32_t entry = TM_EXTRA) {
        modelworld.entries[entry] = {bytes, false};
        MODELWORLD_writearchive();
        return entry;
    }
    static const uint8_t* face(const ModelInstance& mi, uint32_t n) { return modelelement(mi.model, n); }
};

uint32_t u32at(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST_F(Models, EveryFixtureLoadsAndCreates) {
    for (uint32_t entry : {TM_STADIUM, TM_SURFACE, TM_LAYER, TM_GOALPOST, TM_BALL, TM_SMALL, TM_PYLON}) {
        TestModel m;
        ASSERT_TRUE(m.create(entry, MODEL_SHADOW)) << entry;
        const ModelInstance& mi = m.instance;
        EXPECT_EQ(mi.layer, 23u);
        EXPECT_EQ(mi.flags, MODEL_SHADOW | MODEL_CULL);
        EXPECT_EQ(mi.bias, -0.5f);
        EXPECT_EQ(mi.alpha, 1.0f);
        EXPECT_EQ(mi.scale[0], 1.0f);
        EXPECT_EQ(mi.vertices.count, MD_u32(mi.model, MD_VERTEXCOUNT));
        for (uint32_t t = 0; t < MD_u32(mi.model, MD_TEXTURECOUNT); ++t) EXPECT_NE(mi.textures[t], nullptr);
        EXPECT_EQ(MD_u32(mi.model, MD_FLAGS) & 1, 0u) << "prepared";
        // Unit normals.
        for (uint32_t f = 0; f < MD_u32(mi.model, MD_FACECOUNT); ++f) {
            uint32_t at = MD_u32(mi.model, MD_FACENORMALS) + 12 * f;
            float x = MD_f32(mi.model, at), y = MD_f32(mi.model, at + 4), z = MD_f32(mi.model, at + 8);
            ASSERT_NEAR(x * x + y * y + z * z, 1.0f, 1e-4) << entry << " face " << f;
        }
        m.kill();
        EXPECT_EQ(m.instance.model.base, nullptr);
    }
    EXPECT_EQ(modelentriesheld(), 0u);
    EXPECT_EQ(PIX_palettecount(), 0u);
}

// A colour-keyed palettised texture is made in "a1 r5 g5 b5" on a board with 4 MB of texture memory,
// as 8-bit indices below that; option 0x100 makes mipmapped textures and sets the instance's flag.
TEST_F(Models, TextureFormatsFollowTheKeyAndTheBoard) {
    struct Case {
        uint32_t memory, options, bits, flags;
    } cases[] = {{0x400000, 0, 16, MODEL_CULL}, {0x3FFFFF, 0, 8, MODEL_CULL}, {0x400000, MODEL_LOD, 16, MODEL_CULL | MODEL_LOD}};
    for (const Case& c : cases) {
        devicerecord.memory = c.memory;
        TestModel t;
        ASSERT_TRUE(t.create(TM_SMALL, c.options));   // its one palette is colour-keyed
        const TexPage* page = texturepage(t.instance.textures[0]->page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->format.bits, c.bits) << c.memory;
        EXPECT_EQ(t.instance.flags, c.flags);
        EXPECT_EQ((page->flags & PAGE_MIPMAPS) != 0, (c.options & MODEL_LOD) != 0);
        t.kill();
    }
}

// Each fault in a model file gives an invisible model (no textures, palettes or buffers), a debug
// message, and the entry released.
TEST_F(Models, MalformedFilesGiveInvisibleModels) {
    const std::vector<uint8_t> good = MKMODEL_build(MKMODEL_ball());
    const std::vector<uint8_t> stadium = MKMODEL_build(MKMODEL_stadium());
    const std::vector<uint8_t> small = MKMODEL_build(MKMODEL_small());
    uint32_t faces = u32at(good, MD_FACES), textures = u32at(small, MD_TEXTURES), palettes = u32at(small, MD_PALETTES);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"version 4", [&] { auto b = good; set32(b, MD_VERSION, 4); return b; }()},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 0x40)},
        {"face count past the entry", [&] { auto b = good; set32(b, MD_FACECOUNT, 0x10000000); return b; }()},
        {"vertex offset past the entry", [&] { auto b = good; set32(b, MD_VERTICES, uint32_t(b.size())); return b; }()},
        {"vertex index", [&] { auto b = good; set32(b, faces + 4, u32at(good, MD_VERTEXCOUNT)); return b; }()},
        {"material index", [&] { auto b = good; b[faces] = 0xFF; b[faces + 1] = 0x7F; return b; }()},
        {"palette entries above 256", [&] { auto b = small; set32(b, palettes + 4, 300); return b; }()},
        {"texture 512 wide", [&] { auto b = small; set32(b, textures + 4, 512); return b; }()},
        {"texture kind", [&] { auto b = small; set32(b, textures + 16, 9); return b; }()},
        {"texture pixels past the entry", [&] { auto b = small; set32(b, textures + 40, uint32_t(b.size() - 10)); return b; }()},
        {"texture palette", [&] { auto b = small; set32(b, textures + 24, 5); return b; }()},
        {"material texture", [&] { auto b = small; set32(b, u32at(small, MD_MATERIALS) + 36, 3); return b; }()},
        {"part table", [&] { auto b = stadium; set32(b, MD_PARTCOUNT, 0x20000000); return b; }()},
        {"sponsor record", [&] { auto b = stadium; set32(b, MD_SPONSORRECORD, uint32_t(b.size())); return b; }()},
    };
    for (const Case& c : cases) {
        debugtexts.clear();
        uint32_t entry = put(c.bytes);
        TestModel m;
        EXPECT_FALSE(m.create(entry)) << c.name;
        EXPECT_EQ(m.instance.textures, nullptr) << c.name;
        EXPECT_EQ(m.instance.vertices.count, 0u) << c.name;
        EXPECT_FALSE(debugtexts.empty()) << c.name;
        EXPECT_EQ(ARC_entryflags(modelworld.archive, entry) & ARCF_LOADED, 0u) << c.name << ": released";
        // Drawing and the operations do nothing.
        EXPECT_EQ(drawmodelobject(&m.object, nullptr), 0);
        int32_t first[3] = {1, 2, 3}, second[3];
        EXPECT_EQ(getmodeljoint(&m.object, 0, first, second), 0);
        EXPECT_EQ(first[0], 1);
        EXPECT_EQ(patchmodeltexture(&m.object, 0, 0, modelworld.archive, TM_IMAGE), 0);
        rotatemodelpalette(&m.object, 0, 1);
        m.kill();
    }
    EXPECT_EQ(modelentriesheld(), 0u);
    EXPECT_EQ(PIX_palettecount(), 0u);
}

TEST_F(Models, APreparedEntryIsNotPreparedAgainWhileLoaded) {
    // Three boards in the folder: each preparation of the stadium draws stream 6 once.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        std::vector<uint8_t> f = bmpfile(128, 80, 1);
        TEST_putfile(modelworld.root / "sponsors", name, std::string(f.begin(), f.end()));
    }
    uint32_t state = RandStreams[6];
    TestModel a, b;
    ASSERT_TRUE(a.create(TM_STADIUM));
    uint32_t afterfirst = RandStreams[6];
    EXPECT_NE(afterfirst, state);
    ASSERT_TRUE(b.create(TM_STADIUM));
    EXPECT_EQ(RandStreams[6], afterfirst) << "the second instance finds the entry prepared";
    EXPECT_EQ(a.instance.model.base, b.instance.model.base);
    EXPECT_EQ(modelentriesheld(), 1u);
    a.kill();
    EXPECT_NE(ARC_entryflags(modelworld.archive, TM_STADIUM) & ARCF_LOADED, 0u) << "b still holds the entry";
    b.kill();
    EXPECT_EQ(ARC_entryflags(modelworld.archive, TM_STADIUM) & ARCF_LOADED, 0u);
    TestModel c;
    ASSERT_TRUE(c.create(TM_STADIUM));
    EXPECT_NE(RandStreams[6], afterfirst) << "a new load is prepared again";
    c.kill();
}

TEST_F(Models, FacesSortStablyByMaterialWithTheirNormals) {
    for (uint32_t version : {1u, 2u}) {
        MkModel m;
        m.version = version;
        m.materials.assign(3, {0, 10, 20, 30, 0, 1.0f});
        for (int i = 0; i < 8; ++i) m.addvertex(float(i), float(i * i % 5), float(i % 3));
        // Materials 2, 0, 1, 0, 2, 1; each face marked by its first u; the version 1 faces 4 and 5
        // also carry decal bits, which the whole-word key sorts after material 2.
        const uint16_t materials[6] = {2, 0, 1, 0, 2, 1};
        for (int f = 0; f < 6; ++f) {
            const float uv[6] = {float(f), 0, 0, 0, 0, 0};
            m.addface(materials[f], uint32_t(f), uint32_t(f + 1), uint32_t(f + 2), uv);
        }
        if (version == 1) m.faces[1].decal = 1;   // word 0x10000: after every plain material
        uint32_t entry = put(MKMODEL_build(m));
        TestModel t;
        ASSERT_TRUE(t.create(entry));
        std::vector<int> order;
        for (uint32_t f = 0; f < 6; ++f) {
            float u;
            std::memcpy(&u, face(t.instance, f) + 16, 4);
            order.push_back(int(u));
            // The face normal went with its face: (second - first) x (third - first).
            int o = int(u);
            const float* v = m.vertices.data();
            float e[3] = {v[3 * o + 3] - v[3 * o], v[3 * o + 4] - v[3 * o + 1], v[3 * o + 5] - v[3 * o + 2]};
            float g[3] = {v[3 * o + 6] - v[3 * o], v[3 * o + 7] - v[3 * o + 1], v[3 * o + 8] - v[3 * o + 2]};
            float n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            uint32_t at = MD_u32(t.instance.model, MD_FACENORMALS) + 12 * f;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(MD_f32(t.instance.model, at + 4 * uint32_t(i)), n[i] / length, 1e-5);
        }
        std::vector<int> expected = version == 1 ? std::vector<int>{3, 2, 5, 0, 4, 1} : std::vector<int>{1, 3, 2, 5, 0, 4};
        EXPECT_EQ(order, expected) << "version " << version;
        t.kill();
    }
}

TEST_F(Models, PaletteRotation) {
    TestModel t;
    ASSERT_TRUE(t.create(TM_STADIUM));
    int32_t id = t.instance.paletteids[0];
    auto entries = [id] {
        const auto* e = static_cast<const uint32_t*>(PIX_getpalette(id)->entries);
        return std::vector<uint32_t>(e, e + 8);
    };
    std::vector<uint32_t> old = entries();
    rotatemodelpalette(&t.object, 2, 5);
    EXPECT_EQ(entries(), (std::vector<uint32_t>{old[0], old[1], old[3], old[4], old[5], old[2], old[6], old[7]}));
    old = entries();
    rotatemodelpalette(&t.object, 6, 1);   // a >= b: b takes a's colour
    EXPECT_EQ(entries(), (std::vector<uint32_t>{old[0], old[6], old[2], old[3], old[4], old[5], old[6], old[7]}));
    old = entries();
    rotatemodelpalette(&t.object, 3, 256);   // past the palette: no change
    rotatemodelpalette(&t.object, 300, 2);
    EXPECT_EQ(entries(), old);
    t.kill();
}

TEST_F(Models, JointsRotationAndScale) {
    TestModel t;
    ASSERT_TRUE(t.create(TM_STADIUM));
    const int32_t scale[3] = {2 << 16, 1 << 16, 1 << 15};
    setmodelscale(&t.object, scale);
    int32_t back[3];
    getmodelscale(&t.object, back);
    EXPECT_EQ((std::vector<int32_t>(back, back + 3)), (std::vector<int32_t>(scale, scale + 3)));
    MkModel made = MKMODEL_stadium();
    for (uint32_t j : {0u, 4u, 8u}) {
        int32_t first[3], second[3];
        ASSERT_EQ(getmodeljoint(&t.object, j, first, second), 1);
        for (int i = 0; i < 3; ++i) {
            double s = scale[i] / 65536.0;
            EXPECT_EQ(first[i], int32_t(std::nearbyint(made.joints[9 * j + size_t(i)] * s / 4.8 * 65536.0))) << j;
            EXPECT_EQ(second[i], int32_t(std::nearbyint(made.joints[9 * j + 3 + size_t(i)] * s / 4.8 * 65536.0))) << j;
        }
    }
    int32_t untouched[3] = {5, 5, 5}, other[3];
    EXPECT_EQ(getmodeljoint(&t.object, 1u << 28, untouched, other), 0);
    EXPECT_EQ(untouched[0], 5);

    struct Case {
        int16_t in[3], out[3];
    } cases[] = {{{100, -5, 4095}, {100, 4091, 4095}}, {{0, 2048, -2048}, {0, 2048, 2048}}, {{1, -1, 1024}, {1, 4095, 1024}}};
    for (const Case& c : cases) {
        setmodelrotation(&t.object, c.in);
        int16_t got[3];
        getmodelrotation(&t.object, got);
        EXPECT_EQ((std::vector<int16_t>(got, got + 3)), (std::vector<int16_t>(c.out, c.out + 3)));
    }
    setmodelbias(&t.object, 0x3F800000);
    EXPECT_EQ(t.instance.bias, 1.0f);
    setmodelalpha(&t.object, 51);
    EXPECT_FLOAT_EQ(t.instance.alpha, 0.2f);
    // Another type's object is left alone.
    ObjRecord sprite{};
    uint8_t block[256] = {};
    sprite.data = block;
    sprite.type = 11;
    setmodelrotation(&sprite, cases[0].in);
    EXPECT_TRUE(std::all_of(block, block + 256, [](uint8_t b) { return b == 0; }));
    t.kill();
}

// The board picture the stadium's board texture holds after preparation.
std::vector<uint8_t> boardpixels(const ModelInstance& mi) {
    const ModelData& m = mi.model;
    uint32_t material = MD_u16(m, MD_u32(m, MD_SPONSORRECORD) + 2);
    uint32_t texture = MD_u32(m, MD_u32(m, MD_MATERIALS) + material * 60 + 36);
    uint32_t to = MD_u32(m, MD_TEXTURES) + texture * 44;
    const uint8_t* p = m.base + MD_u32(m, to + 40);
    return std::vector<uint8_t>(p, p + 128 * 80);
}

TEST_F(Models, SponsorBoardPicksASortedBitmapOrTheDefaultBoard) {
    // An empty folder: the default board of "holding.dat" entry 115.
    {
        TestModel t;
        ASSERT_TRUE(t.create(TM_STADIUM));
        std::vector<uint8_t> pixels;
        std::vector<uint32_t> palette;
        MKMODEL_defaultboard(&pixels, &palette);
        EXPECT_EQ(boardpixels(t.instance), pixels);
        // The board faces are decals, the rest not.
        uint32_t decals = 0;
        for (uint32_t f = 0; f < MD_u32(t.instance.model, MD_FACECOUNT); ++f) {
            uint16_t material, decal;
            std::memcpy(&material, face(t.instance, f), 2);
            std::memcpy(&decal, face(t.instance, f) + 2, 2);
            EXPECT_EQ(decal, material == 2 ? 1 : 0);
            decals += decal;
        }
        EXPECT_GT(decals, 0u);
        // Palette entry 2 (gold) through 5-5-5 and back: each channel's top five bits.
        const auto* e = static_cast<const uint32_t*>(PIX_getpalette(t.instance.paletteids[1])->entries);
        EXPECT_EQ(e[2] & 0xFFFFFF, ((232u & 0xF8) << 16) | ((186u & 0xF8) << 8) | (40u & 0xF8));
        t.kill();
    }
    // Three boards written in another order, a wrong-sized one and a text file: sorted by name, and
    // the one stream 6 picks below the count of matching names.
    const char* names[] = {"c_brand.bmp", "a_brand.bmp", "d_small.bmp", "b_brand.BMP", "notes.txt"};
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> f = i == 2 ? bmpfile(64, 80, 0) : bmpfile(128, 80, uint8_t(10 * (i + 1)));
        TEST_putfile(modelworld.root / "sponsors", names[i], std::string(f.begin(), f.end()));
    }
    const char* sorted[] = {"a_brand.bmp", "b_brand.BMP", "c_brand.bmp", "d_small.bmp"};
    for (uint32_t seed : {1u, 77u, 5000u, 123456u}) {
        RandStreams[6] = seed;
        uint32_t pick = RAND_range(6, 4, "test");
        RandStreams[6] = seed;
        TestModel t;
        ASSERT_TRUE(t.create(TM_STADIUM));
        std::string chosen = sorted[pick];
        if (chosen == "d_small.bmp") {
            // Not 128 x 80: the board stays as stored in the model.
            std::vector<uint8_t> pixels;
            std::vector<uint32_t> palette;
            MKMODEL_defaultboard(&pixels, &palette);
            EXPECT_EQ(boardpixels(t.instance), pixels) << seed;
        } else {
            std::string bytes = TEST_getfile(modelworld.root / "sponsors", chosen);
            std::vector<uint8_t> file(bytes.begin(), bytes.end()), pixels(128 * 80), palette(1024);
            ASSERT_EQ(readbmp8(file, pixels.data(), 128 * 80, palette.data(), 1024), 1);
            EXPECT_EQ(boardpixels(t.instance), pixels) << seed << " " << chosen;
        }
        t.kill();
    }
}

TEST_F(Models, SharersKeepTheDataUntilTheLastGoes) {
    TestModel a, b;
    ASSERT_TRUE(a.create(TM_GOALPOST, MODEL_SHADOW));
    ASSERT_TRUE(b.create(0, 0, &a.object));
    EXPECT_EQ(b.instance.flags & MODEL_SHARED, MODEL_SHARED);
    EXPECT_EQ(b.instance.model.base, a.instance.model.base);
    EXPECT_NE(b.instance.vertices.data, a.instance.vertices.data) << "own vertex arrays";
    uint32_t palettes = PIX_palettecount();
    a.kill();   // the source first
    EXPECT_EQ(modelentriesheld(), 1u);
    EXPECT_EQ(PIX_palettecount(), palettes);
    EXPECT_NE(b.instance.model.base, nullptr);
    b.kill();
    EXPECT_EQ(modelentriesheld(), 0u);
}

TEST_F(Models, PatchingAPartCopiesItsRectangle) {
    uint32_t small = put(std::vector<uint8_t>(40, 0));   // an image entry too small for its rectangle
    TestModel t;
    ASSERT_TRUE(t.create(TM_STADIUM));
    EXPECT_EQ(patchmodeltexture(&t.object, 0, 1, modelworld.archive, TM_IMAGE), 1);
    std::vector<uint8_t> board = boardpixels(t.instance);
    // Part 0: rows 32..47, columns 48..79, now all 8 (image 1).
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            if (y >= 32 && y < 48 && x >= 48 && x < 80) {
                ASSERT_EQ(board[y * 128 + x], 8) << x << "," << y;
            }
        }
    EXPECT_EQ(patchmodeltexture(&t.object, 1, 0, modelworld.archive, TM_IMAGE), 0) << "part index equal to the count";
    EXPECT_EQ(patchmodeltexture(&t.object, 0, 3, modelworld.archive, TM_IMAGE), 0) << "image 3";
    EXPECT_EQ(patchmodeltexture(&t.object, 0, 0, modelworld.archive, small), 0);
    EXPECT_EQ(boardpixels(t.instance), board);
    t.kill();
}

// ---- Drawing --------------------------------------------------------------------------------------

class ModelDrawing : public Models {
protected:
    const RenderOps* savedops = nullptr;
    ViewRec view{};
    void SetUp() override {
        Models::SetUp();
        savedops = renderbackends[3];
        renderbackends[3] = &recording::ops;
        ASSERT_EQ(startrender(3), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        setcliprect(0, 0, 640, 480);
        setclipflag(QUEUE_CLIP, 0);
        recording::log = {};
        view.focal = 100;
        view.width = 640;
        view.height = 480;
        currentview = &view;
        setfieldobjects(nullptr);
    }
    void TearDown() override {
        setfieldobjects(nullptr);
        currentview = nullptr;
        stoprender();
        renderbackends[3] = savedops;
        Models::TearDown();
    }
    // One textured triangle (16 x 16 texture) with corners at the given eye depths; the camera is
    // the identity, so eye = model space and z is the depth.
    uint32_t triangle(float za, float zb, float zc, bool counterclockwise = false) {
        MkModel m;
        m.version = 2;
        m.palettes.push_back({0, {0x0000FF, 0x00FF00}});
        m.textures.push_back({0, 16, 16, 8, 1, 0, std::vector<uint8_t>(256, 1)});
        m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
        m.addvertex(0, -10, za);
        m.addvertex(counterclockwise ? -10.0f : 10.0f, 10, zb);
        m.addvertex(counterclockwise ? 10.0f : -10.0f, 10, zc);
        const float uv[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        m.addface(0, 0, 1, 2, uv);
        return put(MKMODEL_build(m));
    }
    // The camera moved back by depth along z (the ground at that depth).
    std::vector<RenderVertex> draw(TestModel& t, int32_t depth = 0) {
        recording::log = {};
        initmathdll();
        resetmatrix2();
        const int32_t back[3] = {0, 0, depth << 16};
        translatematrix(back);
        drawmodelcallback(&t.object);
        flushbuffers();
        return recording::vertices();
    }
};

TEST_F(ModelDrawing, NearCornersSplitTheFaceWithInterpolatedTexels) {
    struct Case {
        float z[3];
        size_t triangles;
    } cases[] = {{{20, 30, 40}, 1}, {{5, 20, 40}, 2}, {{5, 8, 40}, 1}, {{1, 2, 3}, 0}};
    for (const Case& c : cases) {
        uint32_t entry = triangle(c.z[0], c.z[1], c.z[2]);
        TestModel t;
        ASSERT_TRUE(t.create(entry));
        t.instance.flags &= ~MODEL_CULL;
        std::vector<RenderVertex> v = draw(t);
        ASSERT_EQ(v.size(), 3 * c.triangles) << c.z[0];
        const TexRect* tex = t.instance.textures[0];
        float u0 = tex->x, v0 = tex->y;
        if (c.z[0] == 5 && c.z[1] == 20) {
            // a near: (b, c, P_ab) and (P_ab, c, P_ac); t_ab = 5/15, t_ac = 5/35.
            float tab = 5.0f / 15.0f, tac = 5.0f / 35.0f;
            EXPECT_NEAR(v[2].u, u0 + 16 * tab, 1e-3);
            EXPECT_NEAR(v[2].v, v0, 1e-3);
            EXPECT_NEAR(v[5].u, u0, 1e-3);
            EXPECT_NEAR(v[5].v, v0 + 16 * tac, 1e-3);
            EXPECT_FLOAT_EQ(v[2].q, 0.1f);
            EXPECT_FLOAT_EQ(v[5].q, 0.1f);
            // The clipped point lies on depth 10: its eye x is 10 * t_ab (from a's 0 to b's 10).
            EXPECT_NEAR(v[2].x, 320 + 100.0f / 10 * (10 * tab), 1e-2);
            EXPECT_NEAR(v[0].x, 320 + 100.0f / 20 * 10, 1e-2);   // b as projected
            EXPECT_NEAR(v[0].q, 1.0f / 20, 1e-6);
        }
        if (c.z[1] == 8) {
            // a, b near: (P_ac, P_bc, c); t_a = 5/35, t_b = 2/32.
            EXPECT_NEAR(v[0].v, v0 + 16 * (5.0f / 35), 1e-3);
            EXPECT_NEAR(v[1].u, u0 + 16 * (1 - 2.0f / 32), 1e-3);
            EXPECT_NEAR(v[1].v, v0 + 16 * (2.0f / 32), 1e-3);
            EXPECT_NEAR(v[2].q, 1.0f / 40, 1e-6);
        }
        t.kill();
    }
}

TEST_F(ModelDrawing, CullingSignFlipsAfterAnOddSwapCount) {
    for (bool ccw : {false, true}) {
        // All in front: one winding is culled.
        uint32_t entry = triangle(20, 20, 20, ccw);
        TestModel front;
        ASSERT_TRUE(front.create(entry));
        size_t drawn = draw(front).size();
        front.kill();
        // Corner b near (one swap: b to position 0): the sign is reversed, so the same winding is kept
        // on screen and the two halves are culled or drawn together.
        uint32_t split = triangle(20, 5, 20, ccw);
        TestModel near;
        ASSERT_TRUE(near.create(split));
        size_t drawnsplit = draw(near).size();
        near.kill();
        EXPECT_EQ(drawn == 0, drawnsplit == 0) << ccw;
        EXPECT_TRUE(drawnsplit == 0 || drawnsplit == 6) << ccw;
        EXPECT_EQ(drawn, ccw ? 3u : 0u);
    }
}

// Faces wholly past one edge of the view are not sent (they colour no pixel in it); faces that
// reach into the view, near-clipped parts included, are. Focal 100, centre (320, 240): at depth 20
// screen x = 320 + 5 x, y = 240 + 5 y.
TEST_F(ModelDrawing, FacesOffTheViewAreNotSent) {
    struct Case {
        const char* what;
        float corner[3][3];   // eye x, y, z
        size_t triangles;
    } cases[] = {
        {"inside", {{-10, -10, 20}, {10, -10, 20}, {0, 10, 20}}, 1},
        {"left of it", {{-100, -10, 20}, {-80, -10, 20}, {-90, 10, 20}}, 0},
        {"across the left edge", {{-100, -10, 20}, {0, -10, 20}, {-90, 10, 20}}, 1},
        {"right of it", {{70, -10, 20}, {90, -10, 20}, {80, 10, 20}}, 0},
        {"above it", {{-10, -60, 20}, {10, -60, 20}, {0, -80, 20}}, 0},
        {"below it", {{-10, 60, 20}, {10, 60, 20}, {0, 80, 20}}, 0},
        {"left and above, across the corner's diagonal", {{-70, 10, 20}, {10, -70, 20}, {-70, -70, 20}}, 1},
        {"near corner, both parts right of it", {{200, 0, 5}, {70, -10, 20}, {90, 10, 20}}, 0},
        {"near corner, the parts reaching in", {{0, 0, 5}, {70, -10, 20}, {90, 10, 20}}, 2},
        {"two near corners, the part below it", {{0, 200, 5}, {10, 200, 5}, {0, 60, 20}}, 0},
    };
    for (const Case& c : cases) {
        MkModel m;
        m.version = 2;
        m.palettes.push_back({0, {0x0000FF, 0x00FF00}});
        m.textures.push_back({0, 16, 16, 8, 1, 0, std::vector<uint8_t>(256, 1)});
        m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
        for (const auto& p : c.corner) m.addvertex(p[0], p[1], p[2]);
        const float uv[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        m.addface(0, 0, 1, 2, uv);
        TestModel t;
        ASSERT_TRUE(t.create(put(MKMODEL_build(m))));
        t.instance.flags &= ~MODEL_CULL;
        EXPECT_EQ(draw(t).size(), 3 * c.triangles) << c.what;
        t.kill();
    }
    // A view at an origin off the screen's corner: what lies past its own size but within the screen
    // is still sent (the queue's clip rectangle is the view's place on the screen).
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 200, 100, 50, 0, 1.0f});
    for (float x : {60.0f, 70.0f, 65.0f}) m.addvertex(x, x == 65.0f ? 10.0f : -10.0f, 20);
    const float uv[6] = {};
    m.addface(0, 0, 1, 2, uv);
    TestModel t;
    ASSERT_TRUE(t.create(put(MKMODEL_build(m))));
    t.instance.flags &= ~MODEL_CULL;
    view.x = 320;
    view.width = 320;
    view.right = 640;
    view.bottom = 480;
    // Centre 160: screen x 460 to 510, past the view's width of 320 but on the screen.
    EXPECT_EQ(draw(t).size(), 3u);
    view = ViewRec{};
    view.focal = 100;
    view.width = 640;
    view.height = 480;
    t.kill();
}

TEST_F(ModelDrawing, AlphaZeroDrawsOnlyTheShadowAtTheLightLevel) {
    envconditions.light.lightlevel = 128;
    envconditions.light.ambient[0] = 10;
    envconditions.light.ambient[1] = 20;
    envconditions.light.ambient[2] = 30;
    envconditions.light.lightword = 0x8000;
    envconditions.light.lightcos = 0x10000;
    uint32_t entry = triangle(20, 20, 20, true);
    TestModel t;
    ASSERT_TRUE(t.create(entry, MODEL_SHADOW));
    t.instance.flags &= ~MODEL_CULL;
    setmodelalpha(&t.object, 0);
    std::vector<RenderVertex> v = draw(t, 50);
    ASSERT_EQ(v.size(), 3u) << "the shadow only";
    for (const RenderVertex& r : v) {
        EXPECT_EQ(r.colour, 0x800A141Eu);
        EXPECT_FLOAT_EQ(r.q, 1.0f / 16378.0f);
        EXPECT_EQ(r.w, r.q);
    }
    // The shadow lies along the light: x moved by k x height = 0.5 x 20 (depth 50 on the ground).
    EXPECT_NEAR(v[0].x, 320 + 100.0f / 50 * (0 + 10), 1e-2);
    setmodelalpha(&t.object, 255);
    EXPECT_EQ(draw(t, 50).size(), 6u);
    t.kill();
}

TEST_F(ModelDrawing, DecalsOnlyForTheStadiumAfterItsOtherFaces) {
    // A face and a decal face over it, both textured, in front of the camera.
    MkModel m;
    m.version = 3;
    m.palettes.push_back({0, std::vector<uint32_t>(256, 0x808080)});
    m.textures.push_back({0, 16, 16, 8, 1, 0, std::vector<uint8_t>(256, 1)});
    m.textures.push_back({0, 128, 80, 8, 1, 0, std::vector<uint8_t>(128 * 80, 2)});
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 1, 1.0f});
    m.sponsor = true;
    m.sponsormaterial = 1;
    uint32_t a = m.addvertex(0, -10, 20), b = m.addvertex(-10, 10, 20), c = m.addvertex(10, 10, 20);
    const uint8_t colour[3] = {100, 0, 200};
    m.addface(1, a, b, c, nullptr, colour);
    m.addface(0, a, b, c, nullptr, colour);
    uint32_t entry = put(MKMODEL_build(m));
    TestModel t;
    ASSERT_TRUE(t.create(entry));
    // Not the stadium: the decal face is never drawn.
    std::vector<RenderVertex> plain = draw(t);
    EXPECT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].colour, 0xFFFFFFFFu);
    // The stadium: first its face (alpha reference 252, the vertex colour raised), then after a flush
    // the decal with depth writes off and depth compare always, 1/z x 1.1; the states come back.
    FieldObjects field{&t.object, nullptr, nullptr, nullptr};
    setfieldobjects(&field);
    setrenderstate(RS_DEPTHWRITE, 1);
    setrenderstate(RS_DEPTHCOMPARE, 4);
    draw(t);
    ASSERT_EQ(recording::log.batches.size(), 2u);
    const recording::Batch& normal = recording::log.batches[0];
    const recording::Batch& decal = recording::log.batches[1];
    EXPECT_EQ(normal.states[RS_DEPTHWRITE], 1u);
    EXPECT_EQ(normal.states[RS_ALPHAREF], 252u);
    EXPECT_EQ(normal.vertices[0].colour, 0xFF000000u | 225u << 16 | 75u << 8 | 255u);   // 100*1.5+75, 75, min(255, 375)
    EXPECT_EQ(decal.states[RS_DEPTHWRITE], 0u);
    EXPECT_EQ(decal.states[RS_DEPTHCOMPARE], 1u);
    EXPECT_NEAR(decal.vertices[0].q, normal.vertices[0].q * 1.1f, 1e-7);
    EXPECT_EQ(getrenderstate(RS_DEPTHWRITE), 1u);
    EXPECT_EQ(getrenderstate(RS_DEPTHCOMPARE), 4u);
    t.kill();
}

TEST_F(ModelDrawing, FaceLightRuleAndLightingOnce) {
    struct Case {
        float n;
        uint8_t level;
    } cases[] = {{1.0f, 255}, {0.5f, 252}, {0.0f, 204}, {-0.5f, 158}, {-1.0f, 112}, {0.25f, 228}};
    for (const Case& c : cases) EXPECT_EQ(facelightlevel(c.n), c.level) << c.n;
    // A face turned up (normal +z) and lit once: grey at the level in its colour.
    uint32_t entry = triangle(20, 20, 20, true);
    TestModel t;
    ASSERT_TRUE(t.create(entry, MODEL_LIGHTONCE));
    t.instance.flags |= MODEL_LIGHTALWAYS;
    std::vector<RenderVertex> v = draw(t);
    ASSERT_EQ(v.size(), 3u);
    uint8_t level = t.instance.facelight[0];
    EXPECT_EQ(v[0].colour, 0xFF000000u | uint32_t(level) * 0x010101u);
    EXPECT_EQ(t.instance.flags & MODEL_LIGHTONCE, 0u);
    t.kill();
}

TEST_F(ModelDrawing, FlatFigureShadowKeepsTheCallersFlags) {
    envconditions.light.lightlevel = 100;
    flatshadowdepth = 0x20000;
    const float projected[12] = {10, 10, 0.1f, 50, 10, 0.1f, 10, 50, 0.1f, 0, 0, 0.3f};
    const uint16_t triples[6] = {0, 1, 2, 0, 1, 3};
    uint32_t flags = 0x40;
    recording::log = {};
    drawmodelflat(&flags, FlatShadowMesh{triples, 2, 4}, projected);
    flushbuffers();
    EXPECT_EQ(flags, 0x40u);
    std::vector<RenderVertex> v = recording::vertices();
    ASSERT_EQ(v.size(), 3u) << "the triangle with 1/z 0.3 is not drawn";
    EXPECT_FLOAT_EQ(v[0].q, 0.5f);
    EXPECT_EQ(v[0].colour >> 24, 100u);
    flatshadowdepth = 0x10000;
}

}  // namespace
