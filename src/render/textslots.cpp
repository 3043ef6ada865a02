#include "render/textslots.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"

#include <algorithm>
#include <cstring>

static FontSlot slots[TEXTSLOTS];
static uint16_t fontarchive = ARC_NONE;
static int textscale;

static int16_t le16s(const uint8_t* at) { return int16_t(uint16_t(at[0] | at[1] << 8)); }
static uint32_t le32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void inittext(const char* name, uint32_t tablesize) {
    killtext();
    fontarchive = name ? ARC_open(name, tablesize) : ARC_NONE;
}

void killtext() {
    freetextslots();
    if (fontarchive != ARC_NONE) ARC_close(fontarchive);
    fontarchive = ARC_NONE;
}

static const FontSlot* usedslot(int32_t slot) {
    if (slot < 0 || slot >= TEXTSLOTS || !(slots[slot].flags & FONTF_USED)) return nullptr;
    return &slots[slot];
}
const FontSlot* textslot(int32_t slot) { return usedslot(slot); }

// A font entry's header against its size: every glyph of the strip, and the widths, inside it.
static bool readfont(FontSlot& font, const uint8_t* data, uint32_t size) {
    if (!data || size < FONTENTRY_MINSIZE) return false;
    font.perrow = le16s(data + 2);
    font.proportional = le16s(data + 4);
    font.height = le16s(data + 6);
    font.cellwidth = le16s(data + 8);
    font.spare = le16s(data + 10);
    if (font.perrow < FONT_GLYPHS - 1 || font.height <= 0 || font.cellwidth <= 0) return false;
    uint64_t rowbytes = (uint64_t(font.perrow) * uint64_t(font.cellwidth) + 1) / 2;
    uint64_t start = uint64_t(FONTENTRY_HEADER) + le32(data + 212);
    if (start > size || rowbytes * uint64_t(font.height) > size - start) return false;
    for (int i = 0; i < FONT_GLYPHS; i++)
        font.widths[i] = std::clamp<int16_t>(le16s(data + 12 + 2 * i), 0, font.cellwidth);
    font.bitmap = data + start;
    font.rowbytes = uint32_t(rowbytes);
    return true;
}

static int pixel(const FontSlot& font, int glyph, int row, int x) {
    uint32_t column = uint32_t(glyph - 1) * uint32_t(font.cellwidth) + uint32_t(x);
    uint8_t byte = font.bitmap[uint32_t(row) * font.rowbytes + column / 2];
    return (column & 1) ? byte & 15 : byte >> 4;
}

// The blank runs beside each glyph's ink, row by row, for both ink tests.
static bool measureblanks(FontSlot& font) {
    uint64_t count = uint64_t(FONT_GLYPHS) * uint64_t(font.height) * 4;
    font.blanks = static_cast<uint16_t*>(MEM_alloc(0, uint32_t(count * 2)));
    if (!font.blanks) return false;
    std::memset(font.blanks, 0, count * 2);
    for (int glyph = 1; glyph < FONT_GLYPHS; glyph++) {
        int width = font.widths[glyph];
        for (int row = 0; row < font.height; row++) {
            uint16_t* at = font.blanks + (size_t(glyph) * size_t(font.height) + size_t(row)) * 4;
            for (int k = 0; k < 2; k++) {
                int threshold = k ? 0 : 6;
                int right = 0, left = 0;
                while (right < width && pixel(font, glyph, row, width - 1 - right) <= threshold) right++;
                while (left < width && pixel(font, glyph, row, left) <= threshold) left++;
                at[k] = uint16_t(right);
                at[2 + k] = uint16_t(left);
            }
        }
    }
    return true;
}

// The font's 15-bit colours (red low) as a1r5g5b5 with red and blue exchanged; entries whose low
// nibble is 0 or 1 stay transparent.
static void buildfontcolours(FontSlot& font, const uint8_t* table, int first, int count) {
    for (int i = first; i < first + count; i++) {
        uint32_t d = uint32_t(table[2 * i] | table[2 * i + 1] << 8);
        uint32_t alpha = (i & 15) >= 2 ? 1 : 0;
        font.colours[i] = uint16_t(alpha << 15 | (d & 31) << 10 | ((d >> 5) & 31) << 5 | ((d >> 10) & 31));
    }
}

