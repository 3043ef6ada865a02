// The text library: "textlib.dat", whose entry 0 holds the global texts (section 0) and whose
// other entries each hold one menu's help texts, loaded as section 1 while that menu is shown; and
// help templates with alternatives ("@") and fixed phrases ("~" and a number).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/texttables.h"

constexpr int TEXTLIB_ENTRIES = 21;
constexpr int TEXTLIB_SECTIONS = 6;
constexpr int TEXTLIB_PHRASES = 15;

// Opens the library and registers entry 0 as section 0; false when it cannot be opened.
bool TEXTLIB_open();
void TEXTLIB_close();
// Registers an entry as a section's table; false for a bad entry or section.
bool TEXTLIB_loadsection(uint32_t entry, int section);
void TEXTLIB_unloadsection(int section);
// The library's archive handle (ARC_NONE when closed).
uint16_t TEXTLIB_handle();
// The text-table key of a section (0..5 give 1..6) and the reference of string i of a section.
int TEXTLIB_key(int section);
TextRef TEXTLIB_ref(int section, uint32_t index);
// A fixed help phrase, null outside 0..14.
const char* TEXTLIB_phrase(int number);
// Copies alternative `alternative` of the template into the buffer, phrases put in.
void TEXTLIB_expand(char* buffer, size_t size, const char* text, uint8_t alternative);
