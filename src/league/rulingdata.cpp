#include "league/rulingdata.h"

// PLACEHOLDER: the drive log's byte is only kept, nothing reads it yet; no penalty signals (official 1
// calls every flag).

static uint8_t drivelogbyte;

void STAT_setdrivelogbyte(uint8_t value) { drivelogbyte = value; }
uint8_t STAT_drivelogbyte() { return drivelogbyte; }

int32_t PEN_signalof(int32_t) { return 0; }
int32_t PEN_officialof(int32_t) { return 1; }
