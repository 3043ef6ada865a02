/*
 * Checks the text decoder end to end: string lists are packed into tables by the writer functions,
 * registered under a key, then read back through references that combine the key with a string
 * number starting at 1. One fixture registers memory blocks it owns itself, the other writes an
 * archive to a temporary folder and registers its entries. Both start the text module after the
 * arena and shut it down before the arena goes. Decoding uses a shared output buffer, so a result
 * is copied or compared before the next decode. The last tests feed hand-made bytes to the bit
 * reader and the unpacker.
 */
#include "engine/texttables.h"

#include "engine/archive.h"
#include "engine/arena_fixture.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/threads.h"
#include "mkdata/archivewriter.h"
#include "mkdata/textwriter.h"
#include "testfiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A table copied into a block of exactly its size, so that a read past its end is an ASan error.
struct ExactTable {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    explicit ExactTable(const std::vector<uint8_t>& table) : bytes(new uint8_t[table.size()]), size(uint32_t(table.size())) {
        std::memcpy(bytes.get(), table.data(), table.size());
    }
};

class TextTableTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        ASSERT_EQ(TEXT_init(), 1);
    }
    void TearDown() override {
        // The module goes down before the arena it was started in. A test that shuts the module
        // down itself therefore starts it again before it ends.
        TEXT_shutdown();
        ArenaTest::TearDown();
    }
    // Registers a copy of the table that lives as long as the test.
    int add(const std::vector<uint8_t>& table, int key) {
        // The block is stored before it is registered, and the vector holds pointers, so when it
        // grows the blocks stay at the addresses already handed to the decoder.
        held.push_back(std::make_unique<ExactTable>(table));
        return TEXT_registermemory(held.back()->bytes.get(), held.back()->size, key);
    }
    // Returns a std::string and not the decoder's pointer, because two results compared in one
    // expression would otherwise both point at the shared buffer.
    static std::string text(int key, uint32_t number) { return TEXT_decode(TEXT_ref(key, number), 1); }
    // The arena copy, which the caller frees.
    static std::string heaptext(int key, uint32_t number) {
        char* copy = TEXT_get(TEXT_ref(key, number));
        EXPECT_NE(copy, nullptr);
        // EXPECT_NE records a failure but does not stop the function, so a null copy has to be
        // caught before strlen.
        if (!copy) return {};
        // The block may be larger than asked for, so the check is a lower bound: the characters
        // plus the terminating zero.
        EXPECT_EQ(MEM_blocksize(0, copy) >= std::strlen(copy) + 1, true);
        std::string result = copy;
        MEM_free(0, copy);
        return result;
    }
    // Destroyed with the fixture object, which is after TearDown has called TEXT_shutdown, so no
    // registered table loses its bytes early.
    std::vector<std::unique_ptr<ExactTable>> held;
};

std::vector<std::string> samplestrings() {
    // The set mixes an empty string, heavy repetition, bytes that are negative as signed char, and
    // 899 characters, the longest text that comes out uncut. String numbers follow the position
    // here, so "RETRY" is number 1.
    std::vector<std::string> strings = {
        "RETRY",
        "CANCEL",
        "",
        "THE DATA DISC IS NOT IN THE DRIVE. INSERT THE DISC AND PRESS RETRY.",
        "THE THE THE THE THE THE THE THE",
        "\x80\xE9\xFF bytes above 127",
        std::string(899, 'X'),
        "LAST",
    };
    std::string mixed;
    // Gives "PLAY 0 PLAY 919 PLAY 838 " and so on: a repeated word between changing digits. A
    // piece adds at most 9 characters, so the loop ends between 600 and 608, well below the 899
    // limit.
    for (int i = 0; mixed.size() < 600; i++) mixed += "PLAY " + std::to_string(i * 7919 % 1000) + " ";
    strings.push_back(mixed);
    return strings;
}

