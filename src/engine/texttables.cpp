#include "engine/texttables.h"

// PLACEHOLDER: no buffers, registrations or decoders yet.
int TEXT_init() { return 1; }
void TEXT_shutdown() {}
