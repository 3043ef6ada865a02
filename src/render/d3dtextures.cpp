#include "render/d3dtextures.h"

#include "render/pixformat.h"

// PLACEHOLDER: no Direct3D device: its texture formats are the 16-bit presets and the 8-bit indexed
// one, it has no texture memory and no page can be loaded.
int D3D_startvram() { return 1; }
void D3D_stopvram() {}
uint32_t D3D_texturememory() { return 0; }
int D3D_loadtexturepage(TexPage*) { return 0; }
void D3D_releasetexturepage(TexPage*) {}
void D3D_downloadtexturepage(TexPage*, uint32_t, uint32_t) {}
void D3D_downloadpagepalette(TexPage*) {}

const PixFormat* D3D_textureformats(uint32_t* count) {
    static PixFormat formats[4];
    formats[0] = pixformat1555;
    formats[1] = pixformat565;
    formats[2] = pixformat4444;
    formats[3] = pixformat8;
    *count = 4;
    return formats;
}
