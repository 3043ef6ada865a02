// Centred lines of text as 8-bit coverage masks through FreeType, for the builder's painted pictures.
#pragma once
#include "mkdata.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct MkLettering {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit MkLettering(const char* font) {
        if (FT_Init_FreeType(&library)) MK_fail("FreeType does not start");
        if (FT_New_Face(library, font, 0, &face)) MK_fail(std::string("no font ") + font);
    }
    ~MkLettering() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    MkLettering(const MkLettering&) = delete;
    MkLettering& operator=(const MkLettering&) = delete;

    // The text centred on cx with its baseline at baseline, letters spaced by extra pixels, as the
    // coverage of a width x height canvas.
    std::vector<uint8_t> cover(const char* text, int pixels, double cx, int baseline, int extra, int width, int height) const {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
        int advance = 0;
        for (const char* c = text; *c; c++)
            if (!FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_DEFAULT)) advance += int(face->glyph->advance.x >> 6) + extra;
        std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
        int pen = int(cx) - (advance - extra) / 2;
        for (const char* c = text; *c; c++) {
            if (FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_RENDER)) continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned y = 0; y < bitmap.rows; y++)
                for (unsigned x = 0; x < bitmap.width; x++) {
                    const int px = pen + face->glyph->bitmap_left + int(x), py = baseline - face->glyph->bitmap_top + int(y);
                    if (px < 0 || px >= width || py < 0 || py >= height) continue;
                    uint8_t& m = mask[size_t(py) * size_t(width) + size_t(px)];
                    m = std::max(m, bitmap.buffer[y * unsigned(bitmap.pitch) + x]);
                }
            pen += int(face->glyph->advance.x >> 6) + extra;
        }
        return mask;
    }
};
