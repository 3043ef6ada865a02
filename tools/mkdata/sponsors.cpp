// "sponsors/stadium/*.bmp": the boards of three invented brands around the stadium, 128 x 80 8-bit
// bitmaps lettered with DejaVu Sans Bold through FreeType. The palette ramps from each board's ground
// colour to its letter colour, so the glyphs' grey coverage indexes it directly.
#include "mkdata.h"
#include "modelwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

namespace {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr uint32_t W = 128, H = 80;

struct Board {
    const char* file;
    const char* lines[2];
    uint32_t ground, letters, band;   // 0x00BBGGRR
};

const Board boards[] = {
    {"orbital.bmp", {"ORBITAL", "COLA"}, 0x1A1AB4, 0xF0F0F0, 0x20C8F0},
    {"kestrel.bmp", {"KESTREL", "TYRES"}, 0x202020, 0x20C0F0, 0xF0F0F0},
    {"halvard.bmp", {"HALVARD", "BANK"}, 0x6A3A10, 0xF0F0F0, 0x40B040},
};

uint32_t mix(uint32_t a, uint32_t b, uint32_t t) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * (255 - t) + cb * t + 127) / 255) << shift;
    }
    return out;
}

// Draws one line centred at the baseline y, as large as fits the width (at most size pixels high).
void letter(FT_Face face, std::vector<uint8_t>& pixels, const char* text, uint32_t size, int baseline) {
    for (;; --size) {
        FT_Set_Pixel_Sizes(face, 0, size);
        int width = 0;
        for (const char* c = text; *c; ++c)
            if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
        if (width <= int(W) - 8 || size <= 8) {
            int pen = (int(W) - width) / 2;
            for (const char* c = text; *c; ++c) {
                if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0) continue;
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        int x = pen + face->glyph->bitmap_left + int(col), y = baseline - face->glyph->bitmap_top + int(row);
                        if (x < 0 || y < 0 || x >= int(W) || y >= int(H)) continue;
                        uint8_t coverage = bitmap.buffer[row * unsigned(bitmap.pitch) + col];
                        uint8_t& p = pixels[size_t(y) * W + size_t(x)];
                        // Indices 16..255 are the ground-to-letter ramp.
                        p = std::max<uint8_t>(p, uint8_t(16 + coverage * 239 / 255));
                    }
                pen += int(face->glyph->advance.x >> 6);
            }
            return;
        }
    }
}

}  // namespace

void MK_sponsors(const MkContext& context) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) MK_fail("FreeType does not start");
    if (FT_New_Face(library, FONT, 0, &face) != 0) MK_fail(std::string("no font ") + FONT);
    for (const Board& b : boards) {
        std::vector<uint32_t> palette(256, b.ground);
        palette[1] = b.band;
        for (uint32_t i = 16; i < 256; ++i) palette[i] = mix(b.ground, b.letters, (i - 16) * 255 / 239);
        std::vector<uint8_t> pixels(W * H, 16);   // the ground
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (y < 6 || y >= H - 6) pixels[y * W + x] = 1;   // a band along the top and bottom
        letter(face, pixels, b.lines[0], 30, 38);
        letter(face, pixels, b.lines[1], 22, 66);
        MK_writefile(context.programdir + "sponsors/stadium/" + b.file, MKMODEL_bmp8(W, H, pixels, palette));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
