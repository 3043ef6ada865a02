#include "render/palettes.h"

// PLACEHOLDER: no palette registry yet.
void PIX_initpalettes() {}
void PIX_killpalettes() {}
