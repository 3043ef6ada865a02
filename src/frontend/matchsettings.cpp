#include "frontend/frontend.h"

// PLACEHOLDER: no user settings record or match set-up: the default skill level (1, "PRO") and the
// traditional style.

uint8_t skilllevelsetting() { return 1; }

bool arcadestylesetting() { return false; }
