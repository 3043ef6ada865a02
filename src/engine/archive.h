// The archive manager: up to 16 open packed archives, entries read by index.
#pragma once
#include <cstdint>

void ARC_init(uint32_t count);
void ARC_shutdown();
