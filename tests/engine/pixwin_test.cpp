/*
 * Checks pixel windows and the row tables they draw on: a window's layout, the sharing of tables,
 * refused requests, and how table space is split and merged. createwindow takes a table of row
 * offsets and one of column offsets from the space that initrow sets up, so a test calls initrow
 * before it can get a window. Two words in front of each table hold its capacity and its use
 * count, and the tests read them directly. Debug messages land in a shared list that the fixture
 * empties before each test.
 */
#include "engine/pixwin.h"

#include "engine/arena_fixture.h"
#include "engine/debug.h"
#include "engine/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> messages;
void collect(const char* text) { messages.emplace_back(text); }

class PixelWindows : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        messages.clear();
        DBG_setsink(collect);
    }
    void TearDown() override {
        // The row-table space is a block of the arena, so it goes back before the arena is torn
        // down.
        freerowtable();
        DBG_setsink(nullptr);
        ArenaTest::TearDown();
    }
    // Both tables go before the header, since their pointers are read from it. removewindow lowers
    // a use count, and the space becomes free once the count is 0.
    static void destroy(WindowHeader* window) {
        removewindow(window->rows);
        removewindow(window->columns);
        MEM_free(0, window);
    }
    static uint32_t usecount(const uint32_t* entries) { return entries[-1]; }
    static uint32_t blockcount(const uint32_t* entries) { return entries[-2]; }
};

TEST_F(PixelWindows, RowLengthsTablesAndHeader) {
    initrow();
    struct Row {
        int32_t width, height, depth;
        uint32_t rowlength, stored;
        uint8_t code, depthfield;
    };
    // A row length is the row's bits rounded up to bytes: 17 pixels of 4 bits are 68 bits, so 9
    // bytes. Depth 15 is stored in 16 bits, hence 34 bytes, and a requested depth of 0 gives the
    // same window as 15.
    const Row rows[] = {
        {17, 3, 1, 3, 1, 121, 1},    {17, 3, 4, 9, 4, 122, 4},     {17, 3, 15, 34, 16, 126, 15},
        {17, 3, 0, 34, 16, 126, 15}, {17, 3, 8, 17, 8, 123, 8},    {17, 3, 16, 34, 16, 120, 16},
        {17, 3, 24, 51, 24, 127, 24}, {17, 3, 32, 68, 32, 125, 32}, {640, 480, 16, 1280, 16, 120, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.depth);
        WindowHeader* window = createwindow(row.width, row.height, row.depth, 0, true);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->signature, WINDOW_SIGNATURE);
        EXPECT_EQ(window->rowlength, row.rowlength);
        EXPECT_EQ(window->width, static_cast<uint32_t>(row.width));
        EXPECT_EQ(window->height2, static_cast<uint32_t>(row.height));
        EXPECT_EQ(window->depth, row.depthfield);
        EXPECT_EQ(window->code, row.code);
        EXPECT_EQ(window->format, &window->record);
        // Row offsets count from this record, not from the first pixel. The record takes the last
        // 16 bytes of the header, so row 0 has offset 16.
        const auto* record = reinterpret_cast<const uint8_t*>(window->format);
        EXPECT_EQ(record[0], row.code);
        EXPECT_EQ(record[4] | record[5] << 8, row.width);
        EXPECT_EQ(record[6] | record[7] << 8, row.height);
        // The block may exceed the height, because a remainder too small to split off stays with
        // it.
        EXPECT_EQ(blockcount(window->rows) >= static_cast<uint32_t>(row.height), true);
        for (int32_t y = 0; y < row.height; y++) EXPECT_EQ(window->rows[y], 16 + y * row.rowlength);
        for (int32_t x = 0; x < row.width; x++) EXPECT_EQ(window->columns[x], (x * row.stored) >> 3);
        // Row 0 begins right after the header; the last pixel's bytes end the allocation.
        EXPECT_EQ(record + window->rows[0], reinterpret_cast<uint8_t*>(window + 1));
        uint8_t* last = const_cast<uint8_t*>(record) + window->rows[row.height - 1] + window->columns[row.width - 1];
        EXPECT_LE(last + (row.stored + 7) / 8, reinterpret_cast<uint8_t*>(window + 1) + row.height * row.rowlength);
        std::memset(reinterpret_cast<uint8_t*>(window + 1), 0x11, row.height * row.rowlength);
        destroy(window);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(MEM_stats().consistent);
}

TEST_F(PixelWindows, SameLayoutSharesTablesUntilTheLastWindowGoes) {
    initrow();
    WindowHeader* a = createwindowdefault(64, 10, 16, 0);
    WindowHeader* b = createwindowdefault(64, 20, 16, 0);
    WindowHeader* c = createwindowdefault(64, 10, 1, 0);
    WindowHeader* d = createwindowdefault(64, 10, 4, 0);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->columns, b->columns);
    EXPECT_EQ(usecount(a->columns), 2u);
    EXPECT_NE(a->rows, b->rows);  // same row length, but b needs more rows than a's table has
    // Depths 1 and 4 both start their column tables 0, 0 but differ further on.
    EXPECT_NE(c->columns, d->columns);
    EXPECT_EQ(c->columns[8], 1u);
    EXPECT_EQ(d->columns[8], 4u);

    // The shared table goes with the second window only.
    uint32_t* shared = a->columns;
    destroy(a);
    EXPECT_EQ(usecount(shared), 1u);
    // Entry 63 is (63 * 16) >> 3 = 126: the table is still intact for b.
    EXPECT_EQ(shared[63], 63u * 2);
    WindowHeader* e = createwindowdefault(64, 5, 16, 0);
    EXPECT_EQ(e->columns, shared);
    destroy(b);
    destroy(e);
    EXPECT_EQ(usecount(shared), 0u);
    destroy(c);
    destroy(d);
}

