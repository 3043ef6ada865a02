// The play-week screen's multi-week simulation words: the weeks still to simulate and the request
// to stop after the current week.
#pragma once
#include <cstdint>

int16_t getsimweeksleft();
void setsimweeksleft(int16_t weeks);
void setsimstop(int flag);
int getsimstop();
