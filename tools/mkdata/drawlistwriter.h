// Draw-command lists and image sets of the graphic objects, written as calls: boxes, fades,
// gradients, four-corner quads, sub-images, state lists, pictures and texts, plus hot items.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkRgb {
    uint8_t r, g, b;
};
struct MkRect {
    int16_t left, top, right, bottom;
};
struct MkHot {
    uint16_t id;
    int16_t x, y, width, height;
};

enum MkFade : uint8_t { MKFADE_V = 1, MKFADE_H = 2, MKFADE_HREV = 3, MKFADE_VREV = 4 };
enum MkAlign : uint8_t { MKALIGN_LEFT = 0, MKALIGN_CENTRE = 1, MKALIGN_RIGHT = 2 };

// One list: 4 header bytes, the commands, then 0xFF (MkDrawList::bytes adds it).
struct MkDrawList {
    std::vector<uint8_t> body{0, 0, 0, 0};

    // Colours given as null reuse the register's last value (c1 and c2 only).
    void box(const MkRgb* c1, MkRect r);
    void fade(MkFade kind, const MkRgb* c1, const MkRgb* c2, MkRect r);
    void halfbox(MkRgb c1, MkRect r);
    void gradv(MkRgb top, MkRgb bottom, MkRect r);
    void gradh(MkRgb left, MkRgb right, MkRect r);
    // Colours and alphas top-left, top-right, bottom-left, bottom-right.
    void quadboxa(const MkRgb (&c)[4], const uint8_t (&alpha)[4], MkRect r);
    // Colours top-left, top-right, bottom-right, bottom-left.
    void quadbox(const MkRgb (&c)[4], MkRect r);
    void halfquadbox(const MkRgb (&c)[4], MkRect r);
    // Sub-image d of the common set; state < 0 for none.
    void subimage(uint16_t d, uint8_t childid, int16_t x, int16_t y, int state = -1);
    // A state list of common-set images (0xFFFF = none).
    void statelist(uint8_t childid, int16_t x, int16_t y, const std::vector<uint16_t>& references);
    // Library picture (or picture-table entry above 220); alpha < 0 for none, width 0 for no size.
    void picture(uint8_t index, int16_t x, int16_t y, int alpha = -1, int16_t width = 0, int16_t height = 0);
    // Texts: colour < 0 for none (colour 0).
    void text(const std::string& text, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour = -1);
    void sharedtext(uint8_t index, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour = -1);
    void owntext(uint8_t index, int16_t x, int16_t y, MkAlign align, uint8_t font, int colour = -1);
    // A raw command byte and operands (for tests of malformed lists).
    void raw(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const;
};

struct MkImage {
    std::vector<uint8_t> list;  // MkDrawList::bytes()
    std::vector<MkHot> hot;
};

// An image as stored: a 12-byte header (0, list offset, hot-item table offset), the list, the
// hot-item table (4 bytes 0, count, the records).
std::vector<uint8_t> MKDL_image(const MkImage& image);
// A current set: image i of `images` answers image id 4i (table word i). Words without an image
// point at image 0, which is stored first.
std::vector<uint8_t> MKDL_currentset(const std::vector<MkImage>& images);
// A common set: image d answers reference d (id 0x8000 | d << 3): words 2d (offset) and 2d + 1 (length).
std::vector<uint8_t> MKDL_commonset(const std::vector<MkImage>& images);
