#include "match/playcallservices.h"

// PLACEHOLDER: no hot routes are called.

void HOTRTE_applyall() {}
