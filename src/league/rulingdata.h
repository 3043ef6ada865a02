// League services that the play's ruling calls: the drive log's byte and the penalty table's signals.
#pragma once
#include <cstdint>

// The drive log's current-drive byte, as the rulings set it.
void STAT_setdrivelogbyte(uint8_t value);
uint8_t STAT_logstate();
// The penalty table: the signal (an official's animation) of a penalty id and the official who calls
// it (0 for an id outside the table, and official -1: the nearest free one).
int32_t PEN_signalof(int32_t id);
int32_t PEN_officialof(int32_t id);
