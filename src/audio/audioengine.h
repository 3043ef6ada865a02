// The audio engine: configuration, the engine block every engine module shares, start and stop, the
// engine lock, tick, pass and shutdown hooks, the service pass and the engine's random generator.
// Operations return 0 or a non-negative value, or one of the result codes below.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    AUD_ERR_GENERAL = -1,   // device or chunk-stream failure, no free hardware buffer
    AUD_ERR_BADHANDLE = -8, // bad handle, bad index or empty slot
    AUD_ERR_NOSLOT = -9,    // no free slot
    AUD_ERR_NOTSTARTED = -10, // engine not started, or no sound driver
    AUD_ERR_FULL = -13,     // queue or table full
    AUD_ERR_STATE = -16,    // wrong state
    AUD_ERR_INUSE = -18,    // device in use by another program
};

// Asked by the stream service before each pass: non-zero skips the pass.
using AudStreamGate = int32_t (*)();

struct AudConfig {
    uint16_t minrate;            // lowest output rate the driver accepts (Hz)
    uint16_t maxrate;            // highest output rate (Hz)
    uint8_t minchannels;
    uint8_t maxchannels;         // 4 with hardware 3D buffers, else 2
    uint8_t maxvoices;           // upper bound for the voice count
    uint8_t hw3dbuffers;         // low byte of the device's hardware 3D buffer count; 0 none
    uint8_t effectsupport;       // the device's listener reverb property set answers
    uint8_t voicemanagersupport; // the device's voice-manager property set answers
    uint8_t reserved1[6];
    uint8_t driverreserved[4];   // first bytes of the driver block
    uint16_t bankslots;          // number of sample-bank slots
    uint16_t outputrate;         // mixing and output rate (Hz)
    uint8_t reserved2;
    uint8_t serviceperiod;       // ms the service thread sleeps between passes (1..200)
    uint8_t outputchannels;      // 1 mono, 2 stereo, 3 or 4 only with four-speaker output
    uint8_t voicecount;          // number of voice records
    uint8_t allowvector;         // the mixer may use the SSE kernels
    uint8_t useeffects;          // drive the device reverb for the reverb channel
    uint8_t hardwarevoices;      // sounds may play on hardware 3D buffers
    uint8_t fourspeaker;         // output through four positioned hardware 3D buffers
    uint16_t speakerangles[5][4];    // per output channel count 0..4: each channel's angle
    uint16_t speakerpositions[4][4]; // per 1..4 virtual speakers: each speaker's azimuth; end of the driver block
    AudStreamGate streamgate;    // none until AUD_enablestreams
    uint32_t reservedword;       // copied by AUD_setconfig, used by nothing
};

// The driver block: from the reserved bytes after the voice-manager flag through the speaker positions.
inline constexpr size_t AUD_DRIVERBLOCK_START = offsetof(AudConfig, driverreserved);
inline constexpr size_t AUD_DRIVERBLOCK_SIZE =
    offsetof(AudConfig, speakerpositions) + sizeof(AudConfig::speakerpositions) - AUD_DRIVERBLOCK_START;

// An effect channel: channel 0 is the reverb. Mode 0 off, 1 a caller's description (parameter 1),
// 2 and above the built-in one.
struct AudChannel {
    int32_t mode;
    int32_t level;   // 0..127
    intptr_t param1;
    int32_t param2;
};

// A sample-bank slot: the bank's current place (null = free) and the bank as registered.
struct AudBankSlot {
    uint8_t* bank;
    uint8_t* base;
};

struct AudVoice;
using AudHook = void (*)();
using AudBankUnloadHook = int32_t (*)(int32_t slot);

inline constexpr int AUD_HOOKS = 6;

struct AudEngine {
    AudConfig config;
    uint8_t saveddriver[AUD_DRIVERBLOCK_SIZE];  // restored when a configuration is set while running
    uint8_t started;
    uint8_t mastervolume;      // 0..127
    uint8_t ticknesting;
    uint8_t lockdepth;
    uint8_t tickhookcount;
    uint8_t passhookcount;
    uint32_t tickcounter;      // voice ticks since start
    AudHook tickroutine;       // the voice tick unless a caller set another before AUD_start
    AudHook tickhooks[AUD_HOOKS];
    AudHook passhooks[AUD_HOOKS];
    AudBankUnloadHook unloadbanks;  // called with -1 at stop
    AudHook stopsongs;
    AudHook closestreams;
    AudHook stopambience;
    AudVoice* voices;
    AudBankSlot* bankslots;
    AudChannel channel0;       // the reverb
    void* heap;                // the sub-allocator's header
    uint16_t streampan[4][4];  // per stream channel count 1..4: each stream channel's angle
};

// The engine block.
AudEngine& AUD_engine();

int32_t AUD_getconfig(AudConfig* out);
int32_t AUD_setconfig(const AudConfig* in);
// Checks the driver block of the current configuration (run by AUD_setconfig).
void AUD_driverclamp();
int32_t AUD_enablestreams();
int32_t AUD_start(void* heap, int32_t size);
int32_t AUD_stop();
int32_t AUD_getcaps();
int32_t AUD_startflags(int32_t flags);

void AUD_lock();
void AUD_unlock();

int32_t AUD_addtickhook(AudHook routine);
int32_t AUD_removetickhook(AudHook routine);
int32_t AUD_addpasshook(AudHook routine);
int32_t AUD_removepasshook(AudHook routine);

uint32_t AUD_random();
int32_t AUD_randrange(int32_t r);

// One service pass: the driver's refill under the engine lock.
void AUD_service();
// The service thread (a driven clock routine on a driven clock): runs the pass every service period.
int32_t AUD_startthread();
void AUD_stopthread();

// Tests: back to a fresh process's engine: no configuration, no hooks, the random generator's
// initial words (a running engine is stopped first).
void AUD_enginereset();