TEST_F(TextTableTest, EveryFormatDecodesTheSameStrings) {
    const std::vector<std::string> strings = samplestrings();
    struct Row {
        bool compressed;
        bool bigendian;
    } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    // The key goes up with each row and nothing is unregistered, so the later rows also check that
    // lookup picks the right table among several.
    int key = 0;
    for (const Row& row : rows) {
        std::vector<uint8_t> table =
            row.compressed ? MKTEXT_compressed(strings, row.bigendian) : MKTEXT_plain(strings, row.bigendian);
        // Stops the test before the two header bytes are indexed. Byte 0 tells the byte order, and
        // byte 1 is the code width, with 0 for a plain table.
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table[0], row.bigendian ? 1 : 0);
        EXPECT_EQ(table[1] != 0, row.compressed);
        ASSERT_EQ(add(table, key), 1);
        for (uint32_t i = 0; i < strings.size(); i++) {
            SCOPED_TRACE(::testing::Message() << "compressed " << row.compressed << " bigendian " << row.bigendian
                                              << " string " << i + 1);
            EXPECT_EQ(text(key, i + 1), strings[i]);
            EXPECT_EQ(heaptext(key, i + 1), strings[i]);
        }
        key++;
    }
}

TEST_F(TextTableTest, BigEndianTwinDiffersOnlyInHeaderWords) {
    const std::vector<std::string> strings = {"ONE", "TWO", "THREE"};
    for (bool compressed : {false, true}) {
        std::vector<uint8_t> little = compressed ? MKTEXT_compressed(strings, false) : MKTEXT_plain(strings, false);
        std::vector<uint8_t> big = compressed ? MKTEXT_compressed(strings, true) : MKTEXT_plain(strings, true);
        // Must be an ASSERT: std::equal below takes no end for the second range and would read
        // past a shorter big table.
        ASSERT_EQ(little.size(), big.size());
        // Offset table, dictionary and strings are the same bytes; the words are swapped.
        EXPECT_TRUE(std::equal(little.begin() + 14, little.end(), big.begin() + 14));
        // The four-byte word at 6 is the size of the offset table: three strings at two bytes each
        // make 6. It is stored as 6,0,0,0 in the little table and 0,0,0,6 in the big one.
        EXPECT_EQ(big[6], 0);
        EXPECT_EQ(big[9], 6);
        EXPECT_EQ(little[6], 6);
        EXPECT_EQ(little[9], 0);
        ASSERT_EQ(add(little, 1), 1);
        ASSERT_EQ(add(big, 2), 1);
        for (uint32_t i = 1; i <= 3; i++) EXPECT_EQ(text(1, i), text(2, i));
        EXPECT_EQ(text(2, 3), "THREE");
        // The second round uses the same keys. As the first registration of a key wins, tables
        // left from the plain round would be decoded in place of the compressed ones.
        TEXT_unregister(1, 0);
        TEXT_unregister(2, 0);
    }
}

