// The Direct3D back end's side of the texture manager.
#pragma once
#include <cstdint>

struct PixFormat;
struct TexPage;

int D3D_startvram();
void D3D_stopvram();
uint32_t D3D_texturememory();
int D3D_loadtexturepage(TexPage* page);
void D3D_releasetexturepage(TexPage* page);
void D3D_downloadtexturepage(TexPage* page, uint32_t first, uint32_t count);
void D3D_downloadpagepalette(TexPage* page);
// The device's texture formats.
const PixFormat* D3D_textureformats(uint32_t* count);
