/*
 * Drives the layered ambience from one static state: an opened record supplies bands, events and
 * curves, and a hook on the engine tick turns them into layer volumes and bends. A playing tick
 * moves the fade, then the outside value and the wandering intensity, mixes those two into one
 * curve index and passes on what changed. AMB_open has to come first, AMB_start then starts the
 * layers, and events count only while playing. The tick runs with the engine lock held, so calls
 * that change more than the level or the outside value take that lock too.
 */
#include "audio/ambience.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/voices.h"

#include <algorithm>
#include <atomic>

namespace {

// One signed byte for each mixed intensity 0..511, so an index clamped to that range cannot leave
// a curve.
constexpr int32_t CURVEBYTES = 512;
constexpr int32_t TOP = 511 << 16;

// The four atomics may be written without the engine lock; the other fields are written with it
// held.
struct Ambience {
    int32_t state = AMB_CLOSED;
    int32_t bank = -1;
    // Borrowed, not copied: the caller's buffer has to stay in place until AMB_close, because the
    // curve pointers below point into it as well.
    const uint8_t* record = nullptr;
    const int8_t* volumecurve[AMB_LAYERS] = {};
    const int8_t* bendcurve[AMB_LAYERS] = {};
    // Weights of the outside value and the wandering intensity. They add up to 512, which the
    // shift by 9 in the tick divides out.
    int32_t we = 0, wi = 512;
    int32_t layers[AMB_LAYERS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t layercount = 0;
    int32_t lastvolume[AMB_LAYERS] = {}, lastbend[AMB_LAYERS] = {};
    // Written from the game thread without the lock.
    std::atomic<int32_t> level{0};
    // 16.16 level change per tick: negative while fading out, positive while fading in, 0 when no
    // fade runs.
    std::atomic<int32_t> faderate{0};
    // The whole level 0..127 that a fade in climbs back to.
    std::atomic<int32_t> levelbyte{0};
    std::atomic<int32_t> external{0};
    int32_t fadetarget = 0;
    // Phase 0 rises after an event and phase 1 falls back to the loud band; after that 2 (towards
    // quiet) and 3 (towards loud) alternate. Phases 1 and 3 subtract the rate, 0 and 2 add it.
    int32_t intensity = 0, target = 0, rate = 0, phase = 0, event = 0;
    int32_t smoothed = 0;
    int32_t combined = 0;
    int32_t oneshot = -1, oneshothandle = -1;  // the one-shot last started and its sound
};

Ambience amb;

int32_t s16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
// The top byte is shifted as unsigned, since shifting it into the sign bit of an int could
// overflow.
int32_t s32(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
// n has to be 0..15: sixteen entries of 16 bytes from offset 40 end at 296, where the curve
// offsets begin.
const uint8_t* eventat(int32_t n) { return amb.record + AMB_REC_EVENTS + 16 * n; }
bool started() { return AUD_engine().started != 0; }
int32_t curvevalue(const int8_t* curve, int32_t m) { return std::clamp<int32_t>(curve[m], 0, 127); }

// A band target: base + rand(spread) kept to 0..511, as 16.16.
int32_t bandtarget(int32_t baseoffset, int32_t spreadoffset) {
    // The draw goes both ways: base 100 with spread 20 gives 80..119.
    const int32_t t = s16(amb.record + baseoffset) + AUD_randrange(s16(amb.record + spreadoffset));
    return std::clamp(t, 0, 511) << 16;
}
// Ticks of a band's stretch: base + rand(spread), at least 1.
int32_t bandticks(int32_t baseoffset, int32_t spreadoffset) {
    // Summed in 64 bits so that a large base cannot overflow. The lower limit of 1 also keeps
    // stepover from dividing by zero.
    const int64_t t = int64_t{s32(amb.record + baseoffset)} + AUD_randrange(s32(amb.record + spreadoffset));
    return static_cast<int32_t>(std::clamp<int64_t>(t, 1, INT32_MAX));
}
// The signed step that carries the intensity to the target over ticks (never 0 while they differ).
int32_t stepover(int32_t ticks) {
    // Ten units (655360) over 1000 ticks give 655 a tick, so the target is met on tick 1001. A
    // distance smaller than the tick count would truncate to 0 and never arrive, hence the step of
    // 1.
    int32_t r = (amb.target - amb.intensity) / ticks;
    if (r == 0 && amb.target != amb.intensity) r = amb.target > amb.intensity ? 1 : -1;
    return r;
}

void stoplayers() {
    for (int32_t& h : amb.layers) {
        if (h >= 0) AUD_stopsound(h);
        h = -1;
    }
}

// Every layer with a sound starts at volume 0; the count runs to one past the last that started.
void startlayers() {
    amb.layercount = 0;
    for (int32_t i = 0; i < AMB_LAYERS; ++i) {
        // 255 lies outside the 0..127 that a curve or volume can give, so the first tick always
        // sends both values.
        amb.lastvolume[i] = amb.lastbend[i] = 255;
        amb.layers[i] = -1;
        // A negative byte marks a layer without a sound.
        const int32_t sound = static_cast<int8_t>(amb.record[AMB_REC_LAYERS + i]);
        if (sound < 0) continue;
        VoiceParams p;
        AUD_initvoiceparams(&p);
        p.level = 0;
        const int32_t handle = AUD_playbanksound(amb.bank, sound, &p);
        if (handle < 0) continue;
        amb.layers[i] = handle;
        amb.layercount = i + 1;
    }
}

// Moves the intensity one tick and, on reaching the target, lands exactly on it and picks the next
// target, rate and phase.
void wander() {
    const int32_t before = amb.intensity;
    // 64 bits, because an event may set a rate near the int32 limit and the sum would overflow
    // before the clamp.
    const int64_t step = amb.phase == 0 || amb.phase == 2 ? int64_t{amb.rate} : -int64_t{amb.rate};
    amb.intensity = static_cast<int32_t>(std::clamp<int64_t>(before + step, 0, TOP));
    bool reached;
    if (amb.phase == 0) reached = amb.intensity >= amb.target;
    else if (amb.phase == 1) reached = amb.intensity <= amb.target;
    else reached = (before <= amb.target && amb.intensity >= amb.target) || (before >= amb.target && amb.intensity <= amb.target);
    if (!reached) return;
    amb.intensity = amb.target;
    switch (amb.phase) {
    case 0: {
        amb.target = bandtarget(AMB_REC_LOUDBASE, AMB_REC_LOUDSPREAD);
        // If the loud target is not below the peak, a distance of one unit stands in. The next
        // tick then finds the phase 1 test already true and puts the intensity straight on the
        // target.
        const int32_t distance = amb.target < amb.intensity ? amb.intensity - amb.target : 65536;
        // The field times 33/65536 is the number of ticks for the fall: 200000 gives 100, so a
        // drop of 100 units runs at one unit a tick.
        const int64_t divisor = std::max<int64_t>(1, (int64_t{s32(eventat(amb.event) + AMB_EV_FALL)} * 33) >> 16);
        amb.rate = static_cast<int32_t>(std::max<int64_t>(1, distance / divisor));
        amb.phase = 1;
        break;
    }
    case 1:
    case 3:
        amb.target = bandtarget(AMB_REC_QUIETBASE, AMB_REC_QUIETSPREAD);
        amb.rate = stepover(bandticks(AMB_REC_QUIETTIME, AMB_REC_QUIETTIMESPREAD));
        amb.phase = 2;
        break;
    default:
        amb.target = bandtarget(AMB_REC_LOUDBASE, AMB_REC_LOUDSPREAD);
        // Negated because phase 3 subtracts the rate; the two signs cancel and the intensity still
        // heads for the target.
        amb.rate = -stepover(bandticks(AMB_REC_LOUDTIME, AMB_REC_LOUDTIMESPREAD));
        amb.phase = 3;
        break;
    }
}

// The engine tick hook (service thread, engine lock held).
void tick() {
    if (amb.state != AMB_PLAYING && amb.state != AMB_FADING) return;
    const int32_t faderate = amb.faderate.load();
    if (faderate != 0) {
        const int32_t level = amb.level.load() + faderate;
        if (faderate < 0 && level <= amb.fadetarget) {
            amb.level = amb.fadetarget;
            amb.faderate = 0;
            // The layers are really stopped at the end of a fade out, so AMB_fadein has to start
            // them again from this state.
            stoplayers();
            amb.state = AMB_FADED;
            return;
        }
        if (faderate > 0 && level >= amb.fadetarget) {
            amb.level = amb.fadetarget;
            amb.faderate = 0;
        } else {
            amb.level = level;
        }
    }
    const int32_t external = amb.external.load();
    // The outside value is followed by 4 a tick, so a jump from 0 to 100 takes 25 ticks; a gap
    // under 4 is closed at once to avoid swinging around the value.
    if (std::abs(external - amb.smoothed) < 4) amb.smoothed = external;
    else amb.smoothed += external > amb.smoothed ? 4 : -4;
    wander();
    // With both weights at 256, an outside value of 300 and an intensity of 200 mix to 250.
    amb.combined = std::clamp((amb.we * amb.smoothed + amb.wi * (amb.intensity >> 16)) >> 9, 0, 511);
    const int64_t level = amb.level.load();
    for (int32_t i = 0; i < amb.layercount; ++i) {
        if (amb.layers[i] < 0) continue;
        const int32_t b = curvevalue(amb.bendcurve[i], amb.combined);
        if (b != amb.lastbend[i]) {
            AUD_applysoundbend(amb.layers[i], b);
            amb.lastbend[i] = b;
        }
        // The shift drops the level's 16 fraction bits and divides by 128, so a full curve value
        // at full level gives 126.
        const int32_t v = static_cast<int32_t>((curvevalue(amb.volumecurve[i], amb.combined) * level) >> 23);
        if (v != amb.lastvolume[i]) {
            AUD_applysoundvolume(amb.layers[i], v);
            amb.lastvolume[i] = v;
        }
    }
}

void restartwander() {
    // With intensity and target both 0, phase 1 counts as reached on the first tick, which then
    // draws a quiet target.
    amb.phase = 1;
    amb.intensity = amb.target = amb.rate = 0;
    amb.smoothed = 0;
    amb.faderate = 0;
}

}  // namespace

int32_t AMB_open(int32_t bank, const uint8_t* record, int32_t size) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    if (!record || size < AMB_RECORDSIZE) return AUD_ERR_GENERAL;
    // Curves are found from the offsets each time; the record is never written.
    const int8_t* curves[2 * AMB_LAYERS];
    // All sixteen offsets are checked before any state changes, so a bad record leaves an earlier
    // one attached. Each offset counts from its own field: 64 stored at 296 points to 360, just
    // past the header.
    for (int32_t i = 0; i < 2 * AMB_LAYERS; ++i) {
        const int64_t at = AMB_REC_VOLUMECURVES + 4 * i;
        const int64_t start = at + s32(record + at);
        if (start < 0 || start + CURVEBYTES > size) return AUD_ERR_GENERAL;
        curves[i] = reinterpret_cast<const int8_t*>(record + start);
    }
    // Closing also removes the tick hook, so opening again does not leave it in the table twice.
    if (amb.state != AMB_CLOSED) AMB_close();
    AUD_lock();
    amb.record = record;
    amb.bank = bank;
    for (int32_t i = 0; i < AMB_LAYERS; ++i) {
        amb.volumecurve[i] = curves[i];
        amb.bendcurve[i] = curves[AMB_LAYERS + i];
        amb.layers[i] = -1;
    }
    amb.layercount = 0;
    const int32_t percent = std::clamp<int32_t>(static_cast<int8_t>(record[AMB_REC_EXTWEIGHT]), 0, 100);
    amb.we = percent * 512 / 100;
    amb.wi = 512 - amb.we;
    amb.state = AMB_OPEN;
    AUD_addtickhook(tick);
    // Lets AUD_stop close the ambience without knowing this module.
    AUD_engine().stopambience = [] { AMB_close(); };
    AUD_unlock();
    return 0;
}

int32_t AMB_start(int32_t level) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    if (amb.state == AMB_CLOSED) return AUD_ERR_STATE;
    AUD_lock();
    stoplayers();
    restartwander();
    AMB_setlevel(level);
    startlayers();
    amb.state = AMB_PLAYING;
    AUD_unlock();
    // Comes after the state change because events are refused unless playing. The result is
    // dropped, so a negative byte simply means no opening event.
    AMB_event(static_cast<int8_t>(amb.record[AMB_REC_STARTEVENT]));
    return 0;
}

