#include "league/pending_h12.h"

// PLACEHOLDER: no per-game statistics, drive log, penalty step, tackle injuries or play-script
// queries: nothing is counted, no penalty decision is ever pending, no script step is found.

static PenaltyRec penalty;

void STAT_afterplay(uint16_t, int32_t) {}
void STAT_addteamcat(int, int, int) {}
void STAT_downconv(int16_t, int16_t) {}
void STAT_clockmark(int32_t, int32_t) {}
void STAT_drivelog() {}
void STAT_drivebegin() {}
void STAT_driveend() {}
void STAT_pushsummary(const uint8_t*) {}
void STAT_setdrivelogbyte(uint8_t) {}
void STAT_redzoneresult() {}
void STAT_playcard() {}
void STAT_trackrushing() {}
void STAT_commitplay() {}

int32_t PEN_afterplay() { return 0; }
int16_t PEN_done() { return 0; }
PenaltyRec* PEN_current() { return &penalty; }

void INJ_aftertackle() {}

int32_t PLAY_hasassign0() { return 0; }
int32_t PLAY_anyassign(int, uint8_t) { return 0; }
int32_t PEN_signalof(int32_t) { return 0; }
int32_t PEN_officialof(int32_t) { return 1; }
