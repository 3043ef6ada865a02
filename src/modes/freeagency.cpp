#include "modes/modes.h"

// PLACEHOLDER: no free agency: its mode byte is always 0.
uint8_t FA_getmode() { return 0; }
