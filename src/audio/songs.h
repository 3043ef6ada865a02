// The song player: songs stored as compact channel-event streams (16 channels: notes, controllers,
// program changes, pitch bend, end of track) played on the instruments of a sample bank, channel
// index 9 on a percussion bank. Song data: an optional prefix ("MD" and 6 more bytes, or "MIDx"),
// then events of a wait byte, a status byte (kind in the high nibble, channel in the low) and its
// data bytes. The player ticks 100 times per second of output as an engine tick hook.
#pragma once
#include "audio/banks.h"

#include <cstdint>

inline constexpr int32_t SONG_SLOTS = 16;
inline constexpr int32_t SONG_NOTES = 24;
inline constexpr int32_t SONG_REGISTRATIONS = 32;
inline constexpr int32_t SONG_MAXEVENTS = 4096;   // events one tick runs at most
inline constexpr uint32_t SONG_CHANNELSTART = 0xFF03F800u;  // angle 0, volume 127, bend 64, program 127

// Clears the slots and registrations, adds the song tick and the stop-all shutdown hook; -10 when
// the engine is not started.
int32_t AUD_songinit();
void AUD_songquit();
// Registers length bytes of song data for an instrument bank and a percussion bank (negative: none);
// the id (registration + 1) × 256, or -13 when all 32 are taken. The data stays the caller's.
int32_t AUD_registersong(int32_t bank, int32_t percussion, const uint8_t* data, int32_t length);
// Starts a registered song; pan (0..127), level (0..127) and bend offset (64 none) below 0 take the
// defaults. The song's handle, -8 for a bad id, -9 when no slot is free.
int32_t AUD_playsong(int32_t id, int32_t pan, int32_t level, int32_t bend);
// The same with a whole voice-parameter record: its tempo scale (4096 = 100 %), level, bend and pan
// or, when positional, its angle.
int32_t AUD_startsong(int32_t id, const VoiceParams* params);
// -1 when the song was not playing, -8 for a bad handle.
int32_t AUD_stopsong(int32_t handle);
void AUD_stopallsongs();
// The tick hook: one song tick of every playing slot.
void AUD_songtick();

// Pan value 0..127 to an angle (1/65536 turn; 64 the front) and an angle to a pan byte.
uint16_t AUD_panangle(int32_t value);
uint8_t AUD_anglepan(uint16_t angle);

// Tests: a slot's and the note slots' state.
struct SongView {
    int32_t handle;       // -1 none
    uint8_t state;        // 0 free, 2 stopped, 3 playing
    uint8_t loopcounter;  // 255 not loaded
    uint8_t wait;
    uint16_t tempo;       // percent
    uint32_t ticks, eventtime, position;
    uint32_t channels[16];
    int32_t sounding;     // notes of the song still sounding
};
SongView AUD_songview(int32_t slot);