int32_t AMB_event(int32_t n) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    if (n < 0 || n >= AMB_EVENTS) return AUD_ERR_BADHANDLE;
    if (amb.state != AMB_PLAYING) return AUD_ERR_STATE;
    const uint8_t* e = eventat(n);
    if (e[AMB_EV_DEFINED] == 0) return AUD_ERR_BADHANDLE;
    AUD_lock();
    const int32_t limit = std::clamp(s16(e + AMB_EV_LIMIT), 0, 511) << 16;
    // An event can only raise the intensity: from 200, a rise of 100 with limit 250 aims at 250,
    // and at 250 or above nothing changes.
    if (amb.intensity < limit) {
        const int64_t rise = std::max(0, s16(e + AMB_EV_RISE));
        amb.target = static_cast<int32_t>(std::min<int64_t>(amb.intensity + (rise << 16), limit));
        amb.rate = std::max(1, s32(e + AMB_EV_RATE));
        amb.phase = 0;
        amb.event = n;
    }
    const int32_t oneshot = static_cast<int8_t>(e[AMB_EV_ONESHOT]);
    // Events come in bursts (every step of a tackle): a one-shot still sounding is not started
    // again on top of itself, which would stack copies into a clipping roar.
    const bool sounding = oneshot == amb.oneshot && amb.oneshothandle >= 0 && AUD_sounddone(amb.oneshothandle) == 0;
    if (oneshot >= 0 && !sounding) {
        VoiceParams p;
        AUD_initvoiceparams(&p);
        p.level = static_cast<uint8_t>(std::clamp(amb.level.load() >> 16, 0, 127));
        p.pan = 64;
        // Only the last one-shot is remembered, so a different one may sound over it. If the start
        // fails, the negative handle counts as not sounding and the next event tries again.
        amb.oneshot = oneshot;
        amb.oneshothandle = AUD_playbanksound(amb.bank, oneshot, &p);
    }
    AUD_unlock();
    return 0;
}

