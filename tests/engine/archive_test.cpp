/*
 * Exercises the archive code from the single bit up to whole archives: first the decompressor on
 * hand-written bit streams, then the manager on archive files that the tests write to disk, last a
 * helper that relocates offsets. The generators at the top give repeatable data, and the writers
 * turn it into good archives or damaged ones, so expected bytes come from the same source as the
 * files. The fixture starts the layers over a temporary disc folder, and hooks record debug texts,
 * prompts and completions in globals that it clears before a test starts. Tests of background
 * loads hold the file worker, start loads, let the worker go and wait for idle before they read
 * the loaded bytes.
 */
#include "engine/archive.h"

#include "engine/archive_fixture.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "mkdata/archivewriter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// ---- inputs ----

Bytes noise(size_t size, uint32_t seed) {
    // The sequence of mt19937 is fixed by the C++ standard, so one seed gives the same bytes on
    // each run. One draw is spent per byte and its low 8 bits are kept.
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
    return out;
}

// Strings random words together and cuts the last one in mid-word, so the result has exactly the
// asked size. The few repeating words are what makes it pack well.
Bytes text(size_t size, uint32_t seed) {
    static const char* const words[] = {"kickoff ", "Port Vell Gulls ", "interception ", "4th and 1 ", "\r\n"};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size)
        for (const char* c = words[random() % 5]; *c && out.size() < size; ++c) out.push_back(static_cast<uint8_t>(*c));
    return out;
}

// Runs of 1 to 5000 equal bytes. The min cuts the last run to what is still missing, so the total
// is exact.
Bytes runs(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) out.insert(out.end(), std::min<size_t>(1 + random() % 5000, size - out.size()),
                                         static_cast<uint8_t>(random()));
    return out;
}

// Copies memory into a vector so that a comparison looks at contents instead of addresses. The
// caller must know that size bytes are readable there.
Bytes bytesat(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return Bytes(p, p + size);
}

