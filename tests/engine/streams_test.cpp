/*
 * Exercises the chunk stream from creation to destruction: chunk data is queued from memory or
 * from a file, passes through a ring buffer, is sorted by tag filters onto taps, and is taken with
 * STREAM_get and given back with STREAM_release. The fixture owns the memory behind each stream
 * and a temporary folder, and it collects debug messages so that the tests can count exact error
 * texts. Chunks carry an index and a pattern, which lets a test prove order, routing and content
 * from the pointer it receives. Several tests also look into the control block at the start of the
 * stream's memory to check byte counts, flags and filters.
 */
#include "engine/streams.h"

#include "engine/debug.h"
#include "engine/files.h"
#include "engine/threads.h"
#include "mkdata/chunkwriter.h"

#include "messages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Copies the four tag characters as they lie in memory, so the result can be compared with the tag
// field of a chunk header. The string must hold at least four bytes. On a little-endian machine
// the first letter is the lowest byte, which is why a filter mask of 0xFF tests only that letter.
uint32_t tagof(const std::string& tag) {
    uint32_t value;
    std::memcpy(&value, tag.data(), 4);
    return value;
}

// A tap stores its own byte distance from the start of the control block, so subtracting it leads
// back to the block from whichever tap is given.
StreamCtl* controlof(StreamTap* tap) {
    return reinterpret_cast<StreamCtl*>(reinterpret_cast<uint8_t*>(tap) - tap->control);
}

// Chunk i carries its index in its first four bytes, then a pattern of it.
std::vector<uint8_t> chunkdata(uint32_t index, uint32_t size) {
    // Sizes below 4 are raised to 4 so that the index always fits; a requested size of 0 gives a
    // 4-byte body, and a 12-byte chunk once the header is added.
    std::vector<uint8_t> data(std::max<uint32_t>(size, 4));
    std::memcpy(data.data(), &index, 4);
    // The pattern depends on both chunk and position, so bytes from another chunk or a shifted
    // copy show up. For index 1 and i = 4 the value is 31 + 28 = 59; larger sums are cut to their
    // low byte.
    for (uint32_t i = 4; i < data.size(); i++) data[i] = static_cast<uint8_t>(index * 31 + i * 7);
    return data;
}

// Skips the 8-byte header and reads the index that chunkdata put at the start of the body. The
// chunk must still be held, since its bytes are read in place in the ring.
uint32_t indexof(const ChunkHeader* chunk) {
    uint32_t index;
    std::memcpy(&index, reinterpret_cast<const uint8_t*>(chunk) + 8, 4);
    return index;
}

// The size in a chunk header counts the header too, hence the 8 added to the body length. It is
// compared before the body, so memcmp runs only when the stored size agrees with the expected one.
bool samebytes(const ChunkHeader* chunk, const MkChunk& expected) {
    return chunk->tag == tagof(expected.tag) && chunk->size == expected.data.size() + 8 &&
           std::memcmp(reinterpret_cast<const uint8_t*>(chunk) + 8, expected.data.data(), expected.data.size()) == 0;
}

// Gives each test a fresh file layer, an empty message list and its own folder. A test makes its
// streams inside storage, so one stream has to be destroyed before make is called again.
class StreamTest : public ::testing::Test {
protected:
    fs::path folder;
    // Holds the control block followed by the ring. Elements of 64 bits give the block 8-byte
    // alignment, and the vector outlives STREAM_destroy, so a test may still look at the memory
    // afterwards.
    std::vector<uint64_t> storage;

