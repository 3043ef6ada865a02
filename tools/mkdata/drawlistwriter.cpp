/*
 * Encodes drawing calls as a compact byte stream and packs the finished lists into images and
 * image sets. Each MkDrawList method appends one command to the body: an opcode byte whose upper
 * bits flag optional operands, then the operands in a fixed order. Calls are stored in the order
 * made, which matters because an omitted colour depends on an earlier command. The finished bytes
 * go into an MkImage, which MKDL_image serialises and imageset places behind a table of offsets.
 */
#include "drawlistwriter.h"

namespace {

// Low byte first, whatever the host's byte order. Callers cast signed coordinates to uint16_t, so
// -2 is stored as FE FF.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void putrgb(std::vector<uint8_t>& out, MkRgb c) { out.insert(out.end(), {c.r, c.g, c.b}); }
void putrect(std::vector<uint8_t>& out, MkRect r) {
    put16(out, uint16_t(r.left));
    put16(out, uint16_t(r.top));
    put16(out, uint16_t(r.right));
    put16(out, uint16_t(r.bottom));
}

// A primitive with c1 and c2 that may be omitted (bits 6 and 5).
void twocolour(std::vector<uint8_t>& out, uint8_t op, const MkRgb* c1, const MkRgb* c2, MkRect r) {
    // A set flag means the colour is absent: a fade of kind 2 without c1 starts with 0x42,
    // followed directly by c2's three bytes.
    out.push_back(uint8_t(op | (c1 ? 0 : 0x40) | (c2 ? 0 : 0x20)));
    if (c1) putrgb(out, *c1);
    if (c2) putrgb(out, *c2);
    putrect(out, r);
}

void textcommand(std::vector<uint8_t>& out, uint8_t kind, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour) {
    // Kind (0, 4 or 8) sits above the two font bits. Centred literal text in font 0 with colour 1
    // gives 0x80 + 0x20 + 0x10 = 0xB0, then the colour byte 1.
    out.push_back(uint8_t(0x80 | (align & 3) << 5 | (colour >= 0 ? 0x10 : 0) | kind | (font & 3)));
    if (colour >= 0) out.push_back(uint8_t(colour));
    put16(out, uint16_t(x));
    put16(out, uint16_t(y));
}

}  // namespace

void MkDrawList::box(const MkRgb* c1, MkRect r) {
    body.push_back(uint8_t(0 | (c1 ? 0 : 0x40)));
    if (c1) putrgb(body, *c1);
    putrect(body, r);
}
void MkDrawList::fade(MkFade kind, const MkRgb* c1, const MkRgb* c2, MkRect r) { twocolour(body, kind, c1, c2, r); }
void MkDrawList::halfbox(MkRgb c1, MkRect r) {
    body.push_back(5);
    putrgb(body, c1);
    putrect(body, r);
}
void MkDrawList::gradv(MkRgb top, MkRgb bottom, MkRect r) { twocolour(body, 6, &top, &bottom, r); }
void MkDrawList::gradh(MkRgb left, MkRgb right, MkRect r) { twocolour(body, 7, &left, &right, r); }
// Corners are written in the order given, and this order differs from quadbox's: the last two
// colours swap when a call moves between them.
void MkDrawList::quadboxa(const MkRgb (&c)[4], const uint8_t (&alpha)[4], MkRect r) {
    body.push_back(9);
    for (const MkRgb& colour : c) putrgb(body, colour);
    body.insert(body.end(), alpha, alpha + 4);
    putrect(body, r);
}
void MkDrawList::quadbox(const MkRgb (&c)[4], MkRect r) {
    body.push_back(10);
    for (const MkRgb& colour : c) putrgb(body, colour);
    putrect(body, r);
}
void MkDrawList::halfquadbox(const MkRgb (&c)[4], MkRect r) {
    body.push_back(11);
    for (const MkRgb& colour : c) putrgb(body, colour);
    putrect(body, r);
}
void MkDrawList::subimage(uint16_t d, uint8_t childid, int16_t x, int16_t y, int state) {
    // References above 255 take two bytes and set 0x20, so 300 without a state starts 2C 2C 01.
    // The state, if there is one, comes last.
    const bool wide = d > 0xFF;
    body.push_back(uint8_t(12 | (wide ? 0x20 : 0) | (state >= 0 ? 0x40 : 0)));
    if (wide)
        put16(body, d);
    else
        body.push_back(uint8_t(d));
    body.push_back(childid);
    put16(body, uint16_t(x));
    put16(body, uint16_t(y));
    if (state >= 0) body.push_back(uint8_t(state));
}
// The count is a single byte, so a list can hold at most 255 references.
void MkDrawList::statelist(uint8_t childid, int16_t x, int16_t y, const std::vector<uint16_t>& references) {
    body.push_back(13);
    body.push_back(childid);
    put16(body, uint16_t(x));
    put16(body, uint16_t(y));
    body.push_back(uint8_t(references.size()));
    for (uint16_t reference : references) put16(body, reference);
}
void MkDrawList::picture(uint8_t index, int16_t x, int16_t y, int alpha, int16_t width, int16_t height) {
    // Width alone decides whether a size is written; with width 0 the height is ignored. Alpha 0
    // is a real value and is stored, as only negatives mean none.
    body.push_back(uint8_t(14 | (alpha >= 0 ? 0x40 : 0) | (width ? 0x20 : 0)));
    put16(body, uint16_t(x));
    put16(body, uint16_t(y));
    body.push_back(index);
    if (alpha >= 0) body.push_back(uint8_t(alpha));
    if (width) {
        put16(body, uint16_t(width));
        put16(body, uint16_t(height));
    }
}
void MkDrawList::text(const std::string& text, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour) {
    textcommand(body, 0, x, y, align, font, colour);
    // The length is one byte, so longer text is cut to its first 255 bytes.
    const size_t length = text.size() > 255 ? 255 : text.size();
    body.push_back(uint8_t(length));
    body.insert(body.end(), text.begin(), text.begin() + long(length));
}
void MkDrawList::sharedtext(uint8_t index, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour) {
    textcommand(body, 4, x, y, align, font, colour);
    body.push_back(index);
}
void MkDrawList::owntext(uint8_t index, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour) {
    textcommand(body, 8, x, y, align, font, colour);
    body.push_back(index);
}
void MkDrawList::raw(const std::vector<uint8_t>& bytes) { body.insert(body.end(), bytes.begin(), bytes.end()); }

