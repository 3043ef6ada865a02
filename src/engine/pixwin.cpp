/*
 * Creates pixel windows, each a header and its pixel bytes in one memory block, with two tables
 * that give the byte offset of each row and column. The tables come from a separate space that
 * initrow must set up first, where equal tables are shared under a use count. createwindow takes
 * both tables or gives back what it has, and removewindow drops one use of a table and merges the
 * freed block with free neighbours.
 */
#include "engine/pixwin.h"

#include "engine/debug.h"
#include "engine/memory.h"

#include <algorithm>
#include <cstring>

// The row-table space: blocks of a count word, a use-count word and count entries, back to back;
// a block with use count 0 is free.
static uint32_t* rowspace;
static uint32_t rowwords;

constexpr uint32_t BLOCKHEADER = 2;
constexpr uint32_t MINSPLIT = 8;  // spare entries worth a free block of their own

void initrow(uint32_t words) {
    if (rowspace) return;
    if (words < ROWTABLE_MINWORDS)
        format_message("initrow - INSUFFICIENT ROW TABLE SPACE (%d)\nMUST BE AT LEAST 204.\n", static_cast<int>(words));
    // A small size only draws the warning. Raising it to the header's size keeps the first block's
    // count from wrapping below 0.
    words = std::max(words, BLOCKHEADER);
    rowspace = static_cast<uint32_t*>(MEM_alloc(0, words * 4));
    if (!rowspace) return;
    rowwords = words;
    // The space starts as one free block: 204 words give 202 entries.
    rowspace[0] = words - BLOCKHEADER;
    rowspace[1] = 0;
}

// Ends every table handed out. With both variables reset, initrow can start again.
void freerowtable() {
    if (rowspace) MEM_free(0, rowspace);
    rowspace = nullptr;
    rowwords = 0;
}

// Columns at depth 4 (step 4, shift 3) give 0, 0, 1, 1: the byte each pixel lies in. Rows with
// first 16, step 10 and shift 0 give 16, 26, 36.
static uint32_t entryvalue(uint32_t first, uint32_t step, uint32_t shift, uint32_t i) {
    return (first + i * step) >> shift;
}

// Calls visit(block, previous) for each block in order until it returns false; false when the
// blocks do not tile the space.
template <typename Visit>
static bool walkblocks(Visit&& visit) {
    // UINT32_MAX stands for "no block before this one".
    uint32_t previous = UINT32_MAX;
    for (uint32_t block = 0; block < rowwords;) {
        // Both tests subtract from what is left, which can't wrap here, so a bad count word ends
        // the walk instead of leading it out of the space.
        if (rowwords - block < BLOCKHEADER || rowspace[block] > rowwords - block - BLOCKHEADER) return false;
        if (!visit(block, previous)) return true;
        previous = block;
        block += BLOCKHEADER + rowspace[block];
    }
    return true;
}

uint32_t* createwindowblock(uint32_t first, uint32_t step, uint32_t shift, uint32_t count) {
    if (!rowspace) return nullptr;
    uint32_t shared = UINT32_MAX, freeblock = UINT32_MAX;
    // Only a table with every entry alike is shared: equal first two entries alone would let, say,
    // the column tables of depths 1 and 4 (0, 0, ...) pass for each other.
    walkblocks([&](uint32_t block, uint32_t) {
        uint32_t size = rowspace[block];
        if (size < count) return true;
        if (rowspace[block + 1] == 0) {
            // The first fit is remembered, but the walk goes on, since a later block may already
            // hold the same table.
            if (freeblock == UINT32_MAX) freeblock = block;
            return true;
        }
        const uint32_t* entries = &rowspace[block + BLOCKHEADER];
        // The block may be longer than needed as long as its start agrees: at one depth, the
        // columns of a window 60 wide are the first 60 of one 100 wide. Holders must therefore not
        // write to a table.
        for (uint32_t i = 0; i < count; i++)
            if (entries[i] != entryvalue(first, step, shift, i)) return true;
        shared = block;
        return false;
    });
    if (shared != UINT32_MAX) {
        rowspace[shared + 1]++;
        return &rowspace[shared + BLOCKHEADER];
    }
    if (freeblock == UINT32_MAX) return nullptr;
    uint32_t size = rowspace[freeblock];
    // For 100 entries from a free block of 202, 202 is at least 108, so a free block of 202 - 100
    // - 2 = 100 remains. A smaller rest stays in the block, whose count word keeps the full size
    // so that the blocks still tile.
    if (size >= count + MINSPLIT) {
        uint32_t rest = freeblock + BLOCKHEADER + count;
        rowspace[rest] = size - count - BLOCKHEADER;
        rowspace[rest + 1] = 0;
        rowspace[freeblock] = count;
    }
    rowspace[freeblock + 1] = 1;
    uint32_t* entries = &rowspace[freeblock + BLOCKHEADER];
    for (uint32_t i = 0; i < count; i++) entries[i] = entryvalue(first, step, shift, i);
    return entries;
}

