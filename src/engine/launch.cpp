/*
 * Turns the command line into the global launchoptions, and reads the frame lists that choose
 * which frames are written. LAUNCH_parse first resets everything to defaults, then walks the words
 * once, taking an option's value from the word after it and stopping at the first bad one with a
 * message. FRAMES_parseselect turns a list into ranges with a step, and the two functions after it
 * answer questions about those ranges, relying on the checks made during parsing.
 * LAUNCH_commandline works on its own and joins the words back into one text.
 */
#include "engine/launch.h"

#include <algorithm>
#include <charconv>
#include <cstring>

LaunchOptions launchoptions;

// Reads decimal digits at the cursor and moves it past them. On failure, which includes a number
// too big for 32 bits, neither the cursor nor the output changes; a sign or leading space also
// fails, since from_chars accepts neither for unsigned types.
static bool readnumber(const char*& at, const char* end, uint32_t* out) {
    auto [ptr, ec] = std::from_chars(at, end, *out);
    if (ec != std::errc() || ptr == at) return false;
    at = ptr;
    return true;
}

// Builds the list in a local and moves it out only at the end, so a bad list leaves the caller's
// selection alone. "10-50/20,7" becomes {10, 50, 20} and {7, 7, 1}. Empty text and a trailing
// comma both fail, because each turn of the loop must start with a number.
bool FRAMES_parseselect(const char* text, FrameSelect* out) {
    FrameSelect select;
    const char* at = text;
    const char* end = text + std::strlen(text);
    for (;;) {
        FrameRange range{0, 0, 1};
        if (!readnumber(at, end, &range.first)) return false;
        range.last = range.first;
        if (at < end && *at == '-') {
            at++;
            // Open unless a digit follows the dash, so "5-" and "5-/10" keep this value.
            range.last = FRAMES_OPEN;
            if (at < end && *at >= '0' && *at <= '9' && !readnumber(at, end, &range.last)) return false;
            // FRAMES_lastselected subtracts first from last without a check, so a reversed range
            // must not get through.
            if (range.last < range.first) return false;
        }
        if (at < end && *at == '/') {
            at++;
            // The step is later used as a divisor, so zero is refused here.
            if (!readnumber(at, end, &range.step) || range.step == 0) return false;
        }
        select.ranges.push_back(range);
        if (at == end) break;
        if (*at != ',') return false;
        at++;
    }
    *out = std::move(select);
    return true;
}

// Steps count from the start of the range, not from frame 0: 10-50/20 selects 10, 30 and 50.
// Ranges may overlap, as one match is enough.
bool FRAMES_selected(const FrameSelect& select, uint32_t frame) {
    for (const FrameRange& range : select.ranges)
        if (frame >= range.first && frame <= range.last && (frame - range.first) % range.step == 0) return true;
    return false;
}

uint32_t FRAMES_lastselected(const FrameSelect& select) {
    uint32_t last = 0;
    for (const FrameRange& range : select.ranges) {
        if (range.last == FRAMES_OPEN) return FRAMES_OPEN;
        // The end of a range need not fall on a step. For 10-45/20 the remainder of 35 by 20 is
        // 15, so the last frame is 30.
        last = std::max(last, range.last - (range.last - range.first) % range.step);
    }
    return last;
}