TEST_F(TextTableTest, FallbackForBadNumbersAndMissingTables) {
    // Nothing registered yet.
    EXPECT_EQ(text(0, 1), "Q");
    EXPECT_EQ(heaptext(5, 1), "Q");

    ASSERT_EQ(add(MKTEXT_compressed({"FIRST", "SECOND"}, false), 3), 1);
    ASSERT_EQ(add(MKTEXT_plain({"OTHER"}, false), 4), 1);
    // Number 0 and numbers past the last string give the fallback even though the key is known;
    // another table is tried only when the key itself is unknown. Key 4 was registered last, so it
    // answers for key 9.
    struct Row {
        TextRef ref;
        const char* expected;
    } rows[] = {
        {TEXT_ref(3, 0), "Q"},      {TEXT_ref(3, 3), "Q"},    {TEXT_ref(3, 0xFFFF), "Q"},
        {TEXT_ref(3, 2), "SECOND"}, {TEXT_ref(4, 1), "OTHER"}, {TEXT_ref(4, 2), "Q"},
        // An unknown key falls back to the last registered table.
        {TEXT_ref(9, 1), "OTHER"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(TEXT_decode(row.ref, 1), row.expected) << std::hex << row.ref;
        // Takes the reference apart again: 0xFFF30002 shifted by 16 is 0xFFF3, and the low four
        // bits give key 3; the low 16 bits give number 2.
        EXPECT_EQ(heaptext(row.ref >> 16 & 15, row.ref & 0xFFFF), row.expected);
    }

    // After shutdown the decoder has no buffers and still gives the fallback.
    TEXT_shutdown();
    EXPECT_STREQ(TEXT_decode(TEXT_ref(3, 1), 1), "Q");
    // Leaves the module started, as TearDown expects to shut it down.
    EXPECT_EQ(TEXT_init(), 1);
}

TEST_F(TextTableTest, DictionaryEntriesExpandPrefixFirst) {
    // Entry 0 (code 257): prefix 'A', last 'B'; entry 1 (code 258): prefix 257, last 'C'.
    const MkTextDictionary dictionary = {{65, 257}, {66, 67}};
    // Code 256 ends a string. Code 258 expands through its prefix: 257 gives "AB", then its own
    // last byte adds "C". The third string is therefore "ABC", a space, "AB" and "A".
    const std::vector<std::vector<uint16_t>> strings = {
        {257, 256},
        {258, 256},
        {258, 32, 257, 65, 256},
        {65, 256, 66, 67, 258},  // codes after the end code are padding
        {'Z', 258},              // no end code: every code the length allows
    };
    // The same codes are packed at 9 bits and at 16, the widest width accepted, and in both byte
    // orders.
    ASSERT_EQ(add(MKTEXT_assemble(strings, dictionary, 9, false), 6), 1);
    ASSERT_EQ(add(MKTEXT_assemble(strings, dictionary, 16, true), 7), 1);
    const char* expected[] = {"AB", "ABC", "ABC ABA", "A", "ZABC"};
    for (int key : {6, 7})
        for (uint32_t i = 0; i < std::size(expected); i++) EXPECT_EQ(text(key, i + 1), expected[i]) << key << " " << i;
}

TEST_F(TextTableTest, LongExpansionsAreCutAtTheOutputBuffer) {
    // A chain of 1000 entries: code 256 + j stands for j + 1 bytes "0123456789012...".
    MkTextDictionary dictionary;
    // Entry j has code 257 + j, so prefix 256 + j is the entry just before it. Entry 2, for
    // example, is code 259 with prefix 258 ("012") and last byte '3', which gives "0123".
    for (uint32_t j = 0; j < 1000; j++) {
        dictionary.prefixes.push_back(static_cast<uint16_t>(j == 0 ? '0' : 256 + j));
        dictionary.lastbytes.push_back(static_cast<uint8_t>('0' + (j + 1) % 10));
    }
    std::string full;
    for (int i = 0; i < 1001; i++) full += static_cast<char>('0' + i % 10);
    // Width 11 is needed because code 1256 does not fit in 10 bits. It expands to 1001 bytes, so
    // even alone it is cut to 899.
    ASSERT_EQ(add(MKTEXT_assemble({{1256, 256}, {'#', 1256, 256}, {1000, 1256, 256}}, dictionary, 11, false), 0), 1);
    EXPECT_EQ(text(0, 1), full.substr(0, 899));
    EXPECT_EQ(text(0, 2), "#" + full.substr(0, 898));
    // Code 1000 (745 bytes), then code 1256 cut to the 154 bytes left.
    EXPECT_EQ(text(0, 3), full.substr(0, 745) + full.substr(0, 899 - 745));

    // 451 codes of one byte each: the code buffer holds 450 of them.
    std::vector<uint16_t> many(451, 'M');
    // The end code is the 452nd code and is never reached. The result stops at 450 characters, far
    // below 899, which shows that the code buffer sets this limit and not the output buffer.
    many.push_back(256);
    ASSERT_EQ(add(MKTEXT_assemble({many}, {}, 9, false), 1), 1);
    EXPECT_EQ(text(1, 1), std::string(450, 'M'));

    // A plain string longer than the buffer (the padding byte overwritten, more bytes added).
    std::vector<uint8_t> plain = MKTEXT_plain({std::string(899, 'P')}, false);
    // The 16 bytes are the header and one offset; the other 900 are the text and one padding byte.
    // This makes sure that back() below is that padding byte, after which 1000 'P' bytes run to
    // the table's end with no zero among them.
    ASSERT_EQ(plain.size(), 16u + 900u);
    plain.back() = 'P';
    plain.insert(plain.end(), 100, 'P');
    ASSERT_EQ(add(plain, 2), 1);
    EXPECT_EQ(text(2, 1), std::string(899, 'P'));
}

// Damaged tables decode to the fallback and never read outside their entry (ExactTable + ASan).
TEST_F(TextTableTest, DamagedTablesGiveTheFallback) {
    const MkTextDictionary dictionary = {{65, 257}, {66, 67}};
    const std::vector<uint8_t> good = MKTEXT_assemble({{258, 256}, {257, 256}}, dictionary, 9, false);
    // Layout of the good table: header 14, offsets 4, prefixes 4, last bytes 2, strings from 24.
    auto patch32 = [](std::vector<uint8_t> t, size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++) t[at + i] = static_cast<uint8_t>(value >> 8 * i);
        return t;
    };
    auto patch16 = [](std::vector<uint8_t> t, size_t at, uint16_t value) {
        t[at] = static_cast<uint8_t>(value);
        t[at + 1] = static_cast<uint8_t>(value >> 8);
        return t;
    };
    auto setbyte = [](std::vector<uint8_t> t, size_t at, uint8_t value) {
        t[at] = value;
        return t;
    };
    // One byte short of the 14-byte header.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 13);
    std::vector<uint8_t> nostrings(good.begin(), good.begin() + 24);
    std::vector<uint8_t> badcode = MKTEXT_assemble({{259, 256}, {257, 256}}, dictionary, 9, false);
    // The expected pairs show who uses what. An offset is the start of its string and the end of
    // the one before, so a bad second offset spoils both strings and a bad first one only string
    // 1. Entry 0 at byte 18 serves both strings, while entry 1 at byte 20 serves only string 1. A
    // prefix must be a plain byte or an earlier entry, and the last valid code here is 258, so 259
    // fails.
    struct Row {
        const char* name;
        std::vector<uint8_t> table;
        const char* first;   // string 1
        const char* second;  // string 2
    } rows[] = {
        {"intact", good, "ABC", "AB"},
        {"width 1", setbyte(good, 1, 1), "Q", "Q"},
        {"width 17", setbyte(good, 1, 17), "Q", "Q"},
        {"width 255", setbyte(good, 1, 255), "Q", "Q"},
        {"offset table beyond the entry", patch32(good, 6, 0x10000), "Q", "Q"},
        {"offset table size near 4 GB", patch32(good, 6, 0xFFFFFFFE), "Q", "Q"},
        {"dictionary beyond the entry", patch32(good, 10, 1000), "Q", "Q"},
        {"dictionary count near 4 GB", patch32(good, 10, 0xFFFFFFFF), "Q", "Q"},
        {"header cut short", truncated, "Q", "Q"},
        {"first offset beyond the data", patch16(good, 14, 0x4000), "Q", "AB"},
        {"second offset beyond the data", patch16(good, 16, 0x4000), "Q", "Q"},
        {"offsets decreasing", patch16(good, 14, 5), "Q", "AB"},
        {"no string data", nostrings, "Q", "Q"},
        {"entry refers to itself", patch16(good, 20, 258), "Q", "AB"},
        {"entry refers to a later entry", patch16(good, 18, 258), "Q", "Q"},
        {"prefix is the end code", patch16(good, 18, 256), "Q", "Q"},
        {"code beyond the dictionary", badcode, "Q", "AB"},
    };
    int key = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A restart drops the previous row's table. Without it, a key that comes round again would
        // still find the older table, and unknown keys could fall back to one.
        TEXT_shutdown();
        ASSERT_EQ(TEXT_init(), 1);
        ASSERT_EQ(add(row.table, key), 1);
        EXPECT_EQ(text(key, 1), row.first);
        EXPECT_EQ(text(key, 2), row.second);
        key = (key + 1) % TEXT_KEYS;
    }
}

