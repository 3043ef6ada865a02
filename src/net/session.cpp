#include "net/session.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no pre-game exchange or online lobby yet: the roster sync is done at once, no report
// is written and the game ends without asking.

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
