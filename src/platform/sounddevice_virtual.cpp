// The virtual sound device: buffers play by the platform clock, so a test or a headless run on a
// virtual clock hears exactly the same frames every run. What the ring buffers play goes to the WAV
// sink when one is set; static buffers only follow their play state and record their calls.
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "platform/sounddevice_backend.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <mutex>

// Works out every cursor from clock time instead of moving it: a playing buffer stands at its
// start frame plus the time since its start multiplied by its frequency. Nothing runs between
// calls, so ring calls first use emit to write the frames passed since the last one to the WAV
// sink, and settle ends one-shot buffers whose time is up. Calls that stop or move a ring must
// emit before they change its start, or those frames are lost. The setup, the stall, a pending
// loss, the call log and the hardware count are shared by all devices.
static constexpr uint32_t MAXRATE = 22050;
static constexpr uint32_t PERIODMS = 10;

// Guards the state below and the buffers' play fields. Helpers such as now, position, settle,
// emit, checkloss and logcall take no lock themselves and expect the caller to hold it.
static std::recursive_mutex vlock;
static PlatVirtualSound setup;
static bool stalled;
// The clock reading that now repeats during a stall; it means nothing while stalled is false.
static uint32_t stallms;
// One pending loss: PLAT_vsoundlose sets it and checkloss uses it up.
static bool losing;
static std::vector<std::string> calls;
static uint64_t played;
static uint32_t voicemanagervalue;
// Hardware buffers alive across all devices. PLAT_vsoundsetup leaves it alone because buffers made
// earlier still give their share back in vrelease.
static int32_t hardwareinuse;

void PLAT_vsoundsetup(const PlatVirtualSound& s) {
    std::lock_guard guard(vlock);
    setup = s;
    stalled = false;
    losing = false;
    calls.clear();
    voicemanagervalue = 0;
}

// Freeing returns to the real clock, so playing cursors jump over the whole stall: a buffer
// started at 1000 ms, stalled at 1500 and freed at 2500 goes from 500 ms played to 1500. Stalling
// twice keeps the first frozen time.
void PLAT_vsoundstall(bool on) {
    std::lock_guard guard(vlock);
    if (on && !stalled) stallms = PLAT_millis();
    stalled = on;
}

std::vector<std::string> PLAT_vsoundtakecalls() {
    std::lock_guard guard(vlock);
    std::vector<std::string> taken;
    // The swap leaves the log empty, so each line is handed out once.
    taken.swap(calls);
    return taken;
}

uint64_t PLAT_vsoundplayed() {
    std::lock_guard guard(vlock);
    return played;
}

__attribute__((format(printf, 1, 2))) static void logcall(const char* format, ...) {
    char line[96];
    va_list values;
    va_start(values, format);
    // Lines longer than 95 characters are cut, not overrun.
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    calls.emplace_back(line);
}

// Start times are read through this too, so a buffer started during a stall has played nothing
// until it is freed.
static uint32_t now() { return stalled ? stallms : PLAT_millis(); }

static uint32_t framebytes(const PlatSoundBuffer* b) { return b->format.channels * (b->format.bits / 8u); }
static uint32_t frames(const PlatSoundBuffer* b) { return b->bytes / framebytes(b); }
// A hardware buffer without the static flag counts as a ring, which is why create and release also
// test the hardware flag before logging.
static bool isring(const PlatSoundBuffer* b) { return !(b->flags & PLAT_SB_STATIC); }

// Frames the buffer has played since Play (or since its last rebase).
static uint64_t elapsed(const PlatSoundBuffer* b) {
    // The 32-bit subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x100 is 512 ms. The product needs 64 bits, since 200000 ms at 22050 Hz already passes the
    // 32-bit range.
    return static_cast<uint64_t>(static_cast<uint32_t>(now() - b->startms)) * b->frequency / 1000;
}

// Where the play cursor stands, as a frame count from the buffer's start (not wrapped); a one-shot
// buffer stops at its end.
static uint64_t position(const PlatSoundBuffer* b) {
    const uint64_t p = b->startframe + (b->playing ? elapsed(b) : 0);
    return b->looping ? p : std::min<uint64_t>(p, frames(b));
}

