// The accelerator's side of the texture manager: pages in the memory of its texture units.
#pragma once
#include <cstdint>

struct TexPage;

int GLIDE_startvram();
void GLIDE_stopvram();
uint32_t GLIDE_texturememory();
int GLIDE_loadtexturepage(TexPage* page);
void GLIDE_releasetexturepage(TexPage* page);
void GLIDE_downloadtexturepage(TexPage* page, uint32_t first, uint32_t count);