// Fills the first free slot from a font entry's bytes; -1 (with a message) when there is none or the
// entry is no sound font.
static int32_t fillslot(const uint8_t* data, uint32_t size, int32_t entry) {
    int32_t n = 0;
    while (n < TEXTSLOTS && slots[n].flags != 0) n++;
    if (n == TEXTSLOTS) return -1;
    FontSlot& font = slots[n];
    font = FontSlot{};
    if (!readfont(font, data, size) || !measureblanks(font)) {
        format_message("alloctextslot - BAD FONT ENTRY %d\n", int(entry));
        font = FontSlot{};
        return -1;
    }
    font.entry = uint16_t(entry);
    font.flags = FONTF_FILLING;
    // The table is built into the slot, so a font entry shared by two slots is converted once each.
    buildfontcolours(font, data + FONTENTRY_HEADER, 0, 256);
    font.flags = FONTF_USED;
    return n;
}

int32_t alloctextslot(int32_t entry) {
    int32_t n = 0;
    while (n < TEXTSLOTS && slots[n].flags != 0) n++;
    if (n == TEXTSLOTS || fontarchive == ARC_NONE || entry < 0) return -1;
    auto* data = static_cast<const uint8_t*>(ARC_getentry(fontarchive, uint32_t(entry)));
    uint32_t size = data ? ARC_entrysize(fontarchive, uint32_t(entry)) : 0;
    int32_t slot = fillslot(data, size, entry);
    if (slot < 0 && data) ARC_releaseentry(fontarchive, uint32_t(entry));
    return slot;
}

int32_t alloctextslotdata(const uint8_t* data, uint32_t size) {
    int32_t slot = fillslot(data, size, 0);
    if (slot >= 0) slots[slot].entry = FONTENTRY_NONE;
    return slot;
}

void freetextslot(int32_t slot) {
    if (!usedslot(slot)) return;
    if (fontarchive != ARC_NONE && slots[slot].entry != FONTENTRY_NONE) ARC_releaseentry(fontarchive, slots[slot].entry);
    MEM_free(0, slots[slot].blanks);
    slots[slot] = FontSlot{};
}

void freetextslots() {
    for (int32_t n = 0; n < TEXTSLOTS; n++) freetextslot(n);
}

void settextslotflags(int32_t slot, uint32_t flags) {
    if (slot < 0 || slot >= TEXTSLOTS) {
        dprint("settextslotflags - BAD SLOT\n");
        return;
    }
    slots[slot].flags = uint16_t(slots[slot].flags | flags);
}

int32_t textslotentry(int32_t slot) { return usedslot(slot) ? slots[slot].entry : -1; }
uint32_t textslotflags(int32_t slot) { return slot >= 0 && slot < TEXTSLOTS ? slots[slot].flags : 0; }

// The glyph of the next character, the text moved past it. "~G" to "~J" are the arrow glyphs of
// codes 123 to 126; codes outside the font's 96 glyphs are the blank glyph.
static int nextglyph(const FontSlot& font, const char*& text) {
    int code = static_cast<unsigned char>(*text++);
    if (code == '~' && *text >= 'G' && *text <= 'J') code = 123 + (*text++ - 'G');
    int index = code - ((font.flags & FONTF_FROMSLASH) ? 47 : 32);
    return index >= 0 && index < FONT_GLYPHS ? index : 0;
}

// How far glyph c moves left towards p: the narrowest blank gap between their inks over the rows,
// less one (except in the late-glyph variants). Digits and the blank glyph are never kerned.
static int kerning(const FontSlot& font, int p, int c) {
    if (p < 1 || c < 1) return 0;
    int tp = p, tc = c;
    if (font.flags & FONTF_FROMSLASH) tp -= 15, tc -= 15;
    if (tp < 1 || tc < 1 || (tp >= 16 && tp <= 25) || (tc >= 16 && tc <= 25)) return 0;
    int k = (font.flags & FONTF_FILLING) ? 1 : 0;
    int smallest = 2 * font.cellwidth;
    const uint16_t* right = font.blanks + size_t(p) * size_t(font.height) * 4 + k;
    const uint16_t* left = font.blanks + size_t(c) * size_t(font.height) * 4 + 2 + k;
    for (int row = 0; row < font.height; row++) smallest = std::min(smallest, right[4 * row] + left[4 * row]);
    bool late = (font.flags & FONTF_KERNLATE) && tp > 58 && tc > 58;
    bool later = (font.flags & FONTF_KERNLATER) && !(font.flags & FONTF_KERNLATE) && tp > 67 && tc > 67;
    return late || later ? smallest : smallest - 1;
}

