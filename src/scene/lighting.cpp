#include "scene/lighting.h"

#include <algorithm>

// The scene's light-angle table, filled from the stadium's weather values: the sprite module repairs
// its count at reset and turns its angles to the camera before the scene draws.
int16_t lightangles[LIGHTANGLE_VALUES];

void setlightangles(const int16_t* values)
{
    if (values)
        std::copy_n(values, LIGHTANGLE_VALUES, lightangles);
}
