/*
 * Keeps one archive open, registers its entries as text tables by section, and expands help
 * templates into a caller's buffer. The handle in library is the shared state: ARC_NONE means
 * closed, and loading a section fails until TEXTLIB_open has succeeded. Expansion needs no open
 * archive, since its phrases are compiled in.
 */
#include "ui/textlib.h"

#include <cstring>

#include "engine/archive.h"

static uint16_t library = ARC_NONE;

static const char* const phrases[TEXTLIB_PHRASES] = {
    ("IF YOU WANT TO SET A SINGLE CONTROLLER TO ONE BUTTON MODE, ACCESS THE CONTROLLER CONFIG OPTION "
     "UNDER SYSTEM OPTIONS WITH THAT CONTROLLER AND CHOOSE CONFIGURATION E."),
    "PRESS F1 FOR KEYBOARD HELP",
    "RIGHT CLICK FOR MOUSE HELP",
    "PRESS BUT4 FOR JOYSTICK HELP",
    "LEFT CLICK ON:",
    "BUTTON = SELECT THAT OPTION.",
    "QUIT = RETURN TO LAUNCHER.",
    "LEFT NAVIGATOR =",
    "RIGHT NAVIGATOR =",
    "PREVIOUS SCREEN",
    "RETURN TO MAIN MENU.",
    "DOUBLE CLICK ON:",
    "LEFT/RIGHT TEAM ARROWS = CHANGE TEAMS.",
    "~G ~I SCROLLBAR = SCROLL",
    "~H ~J SCROLLBAR = SCROLL",
};

int TEXTLIB_key(int section) { return section + 1; }

TextRef TEXTLIB_ref(int section, uint32_t index) { return TEXT_ref(uint32_t(TEXTLIB_key(section)), index); }

const char* TEXTLIB_phrase(int number) { return number >= 0 && number < TEXTLIB_PHRASES ? phrases[number] : nullptr; }

bool TEXTLIB_open()
{
    if (library != ARC_NONE)
        return true;
    library = ARC_open("textlib.dat", TEXTLIB_ENTRIES * 12);
    if (library == ARC_NONE)
        return false;
    // Needs library set already, because TEXTLIB_loadsection checks it. On failure the handle is
    // reset so that a later call can try again.
    if (!TEXTLIB_loadsection(0, 0)) {
        ARC_close(library);
        library = ARC_NONE;
        return false;
    }
    return true;
}

void TEXTLIB_close()
{
    if (library == ARC_NONE)
        return;
    // Other sections are not unloaded here; that is left to whoever loaded them.
    TEXTLIB_unloadsection(0);
    ARC_close(library);
    library = ARC_NONE;
}

bool TEXTLIB_loadsection(uint32_t entry, int section)
{
    if (library == ARC_NONE || entry >= TEXTLIB_ENTRIES || section < 0 || section >= TEXTLIB_SECTIONS)
        return false;
    return TEXT_register(library, entry, TEXTLIB_key(section)) == 1;
}

void TEXTLIB_unloadsection(int section)
{
    if (section >= 0 && section < TEXTLIB_SECTIONS)
        TEXT_unregister(TEXTLIB_key(section), 1);
}

uint16_t TEXTLIB_handle() { return library; }

void TEXTLIB_expand(char* buffer, size_t size, const char* text, uint8_t alternative)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    if (!text)
        return;
    // Alternative n starts after the n-th at-sign; too few, or a trailing one, give alternative 0.
    const char* start = text;
    // "ONE@TWO" with alternative 1 starts at "TWO"; with 2 there is no second "@", so it falls
    // back to "ONE".
    for (int n = 0; n < alternative; ++n) {
        const char* at = std::strchr(start, '@');
        if (!at || at[1] == 0) {
            start = text;
            break;
        }
        start = at + 1;
    }
    // The first character is never taken as the end. The test for an empty string keeps the search
    // from stepping past its terminator.
    const char* end = std::strchr(start + (*start ? 1 : 0), '@');
    if (!end)
        end = start + std::strlen(start);
    size_t out = 0;
    auto put = [&](const char* s, size_t n) {
        for (size_t i = 0; i < n && out + 1 < size; ++i)
            buffer[out++] = s[i];
    };
    for (const char* p = start; p < end;) {
        if (p[0] == '~' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
            // A number of the phrase table; anything larger (or too long) stays as written.
            const char* q = p + 1;
            int number = 0;
            // Stops once the number reaches 15, so it cannot overflow. "~12" gives phrase 12,
            // while "~15" is copied as written.
            while (q < end && *q >= '0' && *q <= '9' && number < TEXTLIB_PHRASES)
                number = number * 10 + (*q++ - '0');
            if (number < TEXTLIB_PHRASES && !(q < end && *q >= '0' && *q <= '9')) {
                // A phrase goes in without a second scan, so the "~G" inside one reaches the
                // output unchanged.
                put(phrases[number], std::strlen(phrases[number]));
                p = q;
                continue;
            }
        }
        put(p, 1);
        ++p;
    }
    buffer[out] = 0;
}
