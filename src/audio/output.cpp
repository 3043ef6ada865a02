/*
 * Drives the sound device: it keeps looping ring buffers filled from the mixer, plays samples in
 * the device's own 3D buffers, and records from a capture buffer. AUD_driverstart sets up mixer,
 * device and rings and then starts the service thread; AUD_driverrefill follows the device's
 * cursor and has writepart and render mix the frames up to a lead ahead of it, running the
 * engine's tick on the way. The lead adapts to underruns. Hardware samples and voices live in two
 * fixed tables reached through the AudHwOps set, and render polls them for voices that have ended.
 * AUD_driverstop stops the thread before it frees what the thread uses.
 */
#include "audio/output.h"

#include "audio/audioengine.h"
#include "audio/mixer.h"
#include "audio/mixkernels.h"
#include "audio/voicenodes.h"
#include "audio/voices.h"
#include "platform/sounddevice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A slot is in use while data is set. loopend is the last sample of the loop, not one past it.
struct HwSample {
    const uint8_t* data;  // null: free
    PlatSoundBuffer* buffer;
    int32_t count, loopstart, loopend;
    uint16_t rate;
    uint8_t kind;
    uint8_t bits;
};

// A null buffer means the voice is idle. The last values sent are kept so that the setters can
// leave out device calls that change nothing.
struct HwVoice {
    PlatSoundBuffer* buffer;  // what the voice plays: the sample's buffer or a duplicate
    PlatSoundBuffer* own;     // the sample's buffer
    int32_t entry;
    int32_t volume, send, frequency, position;
};

// tickframes totals the frames given to ticks since tickcount was last 0; render uses it to keep
// rounding from adding up.
struct Render {
    int32_t framesleft;
    uint32_t tickcount;
    int64_t tickframes;
};

struct Driver {
    PlatSoundDevice* device;
    PlatSoundBuffer* probe;  // carries the property sets
    PlatSoundBuffer* buffers[4];
    int32_t buffercount;
    int32_t rate, channels;
    bool fourspeaker;
    // ring counts frames and ringbytes the bytes of one buffer: with four speakers each buffer
    // holds one channel, otherwise a single buffer holds them interleaved.
    int32_t ring, ringbytes;
    // end is the ring frame up to which sound has been written (E), previous the device's cursor
    // at the last pass. Both are multiples of 16.
    int32_t end, position, previous;
    int32_t lead, maxlead, lowestslack, passcount;
    // Running totals in frames; only their difference counts, which is why adaptlead may lower
    // both together.
    uint32_t written, played;
    int32_t stallcount, pollcount;
    Render render;
    bool emulated;
    bool effects, voicemanager;
    uint32_t voicemanagerkept;
};

// Entry 0 is not used, because AUD_hwloadsample answers 0 for a sample that was not loaded; 95
// slots remain.
constexpr int32_t HWSAMPLES = 96;
constexpr int32_t MAXVOICES = 256;

Driver driver;
// Atomic because AUD_underruns reads it without taking the engine lock.
std::atomic<uint32_t> underruns{0};
HwSample hwsamples[HWSAMPLES];
HwVoice hwvoices[MAXVOICES];
AudChannelModeRoutine channelmode;
bool exitregistered;
// The device room of effect channel 0, kept for the next start.
int32_t roommode, roomdecay = -1, roomdamping = -1;

struct Capture {
    PlatSoundCapture* capture;
    uint32_t blockbytes, size, readpos;
};
Capture capture;

// Rounds down to a multiple of 16, for negative values too: 441 gives 432 and -1 gives -16.
int32_t down16(int64_t frames) { return static_cast<int32_t>(frames & ~int64_t{15}); }

// ---- tables ----

// Quarter-wave sine, 257 entries of 65536 × sin(k × 90° / 256), capped at 65535.
struct SineTable {
    uint16_t v[257];
    SineTable() {
        for (int32_t k = 0; k <= 256; ++k)
            v[k] = static_cast<uint16_t>(std::min(65535.0, std::round(65536.0 * std::sin(k * 1.5707963267948966 / 256.0))));
    }
};
const SineTable sine;

// sin of a 1/65536-turn angle on 1024 steps a turn, as a fraction (65535 reads as full scale).
float sinturn(int32_t a) {
    // Dropping 6 bits and masking lets angles below 0 or past a full turn wrap round. 0x4000 gives
    // step 256, which is quarter 1 with k = 0, and so reads v[256] as 1.0.
    const int32_t step = (a >> 6) & 1023;
    const int32_t k = step & 255;
    const int32_t quarter = step >> 8;
    // The table covers one quarter; odd quarters read it backwards and the second half turn is
    // negated.
    const uint16_t raw = (quarter & 1) ? sine.v[256 - k] : sine.v[k];
    const float f = raw == 65535 ? 1.0f : static_cast<float>(raw) / 65536.0f;
    return quarter >= 2 ? -f : f;
}