// No timer ends a one-shot buffer, so calls that depend on playing run this first. The start frame
// returns to 0 so that the next play begins at the front.
static void settle(PlatSoundBuffer* b) {
    if (b->playing && !b->looping && position(b) >= frames(b)) {
        b->playing = false;
        b->startframe = 0;
    }
}

// Plays out what the ring buffers' play cursors passed: the first ring buffer's clock leads, the
// others (one per output channel with positioned speakers) are read at the same index.
static void emit(PlatSoundDevice* d) {
    PlatSoundBuffer* lead = nullptr;
    uint16_t channels = 0;
    for (PlatSoundBuffer* b : d->buffers)
        if (isring(b) && b->format.bits == 16) {
            if (!lead) lead = b;
            channels = static_cast<uint16_t>(channels + b->format.channels);
        }
    // A stopped lead writes nothing, so callers must emit while it still plays.
    if (!lead || !lead->playing) return;
    const uint64_t target = position(lead);
    // Both counts are unwrapped frames; they are equal when the clock has not moved since the last
    // call.
    if (target <= d->emitted) return;
    const uint64_t count = target - d->emitted;
    played += count;
    const PlatSoundFormat out{lead->format.rate, channels, 16};
    const uint32_t n = frames(lead);
    int16_t chunk[1024 * 4];
    const uint32_t per = 1024;
    for (uint64_t f = d->emitted; f < target;) {
        const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(per, target - f));
        uint32_t c0 = 0;
        for (PlatSoundBuffer* b : d->buffers) {
            if (!isring(b) || b->format.bits != 16) continue;
            const auto* src = reinterpret_cast<const int16_t*>(b->data->data());
            const uint32_t bn = frames(b), bc = b->format.channels;
            for (uint32_t k = 0; k < m; ++k) {
                // Samples are read as they are now, so a ring must be emitted before its passed
                // part is overwritten. The index wraps at the shorter of the lead's and this
                // ring's length.
                const uint32_t at = static_cast<uint32_t>((f + k) % std::min(n, bn));
                // c0 is this ring's first channel in the output frame. With two stereo rings,
                // channels is 4 and the second ring has c0 = 2, so its right sample of frame 3
                // goes to index 3 * 4 + 2 + 1 = 15.
                for (uint32_t c = 0; c < bc; ++c) chunk[k * channels + c0 + c] = src[at * bc + c];
            }
            c0 += bc;
        }
        PLAT_wavwrite(out, chunk, m);
        f += m;
    }
    d->emitted = target;
}

// A loss asked for by a test hits every ring buffer of the device at its next call: they stop.
static void checkloss(PlatSoundBuffer* b) {
    if (!losing || !isring(b)) return;
    // Cleared first, so one request causes one loss. The emit below runs while the rings still
    // count as playing.
    losing = false;
    emit(b->device);
    for (PlatSoundBuffer* r : b->device->buffers) {
        if (!isring(r)) continue;
        // Keeps the place reached, so that play after a restore goes on from there.
        if (r->playing) r->startframe = position(r) % frames(r);
        r->playing = false;
        r->lost = true;
    }
}

static int32_t vopen(PlatSoundDevice* d) {
    std::lock_guard guard(vlock);
    if (setup.openresult < 0) return setup.openresult;
    d->primary = PlatSoundFormat{22050, 2, 16};
    played = 0;
    return 0;
}

static void vclose(PlatSoundDevice*) { PLAT_wavfixup(); }

static void vcaps(PlatSoundDevice*, PlatSoundCaps* caps) {
    std::lock_guard guard(vlock);
    caps->hw3dbuffers = setup.hw3dbuffers;
    // Computed signed and clamped, because a new setup may offer fewer buffers than are in use: 2
    // offered with 3 in use gives 0, not a huge unsigned number.
    caps->freehw3dbuffers = static_cast<uint32_t>(std::max<int32_t>(0, static_cast<int32_t>(setup.hw3dbuffers) - hardwareinuse));
    caps->maxrate = MAXRATE;
    caps->emulated = setup.emulated;
}

