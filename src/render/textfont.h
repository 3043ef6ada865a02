// The picture store and the current picture archive of text fonts.
#pragma once
#include <cstdint>

int loadtextfont(int slot, const char* archivename, uint32_t tablesize);
void freetextfont();
// The current font archive: the archive whose entries new picture objects and text slots take.
uint16_t getcurrentfont();
void setcurrentfont(uint16_t archive);
