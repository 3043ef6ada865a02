// The crowd ambience: up to eight looping layers of one bank whose volume and pitch follow one
// intensity (0..511) through per-layer curves. The intensity wanders between a quiet and a loud band
// on its own, rises on events, and mixes with a value given from outside. The whole behaviour is one
// record of data (AMB_RECORDSIZE bytes of header, then the curves it points at).
#pragma once
#include <cstdint>

inline constexpr int32_t AMB_RECORDSIZE = 360;
inline constexpr int32_t AMB_LAYERS = 8;
inline constexpr int32_t AMB_EVENTS = 16;

enum : int32_t { AMB_CLOSED = 0, AMB_OPEN = 1, AMB_PLAYING = 2, AMB_FADED = 3, AMB_FADING = 4 };

// Record offsets.
enum : int32_t {
    AMB_REC_STARTEVENT = 6,
    AMB_REC_EXTWEIGHT = 7,
    AMB_REC_LOUDBASE = 8,
    AMB_REC_LOUDSPREAD = 10,
    AMB_REC_LOUDTIME = 12,
    AMB_REC_LOUDTIMESPREAD = 16,
    AMB_REC_QUIETBASE = 20,
    AMB_REC_QUIETSPREAD = 22,
    AMB_REC_QUIETTIME = 24,
    AMB_REC_QUIETTIMESPREAD = 28,
    AMB_REC_LAYERS = 32,
    AMB_REC_EVENTS = 40,      // 16 bytes each
    AMB_REC_VOLUMECURVES = 296,
    AMB_REC_BENDCURVES = 328,
};
// Event offsets.
enum : int32_t { AMB_EV_DEFINED = 0, AMB_EV_ONESHOT = 1, AMB_EV_RISE = 4, AMB_EV_LIMIT = 6, AMB_EV_RATE = 8, AMB_EV_FALL = 12 };

// Attaches the record (size bytes: the archive entry) and the bank slot its sounds come from.
// -1 when the record is shorter than its header or a curve leaves it.
int32_t AMB_open(int32_t bank, const uint8_t* record, int32_t size);
int32_t AMB_start(int32_t level);
// -8 for an event outside 0..15 or not defined, -16 unless playing.
int32_t AMB_event(int32_t n);
// The outside intensity, 0..511.
int32_t AMB_setvalue(int32_t value);
// The overall level, 0..127.
int32_t AMB_setlevel(int32_t level);
int32_t AMB_fadeout(int32_t ticks);
int32_t AMB_fadein(int32_t ticks);
int32_t AMB_stop();
int32_t AMB_close();

// Tests: the player's state.
struct AmbView {
    int32_t state;
    int32_t phase;
    int32_t intensity, target, rate;  // 16.16
    int32_t level;                    // 16.16
    int32_t faderate, fadetarget;
    int32_t levelbyte;
    int32_t combined;                 // 0..511
    int32_t smoothed;
    int32_t event;
    int32_t layercount;
    int32_t layers[AMB_LAYERS];       // sound handles, -1 none
    int32_t lastvolume[AMB_LAYERS], lastbend[AMB_LAYERS];
    int32_t we, wi;
};
AmbView AMB_view();
// Tests: sets the intensity, its target and rate and the wander phase.
void AMB_setwander(int32_t phase, int32_t intensity, int32_t target, int32_t rate);
