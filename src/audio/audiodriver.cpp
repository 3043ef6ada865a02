#include "audio/audiodriver.h"

#include "audio/audioengine.h"
#include "audio/mixer.h"
#include "audio/voicenodes.h"
#include "audio/voices.h"

#include <algorithm>
#include <cstring>

static int32_t failquery, failstart;

struct Render {
    int32_t framesleft;   // until the next tick
    uint32_t tickcount;
    int64_t tickframes;   // frames of all ticks so far
};
static Render render;
static int16_t discard[4][AUD_BLOCKFRAMES * 2];

void AUD_driverfail(int32_t querycode, int32_t startcode) {
    failquery = querycode;
    failstart = startcode;
}

// PLACEHOLDER: no output device yet: the defaults are those of a device without hardware 3D buffers.
int32_t AUD_driverdefaults(AudConfig* config) {
    if (failquery < 0) return failquery;
    AudConfig& c = *config;
    c.minrate = 11025;
    c.maxrate = 44100;
    c.minchannels = 1;
    c.maxchannels = 2;
    c.maxvoices = 64;
    c.hw3dbuffers = 0;
    c.effectsupport = 0;
    c.voicemanagersupport = 0;
    c.outputrate = 22050;
    c.serviceperiod = 10;
    c.outputchannels = 2;
    c.voicecount = 24;
    c.allowvector = 1;
    c.useeffects = c.effectsupport;
    c.hardwarevoices = c.hw3dbuffers ? 1 : 0;
    c.fourspeaker = 0;
    static const uint16_t angles[5][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0x4000, 0xC000, 0, 0}, {0x2AAA, 0x8000, 0xD555, 0}, {0x2000, 0x6000, 0xA000, 0xE000}};
    static const uint16_t positions[4][4] = {
        {0, 0, 0, 0}, {0x2000, 0xE000, 0, 0}, {0x2AAA, 0x8000, 0xD555, 0}, {0x1555, 0x6AAA, 0x9555, 0xEAAA}};
    std::memcpy(c.speakerangles, angles, sizeof angles);
    std::memcpy(c.speakerpositions, positions, sizeof positions);
    return 0;
}

// PLACEHOLDER: no output device yet: sets up the mixer and runs the service passes, which mix into nothing.
int32_t AUD_driverstart() {
    if (failstart < 0) return failstart;
    const AudConfig& c = AUD_engine().config;
    const int32_t interleave = !c.fourspeaker && c.outputchannels >= 2;
    if (AUD_mixsetup(c.outputrate, c.voicecount, c.outputchannels, interleave, AUD_freevoice) < 0) return -1;
    render = Render{};
    return AUD_startthread();
}

// PLACEHOLDER: no output device yet: stops the service thread and frees the mixer.
void AUD_driverstop() {
    AUD_stopthread();
    AUD_mixfree();
}

uint32_t AUD_drivertickcount() { return render.tickcount; }

// PLACEHOLDER: no output device yet: each pass renders one service period of frames, slicing them
// into 1/100 s ticks that run the engine's tick routine.
void AUD_driverrefill() {
    AudEngine& engine = AUD_engine();
    const int32_t rate = engine.config.outputrate;
    int32_t n = (rate * engine.config.serviceperiod / 1000) & ~15;
    int16_t* const outputs[4] = {discard[0], discard[1], discard[2], discard[3]};
    while (n > 0) {
        if (render.framesleft <= 0) {
            ++render.tickcount;
            if (engine.tickroutine) engine.tickroutine();
            const int64_t next = (static_cast<int64_t>(render.tickcount) * rate / 100 - render.tickframes) & ~int64_t{15};
            render.tickframes += next;
            render.framesleft = static_cast<int32_t>(next);
            if (render.tickcount > 30000) {
                render.tickcount = 0;
                render.tickframes = 0;
            }
        }
        const int32_t m = std::min({n, render.framesleft, AUD_BLOCKFRAMES});
        AUD_mix(m, outputs);
        render.framesleft -= m;
        n -= m;
    }
}
