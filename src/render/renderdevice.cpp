#include "render/renderdevice.h"

// PLACEHOLDER: no render device yet.
int suspendrender() { return 1; }
int resumerender() { return 1; }