TEST_F(TextTableTest, RegistrationOrderAndUnregister) {
    EXPECT_EQ(TEXT_registermemory(nullptr, 0, 0), 0);
    std::vector<uint8_t> table = MKTEXT_plain({"X"}, false);
    // The memory and size are valid here, so the key alone is the reason for the refusal. Nothing
    // is kept, so the local vector need not outlive the call.
    EXPECT_EQ(TEXT_registermemory(table.data(), uint32_t(table.size()), 16), 0);
    EXPECT_EQ(TEXT_registermemory(table.data(), uint32_t(table.size()), -1), 0);

    // Two tables share key 2, and the second stays hidden until the first is unregistered. Key 5
    // comes last so that it serves as the fallback table once key 2 is gone.
    ASSERT_EQ(add(MKTEXT_plain({"OLD"}, false), 2), 1);
    ASSERT_EQ(add(MKTEXT_compressed({"NEW"}, false), 2), 1);
    ASSERT_EQ(add(MKTEXT_plain({"FIVE"}, true), 5), 1);
    EXPECT_EQ(text(2, 1), "OLD");  // the first registration of a key is used
    TEXT_unregister(2, 0);
    EXPECT_EQ(text(2, 1), "NEW");
    TEXT_unregister(2, 1);  // release of a table from memory does nothing
    EXPECT_EQ(text(2, 1), "FIVE");  // now unknown: the last table
    TEXT_unregister(2, 0);          // not registered: nothing happens
    TEXT_unregister(5, 0);
    EXPECT_EQ(text(5, 1), "Q");
    EXPECT_TRUE(MEM_stats().consistent);
}

