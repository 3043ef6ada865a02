// The network session's per-frame step (NET_pump, declared in net/net.h with the other services), and
// what the network layer's own modules take from the one network game.
#pragma once
#include "net/net.h"

struct SessionObj;
struct HubObj;

// The session of the network game and, on the hosting machine, its relay hub; null without.
SessionObj* NET_currentsession();
HubObj* NET_currenthub();
