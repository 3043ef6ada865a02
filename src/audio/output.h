// The output driver: keeps the mixer's samples a small, self-adjusting lead ahead of the sound
// device's write cursor in a looping ring (or in four positioned hardware buffers), slices the mixing
// into 1/100 s ticks that drive the voice tick, places sounds on hardware 3D buffers, sets the
// device's reverb environment, and reads the capture input.
#pragma once
#include <cstdint>

struct AudConfig;

// Opens the device once to read its hardware 3D buffer count and property sets: 0, -18 in use,
// -10 no driver, -1 any other failure.
int32_t AUD_dsoundquery(int32_t* hw3dbuffers, int32_t* effects, int32_t* voicemanager);
// Queries the device and fills the configuration defaults; 0 or a negative code (nothing filled).
int32_t AUD_driverdefaults(AudConfig* config);
int32_t AUD_driverstart();
void AUD_driverstop();
// One refill pass; the caller holds the engine lock.
void AUD_driverrefill();
// Voice ticks run by the refill passes since the driver started.
uint32_t AUD_drivertickcount();
// Milliseconds of audio written ahead of the play cursor; 0 without a device.
int32_t AUD_outputlatency();
// Refill passes that found the device had played past the written samples (an audible gap), counted
// over the whole run, across driver restarts.
uint32_t AUD_underruns();

// The routine that applies effect channel 0's mode (the reverb); the driver runs it at start with the
// channel's mode and with 0 at stop. Null: none installed.
using AudChannelModeRoutine = int32_t (*)(int32_t mode);
void AUD_setchannelmoderoutine(AudChannelModeRoutine routine);

// Hardware samples (entries 1..95) and the voices playing them on hardware 3D buffers.
int32_t AUD_hwloadsample(int32_t kind, int32_t rate, int32_t count, int32_t loopstart, int32_t loopend, const uint8_t* data);
void AUD_hwfreesample(int32_t entry);
// Angles and elevations in 1/65536 turn. 0, or -1 (the caller then mixes the sound itself).
int32_t AUD_hwvoicestart(int32_t entry, int32_t voice, int32_t looped, int32_t frequency, int32_t volume, int32_t send,
                         int32_t angle, int32_t elevation);
void AUD_hwvoicestop(int32_t voice);
void AUD_hwsetvolume(int32_t voice, int32_t volume);
void AUD_hwsetsend(int32_t voice, int32_t send);
// value: angle in the low 16 bits, elevation in the high 16 bits.
void AUD_hwsetposition(int32_t voice, int32_t value);
void AUD_hwsetfrequency(int32_t voice, int32_t frequency);
// Every 4th call: each hardware voice whose buffer stopped playing is stopped and its voice freed.
void AUD_hwpoll();
// Whether the voice plays on a hardware buffer.
bool AUD_hwvoiceactive(int32_t voice);

// The device's reverb environment for effect channel 0; -1 without the listener reverb property set.
int32_t AUD_setdeviceroom(int32_t mode, int32_t decay, int32_t damping);

// Capture input: -18 when already open, -1 on failure.
int32_t AUD_capturestart(int32_t blockframes, int32_t bits, int32_t rate);
// Copies one block when a whole one has arrived since the last read: 0, else -1.
int32_t AUD_captureread(void* destination);
void AUD_capturestop();

// Tests: the driver's state and tables.
struct AudDriverView {
    int32_t ring;          // R, frames
    int32_t ringbytes;     // per buffer
    int32_t end;           // E
    int32_t position;      // Q at the last pass
    int32_t lead;          // L
    int32_t maxlead;       // Lmax
    int32_t lowestslack;
    int32_t passcount;
    uint32_t written, played;  // W, P
    int32_t stallcount;
    int32_t framesleft;    // until the next tick
    int64_t tickframes;
    int32_t buffers;       // ring buffers
    int32_t channels;
    bool fourspeaker;
    bool emulated;
    bool effects;          // listener reverb property set in use
    bool voicemanager;
};
AudDriverView AUD_driverview();
// The volume (0..127) to attenuation table, hundredths of a decibel.
int32_t AUD_attenuation(int32_t volume);
// The unit vector for an angle and elevation (1/65536 turn each).
void AUD_position3d(int32_t angle, int32_t elevation, float* x, float* y, float* z);
// The device environment a reverb mode selects.
int32_t AUD_roomenvironment(int32_t mode);
