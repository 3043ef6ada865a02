#include "ui/imageset.h"

// PLACEHOLDER: no image set is read: selecting, adding and releasing images change nothing.

void PIX_selectimageset(uint16_t, uint32_t, uint32_t) {}
void PIX_releaseimageset() {}
void PIX_addimages(int32_t) {}
void PIX_releaseimages(int32_t) {}
void PIX_flushimages() {}
void PIX_unlockset() {}
