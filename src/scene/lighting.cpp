#include "scene/lighting.h"

#include <algorithm>

// PLACEHOLDER: the table is kept, but no sprite shading or shadows read it yet.
int16_t lightangles[LIGHTANGLE_VALUES];

void setlightangles(const int16_t* values)
{
    if (values)
        std::copy_n(values, LIGHTANGLE_VALUES, lightangles);
}
