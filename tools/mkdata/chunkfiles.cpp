#include "mkdata.h"

// Nothing the game runs yet reads a chunk file: the movie and sound writers add their files here.
void MK_chunkfiles(const MkContext&) {}
