#include "net/netpump.h"

// PLACEHOLDER: no network session yet, so there is nothing to pump.
void NET_pump() {}
