// Asynchronous file operations: per-drive worker threads, handles and queued operations.
#pragma once
#include <cstdint>

// 0 means the default of 64 for either count; result 1.
int FILE_init(uint32_t handlecount, uint32_t opcount);
void FILE_shutdown();