// Low byte first: 0x1234 becomes 34 12 00 00. The four bytes at that place must exist already,
// since nothing is appended.
void put32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An archive written by hand: a table of (offset, size, packed size) and the bytes behind it.
Bytes handarchive(const std::vector<ArchiveEntry>& table, const Bytes& data) {
    // Offsets count from the start of the file, so with one entry the data begins at 12 and with
    // three at 36. The table is written as given, without checks, which lets tests describe
    // entries that do not fit their file.
    Bytes out(table.size() * 12);
    for (size_t i = 0; i < table.size(); ++i) {
        put32(out, i * 12, table[i].offset);
        put32(out, i * 12 + 4, table[i].size);
        put32(out, i * 12 + 8, table[i].packedsize);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Bits most significant first, as the decoder reads them.
struct BitWriter {
    Bytes bytes;
    // Bits written so far, so also the place of the next one. A value need not start on a byte
    // boundary.
    uint32_t pos = 0;
    // Writes the low count bits of value, highest first, and appends a byte whenever pos reaches a
    // multiple of 8. In an empty writer put(5, 3) sets 1, 0, 1 and leaves the byte 0xA0; the bits
    // not reached stay 0 as padding.
    void put(uint32_t value, uint32_t count) {
        for (uint32_t i = count; i-- > 0; ++pos) {
            if (pos % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (pos % 8));
        }
    }
    // Characters other than 0 and 1 are skipped, so a test can space out the parts of a code, as
    // in "0 1 00".
    void bits(const char* text) {
        for (; *text; ++text)
            if (*text == '0' || *text == '1') put(*text == '1', 1);
    }
    // A literal run is a 1 bit, a count in 7 bits and then the bytes, so the text may have 127
    // characters at most. On a byte boundary "hi" becomes 0x82, 0x68, 0x69.
    void literals(const char* text) {
        put(1, 1);
        put(static_cast<uint32_t>(std::strlen(text)), 7);
        for (; *text; ++text) put(static_cast<uint8_t>(*text), 8);
    }
};

// The block's length is passed in bits but counted from whole bytes, so the padding after the last
// code belongs to the block. The result is the output position reached, counted from the start of
// out, or -1 for refused data.
int64_t decode(Bytes& out, const Bytes& block, uint32_t position, uint32_t outsize, uint32_t window = ARC_WINDOW) {
    return unpackbits(out.data(), block.data(), position, window, static_cast<uint32_t>(block.size() * 8), outsize);
}

// ---- what the tests watch ----

std::vector<std::string> debugtexts;
void collect(const char* text) { debugtexts.emplace_back(text); }
// Finds a part of any text collected since debugtexts was last cleared. A test that wants to tie a
// message to one step clears the list just before that step.
bool said(const std::string& part) {
    for (const std::string& text : debugtexts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> prompts;
// What the user does at a prompt. Left empty it cancels, so a test that expects no prompt cannot
// get caught in endless retries.
std::function<int()> promptaction;
// The message is recorded before the action runs, so an action that looks at prompts.size() counts
// the prompt it is answering.
int screenprompt(const char* message) {
    prompts.emplace_back(message);
    return promptaction ? promptaction() : int(DEV_CANCEL);
}

std::vector<std::pair<uint16_t, uint32_t>> completions;
std::thread::id completionthread;
uint32_t completionflags;  // the entry's flags as the completion saw them
// Runs on the thread that finishes the load, not on the test's. Tests look at these globals after
// ARC_waitidle(0) has returned, when the load is over.
void recordcompletion(uint16_t archive, uint32_t entry) {
    completions.emplace_back(archive, entry);
    completionthread = std::this_thread::get_id();
    completionflags = ARC_entryflags(archive, entry);
}

// ---- fixture ----

// The archive manager over the file layer and the device manager. The program folder is the test
// binary's: test files there carry a unique prefix and are removed afterwards; "disc/" of a
// temporary folder stands in for the data disc.
class Archives : public ArchiveLayerTest {
protected:
    Archives() : ArchiveLayerTest(48u << 20) {}
    // Prepares the disc folder, starts the layers on it and then installs the hooks.
    void SetUp() override {
        tag = TEST_uniquename("arctest") + "_";
        root = TEST_maketempdir("tolvar_arctest");
        fs::create_directories(root / "disc");
        savedlaunch = launchoptions;
        // Has to be set before the base SetUp, because the device manager reads launchoptions
        // while it starts.
        launchoptions.data = (root / "disc").string();
        ASSERT_NO_FATAL_FAILURE(ArchiveLayerTest::SetUp());
        program = getdatapath();
        // The recorders are emptied before the hooks go in, since they are globals and still hold
        // what an earlier test left.
        debugtexts.clear();
        prompts.clear();
        promptaction = nullptr;
        completions.clear();
        DBG_setsink(collect);
        DEV_setscreenprompt(screenprompt);
        PLAT_setmessageboxanswer(0);
        // The platform's count of message boxes runs on from test to test. Remembering its value
        // here lets boxes() report this test's share.
        boxesbefore = PLAT_lastmessagebox().count;
    }
    void TearDown() override {
        // Comes first because it closes the archives, whose slots point at strings in names, and
        // stops the file worker. After that the hooks can be taken away and the files deleted.
        ArchiveLayerTest::TearDown();
        ARC_setsessiontest(nullptr);
        DEV_setscreenprompt(nullptr);
        DBG_setsink(nullptr);
        PlatMessage message;  // a fatal error off the game thread posts the window's destroy message
        // Takes messages off until the queue is empty, so that a destroy message from this test
        // does not reach a later one.
        while (PLAT_peekmessage(&message)) {
        }
        std::error_code error;
        // Goes backwards through the order of creation, so a file goes before the folder it lies
        // in. A folder that still holds something else is not removed; the failure lands in error
        // and is passed over.
        for (auto it = created.rbegin(); it != created.rend(); ++it) fs::remove(*it, error);  // folders when empty
        fs::remove_all(root, error);
        launchoptions = savedlaunch;
    }

    // A name of this test's own, kept alive for the archive slots that point at it.
    const char* name(const std::string& base) {
        // A deque does not move its elements when it grows at the end, so pointers handed out
        // earlier stay valid. In a vector, short strings would move along with their characters.
        // Two calls with the same base give equal texts at different addresses.
        names.push_back(tag + base);
        return names.back().c_str();
    }
    // Writes the file, or replaces it, and notes down whatever it had to create for TearDown.
    void writefile(const fs::path& path, const Bytes& bytes) {
        std::error_code error;
        std::vector<fs::path> missing;  // deepest first; removed in the opposite order of creation
        // Climbs until it meets a folder that exists, so one of the folders above path must be
        // there already.
        for (fs::path folder = path.parent_path(); !fs::exists(folder); folder = folder.parent_path())
            missing.push_back(folder);
        // Turned round, the list runs from the outermost folder inwards, and the file follows
        // below. TearDown needs this order to work backwards.
        created.insert(created.end(), missing.rbegin(), missing.rend());
        fs::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file written twice is listed twice. Removing it a second time finds nothing, which
        // fs::remove does not treat as an error.
        created.push_back(path);
    }
    // Below the program folder ("" for the folder itself, or "rosters/" ...).
    void putprogram(const std::string& folder, const char* file, const Bytes& bytes) {
        // The folder is joined on as text, so it has to end in '/' unless it is empty. The folder
        // names for putdisc need no such ending.
        writefile(fs::path(program + folder) / file, bytes);
    }
    // Below the disc's "TOLVAR00/".
    void putdisc(const std::string& folder, const std::string& file, const Bytes& bytes) {
        writefile(root / "disc" / "TOLVAR00" / folder / file, bytes);
    }
    // The path the manager would open for this name, or "" when it finds none. Tests also use it
    // to learn which drive's worker they have to hold.
    std::string located(const char* file) {
        char path[1024];
        return ARC_locate(file, path, sizeof path) ? path : "";
    }
    // Message boxes shown since SetUp. Tests compare it before and after a step to see that a
    // failure was reported once.
    uint32_t boxes() { return PLAT_lastmessagebox().count - boxesbefore; }

    std::string tag;
    fs::path root;
    std::string program;
    std::deque<std::string> names;
    std::vector<fs::path> created;
    LaunchOptions savedlaunch;
    uint32_t boxesbefore = 0;
};

// An archive of every kind of entry, written by the data builder's writer.
struct Sample {
    std::vector<MkEntry> entries;
    std::vector<MkEntry> nestedparts;
    Bytes file;
    // Slots in the table, more than the six entries below. Slots 6 to 9 are left without data and
    // must read as empty entries.
    static constexpr uint32_t TABLE = 10;
    // The index of the nested archive within entries, so it has to follow any change in their
    // order.
    static constexpr uint32_t NESTED = 4;
};

Sample makesample() {
    Sample sample;
    // The middle part is empty, so the nested archive has an entry of size 0 between two with
    // data.
    sample.nestedparts = {{noise(50, 1), false}, {{}, false}, {text(3000, 2), false}};
    sample.entries = {
        {noise(3000, 3), false},                                // stored
        {text(10000, 4), true},                                 // packed
        {runs(150000, 5), true},                                // packed, longer than the window
        {{}, true},                                             // empty
        {MKARC_buildnested(sample.nestedparts), true},          // an archive inside, packed
        {noise(5, 6), true},                                    // does not pack: stored
    };
    sample.file = MKARC_build(sample.entries, Sample::TABLE);
    return sample;
}

// Slots beyond the written entries count as empty. The reference points into the sample or at the
// static vector, so the sample must outlive it.
const Bytes& expected(const Sample& sample, uint32_t entry) {
    static const Bytes empty;
    return entry < sample.entries.size() ? sample.entries[entry].data : empty;
}

}  // namespace

// ---- the decompressor ----

TEST(ArchiveUnpack, MatchAtPositionFiveCodesItsDistanceInThreeBitsAmongSixValues) {
    struct Row {
        uint32_t distance;
        const char* code;  // the truncated binary code: u = 8 - 5 - 1 = 2, values 0..5
    };
    // Six values need three bits, which leaves u = 2 codes over, so values 0 and 1 take two bits
    // and the others are stored as value + 2 in three. Distance 1 is 01, distance 2 is 2 + 2 =
    // 100, distance 5 is 7 = 111.
    const Row rows[] = {{1, "01"}, {2, "100"}, {3, "101"}, {4, "110"}, {5, "111"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        BitWriter bits;
        bits.put(0x00, 8);  // header
        bits.literals("ABCDE");
        bits.bits("0 1");  // a match of length 3
        bits.bits(row.code);
        bits.literals("Z");  // read right only when the code had exactly its width
        Bytes out(9, 0);
        ASSERT_EQ(decode(out, bits.bytes, 0, 9), 9);
        std::string want = "ABCDE";
        // Built byte by byte from its own growing end, as a match that overlaps itself is copied.
        // Distance 2 appends D, E and then the D just added; distance 1 appends EEE.
        for (int i = 0; i < 3; ++i) want += want[want.size() - row.distance];
        want += 'Z';
        EXPECT_EQ(std::string(out.begin(), out.end()), want);
    }
    // Distance 0 ("00") is no distance.
    BitWriter bits;
    bits.put(0x00, 8);
    bits.literals("ABCDE");
    bits.bits("0 1 00");
    bits.literals("Z");
    Bytes out(9, 0);
    EXPECT_EQ(decode(out, bits.bytes, 0, 9), -1);
}

TEST(ArchiveUnpack, LengthCodes) {
    struct Row {
        const char* code;
        uint32_t length;
    };
    // The number n of 0 bits before the 1 says how many further bits follow, and the length is 2 +
    // 2^n plus their value. For n = 5 with 11111 that is 2 + 32 + 31 = 65. With n = 7, 1111101
    // gives 130 + 125 = 255, and the two values above it wrap to 0 and 1.
    const Row rows[] = {
        {"1", 3},
        {"01 0", 4},
        {"01 1", 5},
        {"001 00", 6},
        {"001 11", 9},
        {"0001 000", 10},
        {"000001 11111", 65},
        {"0000001 000000", 66},
        {"00000001 0000000", 130},
        {"00000000 0000000", 130},  // eight 0 bits count seven too
        {"00000001 1111101", 255},
        {"00000001 1111110", 0},  // 256 kept in 8 bits
        {"00000000 1111111", 1},  // 257
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        BitWriter bits;
        bits.put(0x00, 8);
        bits.literals("A");
        bits.bits("0");
        bits.bits(row.code);
        bits.bits("1");  // distance 1 at position 1
        bits.literals("Z");
        // Larger than the longest row needs, 255 + 2 bytes, so the decoder stops for lack of input
        // and not because the output is full.
        Bytes out(400, 0);
        // The two extra bytes are the literals A and Z. Stopping here also shows that the padding
        // bits after Z add no output.
        ASSERT_EQ(decode(out, bits.bytes, 0, 400), int64_t(row.length) + 2);
        // The last byte of the match, or the literal A itself when the length is 0.
        EXPECT_EQ(out[row.length], 'A');
        EXPECT_EQ(out[row.length + 1], 'Z');
    }
}

TEST(ArchiveUnpack, HeaderWindowAndLaterBlocks) {
    // A first byte of 3 announces a five-byte header; anything else one byte.
    struct Row {
        Bytes header;
    };
    // The nines in the first row must be skipped: were any of them read as a token, "hi" would not
    // come out.
    const Row rows[] = {{{3, 9, 9, 9, 9}}, {{0}}, {{2}}, {{0xFF}}};
    for (const Row& row : rows) {
        BitWriter bits;
        for (uint8_t byte : row.header) bits.put(byte, 8);
        bits.literals("hi");
        Bytes out(2, 0);
        EXPECT_EQ(decode(out, bits.bytes, 0, 2), 2);
        EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
    }
    // A later block (position not 0) has no header.
    BitWriter later;
    later.literals("yz");
    // The first two bytes stand for an earlier block's output. Decoding goes on at position 2, and
    // the result 4 is the position reached, not the two bytes added.
    Bytes out = {'w', 'x', 0, 0};
    EXPECT_EQ(decode(out, later.bytes, 2, 4), 4);
    EXPECT_EQ(std::string(out.begin(), out.end()), "wxyz");

    // From position 65536 on the distance is 16 plain bits, 65535 at most.
    Bytes big(70003, 0);
    // The term i / 256 shifts the pattern from one stretch of 256 bytes to the next. A distance
    // wrong by 256 would therefore copy different bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13 + i / 256);
    BitWriter far;
    far.bits("0 1");
    far.put(65535, 16);
    // A match of length 3 at 70000 with distance 65535 copies from 4465 and ends at 70003.
    ASSERT_EQ(decode(big, far.bytes, 70000, 70003), 70003);
    EXPECT_EQ(bytesat(&big[70000], 3), bytesat(&big[70000 - 65535], 3));
    BitWriter zero;
    zero.bits("0 1");
    zero.put(0, 16);
    EXPECT_EQ(decode(big, zero.bytes, 70000, 70003), -1);
}

TEST(ArchiveUnpack, MalformedDataIsRefusedAndNothingIsWrittenOutside) {
    struct Row {
        const char* what;
        std::function<void(BitWriter&)> build;
        uint32_t position;
        uint32_t outsize;
        int64_t result;
        // Just two rows try another window. The others leave the field out and get the normal one.
        uint32_t window = ARC_WINDOW;
    };
    const Row rows[] = {
        {"match before any output", [](BitWriter& b) { b.put(0, 8); b.bits("0 1"); }, 0, 10, -1},
        {"literals past the block",
         [](BitWriter& b) {
             b.put(0, 8);
             b.put(1, 1);
             // Promises ten literals although a single byte follows, so the run would read beyond
             // the end of the block.
             b.put(10, 7);
             b.put('a', 8);
         },
         0, 20, -1},
        {"length bits past the block", [](BitWriter& b) { b.put(0, 8); b.literals("ab"); b.bits("0 0001 0"); }, 0, 20, -1},
        {"literals bounded by the output", [](BitWriter& b) { b.put(0, 8); b.literals("abcdefghij"); }, 0, 4, 4},
        {"match bounded by the output",
         [](BitWriter& b) {
             b.put(0, 8);
             b.literals("a");
             // A match of length 255 at distance 1, while the output has room for 19 more bytes.
             // It is cut off at 20 and does not count as an error.
             b.bits("0 00000001 1111101 1");
         },
         0, 20, 20},
        {"fewer than 8 bits: no token", [](BitWriter& b) { b.put(0, 8); b.bits("1"); }, 0, 10, 0},
        {"position past the output", [](BitWriter& b) { b.literals("a"); }, 11, 10, -1},
        {"window over 65536", [](BitWriter& b) { b.literals("a"); }, 1, 10, -1, 65537},
        {"window 0", [](BitWriter& b) { b.literals("a"); }, 1, 10, -1, 0},
        {"complete output reads nothing", [](BitWriter& b) { b.bits("0 1 0"); }, 10, 10, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BitWriter bits;
        row.build(bits);
        // The decoder is told outsize, but the buffer has 64 more bytes with a known value. A
        // write past the end changes one of them and shows up in the loop below.
        Bytes out(row.outsize + 64, 0x5A);
        EXPECT_EQ(decode(out, bits.bytes, row.position, row.outsize, row.window), row.result);
        for (size_t i = row.outsize; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A) << "written at " << i;
    }
}

TEST(ArchiveUnpack, EntryChecksBeforeAllocation) {
    struct Row {
        ArchiveEntry entry;
        uint64_t filesize;
        bool ok;
    };
    // A stored entry is measured by its size and a packed one by its packed size: 100 + 51 goes
    // past 150, while 4000 bytes packed in 40 end at 140. In the last row the sum is 0x100000010;
    // in 32 bits it would wrap to 0x10 and seem to fit.
    const Row rows[] = {
        {{100, 50, 0}, 150, true},
        {{100, 51, 0}, 150, false},
        {{100, 50, 50}, 150, true},                       // packed size = size: stored
        {{100, 50, 0x80000000u}, 150, true},              // bit 31 ignored: stored
        {{100, 4000, 40}, 140, true},                     // packed
        {{100, 4000, 41}, 140, false},                    // packed bytes past the end
        {{100, 40 * ARC_MAXEXPANSION, 40}, 140, true},
        {{100, 40 * ARC_MAXEXPANSION + 1, 40}, 140, false},  // more than 40 bytes can give
        {{0xFFFFFFF0u, 0x20, 0}, 0x100000000ull, false},  // no 32-bit wrap
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry.size);
        EXPECT_EQ(ARC_checkentry(row.entry, row.filesize), row.ok);
    }
}

// ---- the manager ----

TEST_F(Archives, WriterArchiveReadsTheSameThroughSyncAsyncAndNestedPaths) {
    Sample sample = makesample();
    const char* file = name("sample.dat");
    putprogram("", file, sample.file);
    // Blocks in use before anything is opened. The count must return to this once the archive is
    // closed.
    uint32_t before = MEM_stats().usedblocks;

    // The second argument is the table's length in bytes, 12 for each entry, so 120 here.
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    ASSERT_NE(archive, ARC_NONE);
    EXPECT_EQ(ARC_entrycount(archive), Sample::TABLE);
    EXPECT_EQ(ARC_findopen(file), archive);

    // Synchronous.
    for (uint32_t entry = 0; entry < Sample::TABLE; ++entry) {
        SCOPED_TRACE(entry);
        int loaded = -1;
        void* data = ARC_getentrynew(archive, entry, &loaded);
        // Holds for the empty entries too: a null pointer means failure, not a size of 0.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(ARC_entrysize(archive, entry), expected(sample, entry).size());
        EXPECT_EQ(bytesat(data, ARC_entrysize(archive, entry)), expected(sample, entry));
        // Asking again gives the same block and sets loaded to 0, which is how a caller learns
        // that no new load took place.
        EXPECT_EQ(ARC_getentrynew(archive, entry, &loaded), data);
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(ARC_entryflags(archive, entry), ARCF_LOADED);
        EXPECT_EQ(ARC_lockentry(archive, entry), data);
        EXPECT_EQ(ARC_entryflags(archive, entry), ARCF_LOADED | ARCF_LOCKED);
        ARC_releaseentry(archive, entry);
        // One release drops the lock together with the data; locks are not counted.
        EXPECT_EQ(ARC_entryflags(archive, entry), 0u);
    }

    // Asynchronous.
    std::vector<void*> blocks;
    for (uint32_t entry = 0; entry < Sample::TABLE; ++entry) blocks.push_back(ARC_getentryasync(archive, entry));
    // The calls above return blocks whose contents may still be on their way, so their bytes are
    // compared after this wait.
    EXPECT_EQ(ARC_waitidle(0), 0u);
    for (uint32_t entry = 0; entry < Sample::TABLE; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_NE(blocks[entry], nullptr);
        EXPECT_EQ(ARC_entryflags(archive, entry), ARCF_LOADED);
        EXPECT_EQ(bytesat(blocks[entry], expected(sample, entry).size()), expected(sample, entry));
        ARC_releaseentry(archive, entry);
    }

    // Into the caller's buffers, both ways; closing leaves them alone.
    Bytes first(10000), second(150000);
    // The manager gets no buffer size, so the buffers must match the unpacked sizes of entries 1
    // and 2, which are 10000 and 150000 bytes.
    ARC_loadinto(archive, 1, first.data());
    ARC_loadasync(archive, 2, second.data());
    ARC_waitidle(0);
    EXPECT_EQ(first, expected(sample, 1));
    EXPECT_EQ(second, expected(sample, 2));
    EXPECT_EQ(ARC_getentry(archive, 1), first.data());
    // An entry in a caller's buffer is marked as locked as well, without a call to lock it.
    EXPECT_EQ(ARC_entryflags(archive, 2), ARCF_LOADED | ARCF_CALLERBUFFER | ARCF_LOCKED);

    // Nested.
    uint16_t nested = ARC_opennested(archive, Sample::NESTED);
    ASSERT_NE(nested, ARC_NONE);
    EXPECT_TRUE(nested & ARC_NESTED);
    EXPECT_EQ(ARC_entrycount(nested), sample.nestedparts.size());
    EXPECT_EQ(ARC_entryflags(archive, Sample::NESTED) & (ARCF_NESTED | ARCF_LOCKED), ARCF_NESTED | ARCF_LOCKED);
    for (uint32_t entry = 0; entry < sample.nestedparts.size(); ++entry) {
        SCOPED_TRACE(entry);
        int loaded = -1;
        void* data = ARC_getentrynew(nested, entry, &loaded);
        // Nothing is loaded even on the first request, because the nested entry's bytes came in
        // with the parent's entry.
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(ARC_entrysize(nested, entry), sample.nestedparts[entry].data.size());
        EXPECT_EQ(bytesat(data, ARC_entrysize(nested, entry)), sample.nestedparts[entry].data);
        EXPECT_EQ(ARC_getentryasync(nested, entry), data);
    }
    ARC_close(nested);
    EXPECT_EQ(ARC_entryflags(archive, Sample::NESTED), 0u);  // closing released the parent entry

    ARC_close(archive);
    EXPECT_FALSE(said("MEM_free"));  // the caller's buffers were not handed to the arena
    EXPECT_EQ(MEM_stats().usedblocks, before);
    EXPECT_EQ(ARC_findopen(file), ARC_NONE);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(Archives, PackedEntryOf10000BytesIsReadInBlocksOf4096_4096And1808) {
    // Find an input the writer packs into exactly 10000 bytes: text (a few bits a byte), then noise
    // whose closing literal runs grow the stream by one byte per byte.
    Bytes data, packed;
    // Replaces data and packed together, so the two still belong to each other when the search
    // ends.
    auto build = [&](size_t textsize, size_t noisesize) {
        data = text(textsize, 78);
        Bytes tail = noise(noisesize, 77);
        data.insert(data.end(), tail.begin(), tail.end());
        packed = MKARC_pack(data);
    };
    // The packed size can jump over 10000 while the noise grows. In that case the search starts
    // again with one more byte of text, for up to ten text sizes.
    for (size_t textsize = 30000; textsize < 30010 && packed.size() != 10000; ++textsize) {
        size_t noisesize = 7000;
        // Takes noise away in steps of 20 until the result is at most 9990 bytes, then approaches
        // 10000 from below one byte at a time.
        for (build(textsize, noisesize); packed.size() > 9990; build(textsize, noisesize)) noisesize -= 20;
        while (packed.size() < 10000) build(textsize, ++noisesize);
    }
    ASSERT_EQ(packed.size(), 10000u);
    // Those bytes come out right only read as blocks of 4096, 4096 and 1808.
    ASSERT_TRUE(ARC_unpackmemory(Bytes(data.size()).data(), static_cast<uint32_t>(data.size()), packed.data(), 10000));
    Bytes out(data.size());
    int64_t position = 0;
    for (uint32_t at = 0; at < 10000 && position >= 0; at += 2048)
        position = unpackbits(out.data(), &packed[at], static_cast<uint32_t>(position), ARC_WINDOW,
                              std::min(2048u, 10000 - at) * 8, static_cast<uint32_t>(out.size()));
    // Shows that the input can tell block sizes apart. If blocks of 2048 gave the same output, the
    // loads below would prove nothing about how the file is read.
    ASSERT_FALSE(position == int64_t(data.size()) && out == data);
    // The same check with the whole stream as a single block, 10000 * 8 = 80000 bits.
    ASSERT_FALSE(unpackbits(out.data(), packed.data(), 0, ARC_WINDOW, 80000, static_cast<uint32_t>(out.size())) ==
                     int64_t(data.size()) &&
                 out == data);

    // The entry ends the file: a longer last read would find the file's end.
    Bytes file = MKARC_build({{noise(100, 1), false}, {data, true}}, 2);
    // A table of two entries at 12 bytes, the stored noise and the packed bytes, with nothing
    // behind them.
    ASSERT_EQ(file.size(), 24u + 100 + 10000);
    const char* archivename = name("blocks.dat");
    putprogram("", archivename, file);
    uint16_t archive = ARC_open(archivename, 24);
    ASSERT_NE(archive, ARC_NONE);
    void* entry = ARC_getentry(archive, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(bytesat(entry, data.size()), data);
    // Without the release the next call would return the block that is already loaded, and the
    // background path would go untested.
    ARC_releaseentry(archive, 1);
    entry = ARC_getentryasync(archive, 1);
    ARC_waitidle(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(bytesat(entry, data.size()), data);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(Archives, StoredWhenPackedSizeIsZeroOrTheSize) {
    Bytes data = text(3000, 9);
    // Three ways to say stored: a packed size equal to the size, the same with bit 31 set, and 0
    // with bit 31 set. The table takes 36 bytes, so the data starts there.
    Bytes file = handarchive({{36, 1000, 1000}, {1036, 1000, 1000 | 0x80000000u}, {2036, 1000, 0x80000000u}}, data);
    const char* archivename = name("stored.dat");
    putprogram("", archivename, file);
    uint16_t archive = ARC_open(archivename, 36);
    ASSERT_NE(archive, ARC_NONE);
    for (uint32_t entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        Bytes want(data.begin() + entry * 1000, data.begin() + entry * 1000 + 1000);
        void* sync = ARC_getentry(archive, entry);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(bytesat(sync, 1000), want);
        ARC_releaseentry(archive, entry);
        void* async = ARC_getentryasync(archive, entry);
        ARC_waitidle(0);
        ASSERT_NE(async, nullptr);
        EXPECT_EQ(bytesat(async, 1000), want);
    }
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(Archives, SearchOrderIsProgramFolderThenLocalFoldersThenTheDisc) {
    struct Row {
        const char* base;
        std::vector<std::string> program;  // folders below the program folder
        std::vector<std::string> disc;     // folders below "TOLVAR00/"
        std::string want;                  // "p:<folder>", "d:<folder>" or "" for not found
    };
    // Where a file lies in several places, the row shows which one wins. In e.dat the folder
    // "elsewhere/" is not searched, so the disc answers, and there "comment" comes before "teams".
    const Row rows[] = {
        {"a.dat", {"", "rosters/"}, {"cointoss"}, "p:"},
        {"b.dat", {"rosters/"}, {"cointoss"}, "p:rosters/"},
        {"c.dat", {"sponsors/trivia/large/", "sponsors/stadium/"}, {}, "p:sponsors/stadium/"},
        {"d.dat", {"sponsors/trivia/large/", "sponsors/trivia/small/"}, {"music"}, "p:sponsors/trivia/small/"},
        {"e.dat", {"elsewhere/"}, {"teams", "comment"}, "d:comment"},
        {"f.dat", {}, {"teams"}, "d:teams"},
        {"g.dat", {}, {"portraits", "sound"}, "d:portraits"},
        {"h.dat", {}, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        const char* file = name(row.base);
        for (const std::string& folder : row.program) putprogram(folder, file, {1, 2, 3});
        for (const std::string& folder : row.disc) putdisc(folder, file, {4, 5, 6});
        std::string path = located(file);
        if (row.want.empty()) {
            EXPECT_EQ(path, "");
            continue;
        }
        fs::path want = row.want[0] == 'p' ? fs::path(program + row.want.substr(2)) / file
                                           : root / "disc" / "TOLVAR00" / row.want.substr(2) / file;
        ASSERT_FALSE(path.empty());
        // Compares the files and not the spelling of the paths, which may differ in separators or
        // case.
        EXPECT_TRUE(fs::equivalent(path, want)) << path << " vs " << want;
    }
    // Names are the game's: '\' separators and any case.
    std::string upper = tag + "UPPER.DAT";
    // The file is created in upper case and asked for in lower case, which must work even where
    // the file system tells them apart.
    putdisc("sound", upper, {7});
    std::string lower = tag + "upper.dat";
    std::string path = located(lower.c_str());
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::equivalent(path, root / "disc" / "TOLVAR00" / "sound" / upper));
    putprogram("rosters/", name("x.dat"), {8});
    std::string nestedname = "ROSTERS\\" + tag + "X.DAT";
    EXPECT_FALSE(located(nestedname.c_str()).empty());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Archives, MissingArchiveAsksAndOpensOnceItIsThere) {
    const char* file = name("later.dat");
    Bytes archive = MKARC_build({{text(500, 1), true}}, 1);
    // The first answer changes nothing, so opening fails again and asks again. During the second
    // prompt the file appears, and that retry succeeds.
    promptaction = [&] {
        if (prompts.size() == 2) putdisc("teams", file, archive);  // the second retry finds it
        return int(DEV_RETRY);
    };
    uint16_t handle = ARC_open(file, 12);
    ASSERT_NE(handle, ARC_NONE);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "UNABLE TO ACCESS THE TOLVAR FOOTBALL CD!");
    EXPECT_EQ(bytesat(ARC_getentry(handle, 0), 500), text(500, 1));

    // Cancelled: the program stops (here, off the game thread, the box shows and the call fails),
    // and its box names the file that is missing.
    promptaction = nullptr;
    prompts.clear();
    const char* never = name("never.dat");
    EXPECT_EQ(ARC_open(never, 12), ARC_NONE);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(boxes(), 1u);
    EXPECT_STREQ(PLAT_lastmessagebox().caption, "Fatal Error");
    EXPECT_EQ(std::string(PLAT_lastmessagebox().text), std::string("Unable To Open ") + never);
}

TEST_F(Archives, DamagedArchivesAreReportedNamingTheFile) {
    Bytes good = text(2000, 3);
    Bytes packed = MKARC_pack(good);
    BitWriter badbits;  // a distance of 0 after one literal
    badbits.put(0, 8);
    badbits.literals("a");
    badbits.bits("0 1 0");
    // Sixteen further bits keep the block from ending inside the match, so it is the distance of 0
    // that gets refused and not a lack of input.
    badbits.put(0, 16);
    struct Row {
        const char* what;
        Bytes file;
        uint32_t tablesize;
        bool opens;
        const char* boxtext;
    };
    // The sizes miss by little where that matters: a 24-byte table in a file of 20 bytes, or an
    // entry at 12 with 2001 bytes in a file of 12 + 2000.
    const Row rows[] = {
        {"table past the end", Bytes(20, 0), 24, false, "lies past the end of the file"},
        {"stored entry past the end", handarchive({{12, 2001, 0}}, good), 12, true, "lies outside the file"},
        {"packed bytes past the end", handarchive({{12, 2000, uint32_t(packed.size() + 1)}}, packed), 12, true,
         "lies outside the file"},
        {"size beyond what the packed bytes give", handarchive({{12, 0x7FFFFFF0u, 100}}, Bytes(100, 0)), 12, true,
         "lies outside the file"},
        {"packed bytes that do not unpack",
         handarchive({{12, 500, uint32_t(badbits.bytes.size())}}, badbits.bytes), 12, true, "does not unpack"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const char* file = name("bad.dat");
        putprogram("", file, row.file);
        prompts.clear();
        uint32_t boxesatstart = boxes();
        uint16_t archive = ARC_open(file, row.tablesize);
        ASSERT_EQ(archive != ARC_NONE, row.opens);
        if (row.opens) {
            EXPECT_EQ(ARC_getentry(archive, 0), nullptr);
            // A failed load must leave no flag behind, or a later request would take the entry for
            // loaded or loading.
            EXPECT_EQ(ARC_entryflags(archive, 0), 0u);
        }
        EXPECT_LE(prompts.size(), 1u);  // asked once, then cancelled: never read again and again
        EXPECT_EQ(boxes(), boxesatstart + 1);
        std::string box = PLAT_lastmessagebox().text;
        EXPECT_NE(box.find(file), std::string::npos) << box;
        EXPECT_NE(box.find(row.boxtext), std::string::npos) << box;
        // The size 0x7FFFFFF0 has to be refused by the bounds check before the arena is ever asked
        // for that much.
        EXPECT_FALSE(said("RAN OUT OF MEMORY"));
        if (row.opens) {
            // Asynchronously the bounds are checked before the load starts; bad bits show when it ends.
            void* block = ARC_getentryasync(archive, 0);
            ARC_waitidle(0);
            EXPECT_EQ(boxes(), boxesatstart + 2);
            // Refused before the start, the load gives null. If the bits turn out bad later, the
            // caller already has the block, and its beginning must then be zero instead of the 'a'
            // decoded before the bad distance.
            if (block) {
                EXPECT_EQ(bytesat(block, 16), Bytes(16, 0));
            }
            ARC_close(archive);
        }
    }

    // The user puts the file right and retries: the entry loads.
    const char* file = name("fixed.dat");
    // The table promises 2001 bytes but 2000 follow, so the archive opens and its entry does not
    // load.
    putprogram("", file, handarchive({{12, 2001, 0}}, good));
    uint16_t archive = ARC_open(file, 12);
    ASSERT_NE(archive, ARC_NONE);
    Bytes longer = good;
    longer.push_back('!');
    prompts.clear();
    promptaction = [&] {
        // Runs during the prompt, while the archive is open. The table stays the same and the one
        // missing byte is added, so the retry can succeed only if it looks at the file's new
        // length.
        putprogram("", file, handarchive({{12, 2001, 0}}, longer));
        return int(DEV_RETRY);
    };
    uint32_t boxesatstart = boxes();
    void* data = ARC_getentry(archive, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bytesat(data, 2001), longer);
    EXPECT_EQ(prompts.size(), 1u);
    ARC_close(archive);

    // Retrying without a change asks again, each time, until the user cancels.
    putprogram("", file, handarchive({{12, 2001, 0}}, good));
    archive = ARC_open(file, 12);
    int asked = 0;
    promptaction = [&] { return int(++asked < 3 ? DEV_RETRY : DEV_CANCEL); };
    EXPECT_EQ(ARC_getentry(archive, 0), nullptr);
    EXPECT_EQ(asked, 3);
    // The count was taken before the repaired load, so this also shows that a load which succeeds
    // after a retry brings up no box.
    EXPECT_EQ(boxes(), boxesatstart + 1);
}

TEST_F(Archives, ReleasingAnEntryWithANestedArchiveOpenClosesThatArchive) {
    Sample sample = makesample();
    const char* file = name("nested.dat");
    putprogram("", file, sample.file);
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    uint16_t nested = ARC_opennested(archive, Sample::NESTED);
    ASSERT_NE(nested, ARC_NONE);
    EXPECT_EQ(ARC_opennested(archive, Sample::NESTED), ARC_NONE);  // one at a time
    ARC_releaseentry(archive, Sample::NESTED);
    EXPECT_EQ(ARC_entryflags(archive, Sample::NESTED), 0u);
    debugtexts.clear();
    // The handle was good until the parent's entry was released. Using it now must be noticed,
    // because its data is gone.
    EXPECT_EQ(ARC_getentry(nested, 0), nullptr);
    EXPECT_TRUE(said("BAD ARCHIVE HANDLE"));

    // Closing the parent closes the archives opened on its entries.
    nested = ARC_opennested(archive, Sample::NESTED);
    ASSERT_NE(nested, ARC_NONE);
    // Taken with the nested archive open, so the drop below covers what the parent and the nested
    // archive held.
    uint32_t before = MEM_stats().usedblocks;
    ARC_close(archive);
    EXPECT_LT(MEM_stats().usedblocks, before);
    debugtexts.clear();
    EXPECT_EQ(ARC_entrycount(nested), 0u);
    EXPECT_TRUE(said("BAD ARCHIVE HANDLE"));

    // An entry that holds no archive.
    archive = ARC_open(file, Sample::TABLE * 12);
    EXPECT_EQ(ARC_opennested(archive, 5), ARC_NONE);  // 5 bytes of noise: the first offset is past them
    EXPECT_EQ(ARC_opennested(archive, 3), ARC_NONE);  // empty
}

TEST_F(Archives, SlotsAndLoadsInFlightAreLimited) {
    Sample sample = makesample();
    const char* file = name("limits.dat");
    putprogram("", file, sample.file);
    std::vector<uint16_t> handles;
    // Opening the same name again takes a new slot each time, so one file is enough to fill them.
    for (int i = 0; i < ARC_SLOTS; ++i) handles.push_back(ARC_open(file, Sample::TABLE * 12));
    for (uint16_t handle : handles) ASSERT_NE(handle, ARC_NONE);
    EXPECT_EQ(ARC_open(file, Sample::TABLE * 12), ARC_NONE);
    EXPECT_TRUE(said("ALL 16 ARCHIVES ARE OPEN"));
    // A nested archive needs a slot of its own. When there is none, the parent's entry must not
    // stay marked as holding one.
    EXPECT_EQ(ARC_opennested(handles[0], Sample::NESTED), ARC_NONE);
    EXPECT_EQ(ARC_entryflags(handles[0], Sample::NESTED) & ARCF_NESTED, 0u);
    for (int i = 1; i < ARC_SLOTS; ++i) ARC_close(handles[i]);

    ARC_close(handles[0]);

    // Sixteen loads in flight; the seventeenth is refused and nothing of it remains.
    std::vector<MkEntry> entries;
    // Sizes run from 1000 to 6700 bytes, and even entries are packed while odd ones are stored, so
    // both kinds are in flight together.
    for (uint32_t i = 0; i < 20; ++i) entries.push_back({text(1000 + 300 * i, 100 + i), i % 2 == 0});
    const char* many = name("many.dat");
    putprogram("", many, MKARC_build(entries, 20));
    uint16_t archive = ARC_open(many, 20 * 12);
    ASSERT_NE(archive, ARC_NONE);
    // With the worker held no load can finish in between, so the seventeenth request is certain to
    // meet sixteen unfinished ones.
    TEST_holdworker(located(many));
    std::vector<void*> blocks;
    for (uint32_t entry = 0; entry < ARC_REQUESTS; ++entry) {
        blocks.push_back(ARC_getentryasync(archive, entry));
        ASSERT_NE(blocks.back(), nullptr) << entry;
    }
    // Mode 1 reports how many loads are in flight without waiting. Waiting here would never end,
    // since this same thread has yet to release the worker.
    EXPECT_EQ(ARC_waitidle(1), uint32_t(ARC_REQUESTS));
    debugtexts.clear();
    // Counted after the sixteen blocks exist, so a block taken for a refused load would show as a
    // difference.
    uint32_t used = MEM_stats().usedblocks;
    EXPECT_EQ(ARC_getentryasync(archive, ARC_REQUESTS), nullptr);
    EXPECT_TRUE(said("16 LOADS ALREADY IN FLIGHT"));
    EXPECT_EQ(ARC_entryflags(archive, ARC_REQUESTS), 0u);
    Bytes buffer(entries[ARC_REQUESTS + 1].data.size());
    ARC_loadasync(archive, ARC_REQUESTS + 1, buffer.data());
    EXPECT_EQ(ARC_entryflags(archive, ARC_REQUESTS + 1), 0u);
    EXPECT_EQ(MEM_stats().usedblocks, used);
    TEST_releaseworker();
    EXPECT_EQ(ARC_waitidle(0), 0u);
    for (uint32_t entry = 0; entry < ARC_REQUESTS; ++entry)
        EXPECT_EQ(bytesat(blocks[entry], entries[entry].data.size()), entries[entry].data) << entry;
    // Loads can start again.
    void* again = ARC_getentryasync(archive, ARC_REQUESTS);
    ARC_waitidle(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bytesat(again, entries[ARC_REQUESTS].data.size()), entries[ARC_REQUESTS].data);
}

TEST_F(Archives, BadHandlesAndEntriesAreRefused) {
    Sample sample = makesample();
    const char* file = name("handles.dat");
    putprogram("", file, sample.file);
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    uint16_t nested = ARC_opennested(archive, Sample::NESTED);
    // Nothing is opened after this one, so its slot stays empty and the old handle cannot happen
    // to name another archive.
    uint16_t closed = ARC_open(file, Sample::TABLE * 12);
    ARC_close(closed);
    struct Row {
        uint16_t handle;
        uint32_t entry;
        const char* message;
    };
    const Row rows[] = {
        {ARC_SLOTS, 0, "BAD ARCHIVE HANDLE"},
        {ARC_NONE, 0, "BAD ARCHIVE HANDLE"},
        {closed, 0, "BAD ARCHIVE HANDLE"},
        {static_cast<uint16_t>(archive | ARC_NESTED), 0, "BAD ARCHIVE HANDLE"},  // an ordinary one as nested
        {static_cast<uint16_t>(nested & ~ARC_NESTED), 0, "BAD ARCHIVE HANDLE"},  // a nested one as ordinary
        {archive, Sample::TABLE, "BAD ENTRY"},
        {archive, 0xFFFFFFFFu, "BAD ENTRY"},
        {nested, 3, "BAD ENTRY"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handle);
        debugtexts.clear();
        // Neither 0 nor 1, so the check below shows that the call writes the value even when it
        // refuses.
        int loaded = 5;
        EXPECT_EQ(ARC_getentrynew(row.handle, row.entry, &loaded), nullptr);
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(ARC_getentryasync(row.handle, row.entry), nullptr);
        EXPECT_EQ(ARC_lockentry(row.handle, row.entry), nullptr);
        EXPECT_EQ(ARC_entryflags(row.handle, row.entry), 0u);
        EXPECT_EQ(ARC_entrysize(row.handle, row.entry), 0u);
        ARC_releaseentry(row.handle, row.entry);
        EXPECT_TRUE(said(row.message));
    }
    Bytes buffer(16);
    debugtexts.clear();
    // The buffer is smaller than the 50 bytes of that entry, so the refusal has to come before any
    // copying.
    ARC_loadinto(nested, 0, buffer.data());  // caller buffers are for ordinary archives
    EXPECT_TRUE(said("BAD ARCHIVE HANDLE"));
    ARC_close(closed);
    // The bad calls above included a release and a second close, and neither may have touched the
    // archives that are still open.
    EXPECT_NE(ARC_getentry(archive, 0), nullptr);  // nothing else was disturbed
    EXPECT_EQ(ARC_entrycount(nested), sample.nestedparts.size());
}

TEST_F(Archives, AsyncEntryReturnsAtOnceAndShowsLoadingUntilDone) {
    Sample sample = makesample();
    const char* file = name("async.dat");
    putprogram("", file, sample.file);
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    TEST_holdworker(located(file));
    void* block = ARC_getentryasync(archive, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ARC_entryflags(archive, 2), uint32_t(ARCF_LOADING));
    // An entry that is still loading already has its block, so the caller gets that at once. The
    // bytes in it are not ready until the load is done.
    EXPECT_EQ(ARC_getentry(archive, 2), block);  // no second load
    EXPECT_EQ(ARC_lockentryasync(archive, 2), block);
    EXPECT_EQ(ARC_waitidle(2), 1u);  // no network session: no wait
    TEST_releaseworker();
    EXPECT_EQ(ARC_waitidle(0), 0u);
    // The lock was taken while the load was still running and must survive its end.
    EXPECT_EQ(ARC_entryflags(archive, 2), ARCF_LOADED | ARCF_LOCKED);
    EXPECT_EQ(bytesat(block, expected(sample, 2).size()), expected(sample, 2));

    // With a session, mode 2 waits.
    ARC_releaseentry(archive, 2);
    ARC_setsessiontest([](int state) { return state == 1 ? 1 : 0; });
    TEST_holdworker(located(file));
    block = ARC_getentryasync(archive, 2);
    // The wait below blocks this thread, so someone else has to release the worker. Had mode 2 not
    // waited, it would have returned 1.
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        TEST_releaseworker();
    });
    EXPECT_EQ(ARC_waitidle(2), 0u);
    releaser.join();
    EXPECT_EQ(ARC_entryflags(archive, 2), ARCF_LOADED);
}

// On a driven clock (a headless run) a background load has landed, completion told, when the call
// that started it returns, however late the file worker gets to it: a seeded match must not depend
// on the worker's timing. The worker is held and let go 30 ms of real time later.
TEST_F(Archives, OnADrivenClockBackgroundLoadsHaveLandedWhenTheCallReturns) {
    Sample sample = makesample();
    const char* file = name("driven.dat");
    putprogram("", file, sample.file);
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    // Its destructor puts the real clock back even when a failed assertion leaves the test early.
    struct RealClockAfter {
        ~RealClockAfter() { PLAT_userealclock(); }
    } realclockafter;
    PLAT_usedrivenclock(5000);
    PLAT_driveclock();
    Bytes buffer(expected(sample, 2).size());
    uint32_t done = 0;
    // Both ways to start a load take a turn, with done counting on, so it stands at 1 after the
    // first pass and at 2 after the second.
    for (bool callerbuffer : {false, true}) {
        SCOPED_TRACE(callerbuffer);
        ASSERT_NO_FATAL_FAILURE(TEST_holdworker(located(file)));
        // The load call does not return while the worker is held, so a second thread has to let it
        // go.
        std::thread releaser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            TEST_releaseworker();
        });
        // Set again in each pass, because a completion serves one load.
        ARC_setcompletion(ARCDONE_INCREMENT, &done);
        void* block = buffer.data();
        if (callerbuffer) ARC_loadasync(archive, 2, buffer.data());
        else block = ARC_getentryasync(archive, 2);
        // Flags and count are read before the releaser is joined, so they show the state at the
        // moment the call returned.
        const uint32_t flags = ARC_entryflags(archive, 2);
        const uint32_t told = std::atomic_ref<uint32_t>(done).load();
        // Joined before the assertion below can leave the loop, since destroying a std::thread
        // that is still joinable ends the program.
        releaser.join();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(flags & (ARCF_LOADING | ARCF_LOADED), uint32_t(ARCF_LOADED));
        EXPECT_EQ(told, callerbuffer ? 2u : 1u);
        EXPECT_EQ(bytesat(block, expected(sample, 2).size()), expected(sample, 2));
        ARC_waitidle(0);
        ARC_releaseentry(archive, 2);
    }
}

TEST_F(Archives, CompletionModes) {
    Sample sample = makesample();
    const char* file = name("done.dat");
    putprogram("", file, sample.file);
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    uint32_t word = 5;
    struct Row {
        uint32_t mode;
        void* target;
        uint32_t word;  // the word after the load
        size_t calls;
    };
    // The rows depend on their order, because word carries over: the call leaves it at 5, two
    // increments make 6 and 7, and clearing gives 0. Mode 7 then leaves it at 0.
    const Row rows[] = {
        {ARCDONE_CALL, reinterpret_cast<void*>(recordcompletion), 5, 1},
        {ARCDONE_INCREMENT, &word, 6, 0},
        {ARCDONE_INCREMENT, &word, 7, 0},
        {ARCDONE_CLEAR, &word, 0, 0},
        {7, &word, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        completions.clear();
        ARC_setcompletion(row.mode, row.target);
        ASSERT_NE(ARC_getentryasync(archive, 1), nullptr);
        ARC_waitidle(0);
        EXPECT_EQ(word, row.word);
        ASSERT_EQ(completions.size(), row.calls);
        if (row.calls) {
            EXPECT_EQ(completions[0], std::make_pair(archive, uint32_t{1}));
            EXPECT_NE(completionthread, std::this_thread::get_id());  // on the file worker
            EXPECT_EQ(completionflags, uint32_t(ARCF_LOADING));      // told before the entry shows loaded
            EXPECT_EQ(ARC_entryflags(archive, 1), ARCF_LOADED);
        }
        // Used once: the next load reports nothing.
        ARC_releaseentry(archive, 1);
        ASSERT_NE(ARC_getentryasync(archive, 1), nullptr);
        ARC_waitidle(0);
        EXPECT_EQ(word, row.word);
        EXPECT_EQ(completions.size(), row.calls);
        ARC_releaseentry(archive, 1);
    }
}

// A background load in flight while the game thread reads other entries of the same archive block
// by block: each load reads from its own place in the file.
TEST_F(Archives, BackgroundAndSynchronousLoadsOnOneArchiveReadTheirOwnBytes) {
    // Text packs well and noise does not: each packed entry takes several 4096-byte blocks.
    std::vector<MkEntry> entries;
    // Six entries to pack; the stored one after the loop becomes index 6, so count is 7.
    for (uint32_t i = 0; i < 6; ++i) {
        Bytes data = text(20000 + 3000 * i, 300 + i);
        Bytes tail = noise(9000 + 1000 * i, 310 + i);
        data.insert(data.end(), tail.begin(), tail.end());
        entries.push_back({data, true});
    }
    entries.push_back({noise(20000, 320), false});
    const uint32_t count = static_cast<uint32_t>(entries.size());
    Bytes file = MKARC_build(entries, count);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        ArchiveEntry e = ARC_tableentry(file.data(), i);
        ASSERT_TRUE(ARC_ispacked(e)) << i;
        // More than two blocks means at least three reads per entry, which gives the other load a
        // chance to come in between them.
        ASSERT_GT(e.packedsize, 2 * ARC_BLOCKSIZE) << i;
    }
    const char* archivename = name("mixed.dat");
    putprogram("", archivename, file);
    uint16_t archive = ARC_open(archivename, count * 12);
    ASSERT_NE(archive, ARC_NONE);

    struct Row {
        uint32_t background;    // the entry loaded in the background
        bool backgroundbuffer;  // into a caller's buffer (ARC_loadasync), else ARC_getentryasync
        bool syncbuffer;        // the others into callers' buffers (ARC_loadinto), else ARC_getentry
    };
    const Row rows[] = {
        {0, false, false},
        {0, true, true},
        {2, false, true},
        {count - 1, true, false},  // a stored entry in the background
    };
    for (const Row& row : rows) {
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE(testing::Message() << "background " << row.background << " round " << round);
            // Some rounds hold the worker so that the synchronous reads queue behind the background
            // load for certain; the others leave the order to the threads.
            bool hold = round % 5 == 0;
            if (hold) {
                ASSERT_NO_FATAL_FAILURE(TEST_holdworker(located(archivename)));
            }
            Bytes background(entries[row.background].data.size());
            void* target = background.data();
            if (row.backgroundbuffer) ARC_loadasync(archive, row.background, target);
            else target = ARC_getentryasync(archive, row.background);
            ASSERT_NE(target, nullptr);
            // A jthread joins when it is destroyed, so leaving early on a failed assertion is
            // harmless.
            std::jthread releaser;
            if (hold) releaser = std::jthread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                TEST_releaseworker();
            });
            // Stops before the last entry, so the synchronous reads are the packed ones, read
            // block by block.
            for (uint32_t entry = 0; entry + 1 < count; ++entry) {
                if (entry == row.background) continue;
                Bytes buffer(entries[entry].data.size());
                void* data = buffer.data();
                if (row.syncbuffer) ARC_loadinto(archive, entry, data);
                else data = ARC_getentry(archive, entry);
                EXPECT_TRUE(data && bytesat(data, entries[entry].data.size()) == entries[entry].data) << entry;
                // Releases the entry while buffer still exists, since the entry refers to it and
                // the buffer ends with this pass.
                ARC_releaseentry(archive, entry);
            }
            EXPECT_EQ(ARC_waitidle(0), 0u);
            if (releaser.joinable()) releaser.join();
            EXPECT_TRUE(bytesat(target, entries[row.background].data.size()) == entries[row.background].data);
            // For the same reason this comes before background goes out of scope, and the next
            // round finds the entry unloaded.
            ARC_releaseentry(archive, row.background);
        }
    }
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(Archives, SharedOpensInitAndClosingTheFileOnly) {
    Sample sample = makesample();
    const char* file = name("shared.dat");
    putprogram("", file, sample.file);
    std::string copy = file;  // the same text at another address
    int opened = -1;
    uint16_t first = ARC_openshared(file, Sample::TABLE * 12, &opened);
    EXPECT_EQ(opened, 1);
    // A shared open compares the text of the name, so it finds the archive through another
    // pointer, while ARC_findopen compares the pointer itself.
    EXPECT_EQ(ARC_openshared(copy.c_str(), Sample::TABLE * 12, &opened), first);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(ARC_findopen(file), first);
    EXPECT_EQ(ARC_findopen(copy.c_str()), ARC_NONE);  // the very same string only

    // Closing only the file leaves the loaded entries with their holders.
    void* kept = ARC_getentry(first, 1);
    ASSERT_NE(kept, nullptr);
    ARC_close(static_cast<uint16_t>(first | ARC_FILEONLY));
    EXPECT_EQ(ARC_findopen(file), ARC_NONE);
    EXPECT_EQ(bytesat(kept, 10000), expected(sample, 1));
    // After a file-only close the block belongs to whoever holds it, so it has to be freed by
    // hand.
    MEM_free(0, kept);

    // Init closes every archive, nested ones too, and frees what they held.
    uint32_t before = MEM_stats().usedblocks;
    uint16_t archive = ARC_open(file, Sample::TABLE * 12);
    ARC_getentry(archive, 2);
    ASSERT_NE(ARC_opennested(archive, Sample::NESTED), ARC_NONE);
    ARC_init(32);
    EXPECT_EQ(MEM_stats().usedblocks, before);
    EXPECT_EQ(ARC_findopen(file), ARC_NONE);
    // Init also leaves the music stream's handle at -1.
    EXPECT_EQ(musicfilestream, -1);
}

TEST(ArchiveTables, RelocateOffsetsAddsToOneFieldPerRecord) {
    struct Row {
        uint32_t field, count, stride, amount;
        std::vector<uint32_t> want;  // the words after
    };
    // Field and stride are in bytes. In the first row bytes 0, 8 and 16 are words 0, 2 and 4, each
    // raised by 100. In the third the field covers bytes 2 to 5, which read 0x20000; adding
    // 0x10000 gives 0x30000, and so the second word becomes 3.
    const Row rows[] = {
        {0, 3, 8, 100, {101, 2, 103, 4, 105, 6, 7, 8}},
        {4, 2, 12, 0xFFFFFFFFu, {1, 1, 3, 4, 4, 6, 7, 8}},  // wraps as 32-bit
        {2, 1, 4, 0x10000, {1, 3, 3, 4, 5, 6, 7, 8}},  // a field across two words
        {0, 0, 4, 9, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Row& row : rows) {
        // Filled afresh for each row, since the call changes the words in place.
        uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        relocateoffsets(words, row.field, row.count, row.stride, row.amount);
        EXPECT_EQ(std::vector<uint32_t>(words, words + 8), row.want) << row.field << " " << row.stride;
    }
}
