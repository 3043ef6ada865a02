#include "ui/imagelib.h"

// PLACEHOLDER: no image library, image table or menu lists yet.
static uint32_t listoptions;

void PIX_init(uint32_t) {}
void PIX_shutdown() {}
void LIST_setoptions(uint32_t bits) { listoptions = bits; }
ImageTable* PIX_imagetable() { return nullptr; }
