#include "net/session.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no online lobby yet: no report is written and the game ends without asking.

void setnetgameend(int32_t) {}
void writelobbyreport() {}
int32_t endnetgame() { return 1; }

void lobbyreportmode()
{
    writelobbyreport();
    currentmode = nullptr;
}
