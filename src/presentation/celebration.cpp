#include "presentation/celebration.h"

// PLACEHOLDER: no celebrations: the step ends at once.

int16_t CELEB_start(PlayerRec*) { return 1; }
void CELEB_endall() {}
