// The scene's light-angle table: a count (1 to 3), then up to three 12-bit light angles, then a
// companion value for each; set from the stadium's light preset before a match.
#pragma once
#include <cstdint>

static constexpr int LIGHTANGLE_VALUES = 7;
extern int16_t lightangles[LIGHTANGLE_VALUES];

// Copies the seven values of a light preset into the table.
void setlightangles(const int16_t* values);