int32_t AMB_setvalue(int32_t value) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    amb.external = std::clamp(value, 0, 511);
    return 0;
}

int32_t AMB_setlevel(int32_t level) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    if (amb.state == AMB_FADED) return 0;
    level = std::clamp(level, 0, 127);
    amb.level = level << 16;
    amb.levelbyte = level;
    // A level set by hand cancels a running fade.
    amb.faderate = 0;
    return 0;
}

int32_t AMB_fadeout(int32_t ticks) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    ticks = std::max(ticks, 1);
    AUD_lock();
    const int32_t level = amb.level.load();
    // During a fade in, the level it was heading for is kept, not the one reached: at 40 on the
    // way to 100, 100 is saved.
    amb.levelbyte = (amb.faderate.load() != 0 ? amb.fadetarget : level) >> 16;
    amb.fadetarget = 0;
    // At least one step, so a silent crowd still ends its fade.
    amb.faderate = -std::max(1, level / ticks);
    amb.state = AMB_FADING;
    AUD_unlock();
    return 0;
}

int32_t AMB_fadein(int32_t ticks) {
    if (!started()) return AUD_ERR_NOTSTARTED;
    ticks = std::max(ticks, 1);
    AUD_lock();
    const int32_t byte = amb.levelbyte.load();
    amb.fadetarget = byte << 16;
    amb.faderate = (byte << 16) / ticks;
    // If the fade out had not finished, the layers are still sounding and the level turns round
    // from where it is.
    if (amb.state == AMB_FADED) startlayers();
    amb.state = AMB_PLAYING;
    AUD_unlock();
    return 0;
}