// Any format is accepted, as emit takes the rate and channels from the rings themselves.
static int32_t vsetformat(PlatSoundDevice*, const PlatSoundFormat&) { return PLAT_SOUND_OK; }

static int32_t vcreate(PlatSoundBuffer* b) {
    std::lock_guard guard(vlock);
    if (b->flags & PLAT_SB_HARDWARE) {
        if (setup.failhardware != 0 || hardwareinuse >= static_cast<int32_t>(setup.hw3dbuffers)) {
            // A positive count is used up by failures: with 2, two creations fail and the third
            // succeeds if a hardware buffer is free. A count of -1 is never changed, so it fails
            // every time.
            if (setup.failhardware > 0) --setup.failhardware;
            logcall("create failed");
            return PLAT_SOUND_FAILED;
        }
        ++hardwareinuse;
    }
    if (!isring(b) || (b->flags & PLAT_SB_HARDWARE))
        logcall("create %d %u Hz %u frames", b->id, b->format.rate, frames(b));
    return 0;
}

// A duplicate needs a hardware buffer of its own, but failhardware does not apply to it.
static int32_t vduplicate(PlatSoundBuffer* from, PlatSoundBuffer* to) {
    std::lock_guard guard(vlock);
    if (to->flags & PLAT_SB_HARDWARE) {
        if (hardwareinuse >= static_cast<int32_t>(setup.hw3dbuffers)) return PLAT_SOUND_FAILED;
        ++hardwareinuse;
    }
    logcall("duplicate %d of %d", to->id, from->id);
    return 0;
}

static void vrelease(PlatSoundBuffer* b) {
    std::lock_guard guard(vlock);
    if (isring(b)) emit(b->device);
    if (b->flags & PLAT_SB_HARDWARE) --hardwareinuse;
    if (!isring(b) || (b->flags & PLAT_SB_HARDWARE)) logcall("release %d", b->id);
}

static uint32_t vstatus(PlatSoundBuffer* b) {
    std::lock_guard guard(vlock);
    // Comes first so that a pending loss shows in this very answer. Lost then hides the playing
    // and looping bits.
    checkloss(b);
    if (isring(b)) emit(b->device);
    if (b->lost) return PLAT_SB_LOST;
    settle(b);
    return (b->playing ? PLAT_SB_PLAYING : 0) | (b->playing && b->looping ? PLAT_SB_LOOPING : 0);
}

// The write cursor's lead at 22050 Hz is 220 frames, masked down to 208, or 832 bytes in 16-bit
// stereo. A stopped buffer has no lead, so both cursors agree.
static int32_t vcursors(PlatSoundBuffer* b, uint32_t* play, uint32_t* write) {
    std::lock_guard guard(vlock);
    checkloss(b);
    if (isring(b)) emit(b->device);
    settle(b);
    const uint32_t n = frames(b);
    const uint32_t p = static_cast<uint32_t>(position(b) % n);
    // The write cursor leads by one service period, in whole 16-frame steps.
    const uint32_t lead = b->playing ? (b->format.rate * PERIODMS / 1000) & ~15u : 0;
    *play = p * framebytes(b);
    *write = static_cast<uint32_t>((p + lead) % n) * framebytes(b);
    return 0;
}

static int32_t vlock_(PlatSoundBuffer* b, uint32_t offset, uint32_t bytes, PlatSoundRegion* region) {
    std::lock_guard guard(vlock);
    checkloss(b);
    if (b->lost) return PLAT_SOUND_LOSTBUFFER;
    // The pointers below lead straight into the ring, so frames already passed must be written out
    // before the caller overwrites them. It also leaves vunlock nothing to copy.
    if (isring(b)) emit(b->device);
    const uint32_t first = std::min(bytes, b->bytes - offset);
    region->part[0] = b->data->data() + offset;
    region->bytes[0] = first;
    region->part[1] = first < bytes ? b->data->data() : nullptr;
    region->bytes[1] = bytes - first;
    return 0;
}

static void vunlock(PlatSoundBuffer*, const PlatSoundRegion&) {}