TEST_F(TextTableTest, CopyAndCompare) {
    ASSERT_EQ(add(MKTEXT_compressed({"HINT", "\xE9T\xC9", "A LONGER TEXT"}, false), 7), 1);
    char buffer[8];
    // Capacity counts the terminating zero: 8 leaves room for 7 characters, "A LONGE", and 1
    // leaves room for the zero alone. References travel as char pointers, so one call takes both
    // ordinary text and table text.
    struct CopyRow {
        const char* text;
        uint32_t capacity;
        const char* expected;
    } copies[] = {
        {"PLAIN", sizeof buffer, "PLAIN"},
        {TEXT_refptr(TEXT_ref(7, 1)), sizeof buffer, "HINT"},
        {TEXT_refptr(TEXT_ref(7, 3)), sizeof buffer, "A LONGE"},
        {TEXT_refptr(TEXT_ref(7, 3)), 1, ""},
        {"ORDINARY TEXT", 5, "ORDI"},
        {TEXT_refptr(TEXT_ref(7, 4)), sizeof buffer, "Q"},
    };
    for (const CopyRow& row : copies) {
        // Clears zeros left by the row before, so a copy without its own terminator cannot compare
        // equal by luck.
        std::memset(buffer, '#', sizeof buffer);
        TEXT_copy(buffer, row.text, row.capacity);
        EXPECT_STREQ(buffer, row.expected);
    }
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(TEXT_getcopy(buffer, TEXT_ref(7, 1), sizeof buffer), 0);
    EXPECT_STREQ(buffer, "HINT");
    // Copying the shared output buffer onto itself.
    char* shared = TEXT_decode(TEXT_ref(7, 3), 1);
    TEXT_copy(shared, TEXT_refptr(TEXT_ref(7, 3)), TEXT_BUFFERSIZE);
    EXPECT_STREQ(shared, "A LONGER TEXT");

    // The result is the sign of the string against the table text, exactly -1, 0 or 1. When one is
    // the start of the other, the longer sorts higher: "HINTS" gives 1 and "HIN" gives -1. Number
    // 9 does not exist, so "Q" is compared with the fallback and matches.
    struct CompareRow {
        const char* string;
        uint32_t number;
        int expected;
    } compares[] = {
        {"HINT", 1, 0}, {"HINS", 1, -1}, {"HINTS", 1, 1}, {"HIN", 1, -1}, {"", 1, -1},
        // Unsigned bytes: 0xE9 sorts above 'A'.
        {"\xE9T\xC9", 2, 0}, {"A", 2, -1}, {"\xFF", 2, 1}, {"Q", 9, 0},
    };
    for (const CompareRow& row : compares) EXPECT_EQ(TEXT_compare(row.string, TEXT_ref(7, row.number)), row.expected) << row.string;
}

