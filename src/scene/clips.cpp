#include "scene/clips.h"

// PLACEHOLDER: no clip table (the movie player it plays through is built: beginmovie, playmovie and
// endmovie in render/movie.h); no loading-screen thread.
void playclip(int, int, int, int) {}
int pauseloadingthread(int) { return 0; }
