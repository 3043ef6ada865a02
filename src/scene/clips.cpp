#include "scene/clips.h"

// PLACEHOLDER: no clip table or movie player; no loading-screen thread.
void playclip(int, int, int, int) {}
int pauseloadingthread(int) { return 0; }
