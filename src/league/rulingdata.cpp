#include "league/rulingdata.h"

#include "league/penalties.h"

// The drive log's state byte: the rulings write it (0 at the match start and after a safety, 255 when
// the second half starts) and the pause hub's drive summary row reads it.
static uint8_t drivelogbyte;

void STAT_setdrivelogbyte(uint8_t value) { drivelogbyte = value; }
uint8_t STAT_logstate() { return drivelogbyte; }

int32_t PEN_signalof(int32_t id) { return id >= 0 && id < PENALTY_IDS ? PEN_info(id).signal : 0; }
int32_t PEN_officialof(int32_t id) { return id >= 0 && id < PENALTY_IDS ? PEN_info(id).official : -1; }
