// What the player asked for on the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Which frames --frames writes: a list of N, A-B or A- (open), each with an optional /S for every
// S-th frame of the range.
struct FrameRange {
    uint32_t first;
    uint32_t last;   // FRAMES_OPEN for A-
    uint32_t step;
};
constexpr uint32_t FRAMES_OPEN = 0xFFFFFFFF;
struct FrameSelect {
    std::vector<FrameRange> ranges;
};
// false for a bad list (nothing is changed then).
bool FRAMES_parseselect(const char* text, FrameSelect* out);
bool FRAMES_selected(const FrameSelect& select, uint32_t frame);
// The last selected frame, FRAMES_OPEN when a range is open.
uint32_t FRAMES_lastselected(const FrameSelect& select);

struct LaunchOptions {
    bool headless;     // --headless: no window; sound goes to the virtual device
    bool nosound;      // --nosound: no sound device at all
    bool demo;         // --demo: the first visit of the front end plays a demo (attract) match
    bool verbose;      // --verbose: print each start-up and shutdown step
    bool seeded;       // --seed N: fixes the random streams
    uint32_t seed;
    std::string data;  // --data DIR: the folder that stands in for the data disc
    std::string input; // --input FILE: input devices replayed from a script instead of read
    std::string frames;      // --frames DIR: the selected frames written there as PNG files
    FrameSelect frameselect; // --frame-select LIST, 0-/300 when not given
    std::string wav;   // --wav FILE: the sound as played, written to a WAV file
    std::string trace; // --trace FILE: one line per presentation event
    bool traceplayers; // --trace-players: the trace also gets each player's step, place, heading and block partner every live tick
    bool d3dbackend;   // --backend d3d: the second render back end (render kind 3) instead of the accelerator's
    bool traditional;  // --traditional: a scripted exhibition plays the traditional style, coin toss included
    uint32_t clockrate;          // --clockrate N: a headless network run's clock runs N (1-64) times real speed; 0 not given
    std::string netlink;         // --netlink KIND=ADDRESS: the lobby launch's link kind and address text
    uint32_t netlinkkind;        //   the kind as its four-letter tag ('inet', 'netw', 'serl')
    std::string netlinkaddress;  //   the address text
    bool checksums;    // --checksums: STATE lines at each period end and the match end, NETSTATS after a network game
    // Debug options to study one play: --force-play SLOT[m] makes every scrimmage call of a computer
    // offence the play in that slot of its book (m: the mirrored formation); --force-spot YARD snaps
    // every such play first and 10 from the offence's own YARD line (1-99). They change the match.
    int32_t forceplay = -1;      // the call word (book slot, CALL_VARIANT for m), -1 not given
    int32_t forcespot = 0;       // the offence's own yard line, 0 not given
};
extern LaunchOptions launchoptions;

// Parses argv into launchoptions; false with a message for the player on a bad word.
bool LAUNCH_parse(int argc, const char* const* argv, std::string* error);
// The command line as one text, the program's path first.
std::string LAUNCH_commandline(int argc, const char* const* argv);
