#include "engine/mathops.h"

// PLACEHOLDER: no kernel tables, sine table or matrix stacks yet.
void initmathops() {}
void killmathops() {}
