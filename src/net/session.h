// The online-lobby side of a network game as the match calls it; the NET_ services themselves are
// declared in net/net.h.
#pragma once
#include "net/exchange.h"
#include "net/net.h"

#include <cstdint>

// Notes the end-of-game state for the lobby report.
void setnetgameend(int32_t reason);
void writelobbyreport();
int32_t endnetgame();
// The mode after an online-lobby match: writes the lobby report and ends the program.
void lobbyreportmode();
