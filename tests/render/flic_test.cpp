// The FLIC reader and player over files of the builder's encoder and hand-made chunks: play modes,
// palette packets, word-delta skips, the builder's animations decoded back to their frames, an
// animation continued across two archive entries, and damaged files that must stop the animation
// without reading or writing outside the data, the picture or the palette.
#include "engine/archive_fixture.h"

#include "engine/devices.h"
#include "engine/memory.h"
#include "render/flic.h"
#include "render/pix01anims.h"
#include "testfiles.h"

#include "mkdata/archivewriter.h"
#include "mkdata/flicwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A frame of hand-made chunks.
Bytes rawframe(const std::vector<std::pair<uint16_t, Bytes>>& chunks, const char* marker = nullptr) {
    Bytes frame(16, 0);
    for (const auto& [type, data] : chunks) {
        put32(frame, uint32_t(data.size() + 6));
        put16(frame, type);
        frame.insert(frame.end(), data.begin(), data.end());
    }
    uint32_t size = uint32_t(frame.size());
    std::memcpy(frame.data(), &size, 4);
    frame[6] = uint8_t(chunks.size());
    if (marker) std::memcpy(frame.data() + 8, marker, 8);
    return frame;
}

// A file header for the frames that follow it.
Bytes rawfile(uint16_t width, uint16_t height, uint16_t frames, const std::vector<Bytes>& body) {
    Bytes file(128, 0);
    file[4] = 0x12;
    file[5] = 0xAF;
    std::memcpy(file.data() + 6, &frames, 2);
    std::memcpy(file.data() + 8, &width, 2);
    std::memcpy(file.data() + 10, &height, 2);
    file[12] = 8;
    const uint32_t first = 128, second = 128 + (body.empty() ? 0 : uint32_t(body[0].size()));
    std::memcpy(file.data() + 80, &first, 4);
    std::memcpy(file.data() + 84, &second, 4);
    for (const Bytes& frame : body) file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

// n frames of 4 x 2 pixels, every pixel of frame k (from 1) showing k.
MkFlic numbered(uint32_t n) {
    MkFlic flic{4, 2, 50, Bytes(768, 0), {}};
    for (uint32_t k = 1; k <= n; k++) flic.frames.push_back({Bytes(8, uint8_t(k))});
    return flic;
}

class Flic : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 16u << 20, 4096, 8};
        MEM_init(&startup);
    }
    void TearDown() override {
        flicclose(&anim);
        MEM_shutdown();
    }
    // Opens a copy of the bytes in a block of their exact size.
    void open(const Bytes& bytes) {
        data = bytes;
        ASSERT_EQ(flicopen(data.data(), uint32_t(data.size()), &anim), 1);
    }
    uint8_t shown() const { return anim.pixels[0]; }

    Bytes data;
    FlicAnim anim{};
};

TEST_F(Flic, PlayModesShowTheirFrameOrder) {
    struct Case {
        const char* name;
        uint32_t frames;
        uint8_t flags;
        std::vector<int> expected;  // the frame shown after open and each step; 0 after the end
    } cases[] = {
        {"once", 10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}},
        {"loop", 3, FLIC_LOOP, {1, 2, 3, 1, 2, 3, 1}},
        {"ping-pong", 4, FLIC_PINGPONG, {1, 2, 3, 4, 3, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(MKFLIC_file(numbered(c.frames)));
        anim.flags |= c.flags;
        FlicBuffers none{};
        std::vector<int> seen = {shown()};
        while (seen.size() < c.expected.size()) {
            if (flicplaystep(&anim, &none) == FLIC_ENDED) {
                EXPECT_EQ(anim.index, FLIC_STOPPED);
                seen.push_back(0);
                break;
            }
            seen.push_back(shown());
        }
        EXPECT_EQ(seen, c.expected);
        flicclose(&anim);
    }
}

TEST_F(Flic, PalettePacketsOfCountZeroSetTheWholeTable) {
    Bytes all = {1, 0, 0, 0};  // one packet: skip 0, count 0 = 256 entries
    for (int i = 0; i < 768; i++) all.push_back(uint8_t(i * 7));
    Bytes sixtyfour = {1, 0, 10, 0};  // skip 10 entries, then 64
    for (int i = 0; i < 192; i++) sixtyfour.push_back(uint8_t(63 - i % 64));
    open(rawfile(2, 2, 2, {rawframe({{FLIC_COLOUR256, all}}), rawframe({{FLIC_COLOUR64, sixtyfour}})}));
    EXPECT_TRUE(anim.flags & FLIC_PALETTE);
    for (int i = 0; i < 768; i++) ASSERT_EQ(anim.palette[i], uint8_t(i * 7)) << i;
    flicadvance(&anim);
    EXPECT_EQ(anim.index, 1);
    EXPECT_TRUE(anim.flags & FLIC_PALETTE);
    EXPECT_FALSE(anim.flags & FLIC_PICTURE);
    for (int i = 0; i < 30; i++) EXPECT_EQ(anim.palette[i], uint8_t(i * 7)) << i;  // skipped entries kept
    for (int i = 0; i < 192; i++) EXPECT_EQ(anim.palette[30 + i], uint8_t(63 - i % 64)) << i;
    EXPECT_EQ(anim.palette[222], uint8_t(222 * 7));
}

TEST_F(Flic, WordDeltaSkipWordsAndTheLastPixelOfAnOddLine) {
    // 5 x 4, all 9; then a word delta of one line after skipping two (word 0xFFFE), with a last
    // pixel word and one packet of a repeated pair.
    Bytes delta;
    put16(delta, 1);        // lines
    put16(delta, 0xFFFE);   // skip two lines
    put16(delta, 0x8000 | 77);
    put16(delta, 1);        // one packet
    delta.push_back(2);     // skip two pixels
    delta.push_back(0xFF);  // one pair, repeated once
    delta.push_back(4);
    delta.push_back(5);
    open(rawfile(5, 4, 2, {rawframe({{FLIC_COPY, Bytes(20, 9)}}), rawframe({{FLIC_WORDDELTA, delta}})}));
    flicadvance(&anim);
    ASSERT_NE(anim.index, FLIC_STOPPED);
    const Bytes expected = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 5, 77, 9, 9, 9, 9, 9};
    EXPECT_EQ(Bytes(anim.pixels, anim.pixels + 20), expected);
}

