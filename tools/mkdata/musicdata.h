// The game's music as note data: marching-band fight song, organ "charge" riffs, drumline cadences,
// brass fanfares and rock loops, each a tune of General MIDI programs and notes (drums on channel
// 10, index 9), timed in sixteenth notes. The music writer renders them with a sound font; the song
// data writer turns them into the song player's event streams.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MkNote {
    int32_t step;     // start, in sixteenths
    int32_t length;   // sixteenths
    uint8_t channel;  // 0..15; 9 the drums
    uint8_t key;
    uint8_t velocity;
};

struct MkTune {
    std::string name;
    int32_t bpm = 120;
    int32_t steps = 0;                 // the tune's length in sixteenths (a loop's period)
    std::array<int16_t, 16> programs;  // General MIDI program per channel, -1 unused
    std::vector<MkNote> notes;
    MkTune() { programs.fill(-1); }
};

// Seconds of one sixteenth, and of the whole tune.
double MKMUS_stepseconds(const MkTune& tune);
double MKMUS_seconds(const MkTune& tune);

MkTune MKMUS_fightsong();
// The five menu tracks (0..4): rock and band loops of 60-90 s.
MkTune MKMUS_menutrack(int32_t n);
// Stadium riffs of 3-10 s (n 0..22): organ charges, drumline cadences, fanfares, rock riffs.
MkTune MKMUS_stadiumriff(int32_t n);
// Short stingers (n any): brass hits and drum fills of 1.5-3 s.
MkTune MKMUS_stinger(int32_t n);
// The result fanfare and the arcade touchdown cue.
MkTune MKMUS_resultfanfare();
MkTune MKMUS_touchdowncue();
// The drum and clap pattern under a crowd chant: two-beat calls, n varies the pattern.
MkTune MKMUS_chantdrums(int32_t n, int32_t bars);

// The song player's event data of a tune: the "MIDx" prefix, then events (wait byte in 1/100 s,
// status, data). Programs become sound numbers of the instrument bank through programmap (General
// MIDI program → sound number); with loop, the whole tune repeats loop times more (controllers 20 and
// 30); an end of track closes it.
std::vector<uint8_t> MKMUS_songdata(const MkTune& tune, const std::array<int16_t, 128>& programmap, int32_t loop);
