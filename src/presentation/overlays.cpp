#include "presentation/presentation.h"

// PLACEHOLDER: no sprite overlay animations: nothing is requested and the machine stays idle (0).
uint8_t ANIM_startoverlay(uint32_t) { return 0; }
