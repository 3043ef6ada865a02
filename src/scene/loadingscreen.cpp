#include "scene/loadingscreen.h"

// PLACEHOLDER: no loading screen: no picture and no thread.

void startloadingscreen() {}
void stoploadingscreen() {}
