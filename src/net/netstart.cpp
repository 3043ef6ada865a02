#include "net/netstart.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no transports or session; an online-lobby launch is never detected.
static int onlinelobby;

void startnetwork() {}
void stopnetwork() {}
int detectonlinelobby() { return onlinelobby; }
int isonlinelobby() { return onlinelobby; }
void lobbygamestate() { currentmode = nullptr; }
