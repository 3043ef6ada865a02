#include "render/renderdevice.h"

// PLACEHOLDER: no render device or textures yet.
int suspendrender() { return 1; }
int resumerender() { return 1; }
int flushtextures() { return 0; }