// Works on a copy, so the list can be extended and read again without a stray end byte in the
// middle. With no commands the result is 00 00 00 00 FF.
std::vector<uint8_t> MkDrawList::bytes() const {
    std::vector<uint8_t> out = body;
    out.push_back(0xFF);
    return out;
}

// Offsets count from the image's own start. A 17-byte list with one hot item puts the hot table at
// 29 and ends at 45, padded to 48 so that the next image in a set stays on a four-byte boundary.
std::vector<uint8_t> MKDL_image(const MkImage& image) {
    std::vector<uint8_t> out;
    put32(out, 0);
    put32(out, 12);
    put32(out, uint32_t(12 + image.list.size()));
    out.insert(out.end(), image.list.begin(), image.list.end());
    put32(out, 0);
    put16(out, uint16_t(image.hot.size()));
    for (const MkHot& hot : image.hot) {
        put16(out, hot.id);
        put16(out, uint16_t(hot.x));
        put16(out, uint16_t(hot.y));
        put16(out, uint16_t(hot.width));
        put16(out, uint16_t(hot.height));
    }
    while (out.size() % 4) out.push_back(0);
    return out;
}

static std::vector<uint8_t> imageset(const std::vector<MkImage>& images, bool common) {
    // The table's size must be known before the first offset, since offsets count from the start
    // of the set, table included.
    const size_t words = common ? images.size() * 2 : images.size();
    std::vector<uint8_t> table, data;
    for (size_t i = 0; i < images.size(); i++) {
        const uint32_t offset = uint32_t(words * 4 + data.size());
        std::vector<uint8_t> bytes = MKDL_image(images[i]);
        // An empty image stands for a word without one: it points at image 0.
        const bool empty = !common && i > 0 && images[i].list.empty();
        // In a current set of three with a 48-byte image 0 and an empty image 1, the words are 12,
        // 12 and 60. A common set stores empty images too, so its offsets are never shared.
        put32(table, empty ? uint32_t(words * 4) : offset);
        if (common) put32(table, uint32_t(bytes.size()));
        if (!empty) data.insert(data.end(), bytes.begin(), bytes.end());
    }
    table.insert(table.end(), data.begin(), data.end());
    return table;
}

std::vector<uint8_t> MKDL_currentset(const std::vector<MkImage>& images) { return imageset(images, false); }
std::vector<uint8_t> MKDL_commonset(const std::vector<MkImage>& images) { return imageset(images, true); }