int32_t textwidth(int32_t slot, const char* text) {
    const FontSlot* font = usedslot(slot);
    if (!font || !text) return 0;
    int32_t widest = 0, line = 0;
    int previous = 0;
    while (*text) {
        if (*text == '\n') {
            text++;
            widest = std::max(widest, line);
            line = 0;
            previous = 0;
            continue;
        }
        int index = nextglyph(*font, text);
        line += font->widths[index] - kerning(*font, previous, index);
        previous = index;
    }
    return std::max(widest, line);
}

int32_t textheight(int32_t slot, const char* text) {
    const FontSlot* font = usedslot(slot);
    if (!font) return 0;
    int32_t lines = 1;
    for (const char* at = text; at && *at; at++) lines += *at == '\n';
    return font->height * lines;
}

int32_t glyphheight(int32_t slot) {
    const FontSlot* font = usedslot(slot);
    return font ? font->height : 0;
}

// ORs n 4-bit pixels of a row, from pixel `from` of the source on, into the destination row from
// pixel `at` on (left pixel of a byte in the high nibble). Whole bytes at a time: when both start on
// the same half of a byte they are ORed as they stand, else each output byte takes the low nibble
// of one source byte and the high nibble of the next. Only bytes holding the n pixels are read.
static void orpixels(uint8_t* destination, uint32_t at, const uint8_t* source, uint32_t from, int32_t n) {
    if (n <= 0) return;
    uint8_t* out = destination + at / 2;
    if (at & 1) {
        uint8_t byte = source[from / 2];
        *out++ |= (from & 1) ? byte & 15 : byte >> 4;
        from++;
        n--;
    }
    const uint8_t* in = source + from / 2;
    int32_t pairs = n / 2;
    if (!(from & 1)) {
        for (int32_t i = 0; i < pairs; i++) out[i] |= in[i];
        if (n & 1) out[pairs] |= in[pairs] & 0xF0;
    } else {
        for (int32_t i = 0; i < pairs; i++) out[i] |= uint8_t(in[i] << 4 | in[i + 1] >> 4);
        if (n & 1) out[pairs] |= uint8_t(in[pairs] << 4);
    }
}

uint8_t* rendertextbitmap(int32_t slot, int32_t* startx, const char* text, uint32_t flags, uint8_t* buffer) {
    const FontSlot* font = usedslot(slot);
    if (!font) return nullptr;
    if (!text || !*text) text = " ";
    int32_t w = (textwidth(slot, text) + 7) & ~7;
    int32_t h = textheight(slot, text);
    if (flags & RENDERTEXT_ALLOCATE) buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t((w + 8) * h / 2)));
    if (!buffer) return nullptr;
    std::memset(buffer, 0, size_t(w) * size_t(h) / 2);
    int32_t limit = screenwidth() > 0 ? std::min(w, int32_t(screenwidth())) : w;
    int32_t pen = startx ? *startx : 0;
    int previous = 0;
    while (*text && pen < limit) {
        int index = nextglyph(*font, text);
        pen -= kerning(*font, previous, index);
        if (index != 0) {
            int gw = font->widths[index];
            uint32_t first = uint32_t(index - 1) * uint32_t(font->cellwidth);
            int from = std::max(0, -pen), to = std::min(gw, w - pen);
            for (int row = 0; row < font->height && from < to; row++)
                orpixels(buffer + size_t(row) * size_t(w) / 2, uint32_t(pen + from),
                         font->bitmap + size_t(row) * font->rowbytes, first + uint32_t(from), to - from);
        }
        pen += font->proportional == 1 ? font->widths[index] : font->widths[0];
        previous = index;
    }
    if (startx) *startx = pen;
    return buffer;
}

char* inttotext(int32_t value, char* out) {
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *out++ = '-';
    for (int i = count - 1; i >= 0; i--) {
        *out++ = digits[i];
        if (i == 6) *out++ = ',';
    }
    *out = 0;
    return out;
}

int32_t texttoint(const char* text) {
    if (!text) return 0;
    bool negative = *text == '-';
    if (negative) text++;
    uint32_t total = 0, weight = 1;
    for (size_t i = std::strlen(text); i-- > 0; weight *= 10) total += uint32_t(text[i] - '0') * weight;
    return int32_t(negative ? 0u - total : total);
}

int settextscale(int width) {
    textscale = width == 800 ? 1 : 0;
    return textscale;
}
int gettextscale() { return textscale; }
