#include "frontend/frontend.h"

// PLACEHOLDER: no wait overlay and no screen loop: nothing is shown and no frame is stepped.

void openwaitbox() {}

void closewaitbox() {}

void stepframe() {}