TEST(TextRef, IsRef) {
    // A reference is a value from 0xFFF00000 to 0xFFFFFFFF, and the rows sit on both sides of the
    // lower edge. The wide value has the low 32 bits of a reference, so a test on truncated bits
    // would wrongly accept it; this row needs 64-bit pointers.
    struct Row {
        uintptr_t value;
        int expected;
    } rows[] = {
        {0, 0}, {0xFFEFFFFF, 0}, {0xFFF00000, 1}, {0xFFF00001, 1}, {0xFFFFFFFF, 1}, {TEXT_ref(15, 0xFFFF), 1},
        {uintptr_t(0x1FFF00000ull), 0},  // a wide pointer is never a reference
    };
    for (const Row& row : rows) EXPECT_EQ(TEXT_isref(row.value), row.expected) << std::hex << row.value;
    EXPECT_EQ(TEXT_isref("TEXT"), 0);
    EXPECT_EQ(TEXT_isref(TEXT_refptr(TEXT_ref(0, 1))), 1);
    EXPECT_EQ(TEXT_ref(3, 7), 0xFFF30007u);
}

// Tables registered from an archive on a stand-in data disc in a temporary folder.
class TextArchiveTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        root = TEST_maketempdir("tolvar_text_");
        std::filesystem::create_directories(root / "disc");
        // launchoptions is a global, so the old value is kept for TearDown. The data folder is set
        // before the file and device modules start.
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        DBG_setsink(ignore);
        resetmainthread();
        ASSERT_EQ(FILE_init(0, 0), 1);
        // Success is 0 here, unlike FILE_init and TEXT_init, which return 1.
        ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
        DEV_setretryswitch(false);
        ARC_init(32);
        ASSERT_EQ(TEXT_init(), 1);
    }
    void TearDown() override {
        // Modules stop in the reverse order of their start: text first, since its tables can
        // belong to archive entries, then archives, devices and files.
        TEXT_shutdown();
        ARC_init(32);  // closes what a test left open
        ARC_shutdown();
        DEV_shutdown();
        FILE_shutdown();
        DBG_setsink(nullptr);
        launchoptions = savedlaunch;
        std::error_code ignored;
        // The error_code overload does not throw, so a folder that cannot be deleted does not fail
        // the test.
        std::filesystem::remove_all(root, ignored);
        ArenaTest::TearDown();
    }
    static void ignore(const char*) {}
    void putarchive(const std::string& name, const std::vector<uint8_t>& bytes) {
        TEST_putfile(root, "disc/TOLVAR00/teams/" + name, std::string(bytes.begin(), bytes.end()));
    }
    std::filesystem::path root;
    LaunchOptions savedlaunch;
};

