#include "presentation/pylons.h"

// PLACEHOLDER: no field dressing yet, so there are no pylons to knock or wobble.

uint16_t PYLON_hit(ObjRecord*, ObjRecord*) { return 0; }
