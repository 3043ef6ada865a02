// Pixel windows: off-screen bitmaps in the arena with a header that describes them and two lookup
// tables, the byte offset of each row and of each pixel within a row (both counted from the
// header's format record). The tables come from a shared row-table space; windows of one layout
// share one table.
#pragma once
#include <cstdint>

constexpr uint32_t WINDOW_SIGNATURE = 0x57494E44;  // 'WIND', first character in the top byte
constexpr int32_t WINDOW_MAXWIDTH = 16384;
constexpr int32_t WINDOW_MAXHEIGHT = 8192;
constexpr uint32_t ROWTABLE_WORDS = 14336;     // the row-table space, in 32-bit words
constexpr uint32_t ROWTABLE_MINWORDS = 204;

#pragma pack(push, 4)
struct WindowFormat {
    uint8_t code;  // depth code
    uint8_t zero1[3];
    uint16_t width;
    uint16_t height;
    uint8_t zero2[8];
};
static_assert(sizeof(WindowFormat) == 16);

// Followed directly by the pixel rows: row i starts 16 + i x rowlength bytes after the format
// record, row 0 right after the header.
struct WindowHeader {
    uint32_t signature;  // WINDOW_SIGNATURE
    uint32_t width;
    uint32_t height;
    uint32_t zero1[2];
    uint32_t width2;
    uint32_t height2;
    uint8_t depth;  // bits per pixel (15 for a depth of 0)
    uint8_t code;   // depth code
    uint8_t pad[2];
    WindowFormat* format;
    uint32_t zero2;
    uint32_t rowlength;  // bytes
    uint32_t* rows;      // entries of the row table
    uint32_t* columns;   // entries of the column table
    uint32_t zero3;
    WindowFormat record;
};
#pragma pack(pop)
static_assert(sizeof(WindowHeader) == 84);

// The row-table space of words 32-bit words (once); below ROWTABLE_MINWORDS is reported.
void initrow(uint32_t words = ROWTABLE_WORDS);
void freerowtable();

// A window of width 0..16384, height 0..8192 and depth 1, 4, 8, 15 (0), 16, 24 or 32, or null.
// Messages go to the debug print only when report is set. Give it back with removewindow on both
// tables and MEM_free on the header.
WindowHeader* createwindow(int32_t width, int32_t height, int32_t depth, uint32_t unused, bool report);
WindowHeader* createwindowdefault(int32_t width, int32_t height, int32_t depth, uint32_t unused);

// A table of count entries (first + i x step) >> shift, shared with an identical one in use; null
// when the space has no room.
uint32_t* createwindowblock(uint32_t first, uint32_t step, uint32_t shift, uint32_t count);
// Gives back a table; the last user frees its block.
void removewindow(uint32_t* entries);
