#include "modes/codes.h"

// PLACEHOLDER: no earned or enabled codes: none is in force.

bool CODE_isactive(int) { return false; }