TEST_F(Flic, ByteRunLineWithAZeroCountEndsThatLine) {
    // 4 x 2: line 0 is "2 x 3, then 0" (ends early, the rest stays 0); line 1 copies four bytes.
    const Bytes run = {0, 2, 3, 0, 0, 0xFC, 1, 2, 3, 4};
    open(rawfile(4, 2, 1, {rawframe({{FLIC_BYTERUN, run}})}));
    ASSERT_NE(anim.index, FLIC_STOPPED);
    EXPECT_EQ(Bytes(anim.pixels, anim.pixels + 8), (Bytes{3, 3, 0, 0, 1, 2, 3, 4}));
}

TEST_F(Flic, BuilderAnimationsDecodeToTheFramesTheEncoderWasGiven) {
    std::set<uint16_t> chunks;
    for (const MkFlic& flic : {MKFLIC_spinningball(), MKFLIC_loadinganim()}) {
        const Bytes file = MKFLIC_file(flic);
        for (uint16_t type : MKFLIC_chunktypes(file, 128)) chunks.insert(type);
        open(file);
        EXPECT_EQ(anim.framecount, flic.frames.size());
        EXPECT_EQ(anim.reader->width, flic.width);
        EXPECT_EQ(Bytes(anim.palette, anim.palette + 768), flic.palette);
        const size_t area = size_t(flic.width) * flic.height;
        for (size_t i = 0; i < flic.frames.size(); i++) {
            if (i) {
                ASSERT_EQ(flicadvance(&anim), 0) << i;
            }
            ASSERT_EQ(Bytes(anim.pixels, anim.pixels + area), flic.frames[i].pixels) << "frame " << i;
        }
        flicclose(&anim);
    }
    // Every picture chunk type and the 256-level palette occur in the builder's data.
    EXPECT_EQ(chunks, (std::set<uint16_t>{FLIC_COLOUR256, FLIC_WORDDELTA, FLIC_BYTEDELTA, FLIC_BLACK, FLIC_BYTERUN,
                                          FLIC_COPY}));
}

TEST_F(Flic, ReplayAndRewindRebuildThePictureFromFrameOne) {
    const MkFlic flic = MKFLIC_spinningball();
    open(MKFLIC_file(flic));
    const size_t area = size_t(flic.width) * flic.height;
    for (int i = 0; i < 5; i++) flicadvance(&anim);
    flicreplay(&anim, 2);
    flicdecodeframe(&anim);
    EXPECT_EQ(Bytes(anim.pixels, anim.pixels + area), flic.frames[2].pixels);
    anim.flags |= FLIC_LOOP;
    flicrewind(&anim);
    EXPECT_EQ(anim.index, 0);
    EXPECT_EQ(anim.flags & FLIC_LOOP, FLIC_LOOP);  // the caller's play mode stays
    EXPECT_EQ(Bytes(anim.pixels, anim.pixels + area), flic.frames[0].pixels);
}

