/*
 * Turns message templates into wrapped lines and numbers into short display strings, beside small
 * helpers for frames, bit blocks, statistics and ratings. It holds two separate wrappers. One
 * substitutes arguments, picks break points and hands out allocated copies, which the caller owns
 * until TEXT_freelines. The other allocates nothing and walks the raw text from its start on each
 * call, so lines must be counted and fetched with the same width.
 */
#include "ui/textformats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/controllers.h"
#include "engine/memory.h"
#include "engine/tasks.h"
#include "league/players.h"
#include "league/ratings.h"
#include "render/textslots.h"
#include "render/views.h"

bool POS_ingroup(int group, int position) { return position == group || POS_ingroupcode(group, position); }

void UI_frame()
{
    updateframe();
    TASK_tick();
    TASK_run();
}

void UI_service()
{
    readcontrollers();
    UI_frame();
}

// "~" and a letter become that argument; letters past the record's count stay as they are.
static std::string expand(const char* text, const TextArgs* args)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '~' && p[1] >= 'A' && p[1] <= 'Z') {
            // "~A" gives n = 1 and reads args[0]. With a count of 2, "~C" gives 3, fails the test
            // and is copied unchanged. Inserted text is not scanned again, so a "~" inside an
            // argument stays.
            int n = p[1] - 64;
            if (args && n <= args->count && args->args) {
                if (const char* a = args->args[n - 1])
                    out += a;
                ++p;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// When the allocation fails, the caller stores the null and still counts the line, so readers of
// the array must check each entry.
static char* newline(const std::string& s, size_t from, size_t len)
{
    char* line = static_cast<char*>(MEM_alloc(0, static_cast<uint32_t>(len + 1)));
    if (!line)
        return nullptr;
    std::memcpy(line, s.data() + from, len);
    line[len] = 0;
    return line;
}

int TEXT_formatflags(const char* text, const TextArgs* args, TextLines* out, int32_t width, int32_t slot, int mode)
{
    if (!text || !out || !out->lines || out->max <= 0)
        return 0;
    std::string s = expand(text, args);
    const bool pixels = mode == 0;
    if (!pixels)
        for (char& c : s)
            if (c == '|')
                c = ' ';
    std::string probe;
    auto fits = [&](size_t from, size_t to) {
        // Character mode needs a length strictly below the width, so 10 admits 9 characters; pixel
        // mode admits an exact fit.
        if (!pixels)
            return static_cast<int64_t>(to - from) < width;
        probe.assign(s, from, to - from);
        return textwidth(slot, probe.c_str()) <= width;
    };
    const size_t n = s.size();
    size_t pos = 0;
    int count = 0;
    while (pos < n && count < out->max) {
        size_t limit = pixels ? s.find('|', pos) : std::string::npos;
        if (limit == std::string::npos)
            limit = n;
        size_t best = std::string::npos;
        // Tries each blank and then the limit, keeping the last end that fits. For "HELLO WORLD"
        // in character mode at width 7, 5 fits and 11 does not, so the line is "HELLO" and the
        // next starts at 6.
        for (size_t e = pos; e <= limit; ++e) {
            if (e != limit && s[e] != ' ')
                continue;
            if (!fits(pos, e))
                break;
            best = e;
        }
        size_t len, next;
        if (best != std::string::npos) {
            len = best - pos;
            next = best < n ? best + 1 : best;  // the breaking blank or "|" is dropped
        } else {
            // The first word does not fit on a line by itself: cut it, keeping one character.
            size_t end = s.find_first_of(pixels ? " |" : " ", pos);
            len = (end == std::string::npos ? limit : end) - pos;
            while (len > 1 && !fits(pos, pos + len))
                --len;
            // Reached when the width rejects even an empty line and a break character comes first.
            // Without this pos would stay put and the rest of the array would fill with empty
            // lines.
            if (len == 0)
                len = 1;
            next = pos + len;
        }
        out->lines[count++] = newline(s, pos, len);
        pos = next;
    }
    return count;
}

int TEXT_format(const char* text, const TextArgs* args, TextLines* out, int32_t width, int32_t slot)
{
    return TEXT_formatflags(text, args, out, width, slot, 0);
}

void TEXT_freelines(TextLines* lines)
{
    if (!lines || !lines->lines)
        return;
    // Walks max, not the returned count, so unused entries must be null beforehand; the formatter
    // does not clear them. The array itself stays with the caller.
    for (int32_t i = 0; i < lines->max; ++i) {
        if (lines->lines[i])
            MEM_free(0, lines->lines[i]);
        lines->lines[i] = nullptr;
    }
}

void TEXT_clock(int32_t seconds, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    int64_t s = seconds;
    const char* sign = s < 0 ? "-" : "";
    // With the sign split off, -5 gives "-:05" and -75 gives "-1:15". 64 bits hold the magnitude
    // of even the lowest int32_t.
    s = std::llabs(s);
    if (s >= 60)
        std::snprintf(buffer, size, "%s%lld:%02lld", sign, static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buffer, size, "%s:%02lld", sign, static_cast<long long>(s));
}

void TEXT_height(int32_t inches, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    int64_t v = inches;
    const char* sign = v < 0 ? "-" : "";
    v = std::llabs(v);
    std::snprintf(buffer, size, "%s%lld'%lld\"", sign, static_cast<long long>(v / 12), static_cast<long long>(v % 12));
}

void TEXT_fitwidth(char* text, int32_t width, int32_t slot)
{
    if (!text)
        return;
    width = width < 0 ? 0 : (width > 255 ? 255 : width);
    size_t len = std::strlen(text);
    while (len > 1 && textwidth(slot, text) > width)
        text[--len] = 0;
}

// Length of the line that starts the text, and whether it is the last one.
static size_t wraplength(const char* text, int32_t width, bool* last)
{
    size_t rest = std::strlen(text);
    if (rest == 0 || static_cast<int64_t>(rest) < width) {
        *last = true;
        return rest;
    }
    *last = false;
    // Looks for the last blank within the first width - 1 characters and keeps it on its line:
    // "HELLO WORLD" at width 8 takes 6, then "WORLD" is the last line. Callers advance by this
    // length, so no character is lost.
    size_t take = 0;
    for (size_t p = 0; p < rest && static_cast<int64_t>(p) + 1 < width; ++p)
        if (text[p] == ' ')
            take = p + 1;
    if (take == 0)  // no blank to break at: cut the word, keeping at least one character
        take = width > 1 ? static_cast<size_t>(width - 1) : 1;
    // Happens only at a width of 1 or less with one character left; otherwise an empty extra line
    // would be counted.
    if (take >= rest) {
        *last = true;
        return rest;
    }
    return take;
}

void TEXT_wrapline(char* buffer, size_t size, const char* text, int32_t width, int32_t index)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    if (!text || index < 0)
        return;
    const char* p = text;
    for (int32_t i = 0;; ++i) {
        bool last = false;
        size_t len = wraplength(p, width, &last);
        if (i == index) {
            size_t n = len < size - 1 ? len : size - 1;
            std::memcpy(buffer, p, n);
            buffer[n] = 0;
            return;
        }
        if (last)
            return;
        p += len;
    }
}

int TEXT_wrapcount(const char* text, int32_t width)
{
    if (!text)
        return 0;
    // An empty text still counts as one line.
    int count = 0;
    for (const char* p = text;;) {
        bool last = false;
        size_t len = wraplength(p, width, &last);
        ++count;
        if (last)
            return count;
        p += len;
    }
}

UiPoint UI_scalepoint(const UiRect& from, const UiRect& to, UiPoint point)
{
    auto map = [](int16_t v, int16_t f0, int16_t fw, int16_t t0, int16_t tw) {
        if (fw == 0)
            return t0;
        // Multiplying first keeps the precision: 50 in a source at 0, 100 wide, onto a target at
        // 10, 200 wide, gives 50 * 200 / 100 + 10 = 110.
        return static_cast<int16_t>((static_cast<int32_t>(v) - f0) * tw / fw + t0);
    };
    return {map(point.x, from.x, from.w, to.x, to.w), map(point.y, from.y, from.h, to.y, to.h)};
}

uint8_t* BITS_new(uint32_t bits)
{
    // The extra byte covers a partial last byte, so 0 bits take 1 byte and 8 bits take 2.
    uint32_t size = bits / 8 + 1;
    auto* block = static_cast<uint8_t*>(MEM_alloc(0, size));
    if (block)
        std::memset(block, 0, size);
    return block;
}

int64_t STAT_format(int32_t value, int kind)
{
    switch (kind) {
    case 0:
    case 1:
        return static_cast<int64_t>(value) * 65536;
    case 6:
        // Reversed, so that a lower value compares higher: 30 becomes 70.0.
        return (100 - static_cast<int64_t>(value)) * 65536;
    case 2:
    case 5: {
        int64_t whole = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
        int64_t d = static_cast<int16_t>(value & 0xFFFF);
        int64_t a = d < 0 ? -d : d;
        // The divisor follows the digit count of the low half: 0x00040019 has whole 4 and d 25, so
        // it divides by 100 and gives 4.25.
        int64_t div = a <= 9 ? 10 : a <= 99 ? 100 : a <= 999 ? 1000 : a <= 9999 ? 10000 : 100000;
        return whole * 65536 + d * 65536 / div;
    }
    default:
        return 0;
    }
}

bool POS_inrange(const PlayerEntry& player)
{
    int code = PLAYER_poscode(player);
    return (code >= 10 && code <= 20) || code >= 23;
}

int TEAM_ratingscaled(const TeamRecord& team, int kind)
{
    int rating = 0;
    switch (kind) {
    case 0: rating = TEAM_overall(team, false); break;
    case 1: rating = TEAM_offrating(team); break;
    case 2: rating = TEAM_defrating(team, false); break;
    case 3: rating = TEAM_strating(team); break;
    default: return 0;
    }
    // The cap starts to matter at a rating of 102: 1020 / 13 is 78, which becomes 77.
    int scaled = rating * 10 / 13;
    return scaled > 77 ? 77 : scaled;
}