// Volume 0..127 to hundredths of a decibel, 0 being full level and -10000 silence.
struct AttenuationTable {
    int16_t v[128];
    AttenuationTable() {
        static constexpr int32_t rows[][2] = {{0, -10000}, {1, -4200}, {2, -3700}, {3, -3300}, {4, -3000},
                                              {8, -2353},  {16, -1790}, {32, -1202}, {64, -601}, {96, -246},
                                              {120, -50},  {126, -7},   {127, 0}};
        // Starts at 16, which also keeps the logarithm away from 0.
        for (int32_t k = 16; k < 128; ++k) v[k] = static_cast<int16_t>(std::lround(2000.0 * std::log10(k / 127.0)));
        // Below 16 the steps follow the listed rows in straight lines.
        for (size_t r = 0; r + 1 < std::size(rows) && rows[r][0] < 16; ++r) {
            const int32_t k0 = rows[r][0], k1 = rows[r + 1][0], a0 = rows[r][1], a1 = rows[r + 1][1];
            // Volume 6 lies between the rows 4 and 8: -3000 + 647 × 2 / 4 gives -2677.
            for (int32_t k = k0; k < k1; ++k) v[k] = static_cast<int16_t>(a0 + (a1 - a0) * (k - k0) / (k1 - k0));
        }
        // Written last so that the listed values win over the formula: 64 ends as -601, not the
        // computed -595.
        for (const auto& row : rows) v[row[0]] = static_cast<int16_t>(row[1]);
    }
};
const AttenuationTable attenuation;

// The property calls take a 32-bit word, so a float travels as its bit pattern.
uint32_t floatbits(float f) { return std::bit_cast<uint32_t>(f); }

// ---- property sets ----

bool answers(PlatSoundBuffer* b, int32_t set) {
    return (PLAT_soundpropsupport(b, set, 0) & (PLAT_PROP_GET | PLAT_PROP_SET)) == (PLAT_PROP_GET | PLAT_PROP_SET);
}

// Probes the voice manager and (when asked) the listener reverb on a small hardware 3D buffer; the
// buffer is kept while one of them answers.
void probe(bool wanteffects) {
    driver.effects = driver.voicemanager = false;
    const PlatSoundFormat format{11025, 1, 16};
    if (PLAT_soundcreatebuffer(driver.device, PLAT_SB_STATIC | PLAT_SB_3D | PLAT_SB_HARDWARE, format, 128, &driver.probe) < 0)
        return;
    // The value found is kept in voicemanagerkept before it is replaced, and releaseprobe puts it
    // back.
    if (answers(driver.probe, PLAT_PROP_VOICEMANAGER) &&
        PLAT_soundpropget(driver.probe, PLAT_PROP_VOICEMANAGER, 0, &driver.voicemanagerkept) >= 0) {
        PLAT_soundpropset(driver.probe, PLAT_PROP_VOICEMANAGER, 0, 2);
        driver.voicemanager = true;
    }
    if (wanteffects && answers(driver.probe, PLAT_PROP_LISTENER)) driver.effects = true;
    if (!driver.voicemanager && !driver.effects) {
        PLAT_soundrelease(driver.probe);
        driver.probe = nullptr;
    }
}

void releaseprobe() {
    if (!driver.probe) return;
    // The old setting goes back through the probe buffer, so this must happen before the buffer is
    // released.
    if (driver.voicemanager) PLAT_soundpropset(driver.probe, PLAT_PROP_VOICEMANAGER, 0, driver.voicemanagerkept);
    PLAT_soundrelease(driver.probe);
    driver.probe = nullptr;
    driver.effects = driver.voicemanager = false;
}

void releaseall() {
    // The tables are only blanked; their buffers go with the device below. Releasing them here one
    // by one is not needed.
    for (HwVoice& v : hwvoices) v = HwVoice{};
    for (HwSample& s : hwsamples) s = HwSample{};
    releaseprobe();
    PLAT_soundclose(driver.device);  // with every buffer it still has
    driver.device = nullptr;
    std::fill(std::begin(driver.buffers), std::end(driver.buffers), nullptr);
    // Also makes AUD_driverrefill and AUD_outputlatency do nothing from here on.
    driver.buffercount = 0;
}

// These two results reach the caller unchanged; the other failures of opening become one general
// error.
int32_t opencode(int32_t result) {
    return result == PLAT_SOUND_INUSE || result == PLAT_SOUND_NODRIVER ? result : AUD_ERR_GENERAL;
}

void clearandplay(PlatSoundBuffer* b) {
    PlatSoundRegion region;
    // Fills the ring with silence before it plays, since it loops at once and the first refill
    // comes later. A locked region can come in two parts, of which one may be null.
    if (PLAT_soundlock(b, 0, static_cast<uint32_t>(driver.ringbytes), &region) >= 0) {
        for (int i = 0; i < 2; ++i)
            if (region.part[i]) std::memset(region.part[i], 0, region.bytes[i]);
        PLAT_soundunlock(b, region);
    }
    PLAT_soundplay(b, true);
}

