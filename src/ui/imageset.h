// The image set of the sprite library: the match's own images, selected from an archive entry.
#pragma once
#include <cstdint>

void PIX_selectimageset(uint16_t archive, uint32_t entry, uint32_t textentry);
void PIX_releaseimageset();
// Creates / releases the display objects of images 0..n-1 of the current image table.
void PIX_addimages(int32_t count);
void PIX_releaseimages(int32_t count);
// The 2D image scaling for the current display size.
void PIX_flushimages();
void PIX_unlockset();
