// The output driver as the engine sees it: the device query with the configuration defaults, start
// and stop (mixer set-up and the service thread), and the refill pass of each service pass.
#pragma once
#include <cstdint>

struct AudConfig;

// Queries the device and fills the configuration defaults; 0 or a negative code (nothing filled).
int32_t AUD_driverdefaults(AudConfig* config);
int32_t AUD_driverstart();
void AUD_driverstop();
// One refill pass; the caller holds the engine lock.
void AUD_driverrefill();
// Voice ticks run by the refill passes since the driver started.
uint32_t AUD_drivertickcount();

// Tests: make the device query and the driver start answer these codes (0: succeed).
void AUD_driverfail(int32_t querycode, int32_t startcode);