TEST_F(Flic, DamagedFilesStopTheAnimation) {
    const Bytes good = rawframe({{FLIC_COPY, Bytes(16, 1)}});
    auto withframe = [&](const Bytes& frame) { return rawfile(4, 4, 2, {good, frame}); };
    Bytes shortdelta;  // byte delta: line 0, one line, one packet copying 8 bytes into a 4-wide line
    put16(shortdelta, 0);
    put16(shortdelta, 1);
    for (uint8_t b : {1, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8}) shortdelta.push_back(b);
    Bytes pastheight;  // byte delta starting on line 3 for two lines
    put16(pastheight, 3);
    put16(pastheight, 2);
    for (uint8_t b : {0, 0}) pastheight.push_back(b);
    Bytes wordpast;  // word delta skipping 4 lines of 4
    put16(wordpast, 1);
    put16(wordpast, 0xFFFC);
    put16(wordpast, 0);
    Bytes runpast = {0, 5, 7};  // a run of 5 in a 4-wide line
    Bytes colourpast = {1, 0, 250, 0, 20};  // skip 250 entries, then 20
    colourpast.resize(5 + 60, 1);
    Bytes truncatedpalette = {1, 0, 0, 0, 1, 2, 3};  // 256 entries promised, one given

    Bytes chunkzero = good;  // a chunk of size 0 would be read forever
    std::memset(chunkzero.data() + 16, 0, 4);
    Bytes framepast = good;  // the frame claims more bytes than the file has
    framepast[0] = 0xFF;
    framepast[1] = 0xFF;

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"packet past the line", withframe(rawframe({{FLIC_BYTEDELTA, shortdelta}}))},
        {"lines past the height", withframe(rawframe({{FLIC_BYTEDELTA, pastheight}}))},
        {"word skip past the height", withframe(rawframe({{FLIC_WORDDELTA, wordpast}}))},
        {"run past the line", withframe(rawframe({{FLIC_BYTERUN, runpast}}))},
        {"colours past the palette", withframe(rawframe({{FLIC_COLOUR256, colourpast}}))},
        {"palette cut short", withframe(rawframe({{FLIC_COLOUR256, truncatedpalette}}))},
        {"copy cut short", withframe(rawframe({{FLIC_COPY, Bytes(10, 1)}}))},
        {"chunk size 0", withframe(chunkzero)},
        {"frame past the file", withframe(framepast)},
        {"frame offset past the file", [&] {
             Bytes file = withframe(good);
             file[84] = 0xFF, file[85] = 0xFF;  // frame 2 is found by frame 1's size, not this
             file[80] = 0xF0, file[81] = 0xFF;
             return file;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data = c.file;
        ASSERT_EQ(flicopen(data.data(), uint32_t(data.size()), &anim), 1);
        if (anim.index != FLIC_STOPPED) {
            EXPECT_EQ(flicadvance(&anim), FLIC_ENDED);
        }
        EXPECT_EQ(anim.index, FLIC_STOPPED);
        EXPECT_EQ(flicadvance(&anim), FLIC_ENDED);  // and it stays stopped
        flicclose(&anim);
    }
    // Headers that cannot be played open nothing.
    Bytes empty = rawfile(0, 4, 1, {good});
    EXPECT_EQ(flicopen(empty.data(), uint32_t(empty.size()), &anim), 0);
    EXPECT_EQ(flicopen(empty.data(), 100, &anim), 0);
    Bytes huge = rawfile(0xFFFF, 0xFFFF, 1, {good});  // 4 GB of picture
    EXPECT_EQ(flicopen(huge.data(), uint32_t(huge.size()), &anim), 0);
}

TEST_F(Flic, SignatureOfAFlicEntry) {
    Bytes file = MKFLIC_file(numbered(2));
    EXPECT_TRUE(isflicfile(file.data(), uint32_t(file.size())));
    file[4] = 0x11;
    EXPECT_TRUE(isflicfile(file.data(), uint32_t(file.size())));
    file[12] = 16;
    EXPECT_FALSE(isflicfile(file.data(), uint32_t(file.size())));
    EXPECT_FALSE(isflicfile(file.data(), 20));
}

TEST(ByteStreamTest, ReadsStayInsideTheLength) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ByteStream s{bytes, 4, 0};
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(readstream(&s, out, 3), 3u);
    EXPECT_EQ(readstream(&s, out, 3), 1u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 0);
    seekstream(&s, 1, 0);
    seekstream(&s, 2, 1);
    EXPECT_EQ(s.position, 3u);
    seekstream(&s, 0, 2);
    EXPECT_EQ(s.position, 3u);
}

// ---- continued animations over archive entries ----

