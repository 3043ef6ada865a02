#include "net/netstart.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no transports or session; an online-lobby launch is never detected and every
// session query answers as with no session.
static int onlinelobby;

void startnetwork() {}
void stopnetwork() {}
int detectonlinelobby() { return onlinelobby; }
int isonlinelobby() { return onlinelobby; }
void lobbygamestate() { currentmode = nullptr; }
int NET_isstate(int code) { return code == 0; }
int32_t NET_event(uint32_t) { return 0; }
void NET_disconnect() {}
