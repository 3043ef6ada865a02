#include "modes/franchise.h"

// PLACEHOLDER: no team-needs tables: opening an off-season franchise builds none.
void NEEDS_build() {}
