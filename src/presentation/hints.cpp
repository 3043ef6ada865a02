#include "presentation/hints.h"

// PLACEHOLDER: no hints are shown.

void HINT_update() {}
