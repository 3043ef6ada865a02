// The sound device: looping 16-bit buffers with play and write cursors, static hardware buffers with
// volume, frequency, 3D position and property sets, and a capture buffer. Two back ends: SDL2 audio
// on a desktop, and a virtual device that plays by the platform clock (tests and headless runs) and
// can write what it plays to a WAV file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    PLAT_SOUND_AUTO = 0,     // SDL2 when a window is open, else the virtual device
    PLAT_SOUND_SDL = 1,
    PLAT_SOUND_VIRTUAL = 2,
    PLAT_SOUND_NONE = 3,     // no device: opening answers -10
};
// Chooses the back end for the next opens; wavpath (may be null) is the virtual device's WAV file.
void PLAT_soundselect(int32_t backend, const char* wavpath);
// The back end the next open uses (AUTO resolved).
int32_t PLAT_soundbackend();
// Sample frames written to the WAV file so far; -1 when no WAV file is being written.
int64_t PLAT_wavframes();
// The machine class the back end the next open uses stands for, 0 when the processor's own class
// holds: the virtual device (headless runs and tests) is a machine of class 2, so what it plays and
// records takes that class's default sound quality (22050 Hz) on every host.
int32_t PLAT_soundclass();

// Result codes.
enum : int32_t {
    PLAT_SOUND_OK = 0,
    PLAT_SOUND_FAILED = -1,
    PLAT_SOUND_LOSTBUFFER = -2,
    PLAT_SOUND_NODRIVER = -10,
    PLAT_SOUND_INUSE = -18,
};

struct PlatSoundCaps {
    uint32_t hw3dbuffers;      // hardware 3D buffers the device has
    uint32_t freehw3dbuffers;  // of those, not in use
    uint32_t maxrate;          // highest buffer rate (Hz)
    bool emulated;             // the device's cursors are emulated, not read from hardware
};

struct PlatSoundFormat {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;  // 8 or 16
};

// Buffer flags.
enum : uint32_t {
    PLAT_SB_STATIC = 1,     // holds one sample, not a ring
    PLAT_SB_3D = 2,         // has a 3D position
    PLAT_SB_HARDWARE = 4,   // must be a hardware buffer
    PLAT_SB_VOLUME = 8,
    PLAT_SB_FREQUENCY = 16,
};
// Buffer status bits.
inline constexpr uint32_t PLAT_SB_PLAYING = 1, PLAT_SB_LOST = 2, PLAT_SB_LOOPING = 4;

// Property sets: the voice manager and the listener reverb (probed on a small hardware 3D buffer),
// and a buffer's own reverb properties.
enum : int32_t { PLAT_PROP_VOICEMANAGER = 0, PLAT_PROP_LISTENER = 1, PLAT_PROP_BUFFER = 2 };
enum : uint32_t { PLAT_PROP_GET = 1, PLAT_PROP_SET = 2 };

struct PlatSoundDevice;
struct PlatSoundBuffer;
struct PlatSoundCapture;

// A locked stretch of a buffer: two parts when it wraps.
struct PlatSoundRegion {
    void* part[2];
    uint32_t bytes[2];
};

// Opens the default device: 0, -18 in use, -10 no driver, -1 other failures.
int32_t PLAT_soundopen(PlatSoundDevice** out);
// Releases the device and every buffer it still has.
void PLAT_soundclose(PlatSoundDevice* device);
void PLAT_soundcaps(PlatSoundDevice* device, PlatSoundCaps* caps);
// The primary format (what the device mixes to); threed asks for 3D control.
int32_t PLAT_soundsetformat(PlatSoundDevice* device, const PlatSoundFormat& format, bool threed);

int32_t PLAT_soundcreatebuffer(PlatSoundDevice* device, uint32_t flags, const PlatSoundFormat& format, uint32_t bytes,
                               PlatSoundBuffer** out);
// A second buffer playing the same sample data.
int32_t PLAT_soundduplicate(PlatSoundBuffer* buffer, PlatSoundBuffer** out);
void PLAT_soundrelease(PlatSoundBuffer* buffer);
uint32_t PLAT_soundstatus(PlatSoundBuffer* buffer);
// Play and write cursors in bytes.
int32_t PLAT_soundcursors(PlatSoundBuffer* buffer, uint32_t* play, uint32_t* write);
int32_t PLAT_soundlock(PlatSoundBuffer* buffer, uint32_t offset, uint32_t bytes, PlatSoundRegion* region);
void PLAT_soundunlock(PlatSoundBuffer* buffer, const PlatSoundRegion& region);
int32_t PLAT_soundplay(PlatSoundBuffer* buffer, bool looping);
int32_t PLAT_soundstop(PlatSoundBuffer* buffer);
int32_t PLAT_soundrestore(PlatSoundBuffer* buffer);
int32_t PLAT_soundsetcursor(PlatSoundBuffer* buffer, uint32_t bytes);
// Attenuation in hundredths of a decibel (0 full, -10000 silent).
int32_t PLAT_soundsetvolume(PlatSoundBuffer* buffer, int32_t hundredths);
int32_t PLAT_soundsetfrequency(PlatSoundBuffer* buffer, uint32_t hz);
int32_t PLAT_soundset3d(PlatSoundBuffer* buffer, float x, float y, float z);
// Which of PLAT_PROP_GET and PLAT_PROP_SET the buffer's property set answers for the property.
uint32_t PLAT_soundpropsupport(PlatSoundBuffer* buffer, int32_t set, uint32_t property);
int32_t PLAT_soundpropget(PlatSoundBuffer* buffer, int32_t set, uint32_t property, uint32_t* value);
// value holds a 32-bit word (an integer or a float's bits).
int32_t PLAT_soundpropset(PlatSoundBuffer* buffer, int32_t set, uint32_t property, uint32_t value);

// Capture: a looping buffer of bytes filled from the default input from the open on.
int32_t PLAT_captureopen(const PlatSoundFormat& format, uint32_t bytes, PlatSoundCapture** out);
// The capture cursor in bytes: everything before it (since the last wrap) holds captured data.
int32_t PLAT_capturecursor(PlatSoundCapture* capture, uint32_t* cursor);
// Copies bytes from offset on (wrapping) into destination.
int32_t PLAT_captureread(PlatSoundCapture* capture, uint32_t offset, uint32_t bytes, void* destination);
void PLAT_captureclose(PlatSoundCapture* capture);

// ---- the virtual device, for tests ----

struct PlatVirtualSound {
    int32_t openresult;       // what opening answers (0 opens)
    uint32_t hw3dbuffers;     // hardware 3D buffers
    bool voicemanager;        // the voice-manager property set answers
    bool listener;            // the listener reverb property set answers
    bool emulated;
    int32_t failhardware;     // hardware buffer creations that fail from now on (-1: every one)
};
// Back to a device with no hardware buffers and no property sets (and no stall or loss).
void PLAT_vsoundsetup(const PlatVirtualSound& setup);
// The ring buffers report lost until restored.
void PLAT_vsoundlose();
// Stops (true) or frees the cursors of every buffer.
void PLAT_vsoundstall(bool stalled);
// The calls made on static and property-set buffers and on property sets since the last take, one line
// each (e.g. "play 3 loop", "volume 3 -601", "listener 1 19").
std::vector<std::string> PLAT_vsoundtakecalls();
// Frames the ring buffers played since the device opened.
uint64_t PLAT_vsoundplayed();
