#include "frontend/frontend.h"

// PLACEHOLDER: no custom uniform editor yet: it is never the current pane and shows the regular helmet.
bool isuniformeditoractive() { return false; }
int32_t getuniformeditorhelmet() { return 0; }
