// The picture store and the current picture archive of text fonts.
#pragma once
#include <cstdint>

int loadtextfont(int slot, const char* archivename, uint32_t tablesize);
void freetextfont();