TEST_F(TextArchiveTest, RegisterDecodesAndReleasesEntries) {
    const std::vector<std::string> strings = {"RETRY", "CANCEL", "THE DISC IS NOT IN THE DRIVE."};
    std::vector<MkEntry> entries = {
        {MKTEXT_plain(strings, false), false},
        {MKTEXT_compressed(strings, true), true},
        {MKTEXT_compressed(strings, false), false},
    };
    // Three entries are given for four slots, which leaves entry 3 empty and makes 4 the first
    // index out of range.
    putarchive("texts.dat", MKARC_build(entries, 4));
    uint16_t archive = ARC_open("texts.dat", 4 * 12);
    ASSERT_NE(archive, ARC_NONE);

    for (uint32_t entry = 0; entry < 3; entry++) {
        SCOPED_TRACE(entry);
        // Key 9 is used in every round, which works because the table is unregistered before the
        // next one comes in.
        ASSERT_EQ(TEXT_register(archive, entry, 9), 1);
        EXPECT_TRUE(ARC_entryflags(archive, entry) & ARCF_LOADED);
        EXPECT_TRUE(ARC_entryflags(archive, entry) & ARCF_LOCKED);
        for (uint32_t i = 0; i < strings.size(); i++) EXPECT_STREQ(TEXT_decode(TEXT_ref(9, i + 1), 1), strings[i].c_str());
        TEXT_unregister(9, 1);
        EXPECT_FALSE(ARC_entryflags(archive, entry) & ARCF_LOADED) << "released";
        EXPECT_STREQ(TEXT_decode(TEXT_ref(9, 1), 1), "Q");
    }

    // Unregistering without release keeps the entry in memory for its owner.
    ASSERT_EQ(TEXT_register(archive, 2, 1), 1);
    TEXT_unregister(1, 0);
    EXPECT_TRUE(ARC_entryflags(archive, 2) & ARCF_LOADED);
    // The entry is still loaded after the plain unregister, so the test, as its owner, releases
    // it.
    ARC_releaseentry(archive, 2);

    // An empty entry is a table with no strings; entries and keys out of range register nothing.
    ASSERT_EQ(TEXT_register(archive, 3, 2), 1);
    EXPECT_STREQ(TEXT_decode(TEXT_ref(2, 1), 1), "Q");
    TEXT_unregister(2, 1);
    EXPECT_EQ(TEXT_register(archive, 4, 2), 0);
    EXPECT_EQ(TEXT_register(archive, 0, 16), 0);
    EXPECT_EQ(TEXT_register(ARC_NONE, 0, 2), 0);
    ARC_close(archive);
    EXPECT_TRUE(MEM_stats().consistent);
}

class BitReaderTest : public ArenaTest {};

TEST_F(BitReaderTest, ReadsMostSignificantFirst) {
    // The reader is told of two bytes only. 0x3C is a marker behind them: its bits in a result
    // would mean a read past the size.
    const uint8_t bytes[] = {0xA5, 0x80, 0x3C};
    BitReader* reader = BITS_open(bytes, 2);
    ASSERT_NE(reader, nullptr);
    struct Row {
        uint32_t n;
        uint16_t expected;
    } rows[] = {
        {3, 5},       // 101
        {3, 1},       // 001
        {3, 3},       // 01 then the first bit of 0x80
        {0, 0},       // reads nothing
        {17, 0},      // reads nothing
        {32, 0},      // reads nothing
        {7, 0},       // the rest of 0x80
        {16, 0x8080}, // past the size: the last byte again
    };
    for (const Row& row : rows) EXPECT_EQ(BITS_read(reader, row.n), row.expected) << "n " << row.n;

    // A seek is paired with a reset, so that the next read starts with a fresh byte at the new
    // place and not with bits left from the old one.
    BITS_seek(reader, bytes + 1);
    BITS_reset(reader);
    EXPECT_EQ(BITS_read(reader, 16), 0x8080);  // 0x3C lies beyond the size
    BITS_seek(reader, bytes);
    BITS_reset(reader);
    // Takes 0xA5 and the top half of 0x80, which leaves four bits for the reset below to drop.
    EXPECT_EQ(BITS_read(reader, 12), 0xA58);
    BITS_reset(reader);  // drops the rest of 0x80 and clears the current byte
    EXPECT_EQ(BITS_read(reader, 8), 0);      // nothing left to fetch: the cleared byte again
    const uint8_t elsewhere[] = {0xFF};
    BITS_seek(reader, elsewhere);            // outside the buffer: nothing is fetched
    BITS_reset(reader);
    EXPECT_EQ(BITS_read(reader, 4), 0);
    BITS_close(reader);
}

