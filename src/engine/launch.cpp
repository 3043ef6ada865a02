#include "engine/launch.h"

#include <charconv>
#include <cstring>

LaunchOptions launchoptions;

bool LAUNCH_parse(int argc, const char* const* argv, std::string* error) {
    launchoptions = LaunchOptions{};
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (!std::strcmp(word, "--headless")) {
            launchoptions.headless = true;
        } else if (!std::strcmp(word, "--demo")) {
            launchoptions.demo = true;
        } else if (!std::strcmp(word, "--verbose")) {
            launchoptions.verbose = true;
        } else if (!std::strcmp(word, "--nosound")) {
            launchoptions.nosound = true;
        } else if (!std::strcmp(word, "--wav")) {
            if (i + 1 >= argc) {
                *error = "--wav needs a value";
                return false;
            }
            launchoptions.wav = argv[++i];
        } else if (!std::strcmp(word, "--seed") || !std::strcmp(word, "--data") ||
                   !std::strcmp(word, "--input")) {
            if (i + 1 >= argc) {
                *error = std::string(word) + " needs a value";
                return false;
            }
            const char* value = argv[++i];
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
