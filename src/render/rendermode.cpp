#include "render/rendermode.h"

#include "render/palettes.h"
#include "render/pixformat.h"

int settextscale(int width) { return width; }

void* createmetertexture(const uint8_t* bitmap, int width, int height) {
    if (!bitmap || width <= 0 || height <= 0) return nullptr;
    uint32_t entries[2] = {0x00000000, 0xFFFFFFFF};  // 0 all components 0, 1 all 255
    const PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 2, 32, entries};
    PixFormat format = pixformat8;
    format.paletteid = PIX_registerpalette(&desc);
    if (format.paletteid < 0) return nullptr;
    TexRect* texture = createtexture(uint32_t(width), uint32_t(height), 0, &format);
    if (texture) uploadtexture(texture, bitmap, uint32_t(width), &format);
    PIX_releasepalette(format.paletteid);  // the texture's page keeps its own reference
    return texture;
}

void freemetertexture(void* texture) { freetexture(static_cast<TexRect*>(texture)); }

// PLACEHOLDER: no draw commands yet; the frame-rate meter's quads go nowhere.
void drawmeterquad(void*, void*, int, int, int, int, int, int, int, int, float) {}
