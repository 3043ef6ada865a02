#include "presentation/winner.h"

// PLACEHOLDER: no winner presentation is shown.

void WINNER_run() {}
int32_t WINNER_getstate() { return 0; }
