// CRC-32 with the reflected polynomial 0xEDB88320, as the network layer's roster check uses it.
#pragma once
#include <cstdint>

// Starts from 0xFFFFFFFF and leaves out the final inversion: the result is the complement of the
// usual CRC-32 ("abc" gives 0xCADBBE3D).
uint32_t CRC_compute(const void* data, uint32_t length);