TEST_F(PixelWindows, RefusalsAreReportedOnlyWhenAsked) {
    struct Row {
        int32_t width, height, depth;
        const char* message;
    };
    // initrow is not called here. Bad sizes and depths still get their own messages, so those
    // checks come before the one for the row-table manager, which the valid 16x16x8 request
    // reaches.
    const Row rows[] = {
        {17, 3, 12, "createwindow - INVALID DEPTH\nrequested: 17x3x12 BPP MUST BE 1,4,8,15,16,24,OR 32\n"},
        {17, 3, 2, "createwindow - INVALID DEPTH\nrequested: 17x3x2 BPP MUST BE 1,4,8,15,16,24,OR 32\n"},
        {16385, 3, 8, "createwindow - INVALID WINDOW DIMENSIONS\nrequested: 16385x3x8 maximum: 16384x8192\n"},
        {16, 8193, 8, "createwindow - INVALID WINDOW DIMENSIONS\nrequested: 16x8193x8 maximum: 16384x8192\n"},
        {-1, 3, 8, "createwindow - INVALID WINDOW DIMENSIONS\nrequested: -1x3x8 maximum: 16384x8192\n"},
        {16, 16, 8, "createwindow - ROW TABLE MANAGER NOT INITIALIZED\ncall initrow or initgraphics first.  "
                    "requested: 16x16x8.\n"},
    };
    for (const Row& row : rows) {
        messages.clear();
        EXPECT_EQ(createwindowdefault(row.width, row.height, row.depth, 0), nullptr);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(createwindow(row.width, row.height, row.depth, 0, true), nullptr);
        EXPECT_EQ(messages, std::vector<std::string>{row.message});
    }
    EXPECT_TRUE(MEM_stats().consistent);
    EXPECT_EQ(MEM_stats().usedblocks, 0u);
}

TEST_F(PixelWindows, BlocksSplitOnlyWithEightSpareEntries) {
    initrow(64);
    // The complaint does not stop the set-up: the 64 words are used all the same, as one free
    // block of 62 entries behind its 2 header words.
    EXPECT_EQ(messages, std::vector<std::string>{"initrow - INSUFFICIENT ROW TABLE SPACE (64)\nMUST BE AT LEAST 204.\n"});
    uint32_t* whole = createwindowblock(0, 1, 0, 55);  // 7 spare: the whole block
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(blockcount(whole), 62u);
    EXPECT_EQ(createwindowblock(5, 1, 0, 1), nullptr);
    removewindow(whole);
    // Of the 8 spare words 2 become the new block's header, which leaves 6 entries. Its table
    // starts 54 entries and 2 header words on, at split + 56.
    uint32_t* split = createwindowblock(0, 1, 0, 54);  // 8 spare: a free block of 6 entries remains
    EXPECT_EQ(blockcount(split), 54u);
    EXPECT_EQ(blockcount(split + 56), 6u);
    EXPECT_EQ(usecount(split + 56), 0u);
    uint32_t* small = createwindowblock(7, 3, 1, 6);
    EXPECT_EQ(small, split + 56);
    // Entry i is (start + i * step) >> shift, here (7 + 5 * 3) >> 1 = 11.
    EXPECT_EQ(small[5], (7u + 15) >> 1);
    removewindow(split);
    removewindow(small);
}

TEST_F(PixelWindows, FreedBlocksMergeWithFreeNeighbours) {
    initrow(64);
    // Different start values keep the three requests from sharing one table.
    uint32_t* a = createwindowblock(0, 1, 0, 10);
    uint32_t* b = createwindowblock(100, 1, 0, 10);
    uint32_t* c = createwindowblock(200, 1, 0, 10);
    ASSERT_TRUE(a && b && c);
    removewindow(b);
    removewindow(a);
    // Merging wins back the header between the blocks: 10 + 2 + 10 = 22. Freeing c then joins the
    // free rest of 26 entries as well: 22 + 2 + 10 + 2 + 26 = 62.
    EXPECT_EQ(blockcount(a), 22u);
    removewindow(c);
    EXPECT_EQ(blockcount(a), 62u);
    uint32_t* all = createwindowblock(0, 2, 0, 62);
    EXPECT_EQ(all, a);
    messages.clear();
    removewindow(all + 1);  // not a table
    removewindow(all);
    removewindow(all);      // already given back
    EXPECT_EQ(messages, std::vector<std::string>(2, "removewindow - ROW SPACE CORRUPTED\n"));
}

TEST_F(PixelWindows, OutOfRowSpaceGivesBackTheRowTable) {
    initrow(64);
    messages.clear();
    // The row table takes 40 of the 62 entries and leaves a block of 20, too small for 40 columns.
    // If the row table were not given back, the request for all 62 entries below would fail.
    EXPECT_EQ(createwindow(40, 40, 8, 0, true), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"createwindowblock - OUT OF ROW SPACE\nrequested: 40x40\n"});
    EXPECT_EQ(MEM_stats().usedblocks, 1u);  // the row-table space only
    uint32_t* all = createwindowblock(0, 1, 0, 62);
    EXPECT_NE(all, nullptr);
    removewindow(all);
}

}  // namespace