// Mixer, device, primary format, property sets and the ring buffers; four-speaker output that cannot
// make its buffers falls back to stereo.
int32_t dsoundstart() {
    AudEngine& engine = AUD_engine();
    // Runs at most twice: the fallback clears fourspeaker in the configuration, so the second
    // round takes the stereo branch and returns.
    for (;;) {
        AudConfig& c = engine.config;
        driver.fourspeaker = c.fourspeaker != 0;
        driver.channels = c.outputchannels;
        driver.rate = c.outputrate;
        const int32_t interleave = !driver.fourspeaker && driver.channels >= 2;
        if (AUD_mixsetup(driver.rate, c.voicecount, driver.channels, interleave, AUD_freevoice) < 0) return -1;
        if (channelmode) channelmode(engine.channel0.mode);
        // 20 ms: at 22050 Hz that is 441 frames, rounded to 432.
        driver.lead = down16(driver.rate * 20 / 1000);
        // Starting played one lead ahead makes adaptlead see a deficit as soon as less than this
        // first lead is left in front of the cursor, before the ring truly runs dry.
        driver.played = static_cast<uint32_t>(driver.lead);
        driver.end = driver.position = driver.previous = 0;
        driver.written = 0;
        driver.passcount = driver.stallcount = driver.pollcount = 0;

        const int32_t opened = PLAT_soundopen(&driver.device);
        if (opened < 0) return opencode(opened);
        PlatSoundCaps caps;
        PLAT_soundcaps(driver.device, &caps);
        driver.emulated = caps.emulated;
        const bool threed = c.hardwarevoices || driver.fourspeaker;
        if (PLAT_soundsetformat(driver.device, PlatSoundFormat{static_cast<uint32_t>(driver.rate), 2, 16}, threed) < 0) {
            releaseall();
            return -1;
        }
        if (c.hardwarevoices) {
            probe(c.useeffects != 0);
            // Needs the probe buffer, so it follows probe; it applies the room kept from the last
            // run or from a call made before the start.
            AUD_setdeviceroom(roommode, roomdecay, roomdamping);
        }
        // 400 ms: at 22050 Hz 8820 frames become 8816, and maxlead, eight tenths of that, becomes
        // 7040.
        driver.ring = down16(driver.rate * 400 / 1000);
        // The slack is tracked as a minimum, so it starts at the largest value it can have.
        driver.lowestslack = driver.ring;
        driver.maxlead = down16(driver.ring * 8 / 10);
        driver.render = Render{};

        if (driver.fourspeaker) {
            driver.ringbytes = 2 * driver.ring;
            bool failed = false;
            for (int32_t i = 0; i < driver.channels && !failed; ++i) {
                const uint32_t flags = PLAT_SB_3D | PLAT_SB_HARDWARE;
                if (PLAT_soundcreatebuffer(driver.device, flags, PlatSoundFormat{static_cast<uint32_t>(driver.rate), 1, 16},
                                           static_cast<uint32_t>(driver.ringbytes), &driver.buffers[i]) < 0) {
                    failed = true;
                    break;
                }
                driver.buffercount = i + 1;
                float x, y, z;
                AUD_position3d(c.speakerpositions[driver.channels - 1][i], 0, &x, &y, &z);
                // A failure to place a speaker or to mute its reverb send ends the start, whereas
                // a buffer that cannot be made leads to stereo.
                if (PLAT_soundset3d(driver.buffers[i], x, y, z) < 0 ||
                    (driver.effects && PLAT_soundpropset(driver.buffers[i], PLAT_PROP_BUFFER, 1, floatbits(0.0f)) < 0)) {
                    releaseall();
                    return -1;
                }
            }
            if (failed) {
                // Written to the engine's own configuration, so later readers see stereo as well.
                // The mixer is freed because it was set up for the old channel count.
                c.fourspeaker = 0;
                c.maxchannels = 2;
                c.outputchannels = 2;
                releaseall();
                AUD_mixfree();
                continue;
            }
        } else {
            driver.ringbytes = 2 * driver.ring * driver.channels;
            const PlatSoundFormat format{static_cast<uint32_t>(driver.rate), static_cast<uint16_t>(driver.channels), 16};
            if (PLAT_soundcreatebuffer(driver.device, 0, format, static_cast<uint32_t>(driver.ringbytes), &driver.buffers[0]) < 0) {
                releaseall();
                return -1;
            }
            driver.buffercount = 1;
        }
        // Started only when all buffers exist, so a failed start has not begun to play.
        for (int32_t i = 0; i < driver.buffercount; ++i) clearandplay(driver.buffers[i]);
        return 0;
    }
}

// ---- render ----

void render(int32_t n, int16_t* const* pointers) {
    // Mixes n frames into the given pointers, cutting the work at tick borders so that the
    // engine's tick runs between the right frames.
    AudEngine& engine = AUD_engine();
    Render& r = driver.render;
    int16_t* out[4] = {};
    const int32_t outputs = driver.fourspeaker ? driver.buffercount : 1;
    // Copied because the pointers move on with each piece; the caller's stay as they were.
    std::copy_n(pointers, outputs, out);
    const int32_t step = driver.fourspeaker ? 1 : driver.channels;
    while (n > 0) {
        // A tick stands for a hundredth of a second, and its routine runs before its frames are
        // mixed, so what it changes is heard in that tick.
        if (r.framesleft <= 0) {
            ++r.tickcount;
            if (engine.tickroutine) engine.tickroutine();
            // Takes the frames due so far minus those handed out: at 22050 Hz the first ticks get
            // 208, 224 and 224 frames. The remainder under 16 carries over to the next tick
            // instead of being lost.
            const int64_t next = down16(static_cast<int64_t>(r.tickcount) * driver.rate / 100 - r.tickframes);
            r.tickframes += next;
            r.framesleft = static_cast<int32_t>(next);
            // Both totals go back to 0 together after about five minutes, which gives up fewer
            // than 16 frames still owed.
            if (r.tickcount > 30000) {
                r.tickcount = 0;
                r.tickframes = 0;
            }
        }
        const int32_t m = std::min(r.framesleft, n);
        AUD_mix(m, out);
        for (int32_t i = 0; i < outputs; ++i) out[i] += static_cast<ptrdiff_t>(m) * step;
        r.framesleft -= m;
        n -= m;
    }
    if (engine.config.hardwarevoices) AUD_hwpoll();
}

