#include "league/pending_h12.h"

// PLACEHOLDER: no drive-log byte, no penalty signals (official 1 calls every flag) and no play-script
// queries: no script step is found.

void STAT_setdrivelogbyte(uint8_t) {}

int32_t PLAY_hasassign0() { return 0; }
int32_t PLAY_anyassign(int, uint8_t) { return 0; }
int32_t PEN_signalof(int32_t) { return 0; }
int32_t PEN_officialof(int32_t) { return 1; }
