// The accelerator's side of the texture manager: texture pages placed in the memory of its two
// texture units, their levels sent there, and the page palette and chroma key set for drawing.
#pragma once
#include "platform/rasterizer.h"

#include <cstdint>

struct TexPage;

// The device record of a page in texture memory.
struct GlidePageInfo {
    uint32_t evenunit;      // unit holding the levels of even size exponent
    uint32_t oddunit;       // unit holding the odd ones
    RastTexInfo tex[2];     // per unit
    uint32_t start[2];      // per unit
};

enum : uint32_t { GLIDEPAGES = 1024, GLIDEUNITPAGE = 0x200000 };

int GLIDE_startvram();
void GLIDE_stopvram();
uint32_t GLIDE_texturememory();
// 1, or 0 when texture memory could not be had (nothing is then left allocated).
int GLIDE_loadtexturepage(TexPage* page);
void GLIDE_releasetexturepage(TexPage* page);
void GLIDE_downloadtexturepage(TexPage* page, uint32_t first, uint32_t count);
// The page palette and the chroma key for drawing with the page.
void GLIDE_selectpagepalette(uint16_t handle);
// The record of a page in texture memory, or null.
const GlidePageInfo* GLIDE_pageinfo(uint16_t handle);
// The texture format code of a page format (0 when the accelerator has none for it).
uint32_t GLIDE_textureformat(const struct PixFormat* format);
// Tests: a unit's allocator (null for a missing unit).
const struct RangeAllocator* GLIDE_unitmemory(uint32_t unit);