static int32_t vplay(PlatSoundBuffer* b, bool looping) {
    std::lock_guard guard(vlock);
    checkloss(b);
    if (b->lost) return PLAT_SOUND_LOSTBUFFER;
    settle(b);
    if (!isring(b)) logcall("play %d%s", b->id, looping ? " loop" : "");
    // Playing again does not restart the buffer; it only changes whether it loops.
    if (b->playing) {
        b->looping = looping;
        return 0;
    }
    b->playing = true;
    b->looping = looping;
    b->startms = now();
    // vstop wraps the start frame while emitted keeps counting unwrapped. Without this reset the
    // target would lie below emitted and emit would stay silent until it caught up. Only the front
    // buffer resets it, so a second ring starting does not disturb the count.
    if (isring(b) && b == b->device->buffers.front()) b->device->emitted = b->startframe;
    return 0;
}

static int32_t vstop(PlatSoundBuffer* b) {
    std::lock_guard guard(vlock);
    if (isring(b)) emit(b->device);
    settle(b);
    if (!isring(b)) logcall("stop %d", b->id);
    // Must come before playing is cleared, because position counts elapsed time only for a playing
    // buffer.
    if (b->playing) b->startframe = position(b) % frames(b);
    b->playing = false;
    return 0;
}

// Leaves the buffer stopped as well as no longer lost; the caller has to play it again.
static int32_t vrestore(PlatSoundBuffer* b) {
    std::lock_guard guard(vlock);
    if (isring(b)) emit(b->device);
    if (b->playing) b->startframe = position(b) % frames(b);
    b->playing = false;
    b->lost = false;
    return 0;
}

static int32_t vsetcursor(PlatSoundBuffer* b, uint32_t bytes) {
    std::lock_guard guard(vlock);
    if (isring(b)) emit(b->device);
    // Part of a frame is dropped: byte 1030 of a 4-byte-frame buffer is frame 257. Restarting the
    // clock lets a playing buffer go on from the new place.
    b->startframe = bytes / framebytes(b);
    b->startms = now();
    if (isring(b) && b == b->device->buffers.front()) b->device->emitted = b->startframe;
    if (!isring(b)) logcall("cursor %d %u", b->id, bytes);
    return 0;
}

static int32_t vsetvolume(PlatSoundBuffer* b, int32_t hundredths) {
    std::lock_guard guard(vlock);
    logcall("volume %d %d", b->id, hundredths);
    return 0;
}

static int32_t vsetfrequency(PlatSoundBuffer* b, uint32_t hz) {
    std::lock_guard guard(vlock);
    settle(b);
    if (b->playing) {
        // elapsed applies the current frequency to the whole time since the start, so the frames
        // played so far are banked first. Otherwise a change from 22050 to 11025 Hz after one
        // second would move the position from frame 22050 back to 11025. The frame stays
        // unwrapped, in step with emitted.
        b->startframe = position(b);
        b->startms = now();
    }
    b->frequency = hz;
    logcall("frequency %d %u", b->id, hz);
    return 0;
}