// Underruns grow the lead by the deficit (up to Lmax); a steady surplus shrinks it by 16 frames at
// most every 10 passes once 3000 passes ran without an underrun.
void adaptlead() {
    // Keeps the totals from wrapping; taking the same amount from both leaves their difference
    // alone.
    if (driver.written > 0x11000000u) {
        driver.written -= 0x10000000u;
        driver.played -= 0x10000000u;
    }
    // The unsigned subtraction read as signed gives the slack, negative when the device has got
    // ahead.
    int32_t d = static_cast<int32_t>(driver.written - driver.played);
    if (d >= driver.ring) {
        driver.written -= static_cast<uint32_t>(driver.ring);
        d -= driver.ring;
    }
    if (d >= 0) {
        ++driver.passcount;
        driver.lowestslack = std::min(driver.lowestslack, d);
        // Judges the lowest slack since the last check, not the current one, so a single good pass
        // does not shorten the lead.
        if (driver.passcount >= 3000 && driver.passcount % 10 == 0) {
            // Never below one step: a lead of 0 would stop writing.
            if (driver.lowestslack > 16) driver.lead = std::max(16, down16(driver.lead - 1));
            driver.lowestslack = driver.ring;
        }
    } else if (driver.written != 0) {
        // The test for written keeps the first pass, when nothing has been rendered yet, from
        // counting as an underrun.
        underruns.fetch_add(1, std::memory_order_relaxed);
        // The deficit is rounded up to whole steps: a lead of 432 with d = -20 gives 467, rounded
        // to 464.
        driver.lead = std::min(down16(driver.lead - d + 15), driver.maxlead);
        // Another 3000 passes without an underrun are needed before the lead may shrink again.
        driver.passcount = 0;
    }
}

void writepart(int32_t from, int32_t frames) {
    if (frames <= 0) return;
    // Counted even if a lock fails below, because the caller moves E past these frames in either
    // case.
    driver.written += static_cast<uint32_t>(frames);
    const int32_t framebytes = driver.fourspeaker ? 2 : 2 * driver.channels;
    PlatSoundRegion regions[4] = {};
    int16_t* pointers[4] = {};
    int32_t locked = 0;
    for (; locked < driver.buffercount; ++locked) {
        if (PLAT_soundlock(driver.buffers[locked], static_cast<uint32_t>(from * framebytes),
                           static_cast<uint32_t>(frames * framebytes), &regions[locked]) < 0)
            break;
        // Only the first part is used: callers split at the ring's end, so a range does not wrap.
        pointers[locked] = static_cast<int16_t*>(regions[locked].part[0]);
    }
    // Needs all buffers, as one mixing step writes every speaker. Otherwise nothing is mixed, and
    // the buffers already locked are still unlocked.
    if (locked == driver.buffercount) render(frames, pointers);
    for (int32_t i = 0; i < locked; ++i) PLAT_soundunlock(driver.buffers[i], regions[i]);
}

}  // namespace

// ---- query, defaults, start, stop ----

uint32_t AUD_underruns() { return underruns.load(std::memory_order_relaxed); }

struct QueryResult {
    int32_t hw3d, effects, voicemanager;
};

// Opens a device just for the questions and closes it again, which also frees the probe buffer.
static int32_t query(QueryResult* q) {
    *q = QueryResult{};
    PlatSoundDevice* device = nullptr;
    const int32_t opened = PLAT_soundopen(&device);
    if (opened < 0) return opencode(opened);
    PlatSoundCaps caps;
    PLAT_soundcaps(device, &caps);
    q->hw3d = static_cast<int32_t>(caps.hw3dbuffers);
    PlatSoundBuffer* probebuffer = nullptr;
    if (PLAT_soundcreatebuffer(device, PLAT_SB_STATIC | PLAT_SB_3D | PLAT_SB_HARDWARE, PlatSoundFormat{11025, 1, 16}, 128,
                               &probebuffer) >= 0) {
        q->voicemanager = answers(probebuffer, PLAT_PROP_VOICEMANAGER);
        q->effects = answers(probebuffer, PLAT_PROP_LISTENER);
    }
    PLAT_soundclose(device);
    return 0;
}

int32_t AUD_dsoundquery(int32_t* hw3dbuffers, int32_t* effects, int32_t* voicemanager) {
    QueryResult q;
    const int32_t result = query(&q);
    if (result < 0) return result;
    // Null pointers are skipped, and after a failure none of the results is written.
    if (hw3dbuffers) *hw3dbuffers = q.hw3d;
    if (effects) *effects = q.effects;
    if (voicemanager) *voicemanager = q.voicemanager;
    return 0;
}

int32_t AUD_driverdefaults(AudConfig* config) {
    QueryResult q;
    const int32_t result = query(&q);
    if (result < 0) return result;
    AudConfig& c = *config;
    c.minrate = 11025;
    c.maxrate = 44100;
    c.minchannels = 1;
    // Four channels are offered only where the device has hardware 3D buffers, since each speaker
    // needs one.
    c.maxchannels = q.hw3d ? 4 : 2;
    c.maxvoices = 64;
    c.hw3dbuffers = static_cast<uint8_t>(q.hw3d);
    c.effectsupport = static_cast<uint8_t>(q.effects);
    c.voicemanagersupport = static_cast<uint8_t>(q.voicemanager);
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
    // Row n - 1 places n speakers, in 1/65536 turns: 0x2000 is 45 degrees and 0xE000 is 315.
    // dsoundstart reads the row for its channel count.
    static const uint16_t positions[4][4] = {
        {0, 0, 0, 0}, {0x2000, 0xE000, 0, 0}, {0x2AAA, 0x8000, 0xD555, 0}, {0x1555, 0x6AAA, 0x9555, 0xEAAA}};
    std::memcpy(c.speakerangles, angles, sizeof angles);
    std::memcpy(c.speakerpositions, positions, sizeof positions);
    return 0;
}