    void SetUp() override {
        // The folder must be this test's alone, or another test process's TearDown deletes the files
        // before the stream opens them.
        folder = TEST_maketempdir("tolvar_streams_");
        TEST_clearmessages();
        TEST_collectmessages();
        resetmainthread();
        // Shutting down first makes FILE_init start from the same state whatever ran earlier in
        // the process.
        FILE_shutdown();
        ASSERT_EQ(FILE_init(0, 0), 1);
    }
    void TearDown() override {
        FILE_shutdown();
        DBG_setsink(nullptr);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A stream whose ring has exactly ring bytes.
    StreamTap* make(uint32_t ring, uint32_t requests, uint32_t filters, uint32_t taps) {
        // The control block grows with the number of requests, filters and taps, so its size is
        // added on top; a test can then reason in plain ring offsets such as 0x6000 = 24576.
        uint32_t size = STREAM_controlsize(requests, filters, taps) + ring;
        // Dividing by 8 and adding 1 covers a size that is not a multiple of 8. The extra bytes
        // lie beyond the size passed to STREAM_create.
        storage.assign(size / 8 + 1, 0);
        return STREAM_create(storage.data(), size, requests, filters, taps);
    }
    // The ring's place is stored as an offset from the control block, which itself begins at the
    // start of storage.
    uint8_t* ringstart() { return reinterpret_cast<uint8_t*>(storage.data()) + controlof(first())->ringstart; }
    StreamTap* first() {
        StreamCtl* ctl = reinterpret_cast<StreamCtl*>(storage.data());
        return &ctl->taps[0];
    }

    std::string writefile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (folder / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check flushes the buffered bytes, so a write that fails only at that
        // point is reported as well.
        out.close();
        if (!out) ADD_FAILURE() << "could not write " << path;
        return path;
    }
};

// ---- creation and handles ----

TEST_F(StreamTest, CreateChecksItsArgumentsInOrder) {
    // One set of arguments and the single message it must produce. Rows that break more than one
    // rule pin down which check comes first.
    struct Row {
        int64_t ring;  // bytes after the control block
        uint32_t requests, filters, taps;
        const char* message;  // null: accepted
    };
    // The accepted rows sit right at the limits: a ring of 0x6000 bytes, 2 and 256 requests, 16
    // filters and 16 taps. Their neighbours one step outside are refused. The row with -368 makes
    // the whole buffer smaller than the control block, so a ring size found by subtraction would
    // be negative.
    const Row rows[] = {
        {0x5FFF, 2, 1, 1, "STREAM_create - stream buffer too small\n"},
        {0x6000, 2, 1, 1, nullptr},
        {-368, 2, 1, 1, "STREAM_create - stream buffer too small\n"},
        {0x5FFF, 1, 0, 0, "STREAM_create - stream buffer too small\n"},  // the ring is checked first
        {0x6000, 1, 1, 1, "STREAM_create - a minimum of two requests is required\n"},
        {0x6000, 256, 16, 16, nullptr},
        {0x6000, 257, 1, 1, "STREAM_create - too many requests\n"},
        {0x6000, 2, 0, 1, "STREAM_create - invalid number of filters\n"},
        {0x6000, 2, 17, 1, "STREAM_create - invalid number of filters\n"},
        {0x6000, 2, 3, 0, "STREAM_create - invalid number of taps\n"},
        {0x6000, 2, 3, 4, "STREAM_create - invalid number of taps\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ring << " " << row.requests << " " << row.filters << " " << row.taps);
        TEST_clearmessages();
        // The sum is formed in 64 bits because ring is an int64_t, so a negative ring shortens the
        // buffer before the value is narrowed.
        uint32_t size = static_cast<uint32_t>(STREAM_controlsize(row.requests, row.filters, row.taps) + row.ring);
        storage.assign(size / 8 + 1, 0);
        StreamTap* tap = STREAM_create(storage.data(), size, row.requests, row.filters, row.taps);
        if (row.message) {
            EXPECT_EQ(tap, nullptr);
            EXPECT_EQ(TEST_countmessages(row.message), 1u);
        } else {
            ASSERT_NE(tap, nullptr);
            EXPECT_EQ(tap->number, 1u);
            EXPECT_EQ(STREAM_buffersize(tap), static_cast<uint32_t>(row.ring));
            EXPECT_EQ(STREAM_state(tap), STREAM_IDLE);
            // The control block of a live stream begins with these four characters;
            // DestroyWaitsForAReadInFlight checks that they are gone after STREAM_destroy.
            EXPECT_EQ(std::memcmp(storage.data(), "STRM", 4), 0);
            STREAM_destroy(tap);
        }
    }
    // Spells out the layout: 368 bytes for the fixed part, 296 for each of 3 requests, 12 for each
    // of 2 filters and 16 for the one tap, 1296 in total.
    EXPECT_EQ(STREAM_controlsize(3, 2, 1), 368u + 3 * 296 + 2 * 12 + 16);
}

TEST_F(StreamTest, BadHandlesAreReportedByEveryCall) {
    std::vector<uint8_t> junk(4096, 0);
    // Placed in the middle of the zeroed array so that there is readable memory on both sides of
    // the false handle.
    auto* fake = reinterpret_cast<StreamTap*>(junk.data() + 2048);
    uint8_t chunk[16] = {};
    struct Call {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the handle and
        // the chunk come in as arguments.
        void (*run)(StreamTap*, uint8_t*);
    };
    const Call calls[] = {
        {"STREAM_get", [](StreamTap* t, uint8_t*) { EXPECT_EQ(STREAM_get(t), nullptr); }},
        {"STREAM_release", [](StreamTap* t, uint8_t* c) { STREAM_release(t, reinterpret_cast<ChunkHeader*>(c)); }},
        {"STREAM_setfilter", [](StreamTap* t, uint8_t*) { STREAM_setfilter(t, 1, 0, 0, 1); }},
        {"STREAM_queuefile", [](StreamTap* t, uint8_t*) { EXPECT_EQ(STREAM_queuefile(t, "x", 0, 0), 0u); }},
        {"STREAM_queuemem", [](StreamTap* t, uint8_t* c) { EXPECT_EQ(STREAM_queuemem(t, c, 16, 0), 0u); }},
        {"STREAM_taphandle", [](StreamTap* t, uint8_t*) { EXPECT_EQ(STREAM_taphandle(t, 1), nullptr); }},
        {"STREAM_kill", [](StreamTap* t, uint8_t*) { STREAM_kill(t); }},
        {"STREAM_destroy", [](StreamTap* t, uint8_t*) { STREAM_destroy(t); }},
        {"STREAM_gettable", [](StreamTap* t, uint8_t*) { EXPECT_EQ(STREAM_gettable(t), 0u); }},
    };
    StreamTap* live = make(0x6000, 2, 1, 1);
    ASSERT_NE(live, nullptr);
    // storage still owns the memory, so passing this handle on reads bytes that exist but no
    // longer describe a stream.
    STREAM_destroy(live);  // a destroyed stream's handle is no longer valid
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Covers null, memory that was never a stream, and a stream that has ended. Each call must
        // report exactly once and under its own function name.
        for (StreamTap* tap : {static_cast<StreamTap*>(nullptr), fake, live}) {
            TEST_clearmessages();
            call.run(tap, chunk);
            EXPECT_EQ(TEST_countmessages(std::string(call.name) + " - invalid stream handle\n"), 1u);
        }
    }
    // The refused calls must not have written through the false handle.
    EXPECT_TRUE(std::all_of(junk.begin(), junk.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(StreamTest, FilterAndTapMisuseIsRefused) {
    StreamTap* tap = make(0x6000, 2, 2, 2);
    ASSERT_NE(tap, nullptr);
    struct Row {
        uint32_t filter, mask, value;
        int32_t target;
        const char* message;
    };
    // With two filters and two taps, filter numbers run from 1 to 2 and tap numbers likewise. The
    // last filter has to keep mask and value 0, so that no tag falls past the end of the list.
    // Targets -1 and -2 are accepted as special values, while 0, 3 and -3 are not.
    const Row rows[] = {
        {0, 0, 0, 1, "STREAM_setfilter - invalid filter number\n"},
        {3, 0, 0, 1, "STREAM_setfilter - invalid filter number\n"},
        {2, 0xFF, 'A', 1, "STREAM_setfilter - last filter must be null\n"},
        {1, 0xFF, 'A', 3, "STREAM_setfilter - invalid tap number\n"},
        {1, 0xFF, 'A', 0, "STREAM_setfilter - invalid tap number\n"},
        {1, 0xFF, 'A', -3, "STREAM_setfilter - invalid tap number\n"},
        {1, 0xFF, 'A', -2, nullptr},
        {2, 0, 0, -1, nullptr},
    };
    for (const Row& row : rows) {
        TEST_clearmessages();
        STREAM_setfilter(tap, row.filter, row.mask, row.value, row.target);
        if (row.message) {
            EXPECT_EQ(TEST_countmessages(row.message), 1u) << row.message;
        } else {
            EXPECT_TRUE(TEST_nomessages());
        }
    }
    // Tap numbers count from 1 but the array from 0, so tap 2 is taps[1].
    EXPECT_EQ(STREAM_taphandle(tap, 2), &controlof(tap)->taps[1]);
    TEST_clearmessages();
    EXPECT_EQ(STREAM_taphandle(tap, 3), nullptr);
    EXPECT_EQ(STREAM_taphandle(tap, 0), nullptr);
    EXPECT_EQ(TEST_countmessages("STREAM_taphandle - invalid tap number\n"), 2u);

    // A stream that is not idle keeps its filters.
    STREAM_setfilter(tap, 2, 0, 0, 1);
    std::vector<MkChunk> chunks;
    // Eight chunks of 5008 bytes make 40064, more than the 24576-byte ring, so the stream cannot
    // become idle before something is released.
    for (uint32_t i = 0; i < 8; i++) chunks.push_back({"BULK", chunkdata(i, 5000)});
    std::vector<uint8_t> bytes = MKCHUNK_build(chunks);
    ASSERT_NE(STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0), 0u);
    EXPECT_EQ(STREAM_state(tap), STREAM_FULL);
    TEST_clearmessages();
    STREAM_setfilter(tap, 1, 0, 0, 2);
    EXPECT_EQ(TEST_countmessages("STREAM_setfilter - stream must be idle to set filter\n"), 1u);
    // Filter 1 still has the target -2 from the accepted row, which shows that the refused call
    // left it alone.
    EXPECT_EQ(controlof(tap)->filters[0].tap, -2);
    STREAM_destroy(tap);
}

// ---- chunks through a ring held in memory (everything runs on the calling thread) ----

TEST_F(StreamTest, LetterFilterSplitsChunksBetweenTwoTaps) {
    StreamTap* tap1 = make(0x6000, 2, 2, 2);
    ASSERT_NE(tap1, nullptr);
    STREAM_setfilter(tap1, 1, 0xFF, 'V', 1);
    STREAM_setfilter(tap1, 2, 0, 0, 2);
    StreamTap* tap2 = STREAM_taphandle(tap1, 2);
    // Only the first letter counts and case matters: chunks 0, 2 and 5 match, while a lower-case v
    // or a V in second place falls through to filter 2.
    const char* tags[] = {"VKDk", "SNDa", "VKDm", "vKDk", "KVDk", "VKDe"};
    std::vector<MkChunk> chunks;
    for (uint32_t i = 0; i < 6; i++) chunks.push_back({tags[i], chunkdata(i, 20 + i)});
    std::vector<uint8_t> bytes = MKCHUNK_build(chunks);
    ASSERT_NE(STREAM_queuemem(tap1, bytes.data(), static_cast<uint32_t>(bytes.size()), 0), 0u);
    // Headers are counted, and only chunks bound for this tap: 28 + 30 + 33 = 91 bytes.
    EXPECT_EQ(STREAM_gettable(tap1), 8u + 20 + 8 + 22 + 8 + 25);
    std::vector<uint32_t> got1, got2;
    while (ChunkHeader* chunk = STREAM_get(tap1)) got1.push_back(indexof(chunk));
    while (ChunkHeader* chunk = STREAM_get(tap2)) got2.push_back(indexof(chunk));
    EXPECT_EQ(got1, (std::vector<uint32_t>{0, 2, 5}));
    EXPECT_EQ(got2, (std::vector<uint32_t>{1, 3, 4}));
    // None of the chunks has been released, so the end of the stream depends on what has been
    // taken, not on what has been given back.
    EXPECT_TRUE(STREAM_isendofstream(tap1));
    STREAM_destroy(tap1);
}

TEST_F(StreamTest, DroppedAndAbortTapChunksNeverArrive) {
    // Filter 3 is left as created and passes the tags that the first two do not match on to tap 1.
    StreamTap* tap = make(0x6000, 2, 3, 1);
    STREAM_setfilter(tap, 1, 0xFFFFFFFF, CHUNK_TAG("SKIP"), STREAM_TAPDROP);
    STREAM_setfilter(tap, 2, 0xFFFFFFFF, CHUNK_TAG("ABRT"), STREAM_TAPABORT);
    // The two tags made of high bytes match neither filter 1 nor filter 2, yet chunks 3 and 4 must
    // not reach the tap either. Their strings are built with an explicit length of 4 so that
    // exactly four bytes are taken.
    std::vector<uint8_t> bytes = MKCHUNK_build({{"KEEP", chunkdata(0, 10)},
                                                {"SKIP", chunkdata(1, 10)},
                                                {"ABRT", chunkdata(2, 10)},
                                                {std::string("\xFF\xFF\xFF\xFF", 4), chunkdata(3, 10)},
                                                {std::string("\xFE\xFF\xFF\xFF", 4), chunkdata(4, 10)},
                                                {"KEEP", chunkdata(5, 10)}});
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    std::vector<uint32_t> got;
    while (ChunkHeader* chunk = STREAM_get(tap)) {
        got.push_back(indexof(chunk));
        STREAM_release(tap, chunk);
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(TEST_countmessages("STREAM - chunk received at abort tap\n"), 1u);
    // The consumer released only chunks 0 and 5, so the stream itself must have given back the
    // bytes of the other four.
    EXPECT_EQ(controlof(tap)->buffered, 0u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, ZeroLengthMemoryRequestEndsWithTheEndTagChunk) {
    StreamTap* tap = make(0x6000, 2, 1, 1);
    std::vector<uint8_t> bytes = MKCHUNK_build({{"VKDk", chunkdata(0, 30)},
                                                {"VKDm", chunkdata(1, 30)},
                                                {"VKDe", chunkdata(2, 30)},
                                                {"VKDk", chunkdata(3, 30)}});
    // With a length of 0 the data is read up to the end tag. The chunk with that tag is still
    // delivered, and chunk 3 behind it is not.
    ASSERT_NE(STREAM_queuemem(tap, bytes.data(), 0, CHUNK_TAG("VKDe")), 0u);
    std::vector<uint32_t> got;
    while (ChunkHeader* chunk = STREAM_get(tap)) got.push_back(indexof(chunk));
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(STREAM_isendofstream(tap));

    // Without an end tag a length of 0 says nothing.
    TEST_clearmessages();
    EXPECT_EQ(STREAM_queuemem(tap, bytes.data(), 0, 0), 0u);
    EXPECT_EQ(TEST_countmessages("STREAM_queuemem - a length of 0 needs an end tag\n"), 1u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, ChunkStraddlingTheRingEndMovesBehindAWrapMarker) {
    // Offsets for this test: the ring has 24576 bytes, so chunks 0 to 3 fill 0 to 20000. Chunk 4
    // would run to 25000 and cannot lie in one piece where it starts.
    StreamTap* tap = make(0x6000, 2, 1, 1);
    std::vector<MkChunk> chunks;
    for (uint32_t i = 0; i < 10; i++) chunks.push_back({"DATA", chunkdata(i, 4992)});  // 5000-byte chunks
    std::vector<uint8_t> bytes = MKCHUNK_build(chunks);
    // Only part of the 50000 bytes fits now and the rest is copied as room appears, so bytes has
    // to live until the request has ended.
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    // The first copy fills the ring up to its last 8 bytes: four chunks and part of the fifth.
    EXPECT_EQ(STREAM_state(tap), STREAM_FULL);
    EXPECT_EQ(STREAM_gettable(tap), 4u * 5000);

    std::vector<ChunkHeader*> held;
    for (int i = 0; i < 4; i++) held.push_back(STREAM_get(tap));
    // Chunk 4 is only partly in the ring and the four held chunks leave no room to complete it.
    EXPECT_EQ(STREAM_get(tap), nullptr);
    for (int i = 0; i < 3; i++) STREAM_release(tap, held[i]);  // room before chunk 3 for chunk 4's start
    ChunkHeader* fifth = STREAM_get(tap);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(indexof(fifth), 4u);
    // Chunk 4 has moved whole to offset 0, into the space that chunks 0 to 2 gave back, so its
    // consumer sees unbroken memory.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(fifth), ringstart());
    EXPECT_TRUE(samebytes(fifth, chunks[4]));
    // Chunk 3 is still held, so the marker after it is intact.
    auto* marker = reinterpret_cast<ChunkHeader*>(reinterpret_cast<uint8_t*>(held[3]) + 5000);
    // Chunk 3 covers 15000 to 20000, so the marker stands at 20000, where chunk 4 began before it
    // was moved.
    EXPECT_EQ(marker->tag, CHUNK_WRAP);
    EXPECT_EQ(marker->size, 8u);

    // The rest arrives in order across further wraps.
    STREAM_release(tap, held[3]);
    STREAM_release(tap, fifth);
    std::vector<uint32_t> got;
    // The limit of 100 passes turns a stalled stream into a failed comparison instead of an
    // endless loop.
    for (int spin = 0; spin < 100 && !STREAM_isendofstream(tap); spin++)
        while (ChunkHeader* chunk = STREAM_get(tap)) {
            // The remainder keeps a damaged index inside the vector, so it shows up as a mismatch
            // and not as a read out of bounds.
            EXPECT_TRUE(samebytes(chunk, chunks[indexof(chunk) % 10]));
            got.push_back(indexof(chunk));
            STREAM_release(tap, chunk);
        }
    EXPECT_EQ(got, (std::vector<uint32_t>{5, 6, 7, 8, 9}));
    EXPECT_TRUE(STREAM_isendofstream(tap));
    STREAM_destroy(tap);
}

TEST_F(StreamTest, DoubleReleaseIsReportedAndChangesNothing) {
    StreamTap* tap = make(0x6000, 2, 1, 1);
    std::vector<uint8_t> bytes = MKCHUNK_build({{"AAAA", chunkdata(0, 100)}, {"BBBB", chunkdata(1, 100)}});
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    ChunkHeader* a = STREAM_get(tap);
    ChunkHeader* b = STREAM_get(tap);
    ASSERT_TRUE(a && b);
    StreamCtl* ctl = controlof(tap);
    EXPECT_EQ(ctl->buffered, 216u);
    // b is released before a, so this also shows that the count drops at once, by 108 bytes,
    // whatever the order of release.
    STREAM_release(tap, b);
    EXPECT_EQ(ctl->buffered, 108u);
    TEST_clearmessages();
    STREAM_release(tap, b);
    EXPECT_EQ(TEST_countmessages("STREAM_release - chunk has already been released\n"), 1u);
    EXPECT_EQ(ctl->buffered, 108u);
    EXPECT_EQ(a->tag, CHUNK_TAG("AAAA"));

    std::vector<uint8_t> outside(16);
    STREAM_release(tap, reinterpret_cast<ChunkHeader*>(outside.data()));
    // This address lies within the stream's buffer but in the control block, so checking against
    // the buffer as a whole would not be enough to refuse it.
    STREAM_release(tap, reinterpret_cast<ChunkHeader*>(reinterpret_cast<uint8_t*>(storage.data()) + 8));
    EXPECT_EQ(TEST_countmessages("STREAM_release - chunk does not belong to specified stream\n"), 2u);
    STREAM_release(tap, a);
    EXPECT_EQ(ctl->buffered, 0u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, InvalidChunkSizesEndTheRequestInsteadOfStalling) {
    struct Row {
        const char* name;
        uint32_t badsize;
        const char* message;
    };
    // A chunk may be at most the ring size less 8200, here 16376 bytes. The row with 0x6000 - 8199
    // = 16377 is one byte over that limit, although the ring itself is larger.
    const Row rows[] = {
        {"empty size", 0, "STREAM - invalid chunk file (chunk too small)\n"},
        {"below header", 7, "STREAM - invalid chunk file (chunk too small)\n"},
        {"larger than the ring", 0x6001, "STREAM - invalid chunk file (chunk too large)\n"},
        // Fits the ring but could never be completed once the ring end is near: same report.
        {"ring less a read", 0x6000 - 8199, "STREAM - invalid chunk file (chunk too large)\n"},
        {"above 24 bits", 0x1000010, "STREAM - invalid chunk file (chunk too large)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TEST_clearmessages();
        StreamTap* tap = make(0x6000, 3, 1, 1);
        std::vector<uint8_t> bad = MKCHUNK_build({{"GOOD", chunkdata(0, 40)}, {"EVIL", chunkdata(1, 40)}});
        // The GOOD chunk takes 8 + 40 = 48 bytes, and the size field follows the 4-byte tag of the
        // next header, so EVIL's size is at offset 52.
        std::memcpy(bad.data() + 48 + 4, &row.badsize, 4);
        std::vector<uint8_t> next = MKCHUNK_build({{"NEXT", chunkdata(2, 40)}});
        STREAM_queuemem(tap, bad.data(), static_cast<uint32_t>(bad.size()), 0);
        STREAM_queuemem(tap, next.data(), static_cast<uint32_t>(next.size()), 0);
        EXPECT_EQ(TEST_countmessages(row.message), 1u);
        std::vector<uint32_t> got;
        while (ChunkHeader* chunk = STREAM_get(tap)) {
            got.push_back(indexof(chunk));
            STREAM_release(tap, chunk);
        }
        // Chunk 0 came before the bad header and still arrives, chunk 1 is lost with the rest of
        // its request, and the next request runs as usual.
        EXPECT_EQ(got, (std::vector<uint32_t>{0, 2}));
        EXPECT_EQ(STREAM_state(tap), STREAM_IDLE);
        STREAM_destroy(tap);
    }
    // The largest chunk the ring always takes in passes, however the ring lies.
    StreamTap* tap = make(0x6000, 2, 1, 1);
    std::vector<MkChunk> big;
    // Odd chunks have 16368 bytes of data and 8 of header, exactly the 16376 allowed. The
    // 3008-byte chunks between them shift the position at which each large one starts.
    for (uint32_t i = 0; i < 6; i++) big.push_back({"HUGE", chunkdata(i, i % 2 ? 0x6000 - 8200 - 8 : 3000)});
    std::vector<uint8_t> bytes = MKCHUNK_build(big);
    TEST_clearmessages();
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    std::vector<uint32_t> got;
    for (int spin = 0; spin < 100 && !STREAM_isendofstream(tap); spin++)
        while (ChunkHeader* chunk = STREAM_get(tap)) {
            EXPECT_TRUE(samebytes(chunk, big[indexof(chunk) % 6]));
            got.push_back(indexof(chunk));
            STREAM_release(tap, chunk);
        }
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(TEST_nomessages());
    STREAM_destroy(tap);
}

TEST_F(StreamTest, CancelAndKillDropWaitingChunks) {
    StreamTap* tap = make(0x6000, 4, 1, 1);
    std::vector<uint8_t> one = MKCHUNK_build({{"ONE1", chunkdata(0, 50)}, {"ONE2", chunkdata(1, 50)}});
    std::vector<uint8_t> two = MKCHUNK_build({{"TWO1", chunkdata(2, 50)}, {"TWO2", chunkdata(3, 50)}});
    uint32_t first = STREAM_queuemem(tap, one.data(), static_cast<uint32_t>(one.size()), 0);
    uint32_t second = STREAM_queuemem(tap, two.data(), static_cast<uint32_t>(two.size()), 0);
    ASSERT_TRUE(first && second);
    // The two ids must differ even without their low 8 bits.
    EXPECT_NE(first >> 8, second >> 8);
    EXPECT_EQ(STREAM_gettable(tap), 4u * 58);
    ChunkHeader* held = STREAM_get(tap);  // chunk 0 is handed out and stays with its consumer
    STREAM_cancelrequest(tap, first);
    // Cancelling the first request drops chunk 1, which was still waiting, and leaves the two
    // chunks of the second request: 116 bytes.
    EXPECT_EQ(STREAM_gettable(tap), 2u * 58);
    // Three chunks still occupy the ring: the held chunk 0 and the two that wait. Only the 58
    // bytes of chunk 1 have been given back.
    EXPECT_EQ(controlof(tap)->buffered, 3u * 58);
    std::vector<uint32_t> got;
    while (ChunkHeader* chunk = STREAM_get(tap)) got.push_back(indexof(chunk));
    EXPECT_EQ(got, (std::vector<uint32_t>{2, 3}));
    STREAM_release(tap, held);

    // A queued request is freed at once; kill empties every tap.
    uint32_t third = STREAM_queuemem(tap, two.data(), static_cast<uint32_t>(two.size()), 0);
    // Chunks 2 and 3 were taken earlier and not released, but gettable counts only what still
    // waits, here the two new copies.
    EXPECT_EQ(STREAM_gettable(tap), 2u * 58);
    STREAM_kill(tap);
    EXPECT_EQ(STREAM_gettable(tap), 0u);
    EXPECT_EQ(STREAM_get(tap), nullptr);
    EXPECT_TRUE(STREAM_isendofstream(tap));
    // An id may outlive its request, so cancelling a stale one must be harmless.
    STREAM_cancelrequest(tap, third);  // already gone: nothing happens
    STREAM_destroy(tap);
}

TEST_F(StreamTest, KillMakesAFullStreamIdle) {
    StreamTap* tap = make(0x6000, 2, 1, 1);
    std::vector<MkChunk> chunks;
    for (uint32_t i = 0; i < 8; i++) chunks.push_back({"BULK", chunkdata(i, 5000)});
    std::vector<uint8_t> bytes = MKCHUNK_build(chunks);
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    ASSERT_EQ(STREAM_state(tap), STREAM_FULL);
    ChunkHeader* held = STREAM_get(tap);
    // Kill goes further than cancel: it also drops chunks already handed out, so the pointer in
    // held must not be used as a chunk afterwards.
    STREAM_kill(tap);
    EXPECT_EQ(STREAM_state(tap), STREAM_IDLE);
    TEST_clearmessages();
    STREAM_release(tap, held);  // dropped by the kill
    EXPECT_EQ(TEST_countmessages("STREAM_release - chunk has already been released\n"), 1u);
    // The stream takes new requests afterwards.
    std::vector<uint8_t> small = MKCHUNK_build({{"MORE", chunkdata(7, 10)}});
    STREAM_queuemem(tap, small.data(), static_cast<uint32_t>(small.size()), 0);
    ChunkHeader* chunk = STREAM_get(tap);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(indexof(chunk), 7u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, GreedyFlagFollowsTheBufferedCount) {
    StreamTap* tap = make(0x6000, 2, 1, 1);
    StreamCtl* ctl = controlof(tap);
    // The flag is set while the buffered count is below the level and cleared once it reaches it;
    // the three 100-byte chunks step the count through 300, 200 and 100.
    STREAM_setgreedylevel(tap, 200);
    EXPECT_EQ(ctl->greedy, 1);  // nothing buffered: below the new level
    std::vector<uint8_t> bytes = MKCHUNK_build({{"AAAA", chunkdata(0, 92)}, {"BBBB", chunkdata(1, 92)},
                                                {"CCCC", chunkdata(2, 92)}});
    STREAM_queuemem(tap, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    EXPECT_EQ(ctl->buffered, 300u);
    EXPECT_EQ(ctl->greedy, 0);  // reached the level
    ChunkHeader* a = STREAM_get(tap);
    STREAM_release(tap, a);
    EXPECT_EQ(ctl->greedy, 0);  // 200: not below
    STREAM_release(tap, STREAM_get(tap));
    EXPECT_EQ(ctl->greedy, 1);  // 100: below
    STREAM_setgreedylevel(tap, 50);
    // Changing the level takes effect at once: 100 buffered bytes are not below 50.
    EXPECT_EQ(ctl->greedy, 0);
    STREAM_setgreedystate(tap, true);
    // Setting the state directly overrides the comparison, since the count is still above the
    // level.
    EXPECT_EQ(ctl->greedy, 1);
    STREAM_destroy(tap);
}

// ---- chunk files through the file layer ----

// Pulls every chunk off both taps until both are at the end of the stream. Chunk i is released
// only once the next chunk of the file that reaches a tap has been taken, so a wrap always finds
// a held chunk before it and takes the wrap-marker path; each wrap is checked and counted.
struct Consumer {
    StreamTap* taps[2];
    const std::vector<MkChunk>* chunks;
    std::vector<int> expectedtap;  // per chunk: 1, 2, or 0 when dropped
    // Two empty lists, one for each tap; the 2 is a count here, not an element.
    std::vector<std::vector<uint32_t>> arrivals{2};
    // Chunks taken but not yet released, ordered by index so that they are handled in file order.
    std::map<uint32_t, ChunkHeader*> held;
    // Entries stay after the release. The addresses serve only for comparison and are not read
    // through, because the ring may have reused the memory.
    std::map<uint32_t, uint8_t*> taken;  // where each chunk was
    int wraps = 0;
    int badmarkers = 0;
    int wrongtap = 0;
    int badbytes = 0;

    // Finds the next chunk that reaches a tap, passing over dropped ones: with expected taps 1, 0,
    // 2 the successor of 0 is 2. For the last one it returns UINT32_MAX, which is no key in taken,
    // so that chunk stays held when run ends.
    uint32_t successor(uint32_t index) const {
        for (uint32_t i = index + 1; i < expectedtap.size(); i++)
            if (expectedtap[i]) return i;
        return UINT32_MAX;
    }

    void take(int t, ChunkHeader* chunk) {
        uint32_t index = indexof(chunk);
        arrivals[t].push_back(index);
        // The range check comes first so that a damaged index is not used on expectedtap. The
        // parameter t counts from 0 and expectedtap from 1.
        if (index >= chunks->size() || expectedtap[index] != t + 1) {
            wrongtap++;
            return;
        }
        if (!samebytes(chunk, (*chunks)[index])) badbytes++;
        held[index] = chunk;
        taken[index] = reinterpret_cast<uint8_t*>(chunk);
        // All held chunks are looked at, because the taps are drained one after the other and
        // chunks may be taken out of file order. If chunk 2 comes from one tap before chunk 1 from
        // the other, chunk 0 has to wait until chunk 1 is taken.
        for (auto it = held.begin(); it != held.end();) {
            uint32_t next = successor(it->first);
            auto follower = taken.find(next);
            if (follower == taken.end()) {
                ++it;
                continue;
            }
            auto* here = reinterpret_cast<uint8_t*>(it->second);
            // The chunk is still held, so a follower at a lower address can only mean that the
            // ring wrapped between the two.
            if (follower->second < here) {
                wraps++;
                // Dropped chunks between them stay in the ring, on one side of the marker or the other.
                uint8_t* pos = here + it->second->size;
                // Steps over dropped chunks by the sizes in the chunk list, not by their headers
                // in the ring, and stops at the marker. This has to happen before the release
                // below, after which the space may be overwritten.
                for (uint32_t i = it->first + 1; i < next; i++) {
                    if (reinterpret_cast<ChunkHeader*>(pos)->tag == CHUNK_WRAP) break;
                    pos += (*chunks)[i].data.size() + 8;
                }
                if (reinterpret_cast<ChunkHeader*>(pos)->tag != CHUNK_WRAP) badmarkers++;
            }
            // Chunks from either tap are released through the first handle, since a chunk belongs
            // to the stream and not to one tap.
            STREAM_release(taps[0], it->second);
            it = held.erase(it);
        }
    }

    bool run(std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!(STREAM_isendofstream(taps[0]) && STREAM_isendofstream(taps[1]))) {
            bool any = false;
            for (int t = 0; t < 2; t++)
                while (ChunkHeader* chunk = STREAM_get(taps[t])) {
                    take(t, chunk);
                    any = true;
                }
            // The deadline is checked only after a pass that found nothing, so a run that keeps
            // moving is not cut off. The short sleep leaves time for the file read.
            if (!any) {
                if (std::chrono::steady_clock::now() > deadline) return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return true;
    }
};

TEST_F(StreamTest, ChunkFileRunsThroughASmallRing) {
    StreamTap* tap1 = make(0x6000, 4, 3, 2);
    ASSERT_NE(tap1, nullptr);
    STREAM_setfilter(tap1, 1, 0xFF, 'V', 1);
    STREAM_setfilter(tap1, 2, 0xFFFFFFFF, CHUNK_TAG("DROP"), STREAM_TAPDROP);
    STREAM_setfilter(tap1, 3, 0, 0, 2);
    StreamTap* tap2 = STREAM_taphandle(tap1, 2);
    const char* tags[] = {"VKDk", "SNDa", "VKDm", "DROP", "SNDb", "VKDk", "VKDm"};
    std::vector<MkChunk> chunks;
    // Keeps a pointer to the vector object and not to its elements, so chunks may still grow in
    // the loop below.
    Consumer consumer{{tap1, tap2}, &chunks, {}};
    for (uint32_t i = 0; i < 400; i++) {
        // Each block of seven chunks uses every tag once, and i / 7 shifts the order from block to
        // block: i = 0 gives entry 0, and i = 7 gives (35 + 1) % 7 = 1.
        std::string tag = tags[(i * 5 + i / 7) % 7];
        // Body sizes vary between 4 and 1399 bytes, so the ring end is met at many different
        // places within a chunk.
        chunks.push_back({tag, chunkdata(i, (i * 397) % 1400)});
        consumer.expectedtap.push_back(tag == "DROP" ? 0 : tag[0] == 'V' ? 1 : 2);
    }
    std::string path = writefile("movie.wve", MKCHUNK_build(chunks));
    uint32_t id = STREAM_queuefile(tap1, path.c_str(), 0, 0);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(consumer.run(std::chrono::seconds(20)));

    // The expected lists come from the tags alone, without the stream, and keep file order within
    // each tap.
    std::vector<uint32_t> want[2];
    for (uint32_t i = 0; i < chunks.size(); i++)
        if (consumer.expectedtap[i]) want[consumer.expectedtap[i] - 1].push_back(i);
    EXPECT_EQ(consumer.arrivals[0], want[0]);  // every chunk once, in order, at its tap
    EXPECT_EQ(consumer.arrivals[1], want[1]);
    EXPECT_EQ(consumer.wrongtap, 0);
    EXPECT_EQ(consumer.badbytes, 0);
    // The file is roughly 280000 bytes, many times the ring, so the wrap path must have been taken
    // often for this test to mean anything.
    EXPECT_GT(consumer.wraps, 3);
    EXPECT_EQ(consumer.badmarkers, 0);

    // The last chunk is still held: its second release is reported.
    ASSERT_EQ(consumer.held.size(), 1u);
    ChunkHeader* last = consumer.held.begin()->second;
    TEST_clearmessages();
    STREAM_release(tap1, last);
    STREAM_release(tap1, last);
    EXPECT_EQ(TEST_countmessages("STREAM_release - chunk has already been released\n"), 1u);
    // This covers the DROP chunks too, which no consumer ever released.
    EXPECT_EQ(controlof(tap1)->buffered, 0u);
    STREAM_destroy(tap1);
}

TEST_F(StreamTest, SameFileIsNotReopenedAndDifferentFilesAreSwitched) {
    StreamTap* tap = make(0x6000, 4, 1, 1);
    std::vector<MkChunk> a, b;
    for (uint32_t i = 0; i < 6; i++) a.push_back({i == 2 ? "ENDA" : "PART", chunkdata(i, 300)});
    for (uint32_t i = 10; i < 13; i++) b.push_back({"BBBB", chunkdata(i, 100)});
    std::string patha = writefile("a.chk", MKCHUNK_build(a)), pathb = writefile("b.chk", MKCHUNK_build(b));
    // Collects up to count chunks and returns what it has after ten seconds, so a missing chunk
    // fails the comparison instead of hanging the test.
    auto drain = [&](size_t count) {
        std::vector<uint32_t> got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (ChunkHeader* chunk = STREAM_get(tap)) {
                got.push_back(indexof(chunk));
                STREAM_release(tap, chunk);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return got;
    };
    // The end tag stops the request after chunk 2, although the file goes on.
    ASSERT_NE(STREAM_queuefile(tap, patha.c_str(), 0, CHUNK_TAG("ENDA")), 0u);
    EXPECT_EQ(drain(3), (std::vector<uint32_t>{0, 1, 2}));
    // Gone from the folder, but the stream still has it open: the second half still arrives.
    fs::remove(patha);
    // Each chunk takes 300 + 8 bytes, so 3 * 308 = 924 is where chunk 3 begins.
    ASSERT_NE(STREAM_queuefile(tap, patha.c_str(), 3 * 308, 0), 0u);
    EXPECT_EQ(drain(3), (std::vector<uint32_t>{3, 4, 5}));
    ASSERT_NE(STREAM_queuefile(tap, pathb.c_str(), 0, 0), 0u);
    EXPECT_EQ(drain(3), (std::vector<uint32_t>{10, 11, 12}));
    // Opening the removed file again would have produced this report.
    EXPECT_EQ(TEST_countmessages("STREAM - unable to open file '" + patha + "'\n"), 0u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, UnopenableFileWaitsUntilCancelled) {
    std::string missing = (folder / "missing.chk").string();
    std::string present = writefile("present.chk", MKCHUNK_build({{"HERE", chunkdata(9, 16)}}));
    std::string report = "STREAM - unable to open file '" + missing + "'\n";
    // Cancelled once the stream waits, or at once, while the open may still be in flight: either
    // way the next request must be read.
    for (bool waitfirst : {true, false}) {
        SCOPED_TRACE(waitfirst ? "cancelled while waiting" : "cancelled at once");
        TEST_clearmessages();
        StreamTap* tap = make(0x6000, 3, 1, 1);
        uint32_t id = STREAM_queuefile(tap, missing.c_str(), 0, 0);
        // Queued behind the missing file, so it can be read only once the first request is out of
        // the way.
        ASSERT_NE(STREAM_queuefile(tap, present.c_str(), 0, 0), 0u);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (waitfirst) {
            while (TEST_countmessages(report) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(TEST_countmessages(report), 1u);
            // Gives the stream time to go wrong: it must neither report again, move on to the
            // second file nor become idle on its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(STREAM_state(tap), STREAM_READING);
            EXPECT_EQ(STREAM_get(tap), nullptr);
        }
        STREAM_cancelrequest(tap, id);
        ChunkHeader* chunk = nullptr;
        while (!(chunk = STREAM_get(tap)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(indexof(chunk), 9u);
        // When cancelled at once, the open may not have failed yet, so no report is as valid as
        // one.
        EXPECT_LE(TEST_countmessages(report), 1u);
        STREAM_release(tap, chunk);
        STREAM_destroy(tap);
    }

    // A long name is refused rather than cut.
    StreamTap* tap = make(0x6000, 3, 1, 1);
    TEST_clearmessages();
    EXPECT_EQ(STREAM_queuefile(tap, std::string(260, 'x').c_str(), 0, 0), 0u);
    EXPECT_EQ(TEST_countmessages("STREAM_queuefile - file name too long\n"), 1u);
    STREAM_destroy(tap);
}

TEST_F(StreamTest, DestroyWaitsForAReadInFlight) {
    // The rounds vary the moment of destruction: even ones destroy right after queueing, odd ones
    // wait from 200 up to 3800 microseconds, so that different stages of the open and the reads
    // are hit.
    for (int round = 0; round < 20; round++) {
        StreamTap* tap = make(0x6000, 2, 1, 1);
        std::vector<MkChunk> chunks;
        // 40 chunks of 2008 bytes exceed the ring, and since nothing is taken the request cannot
        // finish before the stream is destroyed.
        for (uint32_t i = 0; i < 40; i++) chunks.push_back({"DATA", chunkdata(i, 2000)});
        std::string path = writefile("destroy.chk", MKCHUNK_build(chunks));
        STREAM_queuefile(tap, path.c_str(), 0, 0);
        if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        // Must not return while a read can still write into the ring, because the next round
        // refills storage and builds a new stream there.
        STREAM_destroy(tap);
        EXPECT_NE(std::memcmp(storage.data(), "STRM", 4), 0);
    }
}

}  // namespace
