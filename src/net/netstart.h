// Network start-up and the online-lobby launch; the NET_ services are declared in net/net.h.
#pragma once
#include "net/net.h"

#include <cstdint>

void startnetwork();
void stopnetwork();
// Looks for an online-lobby launch in the command line; result the flag.
int detectonlinelobby();
int isonlinelobby();
// The mode function of an online-lobby launch.
void lobbygamestate();
