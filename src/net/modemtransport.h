// Hooks of the modem transport for its tests.
#pragma once
#include "net/transport.h"

#include <cstdint>

// The modem's state (2 idle ... 5 call up, 6 redialing, 7 waiting for the call again, 8 failed).
int32_t MODEM_state(Transport* t);
// The open line's handle (-1 none), for PLAT_dropcall.
int32_t MODEM_line(Transport* t);
// Calls connected so far.
int32_t MODEM_calls(Transport* t);
