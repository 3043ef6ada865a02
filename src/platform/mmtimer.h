// The multimedia timer facility. The system may refuse a timer when its resources are exhausted;
// tests simulate that refusal.
#pragma once

bool PLAT_timeravailable();
void PLAT_settimeravailable(bool available);