static void stopatexit() { AUD_stop(); }

int32_t AUD_driverstart() {
    for (HwVoice& v : hwvoices) v = HwVoice{};
    // The exit routine is registered once, however often the driver is started.
    if (!exitregistered) {
        exitregistered = true;
        std::atexit(stopatexit);
    }
    const int32_t result = dsoundstart();
    if (result < 0) return result;
    // The voices reach the device's hardware buffers through these; without hardware buffers a
    // load answers 0 and the sound plays in the mixer.
    static const AudHwOps hardware = {AUD_hwloadsample, AUD_hwfreesample, AUD_hwvoicestart,  AUD_hwvoicestop,
                                      AUD_hwsetvolume,  AUD_hwsetsend,    AUD_hwsetposition, AUD_hwsetfrequency,
                                      AUD_setdeviceroom};
    AUD_sethwops(&hardware);
    // Last, because the service thread needs the device, the rings and the mixer to be ready.
    return AUD_startthread();
}

void AUD_driverstop() {
    AUD_sethwops(nullptr);
    if (channelmode) channelmode(0);
    // The thread must have ended before the device and the mixer are freed, since a refill pass
    // uses both.
    AUD_stopthread();
    releaseall();
    AUD_mixfree();
}

void AUD_setchannelmoderoutine(AudChannelModeRoutine routine) { channelmode = routine; }

// Falls back to 0 after 30000 ticks, so it cannot serve as a steadily rising clock.
uint32_t AUD_drivertickcount() { return driver.render.tickcount; }

// ---- the refill pass ----

void AUD_driverrefill() {
    if (!driver.device || !driver.buffercount) return;
    PlatSoundBuffer* first = driver.buffers[0];
    const uint32_t status = PLAT_soundstatus(first);
    // More than 100 passes without cursor movement are handled like a lost buffer. The pass ends
    // after restoring; a later one starts the buffers again if they have stopped.
    if ((status & PLAT_SB_LOST) || driver.stallcount > 100) {
        for (int32_t i = 0; i < driver.buffercount; ++i) PLAT_soundrestore(driver.buffers[i]);
        driver.stallcount = 0;
        return;
    }
    if (!(status & PLAT_SB_PLAYING)) {
        for (int32_t i = 0; i < driver.buffercount; ++i) PLAT_soundplay(driver.buffers[i], true);
        driver.stallcount = 0;
        return;
    }
    uint32_t playbytes, writebytes;
    if (PLAT_soundcursors(first, &playbytes, &writebytes) < 0) return;
    // Bytes to samples, then to frames if the channels are interleaved. The write cursor is used,
    // not the play cursor, because the device may already have taken what lies between them.
    int32_t q = static_cast<int32_t>(writebytes / 2);
    if (!driver.fourspeaker) q /= driver.channels;
    q = down16(q) % driver.ring;
    // Adds the way round the ring: from 8800 to 16 in a ring of 8816 is 32 frames. This holds only
    // if less than a full ring, 400 ms, passes between two refills.
    driver.played += static_cast<uint32_t>((q - driver.previous + driver.ring) % driver.ring);
    driver.stallcount = q == driver.previous ? driver.stallcount + 1 : 0;

    const int32_t ring = driver.ring;
    auto target = [&] {
        int32_t t = down16(q + driver.lead);
        return t >= ring ? t - ring : t;
    };
    // Frames from E forward to t, going round the ring's end if needed; 0 when they are equal.
    auto covered = [&](int32_t t) { return t >= driver.end ? t - driver.end : ring - driver.end + t; };
    int32_t t = target();
    // A target just behind E would wrap round the whole ring: the lead grows until it does not.
    for (int32_t guard = 0; covered(t) >= ring - 16 && guard < ring / 16; ++guard) {
        // With a ring of 8816, E at 1008 and t at 992, 8800 frames would be covered; one step
        // brings t to 1008 and this pass writes nothing.
        driver.lead += 16;
        t = target();
    }
    // The target is already chosen, so a changed lead takes effect in the next pass. Emulated
    // devices keep their lead out of this tuning.
    if (!driver.emulated) adaptlead();
    driver.previous = q;
    if (t >= driver.end) {
        writepart(driver.end, t - driver.end);
    } else {
        // The target lies past the ring's end: first the rest of the ring, then its beginning, so
        // the frames are mixed in playing order.
        writepart(driver.end, ring - driver.end);
        writepart(0, t);
    }
    driver.end = t;
}

// Under the engine lock: the service thread moves E.
int32_t AUD_outputlatency() {
    AUD_lock();
    int32_t ms = 0;
    uint32_t playbytes, writebytes;
    if (driver.device && driver.buffercount && PLAT_soundcursors(driver.buffers[0], &playbytes, &writebytes) >= 0) {
        int32_t p = static_cast<int32_t>(playbytes / 2);
        if (!driver.fourspeaker) p /= driver.channels;
        // The remainder of a negative number is negative in C++, hence the second round: E at 160
        // and the cursor at 8700 give 276 frames in a ring of 8816, or 12 ms at 22050 Hz.
        const int32_t frames = ((driver.end - p) % driver.ring + driver.ring) % driver.ring;
        ms = frames * 1000 / driver.rate;
    }
    AUD_unlock();
    return ms;
}

