/*
 * Writes the lobby report, then sets the current mode to null.
 */
#include "net/session.h"

#include "engine/mainloop.h"

void lobbyreportmode()
{
    writelobbyreport();
    currentmode = nullptr;
}
