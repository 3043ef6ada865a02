// League services that the play's ruling calls and that later work builds: the drive log's byte and
// the penalty table's signals.
#pragma once
#include <cstdint>

// The drive log's current-drive byte.
void STAT_setdrivelogbyte(uint8_t value);
uint8_t STAT_drivelogbyte();
// The penalty table: the signal (an official's animation) of a penalty id and the official who calls it.
int32_t PEN_signalof(int32_t id);
int32_t PEN_officialof(int32_t id);