AudDriverView AUD_driverview() {
    // Held for the whole copy so that the fields belong to the same pass.
    AUD_lock();
    AudDriverView v{};
    v.ring = driver.ring;
    v.ringbytes = driver.ringbytes;
    v.end = driver.end;
    v.position = driver.previous;
    v.lead = driver.lead;
    v.maxlead = driver.maxlead;
    v.lowestslack = driver.lowestslack;
    v.passcount = driver.passcount;
    v.written = driver.written;
    v.played = driver.played;
    v.stallcount = driver.stallcount;
    v.framesleft = driver.render.framesleft;
    v.tickframes = driver.render.tickframes;
    v.buffers = driver.buffercount;
    v.channels = driver.channels;
    v.fourspeaker = driver.fourspeaker;
    v.emulated = driver.emulated;
    v.effects = driver.effects;
    v.voicemanager = driver.voicemanager;
    AUD_unlock();
    return v;
}

// ---- 3D position, attenuation, device room ----

void AUD_position3d(int32_t angle, int32_t elevation, float* x, float* y, float* z) {
    // A quarter turn added to a sine gives the cosine. Angle 0 at elevation 0 yields (0, 0, 1),
    // and angle 0x4000 yields (1, 0, 0).
    const float ce = sinturn(elevation + 0x4000);
    // + 0.0f: no negative zeros.
    *x = sinturn(angle) * ce + 0.0f;
    *y = sinturn(elevation) + 0.0f;
    *z = sinturn(angle + 0x4000) * ce + 0.0f;
}

// Volumes outside 0..127 are taken as the nearest end.
int32_t AUD_attenuation(int32_t volume) { return attenuation.v[std::clamp(volume, 0, 127)]; }

int32_t AUD_roomenvironment(int32_t mode) {
    static constexpr int16_t modes[][2] = {{0, 1},   {1, 1},   {2, 1},   {3, 11},  {5, 4},   {10, 2},  {13, 19},
                                           {15, 15}, {17, 17}, {20, 16}, {23, 20}, {25, 12}, {27, 14}, {30, 0},
                                           {32, 5},  {33, 3},  {34, 18}, {35, 21}, {36, 8},  {37, 13}, {38, 6},
                                           {40, 7},  {50, 9},  {55, 10}, {60, 22}, {70, 24}, {73, 23}, {76, 25}};
    if (mode >= 100 && mode <= 120) return 10;
    for (const auto& m : modes)
        if (m[0] == mode) return m[1];
    // Modes not listed share environment 9.
    return 9;
}

int32_t AUD_setdeviceroom(int32_t mode, int32_t decay, int32_t damping) {
    // Stored before the checks, so a room set while no effects are available answers -1 but is
    // applied when the driver next starts.
    roommode = mode;
    roomdecay = decay;
    roomdamping = damping;
    if (!driver.probe || !driver.effects) return -1;
    PlatSoundBuffer* p = driver.probe;
    // Modes 0 and 1 still choose an environment but set the level to 0, and the decay and damping
    // are then left alone.
    const bool off = mode == 0 || mode == 1;
    if (PLAT_soundpropset(p, PLAT_PROP_LISTENER, 1, static_cast<uint32_t>(AUD_roomenvironment(mode))) < 0) return -1;
    if (PLAT_soundpropset(p, PLAT_PROP_LISTENER, 2, floatbits(off ? 0.0f : 1.0f)) < 0) return -1;
    if (off) return 0;
    // -1 leaves the environment's own value. A decay of 4194304 comes out as 25.0.
    if (decay != -1 && PLAT_soundpropset(p, PLAT_PROP_LISTENER, 3, floatbits(static_cast<float>(decay * 25.0 / 4194304.0))) < 0)
        return -1;
    // The factor is about 1 / 2^24, so a damping of 8388608 comes out as 0.5.
    if (damping != -1 && PLAT_soundpropset(p, PLAT_PROP_LISTENER, 4, floatbits(static_cast<float>(damping) * 5.960465e-8f)) < 0)
        return -1;
    return 0;
}

// ---- hardware samples and voices ----

static int32_t samplebytes(int32_t kind, int32_t count) {
    switch (kind) {
    case AUD_KIND_PCM16: return 2 * count;
    case AUD_KIND_PCM8: return count;
    // A started block counts whole: 29 samples need 2 blocks, 30 bytes. An unknown kind gives -1,
    // on which AUD_hwloadsample refuses the sample.
    case AUD_KIND_ADPCM: return (count + 27) / 28 * 15;
    default: return -1;
    }
}

// Decodes samples first.. first + frames - 1 of the sample to 16-bit.
static bool decode(const HwSample& s, int32_t first, int32_t frames, int16_t* out) {
    AudSourceArgs args{};
    args.kind = s.kind;
    args.variant = AUD_SOURCE_MEMORY;
    args.data = s.data;
    args.bytes = samplebytes(s.kind, s.count);
    args.count = s.count;
    args.loopstart = 0;
    args.loopend = s.count - 1;
    AudMixVoice voice{};
    if (AUD_sourceadd(&voice, args) < 0) return false;
    float block[AUD_BLOCKFRAMES];
    // Decodes from sample 0 even when first is later, because ADPCM needs the history before it.
    // For 50 frames from sample 100 it decodes 150 and throws the first 100 away.
    for (int32_t at = 0, done = 0; done < frames;) {
        const int32_t n = std::min(AUD_BLOCKFRAMES, first + frames - at);
        if (AUD_nodepull(&voice, n, nullptr, block) < 0) break;
        for (int32_t k = 0; k < n; ++k, ++at)
            if (at >= first && done < frames) out[done++] = AUD_tosample(block[k]);
    }
    AUD_nodefreeall(&voice);
    return true;
}