int32_t AMB_stop() {
    if (!started()) return AUD_ERR_NOTSTARTED;
    if (amb.state == AMB_CLOSED || amb.state == AMB_OPEN) return AUD_ERR_STATE;
    AUD_lock();
    stoplayers();
    // Back to open, not closed: record and tick hook stay, so AMB_start can follow directly.
    amb.state = AMB_OPEN;
    AUD_unlock();
    return 0;
}

int32_t AMB_close() {
    if (!started()) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    // AMB_stop takes the lock again inside this one, which works because the engine lock is
    // recursive.
    if (amb.state != AMB_CLOSED && amb.state != AMB_OPEN) AMB_stop();
    AUD_removetickhook(tick);
    amb.state = AMB_CLOSED;
    amb.record = nullptr;
    AUD_engine().stopambience = nullptr;
    AUD_unlock();
    return 0;
}

AmbView AMB_view() {
    AUD_lock();
    AmbView v{};
    v.state = amb.state;
    v.phase = amb.phase;
    v.intensity = amb.intensity;
    v.target = amb.target;
    v.rate = amb.rate;
    v.level = amb.level;
    v.faderate = amb.faderate;
    v.fadetarget = amb.fadetarget;
    v.levelbyte = amb.levelbyte;
    v.combined = amb.combined;
    v.smoothed = amb.smoothed;
    v.event = amb.event;
    v.layercount = amb.layercount;
    for (int32_t i = 0; i < AMB_LAYERS; ++i) {
        v.layers[i] = amb.layers[i];
        v.lastvolume[i] = amb.lastvolume[i];
        v.lastbend[i] = amb.lastbend[i];
    }
    v.we = amb.we;
    v.wi = amb.wi;
    AUD_unlock();
    return v;
}

void AMB_setwander(int32_t phase, int32_t intensity, int32_t target, int32_t rate) {
    AUD_lock();
    amb.phase = phase & 3;
    amb.intensity = std::clamp(intensity, 0, TOP);
    amb.target = std::clamp(target, 0, TOP);
    amb.rate = rate;
    AUD_unlock();
}