// On failure the options read before the bad word stay set, and error is written without a null
// check, so it must point to a string.
bool LAUNCH_parse(int argc, const char* const* argv, std::string* error) {
    launchoptions = LaunchOptions{};
    // Gives frames 0, 300, 600 and so on; a later --frame-select replaces this list as a whole.
    FRAMES_parseselect("0-/300", &launchoptions.frameselect);
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (!std::strcmp(word, "--headless")) {
            launchoptions.headless = true;
        } else if (!std::strcmp(word, "--demo")) {
            launchoptions.demo = true;
        } else if (!std::strcmp(word, "--verbose")) {
            launchoptions.verbose = true;
        } else if (!std::strcmp(word, "--frames") || !std::strcmp(word, "--frame-select")) {
            if (i + 1 >= argc) {
                *error = std::string(word) + " needs a value";
                return false;
            }
            // The next word is taken as the value whatever it looks like, even if it starts with
            // dashes.
            const char* value = argv[++i];
            if (!std::strcmp(word, "--frames")) {
                if (!*value) {
                    *error = "--frames needs a folder";
                    return false;
                }
                launchoptions.frames = value;
            } else if (!FRAMES_parseselect(value, &launchoptions.frameselect)) {
                *error = std::string("--frame-select wants N, A-B or A-, each with an optional /S, separated by commas, not \"") +
                         value + "\"";
                return false;
            }
        } else if (!std::strcmp(word, "--backend")) {
            if (i + 1 >= argc || std::strcmp(argv[i + 1], "d3d") != 0) {
                *error = "--backend takes only d3d";
                return false;
            }
            launchoptions.d3dbackend = true;
            i++;
        } else if (!std::strcmp(word, "--nosound")) {
            launchoptions.nosound = true;
        } else if (!std::strcmp(word, "--traditional")) {
            launchoptions.traditional = true;
        } else if (!std::strcmp(word, "--trace-players")) {
            launchoptions.traceplayers = true;
        } else if (!std::strcmp(word, "--force-play") || !std::strcmp(word, "--force-spot")) {
            // Index 8 is the first letter after "--force-", which tells the two options apart.
            bool play = word[8] == 'p';
            const char* value = i + 1 < argc ? argv[++i] : "";
            const char* end = value + std::strlen(value);
            // Only --force-play accepts the trailing m. It is left out of the number's text, and
            // the digits must then fill all that remains.
            bool mirrored = play && end > value && end[-1] == 'm';
            uint32_t number = 0;
            auto [ptr, ec] = std::from_chars(value, end - (mirrored ? 1 : 0), number);
            bool good = ec == std::errc() && ptr == end - (mirrored ? 1 : 0) &&
                        (play ? number <= 0x1FFF : number >= 1 && number <= 99);
            if (!good) {
                *error = play ? std::string("--force-play wants a book slot (0-8191), m after it for the mirrored formation, not \"") +
                                    value + "\""
                              : std::string("--force-spot wants a yard line from 1 to 99, not \"") + value + "\"";
                return false;
            }
            // Slots go up to 0x1FFF, so bit 0x2000 is free to carry the mirror mark: "12m" gives
            // 12 + 8192 = 8204.
            if (play)
                launchoptions.forceplay = int32_t(number) | (mirrored ? 0x2000 : 0);
            else
                launchoptions.forcespot = int32_t(number);
        } else if (!std::strcmp(word, "--checksums")) {
            launchoptions.checksums = true;
        } else if (!std::strcmp(word, "--clockrate")) {
            uint32_t rate = 0;
            const char* value = i + 1 < argc ? argv[++i] : "";
            const char* end = value + std::strlen(value);
            auto [ptr, ec] = std::from_chars(value, end, rate);
            // Zero is refused because a clockrate of 0 stands for the option not being given.
            if (ec != std::errc() || ptr != end || rate < 1 || rate > 64) {
                *error = std::string("--clockrate wants a whole number from 1 to 64, not \"") + value + "\"";
                return false;
            }
            launchoptions.clockrate = rate;
        } else if (!std::strcmp(word, "--netlink")) {
            const char* value = i + 1 < argc ? argv[++i] : "";
            const char* equals = std::strchr(value, '=');
            // The first equals sign divides kind from address, so later ones belong to the
            // address. The kind needs exactly four characters to fill the 32-bit tag.
            if (!equals || equals - value != 4) {
                *error = std::string("--netlink wants KIND=ADDRESS with a four-letter kind (inet, netw, serl), not \"") +
                         value + "\"";
                return false;
            }
            launchoptions.netlink = value;
            launchoptions.netlinkkind = 0;
            // Packs the first letter into the highest byte: "inet" becomes 0x696E6574. The cast
            // keeps a negative char from setting the higher bits.
            for (const char* c = value; c < equals; c++) launchoptions.netlinkkind = launchoptions.netlinkkind << 8 | uint8_t(*c);
            launchoptions.netlinkaddress = equals + 1;
        } else if (!std::strcmp(word, "--wav") || !std::strcmp(word, "--trace")) {
            if (i + 1 >= argc) {
                *error = std::string(word) + " needs a value";
                return false;
            }
            (word[2] == 'w' ? launchoptions.wav : launchoptions.trace) = argv[++i];
        } else if (!std::strcmp(word, "--seed") || !std::strcmp(word, "--data") ||
                   !std::strcmp(word, "--input")) {
            if (i + 1 >= argc) {
                *error = std::string(word) + " needs a value";
                return false;
            }
            const char* value = argv[++i];
            // The third character tells --data, --input and --seed apart; the first two store
            // their text and skip the number parsing below.
            if (word[2] == 'd') {
                launchoptions.data = value;
                continue;
            }
            if (word[2] == 'i') {
                launchoptions.input = value;
                continue;
            }
            uint32_t seed = 0;
            const char* end = value + std::strlen(value);
            auto [ptr, ec] = std::from_chars(value, end, seed);
            if (ec != std::errc() || ptr != end) {
                *error = std::string("--seed wants a whole number from 0 to 4294967295, not \"") + value + "\"";
                return false;
            }
            // A separate flag is needed because 0 is a valid seed.
            launchoptions.seeded = true;
            launchoptions.seed = seed;
        } else if (word[0] == '-' && word[1] == '-') {
            *error = std::string("unknown option ") + word;
            return false;
        }
        // Other words (the online-lobby words, "testrost") are read from the command line text.
    }
    return true;
}

// Words holding a space are put in quotes so that they still read as one word in the joined text.
std::string LAUNCH_commandline(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; i++) {
        if (i) line += ' ';
        bool quote = std::strchr(argv[i], ' ') != nullptr;
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return line;
}