// Both ends are inclusive, so equal ends make a loop of one sample; a negative start means no
// loop.
static bool looped(const HwSample& s) { return s.loopstart >= 0 && s.loopstart <= s.loopend && s.loopend < s.count; }

int32_t AUD_hwloadsample(int32_t kind, int32_t rate, int32_t count, int32_t loopstart, int32_t loopend, const uint8_t* data) {
    // 0 is not an error for the caller but means that the sound plays in the mixer. The rate limit
    // comes from the 16-bit field that holds it.
    if (!driver.device || !AUD_engine().config.hardwarevoices || !data || count <= 0 || rate <= 0 || rate > 65535 ||
        samplebytes(kind, count) < 0)
        return 0;
    int32_t entry = 1;
    while (entry < HWSAMPLES && hwsamples[entry].data) ++entry;
    if (entry == HWSAMPLES) return 0;
    PlatSoundCaps caps;
    PLAT_soundcaps(driver.device, &caps);
    // The last two free hardware buffers are not used for samples.
    if (caps.freehw3dbuffers <= 2) return 0;
    HwSample s{data, nullptr, count, loopstart, loopend, static_cast<uint16_t>(rate), static_cast<uint8_t>(kind), 8};
    // Of a looped sample only the loop is uploaded, because the device repeats whole buffers: a
    // loop from 1000 to 4999 makes 4000 frames.
    const int32_t first = looped(s) ? loopstart : 0;
    const int32_t frames = looped(s) ? loopend - loopstart + 1 : count;
    const uint32_t flags = PLAT_SB_STATIC | PLAT_SB_3D | PLAT_SB_HARDWARE | PLAT_SB_VOLUME | PLAT_SB_FREQUENCY;
    if (PLAT_soundcreatebuffer(driver.device, flags, PlatSoundFormat{static_cast<uint32_t>(rate), 1, 16},
                               static_cast<uint32_t>(frames) * 2, &s.buffer) < 0)
        return 0;
    PlatSoundRegion region;
    bool ok = PLAT_soundlock(s.buffer, 0, static_cast<uint32_t>(frames) * 2, &region) >= 0;
    if (ok) {
        ok = decode(s, first, frames, static_cast<int16_t*>(region.part[0]));
        PLAT_soundunlock(s.buffer, region);
    }
    if (!ok) {
        PLAT_soundrelease(s.buffer);
        return 0;
    }
    // The slot is filled only after everything worked, so a failed load leaves it free.
    hwsamples[entry] = s;
    return entry;
}

static bool validvoice(int32_t voice) { return voice >= 0 && voice < MAXVOICES && voice < AUD_engine().config.voicecount; }

void AUD_hwfreesample(int32_t entry) {
    if (entry < 1 || entry >= HWSAMPLES || !hwsamples[entry].data) return;
    // Voices still playing it lose their buffer with it.
    for (int32_t v = 0; v < MAXVOICES; ++v)
        if (hwvoices[v].buffer && hwvoices[v].entry == entry) AUD_hwvoicestop(v);
    // Follows the voices, which may still be playing this buffer or duplicates of it.
    PLAT_soundrelease(hwsamples[entry].buffer);
    hwsamples[entry] = HwSample{};
}

static int32_t packedposition(int32_t angle, int32_t elevation) {
    // Elevation in the high half, angle in the low half: 0x2000 and 0x4000 give 0x20004000.
    // setposition takes it apart again.
    return static_cast<int32_t>((static_cast<uint32_t>(elevation) << 16) | (static_cast<uint32_t>(angle) & 0xFFFF));
}

static void setposition(HwVoice& h, int32_t value) {
    float x, y, z;
    AUD_position3d(value & 0xFFFF, static_cast<int32_t>(static_cast<uint32_t>(value) >> 16), &x, &y, &z);
    PLAT_soundset3d(h.buffer, x, y, z);
    h.position = value;
}

static void setsend(HwVoice& h, int32_t send) {
    // Remembered even without effects, so that AUD_hwsetsend can still tell whether the value
    // changed.
    h.send = send;
    if (driver.effects)
        PLAT_soundpropset(h.buffer, PLAT_PROP_BUFFER, 1, floatbits(static_cast<float>(std::clamp(send, 0, 127)) / 127.0f));
}

int32_t AUD_hwvoicestart(int32_t entry, int32_t voice, int32_t loop, int32_t frequency, int32_t volume, int32_t send,
                         int32_t angle, int32_t elevation) {
    if (!driver.device || entry < 1 || entry >= HWSAMPLES || !hwsamples[entry].data || !validvoice(voice)) return -1;
    AUD_hwvoicestop(voice);
    PlatSoundBuffer* own = hwsamples[entry].buffer;
    bool shared = false;
    // Only a voice that plays the sample's buffer itself makes a duplicate necessary; once that
    // voice stops, the next start can use the buffer directly.
    for (int32_t v = 0; v < MAXVOICES; ++v)
        if (v != voice && hwvoices[v].buffer == own) shared = true;
    HwVoice h{};
    h.own = own;
    h.entry = entry;
    h.buffer = own;
    if (shared && PLAT_soundduplicate(own, &h.buffer) < 0) return -1;
    h.frequency = frequency;
    h.volume = volume;
    PLAT_soundsetfrequency(h.buffer, static_cast<uint32_t>(std::max(frequency, 1)));
    // Position, volume and send are set before playing, so the first moment does not sound with
    // the values of the buffer's last use.
    setposition(h, packedposition(angle, elevation));
    PLAT_soundsetvolume(h.buffer, AUD_attenuation(volume));
    setsend(h, send);
    PLAT_soundsetcursor(h.buffer, 0);
    // A sample without a valid loop plays once, even if a loop is asked for.
    PLAT_soundplay(h.buffer, loop && looped(hwsamples[entry]));
    // The status is read back to learn whether the buffer really plays. On failure only a
    // duplicate is released, since the sample still owns the other buffer.
    if (!(PLAT_soundstatus(h.buffer) & PLAT_SB_PLAYING)) {
        PLAT_soundstop(h.buffer);
        if (h.buffer != own) PLAT_soundrelease(h.buffer);
        return -1;
    }
    hwvoices[voice] = h;
    return 0;
}