// Takes a row or column table, not a window; each use is given back by itself.
void removewindow(uint32_t* entries) {
    if (!entries) return;
    uint32_t found = UINT32_MAX, previous = UINT32_MAX;
    if (rowspace) {
        walkblocks([&](uint32_t block, uint32_t before) {
            // The block is searched for by address, so a pointer that starts no table is reported
            // and the words in front of it are not touched.
            if (&rowspace[block + BLOCKHEADER] != entries) return true;
            found = block;
            previous = before;
            return false;
        });
    }
    if (found == UINT32_MAX || rowspace[found + 1] == 0) {
        format_message("removewindow - ROW SPACE CORRUPTED\n");
        return;
    }
    if (--rowspace[found + 1]) return;
    // The following block is joined first, then the sum to the one before, so free blocks of 10,
    // 20 and 30 entries become 20 + 2 + 30 = 52, then 10 + 2 + 52 = 64. The swallowed headers turn
    // into entries.
    uint32_t next = found + BLOCKHEADER + rowspace[found];
    if (next < rowwords && rowspace[next + 1] == 0) rowspace[found] += BLOCKHEADER + rowspace[next];
    if (previous != UINT32_MAX && rowspace[previous + 1] == 0) rowspace[previous] += BLOCKHEADER + rowspace[found];
}

// The depth code, 0 for an unsupported depth.
static uint8_t depthcode(int32_t depth) {
    switch (depth) {
    case 1: return 121;
    case 4: return 122;
    case 8: return 123;
    case 15: return 126;
    case 16: return 120;
    case 24: return 127;
    case 32: return 125;
    default: return 0;
    }
}

WindowHeader* createwindow(int32_t width, int32_t height, int32_t depth, uint32_t, bool report) {
    if (width < 0 || width > WINDOW_MAXWIDTH || height < 0 || height > WINDOW_MAXHEIGHT) {
        if (report)
            format_message("createwindow - INVALID WINDOW DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width, height,
                           depth, WINDOW_MAXWIDTH, WINDOW_MAXHEIGHT);
        return nullptr;
    }
    int32_t bits = depth == 0 ? 15 : depth;
    uint8_t code = depthcode(bits);
    if (!code) {
        if (report)
            format_message("createwindow - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width,
                           height, depth);
        return nullptr;
    }
    if (!rowspace) {
        if (report)
            format_message("createwindow - ROW TABLE MANAGER NOT INITIALIZED\ncall initrow or initgraphics first.  "
                           "requested: %dx%dx%d.\n",
                           width, height, depth);
        return nullptr;
    }
    // 15-bit pixels occupy 16 bits each, while the header still records depth 15.
    uint32_t stored = bits == 15 ? 16 : static_cast<uint32_t>(bits);
    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    // Rounded up to whole bytes: 10 pixels at depth 1 take (10 + 7) / 8 = 2 bytes.
    uint32_t rowlength = (w * stored + 7) / 8;
    auto* window = static_cast<WindowHeader*>(MEM_alloc(0, static_cast<uint32_t>(sizeof(WindowHeader)) + h * rowlength));
    if (!window) return nullptr;
    uint32_t* rows = createwindowblock(16, rowlength, 0, h);
    uint32_t* columns = rows ? createwindowblock(0, stored, 3, w) : nullptr;
    if (!columns) {
        // Covers both failures: rows is null when the first table failed, which removewindow
        // ignores.
        removewindow(rows);
        MEM_free(0, window);
        if (report) format_message("createwindowblock - OUT OF ROW SPACE\nrequested: %dx%d\n", width, height);
        return nullptr;
    }
    // Clears the header alone; the pixel bytes keep what the allocation held.
    std::memset(static_cast<void*>(window), 0, sizeof *window);
    window->signature = WINDOW_SIGNATURE;
    window->width = window->width2 = w;
    window->height = window->height2 = h;
    window->depth = static_cast<uint8_t>(bits);
    window->code = code;
    // Points into the window itself, so a plain copy of the header would still refer to the first
    // window's record.
    window->format = &window->record;
    window->rowlength = rowlength;
    window->rows = rows;
    window->columns = columns;
    window->record.code = code;
    window->record.width = static_cast<uint16_t>(w);
    window->record.height = static_cast<uint16_t>(h);
    return window;
}

// Fails with null like createwindow, but without its messages.
WindowHeader* createwindowdefault(int32_t width, int32_t height, int32_t depth, uint32_t unused) {
    return createwindow(width, height, depth, unused, false);
}
