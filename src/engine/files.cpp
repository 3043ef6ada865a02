#include "engine/files.h"

// PLACEHOLDER: no handle table, operation pool or per-drive workers yet; start-up only needs the call.
static bool fileactive;

int FILE_init(uint32_t, uint32_t) {
    fileactive = true;
    return 1;
}

void FILE_shutdown() { fileactive = false; }