void AUD_hwvoicestop(int32_t voice) {
    if (voice < 0 || voice >= MAXVOICES) return;
    HwVoice& h = hwvoices[voice];
    if (!h.buffer) return;
    PLAT_soundstop(h.buffer);
    // The sample's own buffer is merely stopped, for later voices; a duplicate belongs to this
    // voice and goes with it.
    if (h.buffer != h.own) PLAT_soundrelease(h.buffer);
    h = HwVoice{};
}

bool AUD_hwvoiceactive(int32_t voice) { return voice >= 0 && voice < MAXVOICES && hwvoices[voice].buffer; }

void AUD_hwsetvolume(int32_t voice, int32_t volume) {
    if (!AUD_hwvoiceactive(voice) || hwvoices[voice].volume == volume) return;
    hwvoices[voice].volume = volume;
    PLAT_soundsetvolume(hwvoices[voice].buffer, AUD_attenuation(volume));
}

void AUD_hwsetsend(int32_t voice, int32_t send) {
    if (!AUD_hwvoiceactive(voice) || hwvoices[voice].send == send) return;
    setsend(hwvoices[voice], send);
}

void AUD_hwsetposition(int32_t voice, int32_t value) {
    if (!AUD_hwvoiceactive(voice) || hwvoices[voice].position == value) return;
    setposition(hwvoices[voice], value);
}

void AUD_hwsetfrequency(int32_t voice, int32_t frequency) {
    if (!AUD_hwvoiceactive(voice) || hwvoices[voice].frequency == frequency) return;
    hwvoices[voice].frequency = frequency;
    // The device gets at least 1, while the comparison above uses the value as asked for.
    PLAT_soundsetfrequency(hwvoices[voice].buffer, static_cast<uint32_t>(std::max(frequency, 1)));
}

void AUD_hwpoll() {
    // Looks at the device on every fourth call only; a refill that wraps round the ring calls this
    // twice.
    if (++driver.pollcount % 4) return;
    for (int32_t v = 0; v < MAXVOICES; ++v) {
        if (!hwvoices[v].buffer || (PLAT_soundstatus(hwvoices[v].buffer) & PLAT_SB_PLAYING)) continue;
        // The buffer is given up before the engine hears that the voice is free. Looping buffers
        // keep playing and are not caught here.
        AUD_hwvoicestop(v);
        AUD_freevoice(v);
    }
}

// ---- capture ----

int32_t AUD_capturestart(int32_t blockframes, int32_t bits, int32_t rate) {
    if (capture.capture) return AUD_ERR_INUSE;
    if (blockframes <= 0 || (bits != 8 && bits != 16) || rate <= 0) return -1;
    // Blocks for 300 ms and one more: at 22050 Hz with 512 frames a block, 6615 / 512 + 1 gives
    // 13. A block longer than 300 ms would give 1, and 3 are used instead.
    const int64_t count = static_cast<int64_t>(rate) * 300 / 1000 / blockframes + 1;
    const int64_t blocks = count >= 2 && count <= 0x7FFFFFFE ? count : 3;
    const int64_t blockbytes = static_cast<int64_t>(blockframes) * (bits / 8);
    if (blocks * blockbytes > (16 << 20)) return -1;
    const PlatSoundFormat format{static_cast<uint32_t>(rate), 1, static_cast<uint16_t>(bits)};
    if (PLAT_captureopen(format, static_cast<uint32_t>(blocks * blockbytes), &capture.capture) < 0) return -1;
    capture.blockbytes = static_cast<uint32_t>(blockbytes);
    capture.size = static_cast<uint32_t>(blocks * blockbytes);
    capture.readpos = 0;
    return 0;
}

int32_t AUD_captureread(void* destination) {
    if (!capture.capture || !destination) return -1;
    uint32_t cursor;
    if (PLAT_capturecursor(capture.capture, &cursor) < 0) return -1;
    // Bytes recorded since the last read, round the end of the buffer: size 13312, cursor 512 and
    // readpos 12288 give 1536. Less than a block answers -1, so the caller simply tries again
    // later.
    const uint32_t available = (cursor + capture.size - capture.readpos) % capture.size;
    if (available < capture.blockbytes) return -1;
    if (PLAT_captureread(capture.capture, capture.readpos, capture.blockbytes, destination) < 0) return -1;
    // Moves only after a successful read. The size is a whole number of blocks, so a block does
    // not run past the buffer's end.
    capture.readpos = (capture.readpos + capture.blockbytes) % capture.size;
    return 0;
}

void AUD_capturestop() {
    PLAT_captureclose(capture.capture);
    // Clearing the handle lets AUD_capturestart open a new capture.
    capture = Capture{};
}