static int32_t vset3d(PlatSoundBuffer* b, float x, float y, float z) {
    std::lock_guard guard(vlock);
    logcall("position %d %.3f %.3f %.3f", b->id, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
    return 0;
}

// Property sets exist only on buffers that are both 3D and hardware. The buffer's own set follows
// the listener switch.
static bool hasset(const PlatSoundBuffer* b, int32_t set) {
    if (!(b->flags & PLAT_SB_3D) || !(b->flags & PLAT_SB_HARDWARE)) return false;
    return set == PLAT_PROP_VOICEMANAGER ? setup.voicemanager : setup.listener;
}

static uint32_t vpropsupport(PlatSoundBuffer* b, int32_t set, uint32_t property) {
    std::lock_guard guard(vlock);
    if (!hasset(b, set)) return 0;
    if (set == PLAT_PROP_VOICEMANAGER && property != 0) return 0;
    if (set == PLAT_PROP_LISTENER && property > 4) return 0;
    if (set == PLAT_PROP_BUFFER && property > 1) return 0;
    return PLAT_PROP_GET | PLAT_PROP_SET;
}

// Only the voice manager's value is kept; other properties read as 0 even after being set.
static int32_t vpropget(PlatSoundBuffer* b, int32_t set, uint32_t property, uint32_t* value) {
    std::lock_guard guard(vlock);
    if (!hasset(b, set)) return PLAT_SOUND_FAILED;
    *value = set == PLAT_PROP_VOICEMANAGER && property == 0 ? voicemanagervalue : 0;
    return 0;
}

// Listener property 1 is logged as an integer, the other listener and buffer properties as floats
// rebuilt from their bits, so 0x3F800000 is logged as 1.
static int32_t vpropset(PlatSoundBuffer* b, int32_t set, uint32_t property, uint32_t value) {
    std::lock_guard guard(vlock);
    if (!hasset(b, set)) return PLAT_SOUND_FAILED;
    if (set == PLAT_PROP_VOICEMANAGER) {
        voicemanagervalue = value;
        logcall("voicemanager %u %u", property, value);
    } else if (set == PLAT_PROP_LISTENER && property == 1) {
        logcall("listener 1 %u", value);
    } else if (set == PLAT_PROP_LISTENER) {
        logcall("listener %u %g", property, static_cast<double>(std::bit_cast<float>(value)));
    } else {
        logcall("buffer %d %u %g", b->id, property, static_cast<double>(std::bit_cast<float>(value)));
    }
    return 0;
}

// Only marks the loss. It strikes at the next status, cursor, lock or play call on a ring.
void PLAT_vsoundlose() {
    std::lock_guard guard(vlock);
    losing = true;
}

// Capture: the input is a ramp (each sample the low byte of its frame number), so a reader can check
// what it copied.
static int32_t vcaptureopen(PlatSoundCapture* c) {
    std::lock_guard guard(vlock);
    if (setup.openresult < 0) return setup.openresult;
    c->startms = now();
    // Here the cursor counts frames since the open, unwrapped, not a byte position in the ring.
    c->cursor = 0;
    return 0;
}

static int32_t vcapturecursor(PlatSoundCapture* c, uint32_t* cursor) {
    std::lock_guard guard(vlock);
    const uint32_t width = c->format.bits / 8u;
    const uint32_t n = static_cast<uint32_t>(c->data.size()) / width;
    const uint32_t target =
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<uint32_t>(now() - c->startms)) * c->format.rate / 1000);
    // Captured data is made only when the cursor is asked for. Frames that would be overwritten
    // anyway are skipped: with a ring of 1000 frames, a cursor at 500 and a target of 3000,
    // filling starts at 2000.
    for (uint32_t f = std::max(c->cursor, target > n ? target - n : 0); f < target; ++f) {
        const uint32_t at = (f % n) * width;
        if (width == 1) c->data[at] = static_cast<uint8_t>(f);
        else {
            // The ramp goes in the second byte, the high one on a little-endian machine: frame 3
            // becomes 0x0300.
            c->data[at] = 0;
            c->data[at + 1] = static_cast<uint8_t>(f);
        }
    }
    c->cursor = target;
    *cursor = (target % n) * width;
    return 0;
}

// Copies what earlier vcapturecursor calls filled in; it produces no new samples itself.
static void vcaptureread(PlatSoundCapture* c, uint32_t offset, uint32_t bytes, uint8_t* d) {
    std::lock_guard guard(vlock);
    PLAT_capturecopy(c, offset, bytes, d);
}

static void vcaptureclose(PlatSoundCapture*) {}

// The order must follow PlatSoundOps; the empty vunlock and vcaptureclose hold their places in it.
const PlatSoundOps PLAT_virtualsoundops = {
    vopen,      vclose,    vcaps,       vsetformat,    vcreate,      vduplicate,    vrelease,
    vstatus,    vcursors,  vlock_,      vunlock,       vplay,        vstop,         vrestore,
    vsetcursor, vsetvolume, vsetfrequency, vset3d,     vpropsupport, vpropget,      vpropset,
    vcaptureopen, vcapturecursor, vcaptureread, vcaptureclose,
};
