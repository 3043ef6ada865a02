#include "modes/simlog.h"

// PLACEHOLDER: no text log of simulated games: no log is ever open, so every write is skipped.

void AISTAT_openlog(const uint8_t*, int) {}
void AISTAT_closelog() {}
void AISTAT_boxscore(const SimContext&) {}
void AISTAT_logtext(const char*) {}
void AISTAT_logyards(const char*, int) {}
void AISTAT_logplayers(const char*, int, int, int, int) {}
void AISTAT_logsituation(const SimContext&) {}
void AISTAT_loginjury(int, int) {}
