#include "net/transport.h"

// PLACEHOLDER: no modem transport yet: its constructor answers null, so a game over a telephone line
// cannot start.
Transport* MODEM_create(int32_t, int32_t, int32_t) { return nullptr; }
