#include "league/rulingdata.h"

// PLACEHOLDER: no drive-log byte and no penalty signals (official 1 calls every flag).

void STAT_setdrivelogbyte(uint8_t) {}

int32_t PEN_signalof(int32_t) { return 0; }
int32_t PEN_officialof(int32_t) { return 1; }
