// The sprite image library and the global menu-list options.
#pragma once
#include <cstdint>

void PIX_init(uint32_t recordcount);
void PIX_shutdown();
void LIST_setoptions(uint32_t bits);