class FlicArchive : public ArchiveLayerTest {
protected:
    FlicArchive() : ArchiveLayerTest(32u << 20) {}
    void SetUp() override {
        ArchiveLayerTest::SetUp();
        name = TEST_uniquename("flicarc") + ".dat";
        path = fs::path(getdatapath()) / name;
    }
    void TearDown() override {
        flicclose(&anim);
        for (uint8_t* b : buffers)
            if (b) MEM_free(0, b);
        std::error_code error;
        fs::remove(path, error);
        ArchiveLayerTest::TearDown();
    }
    uint16_t openarchive(const Bytes& bytes, uint32_t entries) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return ARC_open(name.c_str(), entries * 12);
    }
    int shownframe() const { return anim.pixels[0]; }
    // The buffers as an image object holds them: entry first in buffer 0, first + 1 in buffer 1, each
    // of at least the capacity.
    void loadpair(uint16_t archive, uint32_t first, uint32_t capacity) {
        for (int i = 0; i < 2; i++) {
            buffers[i] = static_cast<uint8_t*>(MEM_alloc(0, std::max(capacity, ARC_entrysize(archive, first + uint32_t(i)))));
            ARC_loadinto(archive, first + uint32_t(i), buffers[i]);
        }
        ASSERT_EQ(flicopen(buffers[0], ARC_entrysize(archive, first), &anim), 1);
        anim.reader->nextentry = first + 2;
        slots = FlicBuffers{{&buffers[0], &buffers[1]}, archive};
    }

    std::string name;
    fs::path path;
    FlicAnim anim{};
    uint8_t* buffers[2]{};
    FlicBuffers slots{};
};

TEST_F(FlicArchive, TheBuilderLoadingAnimationPlaysThroughItsTwoEntries) {
    // The build's picture archive under a name of this test's own.
    fs::copy_file(fs::path(TOLVAR_BUILD_DIR) / "pix01.dat", path);
    const uint16_t archive = ARC_open(name.c_str(), 6408);
    ASSERT_NE(archive, ARC_NONE);
    loadpair(archive, PIX01_LOADINGANIM, 100000);
    const MkFlic flic = MKFLIC_loadinganim();
    const size_t area = size_t(flic.width) * flic.height;
    size_t frame = 0;
    do {
        ASSERT_LT(frame, flic.frames.size());
        ASSERT_EQ(Bytes(anim.pixels, anim.pixels + area), flic.frames[frame].pixels) << "frame " << frame;
        EXPECT_EQ(anim.index, frame);
        frame++;
    } while (flicplaystep(&anim, &slots) != FLIC_ENDED);
    EXPECT_EQ(frame, flic.frames.size());
    EXPECT_EQ(buffers[0], nullptr);  // the first entry's buffer was freed at the switch
    EXPECT_EQ(anim.index, FLIC_STOPPED);
}

TEST_F(FlicArchive, LoadNextBringsEachFurtherEntryAndAMissingOrOversizedOneStops) {
    // Frames 1-2 | 3-4 | 5-6 | 7-8 in four entries, each ending in "LOADNEXT" but the third, which ends
    // in "LOADLAST".
    const MkFlic flic = numbered(8);
    std::vector<MkEntry> entries;
    Bytes file = MKFLIC_file(flic);
    for (uint32_t part = 0; part < 4; part++) {
        Bytes entry;
        Bytes previous = part ? flic.frames[2 * part - 1].pixels : Bytes();
        for (uint32_t k = 2 * part; k < 2 * part + 2; k++) {
            const char* marker = k % 2 ? (part == 2 ? "LOADLAST" : part == 3 ? nullptr : "LOADNEXT") : nullptr;
            Bytes frame = MKFLIC_frame(flic, k ? &previous : nullptr, flic.frames[k].pixels, k == 0, marker);
            entry.insert(entry.end(), frame.begin(), frame.end());
            previous = flic.frames[k].pixels;
        }
        if (part == 2) entry.resize(entry.size() + 2000, 0);  // never read: its last frame switches
        if (part == 0) {
            Bytes header(file.begin(), file.begin() + 128);
            entry.insert(entry.begin(), header.begin(), header.end());
        }
        entries.push_back({entry, false});
    }
    const uint16_t archive = openarchive(MKARC_build(entries, 4), 4);
    ASSERT_NE(archive, ARC_NONE);
    loadpair(archive, 0, 4096);
    std::vector<int> seen = {shownframe()};
    while (flicplaystep(&anim, &slots) != FLIC_ENDED) seen.push_back(shownframe());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    flicclose(&anim);
    for (uint8_t*& b : buffers)
        if (b) MEM_free(0, b), b = nullptr;

    // The same with buffers too small for entry 2: the switch to the next entry stops instead.
    loadpair(archive, 0, 0);
    ASSERT_GT(ARC_entrysize(archive, 2), ARC_entrysize(archive, 0) + 8);
    seen = {shownframe()};
    while (flicplaystep(&anim, &slots) != FLIC_ENDED) seen.push_back(shownframe());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(anim.index, FLIC_STOPPED);
}

}  // namespace
