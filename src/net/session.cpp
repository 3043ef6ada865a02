#include "net/session.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no lockstep input or online lobby yet: no input frame comes from a peer and what is
// sent goes nowhere.

void NET_resetlockstep() {}
uint32_t NET_recvinput(uint8_t*, uint32_t) { return 0; }
void NET_sendinput(const uint8_t*, uint32_t) {}
int32_t NET_pace(uint32_t, uint32_t, uint32_t period, int32_t) { return int32_t(period); }
void NET_latencysetup(int32_t*, int32_t*, int32_t, int32_t) {}

void setnetgameend(int32_t) {}
void startrostersync() {}
bool isnetsynctaskdone() { return true; }
void writelobbyreport() {}
int32_t endnetgame() { return 1; }

void lobbyreportmode()
{
    writelobbyreport();
    currentmode = nullptr;
}