TEST(Unpacklz, DecodesAndRejects) {
    // The first byte is the format. After it, 0x80 + n copies n literal bytes, a smaller non-zero
    // byte is a copy length followed by a two-byte distance, low byte first, and 0 ends the
    // stream. So 0x83,1,2,3 writes three bytes, 3,3,0 repeats them from three back, and the result
    // is 6 long. A distance shorter than the length repeats fresh output: one 'z' with length 5
    // and distance 1 becomes six.
    struct Row {
        const char* name;
        std::vector<uint8_t> source;
        uint32_t capacity;
        int32_t expected;
        std::vector<uint8_t> output;
    } rows[] = {
        {"literals and a copy", {0, 0x83, 1, 2, 3, 3, 3, 0, 0}, 16, 6, {1, 2, 3, 1, 2, 3}},
        {"format 1 skips three bytes", {1, 9, 9, 9, 0x82, 7, 8, 0}, 16, 2, {7, 8}},
        {"overlapping copy", {0, 0x81, 'z', 5, 1, 0, 0}, 16, 6, {'z', 'z', 'z', 'z', 'z', 'z'}},
        {"empty stream", {0, 0}, 0, 0, {}},
        {"empty literal run", {0, 0x80, 0x81, 4, 0}, 1, 1, {4}},
        {"exactly the capacity", {0, 0x83, 1, 2, 3, 3, 3, 0, 0}, 6, 6, {1, 2, 3, 1, 2, 3}},
        {"literals beyond the capacity", {0, 0x83, 1, 2, 3, 0}, 2, -1, {}},
        {"copy beyond the capacity", {0, 0x83, 1, 2, 3, 3, 3, 0, 0}, 5, -1, {}},
        {"distance 0", {0, 0x81, 1, 2, 0, 0, 0}, 16, -1, {}},
        {"distance before the start", {0, 0x81, 1, 2, 2, 0, 0}, 16, -1, {}},
        {"literals past the source", {0, 0x85, 1, 2}, 16, -1, {}},
        {"distance past the source", {0, 0x81, 1, 2, 1}, 16, -1, {}},
        {"no end byte", {0, 0x81, 1}, 16, -1, {}},
        {"format 1 shorter than its header", {1, 0, 0}, 16, -1, {}},
        {"unsupported format", {2, 0}, 16, -1, {}},
        {"no source", {}, 16, -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> source(row.source);
        std::unique_ptr<uint8_t[]> output(new uint8_t[row.capacity + 1]);
        // An empty stream returns 0, which is a success; failures return -1. For the row without
        // source bytes, data() may be null and the size is 0.
        int32_t length = unpacklz(source.data(), uint32_t(source.size()), output.get(), row.capacity);
        EXPECT_EQ(length, row.expected);
        // The output is compared only on success, so what a failed call has already written is
        // left unchecked.
        if (length >= 0) {
            EXPECT_EQ(std::vector<uint8_t>(output.get(), output.get() + length), row.output);
        }
    }
}

}  // namespace
