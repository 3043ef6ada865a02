// PNG files of frames: 8-bit RGB with fixed compression settings and no time chunk, so that the
// same frame always gives the same file.
#pragma once
#include <cstdint>

// rgb holds width x height pixels of three bytes. False when the file cannot be written.
bool PLAT_writepng(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height);
// Reads an 8-bit RGB PNG file (tests): false when it is not one.
bool PLAT_readpng(const char* path, uint8_t* rgb, uint32_t width, uint32_t height);
