// The play-week screen as the mode code reaches it: whether it is the current pane, and its
// multi-week simulation words (the weeks still to simulate and the request to stop after the
// current week).
#pragma once
#include <cstdint>

// Opens the pane (it becomes the current one); returns 29 (no command).
int openplayweek();
void closeplayweek();
bool PLAYWEEK_iscurrent();

int16_t getsimweeksleft();
void setsimweeksleft(int16_t weeks);
void setsimstop(int flag);
int getsimstop();
