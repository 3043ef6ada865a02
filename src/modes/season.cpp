#include "modes/modes.h"

// PLACEHOLDER: no season record or schedule: no "SEAS" block is attached, kick-off slot 0, no
// game in progress, no team slot; the week's other games are not simulated.

const uint8_t* SEAS_record(uint32_t* size)
{
    if (size)
        *size = 0;
    return nullptr;
}

uint8_t SEAS_kickoffslot() { return 0; }

uint8_t SEAS_pairflag(int, int, int) { return 0; }

uint8_t SEAS_teamslot() { return 255; }

void SEAS_simweek() {}
