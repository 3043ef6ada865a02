#include "modes/situation.h"

#include <cstring>

// PLACEHOLDER: no situation mode: the stored record is empty and starting one changes nothing.

void SITU_copy(uint8_t* out) { std::memset(out, 0, SITUATION_RECORDSIZE); }
void SITU_startgame() {}
int32_t SITU_count() { return 0; }
