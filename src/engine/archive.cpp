#include "engine/archive.h"

// PLACEHOLDER: no archive slots, entry loads or decompressor yet.
void ARC_init(uint32_t) {}
void ARC_shutdown() {}
