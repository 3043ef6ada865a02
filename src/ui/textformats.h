// Shared interface text services: message templates expanded and wrapped into lines, short number
// formats, fitting a text into a width, statistics values by descriptor, position groups, team
// ratings for display, and frames drawn from inside a long operation.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlayerEntry;
struct TeamRecord;

// Arguments of a template: "~A" is args[0], "~B" args[1] ... "~Z" args[25]; a null one inserts nothing.
struct TextArgs {
    int32_t count;
    const char* const* args;
};

// Lines written by the formatter: up to `max` lines, each allocated to its length (pool 0).
struct TextLines {
    int32_t max;
    char** lines;
};

// Expands a template and wraps it into `out` (mode 0: by pixel width in the text slot, "|" breaks
// the line; otherwise by character count, "|" read as a blank). Returns the number of lines.
int TEXT_formatflags(const char* text, const TextArgs* args, TextLines* out, int32_t width, int32_t slot, int mode);
int TEXT_format(const char* text, const TextArgs* args, TextLines* out, int32_t width, int32_t slot);
// Frees every line of the array and nulls it.
void TEXT_freelines(TextLines* lines);
// "m:ss" (minutes left out when 0): 75 gives "1:15", 5 gives ":05"; negative values get a "-".
void TEXT_clock(int32_t seconds, char* buffer, size_t size);
// Feet and inches: 74 gives 6'2".
void TEXT_height(int32_t inches, char* buffer, size_t size);
// Cuts characters from the end while the text is wider than `width` (0..255), keeping one.
void TEXT_fitwidth(char* text, int32_t width, int32_t slot);
// Line `index` (from 0) of the text wrapped at `width` characters; empty when there is none.
void TEXT_wrapline(char* buffer, size_t size, const char* text, int32_t width, int32_t index);
int TEXT_wrapcount(const char* text, int32_t width);

struct UiRect {
    int16_t x, y, w, h;
};
struct UiPoint {
    int16_t x, y;
};
// Maps a point of one rectangle onto another (an empty source maps onto the target's corner).
UiPoint UI_scalepoint(const UiRect& from, const UiRect& to, UiPoint point);

// A zeroed bit block of bits / 8 + 1 bytes (pool 0).
uint8_t* BITS_new(uint32_t bits);

// A statistic as a 16.16 number for comparing; kinds 2 and 5 are packed decimals (whole part in the
// high 16 bits, the decimal digits as an integer in the low 16).
int64_t STAT_format(int32_t value, int kind);
// True for position codes 10..20 and 23..63.
bool POS_inrange(const PlayerEntry& player);
// Overall (0), offence (1), defence (2) or special-teams (3) rating x 10 / 13, at most 77.
int TEAM_ratingscaled(const TeamRecord& team, int kind);

// True when the position equals the group code or belongs to that position group.
bool POS_ingroup(int group, int position);
// Updates and draws one frame and runs the due tasks, without reading the controllers.
void UI_frame();
// One idle frame: reads the controllers, then as UI_frame.
void UI_service();
