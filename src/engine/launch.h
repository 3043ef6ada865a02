// What the player asked for on the command line.
#pragma once
#include <cstdint>
#include <string>

struct LaunchOptions {
    bool headless;     // --headless: no window; sound goes to the virtual device
    bool nosound;      // --nosound: no sound device at all
    bool demo;         // --demo: the first visit of the front end plays a demo (attract) match
    bool verbose;      // --verbose: print each start-up and shutdown step
    bool seeded;       // --seed N: fixes the random streams
    uint32_t seed;
    std::string data;  // --data DIR: the folder that stands in for the data disc
    std::string input; // --input FILE: input devices replayed from a script instead of read
    std::string wav;   // --wav FILE: the sound as played, written to a WAV file
};
extern LaunchOptions launchoptions;

// Parses argv into launchoptions; false with a message for the player on a bad word.
bool LAUNCH_parse(int argc, const char* const* argv, std::string* error);
// The command line as one text, the program's path first.
std::string LAUNCH_commandline(int argc, const char* const* argv);
