#include "menus/practice.h"

// PLACEHOLDER: no practice menu: play-on is off and every practice play starts at the middle of the
// field.

uint8_t PRACTICE_playon() { return 0; }
void PRACTICE_startspot(int32_t spot[2])
{
    spot[0] = 0;
    spot[1] = 0;
}
