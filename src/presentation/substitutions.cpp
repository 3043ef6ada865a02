#include "presentation/substitutions.h"

// PLACEHOLDER: no visible substitutions.

void VISSUB_init() {}
void VISSUB_free() {}
void VISSUB_update() {}
