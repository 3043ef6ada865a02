// The network session's per-frame step (NET_pump, declared in net/net.h with the other services).
#pragma once
#include "net/net.h"
