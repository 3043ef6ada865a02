#include "net/transport.h"

// PLACEHOLDER: no serial or modem transport yet: their constructors answer null, so a game over a
// cable or a telephone line cannot start.
Transport* SERIAL_create(int32_t, int32_t, int32_t) { return nullptr; }
Transport* MODEM_create(int32_t, int32_t, int32_t) { return nullptr; }
