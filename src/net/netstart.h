// Network start-up and the online-lobby launch.
#pragma once

void startnetwork();
void stopnetwork();
// Looks for an online-lobby launch in the command line; result the flag.
int detectonlinelobby();
int isonlinelobby();
// The mode function of an online-lobby launch.
void lobbygamestate();
