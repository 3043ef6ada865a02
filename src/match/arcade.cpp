#include "match/arcade.h"

// PLACEHOLDER: no arcade effects: no effect slots, highlight or rating boosts.

void ARCADE_init() {}
void ARCADE_free() {}
void ARCADE_frame() {}
