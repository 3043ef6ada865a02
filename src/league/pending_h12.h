// League services that the play's ruling calls and that later work builds: the drive log's byte, the
// penalty table's signals and the play-script queries.
#pragma once
#include <cstdint>

// The drive log's current-drive byte.
void STAT_setdrivelogbyte(uint8_t value);

// Any of the offence's players has a step of code 42 with first parameter 0 in his script.
int32_t PLAY_hasassign0();
// Any of the side's players has a step of that code in his script.
int32_t PLAY_anyassign(int side, uint8_t code);
// The penalty table: the signal (an official's animation) of a penalty id and the official who calls it.
int32_t PEN_signalof(int32_t id);
int32_t PEN_officialof(int32_t id);
