#include "render/glidetextures.h"

// PLACEHOLDER: no texture-unit memory yet: no units are found, pages load without taking memory and
// nothing is sent.
int GLIDE_startvram() { return 1; }
void GLIDE_stopvram() {}
uint32_t GLIDE_texturememory() { return 0; }
int GLIDE_loadtexturepage(TexPage*) { return 1; }
void GLIDE_releasetexturepage(TexPage*) {}
void GLIDE_downloadtexturepage(TexPage*, uint32_t, uint32_t) {}
