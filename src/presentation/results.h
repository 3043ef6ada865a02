// Play results: the pending result with its priority rule and banner prefix, and the sentence it
// becomes in the message box at the bottom of the screen, with the commentary and crowd calls.
#pragma once
#include <cstdint>

#include "presentation/reports.h"

struct PlayerEntry;

// The services the result calls, replaceable by tests; null entries call nothing.
struct DispResultServices {
    // A commentary player event (type, kind) with up to three values (numbers or player records).
    void (*playerevent)(int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c);
    int32_t (*crowdevent)(int32_t n);
    void (*resultcue)();
    void (*resultcue16)();
};
// The table in use; DISP_defaultresultservices puts the real services back.
extern DispResultServices dispresultservices;
void DISP_defaultresultservices();

// Turns the pending result into the message box and clears it; the item (-1 when none is shown).
int16_t DISP_showresult();
// The sentence the last DISP_showresult formatted (empty when it showed nothing).
const char* DISP_resulttext();
// The box picture by line count.
uint16_t DISP_boxpicture(int32_t lines);
// The league record of an on-field player (null for officials or an empty roster slot).
const PlayerEntry* DISP_playerentry(const PlayerRec* player);
// "A GAIN OF 12 YARDS" and the like for a value in sixteenths; `text` needs 32 bytes.
void DISP_gaintext(char* text, int32_t value);
// Fills "~A".."~Z" with the arguments (missing ones empty) and wraps the result into lines at most
// `width` pixels wide in the message font, into `out` (lines of at most 127 bytes); the line count.
int32_t DISP_formatlines(const char* format, const char* const* args, int32_t count, int32_t width,
                         char (*out)[128], int32_t maxlines);
// The pending result and prefix forgotten, as at a new match.
void DISP_clearresult();
