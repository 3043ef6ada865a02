/*
 * Owns the single engine state and its lock, and takes the engine from configuration through start
 * to shutdown. The configuration is filled once from the driver, clamped, and frozen in its driver
 * part while the engine runs. Starting carves voices and bank slots from the caller's heap and
 * then starts the driver; a thread or a driven clock runs service passes under the lock from then
 * on. Other modules join in through tick hooks, pass hooks and the stop callbacks, which AUD_stop
 * runs before it ends the passes and frees the memory.
 */
#include "audio/audioengine.h"

#include "audio/output.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/reverb.h"
#include "audio/voices.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

static AudEngine engine;
// Recursive because callbacks run with it held and lock again: AUD_stop calls the ambience's
// close, which takes it twice more.
static std::recursive_mutex enginelock;
static bool configured;        // the first AUD_getconfig has run
// Not cleared by AUD_enginereset, so the system task is not added a second time.
static bool passrunneradded;

static constexpr uint32_t RANDOMSTART[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
static uint32_t randomwords[6] = {RANDOMSTART[0], RANDOMSTART[1], RANDOMSTART[2],
                                  RANDOMSTART[3], RANDOMSTART[4], RANDOMSTART[5]};  // never reseeded

// The sound interface's heap block for AUD_startflags.
static constexpr int32_t STARTFLAGS_HEAP = 204800;
alignas(16) static uint8_t startflagsheap[STARTFLAGS_HEAP];

AudEngine& AUD_engine() { return engine; }

// The driver settings are copied as one run of bytes inside AudConfig, so a field moved into or
// out of that run changes what a running engine freezes.
static uint8_t* driverblock(AudConfig& config) { return reinterpret_cast<uint8_t*>(&config) + AUD_DRIVERBLOCK_START; }
static const uint8_t* driverblock(const AudConfig& config) {
    return reinterpret_cast<const uint8_t*>(&config) + AUD_DRIVERBLOCK_START;
}
static void savedriver() { std::memcpy(engine.saveddriver, driverblock(engine.config), AUD_DRIVERBLOCK_SIZE); }

int32_t AUD_getconfig(AudConfig* out) {
    int32_t result = 0;
    if (!configured) {
        // Set before the query, so a failed query is not repeated: later calls return 0 with the
        // configuration as it stands.
        configured = true;
        // The query works on a copy, so a failure leaves the driver settings as they were.
        AudConfig filled = engine.config;
        result = AUD_driverdefaults(&filled);
        if (result >= 0) engine.config = filled;
        engine.config.bankslots = 16;
        savedriver();
    }
    if (out) *out = engine.config;
    return result;
}

void AUD_driverclamp() {
    AudConfig& c = engine.config;
    // A running engine keeps the settings it started with: the block just written is replaced by
    // the saved one.
    if (engine.started) {
        std::memcpy(driverblock(c), engine.saveddriver, AUD_DRIVERBLOCK_SIZE);
        return;
    }
    c.outputchannels = std::min(std::max(c.outputchannels, c.minchannels), c.maxchannels);
    if (!c.fourspeaker && c.outputchannels > 2) c.outputchannels = 2;
    c.outputrate = std::min(std::max(c.outputrate, c.minrate), c.maxrate);
    c.voicecount = std::min(c.voicecount, c.maxvoices);
    if (!c.hw3dbuffers) c.hardwarevoices = 0;
    if (!c.effectsupport) c.useeffects = 0;
    // Four speakers need more than 4 hardware buffers; with exactly 4 the option is still cleared.
    if (c.hw3dbuffers <= 4) c.fourspeaker = 0;
    c.serviceperiod = std::clamp<uint8_t>(c.serviceperiod, 1, 200);
}

int32_t AUD_setconfig(const AudConfig* in) {
    if (!in) return -1;
    // Under the lock: a running engine's service pass reads the configuration.
    AUD_lock();
    std::memcpy(driverblock(engine.config), driverblock(*in), AUD_DRIVERBLOCK_SIZE);
    engine.config.streamgate = in->streamgate;
    engine.config.reservedword = in->reservedword;
    AUD_driverclamp();
    // Saved after the clamp, so what a running engine restores is already within limits.
    savedriver();
    AUD_unlock();
    return 0;
}

static int32_t proceed() { return 0; }

// Runs the pass hooks on the game thread; they take the engine lock themselves.
static uint32_t runpasshooks(void*, uint32_t) {
    AudHook hooks[AUD_HOOKS];
    int32_t count;
    {
        std::lock_guard guard(enginelock);
        count = engine.passhookcount;
        // The table is copied and the lock released before the hooks run, so a hook may add or
        // remove hooks. One removed during the pass can still run once.
        std::copy_n(engine.passhooks, count, hooks);
    }
    for (int32_t i = 0; i < count; ++i) hooks[i]();
    return 0;
}

int32_t AUD_enablestreams() {
    engine.config.streamgate = proceed;
    if (!passrunneradded) {
        passrunneradded = true;
        addsystemtask(runpasshooks, 1, 1);
    }
    return 0;
}

static void setstreampan() {
    static constexpr uint16_t pans[4][4] = {
        {0, 0, 0, 0}, {0xC000, 0x4000, 0, 0}, {0xD555, 0x2AAA, 0x8000, 0}, {0xE000, 0x2000, 0xA000, 0x6000}};
    std::memcpy(engine.streampan, pans, sizeof pans);
    if (engine.config.outputchannels != 2) {
        engine.streampan[1][0] = 0xE000;
        engine.streampan[1][1] = 0x2000;
    }
}

int32_t AUD_start(void* heap, int32_t size) {
    // A second start succeeds without touching the heap it is given.
    if (engine.started) return 0;
    if (!heap || size < 64) return -1;
    std::memset(heap, 0, static_cast<size_t>(size));
    AUD_heapinit(heap, size);
    // The caller's block holds the voices and bank slots until AUD_stop, so it has to outlive the
    // engine.
    engine.heap = heap;
    // No voices means nothing has been configured yet, so the driver's defaults are fetched and
    // clamped here.
    if (engine.config.voicecount == 0) {
        AudConfig config;
        const int32_t result = AUD_getconfig(&config);
        if (result < 0) return result;
        AUD_setconfig(&config);
    }
    // A failed device query leaves no voices and no rate: nothing to run on.
    if (engine.config.voicecount == 0 || engine.config.outputrate == 0) return -10;
    engine.voices = static_cast<AudVoice*>(AUD_alloc(engine.config.voicecount * int32_t(sizeof(AudVoice))));
    engine.bankslots = static_cast<AudBankSlot*>(AUD_alloc(engine.config.bankslots * int32_t(sizeof(AudBankSlot))));
    if (!engine.voices || (engine.config.bankslots && !engine.bankslots)) {
        AUD_free(engine.voices);
        AUD_free(engine.bankslots);
        engine.voices = nullptr;
        engine.bankslots = nullptr;
        return -1;
    }
    // A tick routine set beforehand is kept; the voice tick is only the default.
    if (!engine.tickroutine) engine.tickroutine = AUD_voicetick;
    engine.tickcounter = 0;
    engine.mastervolume = 127;
    AUD_resetlinks();
    const int32_t result = AUD_driverstart();
    if (result < 0) {
        AUD_driverstop();
        return result;
    }
    engine.started = 1;
    setstreampan();
    AUD_buildpantable();
    return 0;
}

int32_t AUD_stop() {
    // The started flag stays set until the end, because callbacks such as AMB_close refuse to work
    // without it.
    if (!engine.started) return -10;
    AUD_lock();
    engine.channel0.mode = 0;
    engine.channel0.level = 0;
    AUD_reverbfree();
    if (engine.stopambience) engine.stopambience();
    if (engine.closestreams) engine.closestreams();
    if (engine.stopsongs) engine.stopsongs();
    AUD_stopall();
    if (engine.unloadbanks) engine.unloadbanks(-1);
    // Released before the driver stops: a service pass waiting for the lock could never finish,
    // and the wait for its thread would hang.
    AUD_unlock();
    AUD_driverstop();
    // Freed only once the passes have ended, since they use the voices.
    AUD_free(engine.voices);
    AUD_free(engine.bankslots);
    engine.voices = nullptr;
    engine.bankslots = nullptr;
    engine.started = 0;
    return AUD_heapuse();
}

int32_t AUD_getcaps() {
    AudConfig config;
    const int32_t result = AUD_getconfig(&config);
    if (result < 0) return result;
    return 0x3E0C | (config.hw3dbuffers ? 0x20000 : 0);
}

int32_t AUD_startflags(int32_t flags) {
    AudConfig config;
    const int32_t result = AUD_getconfig(&config);
    if (result < 0) return result;
    // Tested first because -1 has every flag bit set and would otherwise choose the highest rate.
    if (flags == -1) {
        config.outputchannels = 2;
        config.outputrate = 22050;
        config.fourspeaker = 0;
    } else {
        if (flags & 4) config.outputchannels = 1;
        if (flags & 8) config.outputchannels = 2;
        // The highest rate bit wins: 0x2800 gives 44100, not 22050.
        if (flags & 0x2000) config.outputrate = 44100;
        else if (flags & 0x1000) config.outputrate = 32000;
        else if (flags & 0x800) config.outputrate = 22050;
        else if (flags & 0x400) config.outputrate = 16000;
        else if (flags & 0x200) config.outputrate = 11025;
        if (flags & 0x20000) config.hardwarevoices = 1;
    }
    AUD_setconfig(&config);
    AUD_enablestreams();
    return AUD_start(startflagsheap, STARTFLAGS_HEAP);
}

void AUD_lock() {
    enginelock.lock();
    // Counted after locking, and uncounted before unlocking, so the lock itself protects the
    // depth.
    ++engine.lockdepth;
}

void AUD_unlock() {
    --engine.lockdepth;
    enginelock.unlock();
}

// Hook tables hold 6 entries; a seventh add is refused with -13.
static int32_t addhook(AudHook* table, uint8_t& count, AudHook routine) {
    // Duplicates are not looked for: a routine added twice runs twice and has to be removed twice.
    std::lock_guard guard(enginelock);
    if (count >= AUD_HOOKS) return -13;
    table[count++] = routine;
    return 0;
}

static int32_t removehook(AudHook* table, uint8_t& count, AudHook routine) {
    std::lock_guard guard(enginelock);
    for (int32_t i = 0; i < count; ++i) {
        if (table[i] != routine) continue;
        // The later entries move down, so the remaining hooks keep their order.
        std::copy(table + i + 1, table + count, table + i);
        table[--count] = nullptr;
        return 0;
    }
    return -8;
}

int32_t AUD_addtickhook(AudHook routine) { return addhook(engine.tickhooks, engine.tickhookcount, routine); }
int32_t AUD_removetickhook(AudHook routine) { return removehook(engine.tickhooks, engine.tickhookcount, routine); }
int32_t AUD_addpasshook(AudHook routine) { return addhook(engine.passhooks, engine.passhookcount, routine); }
int32_t AUD_removepasshook(AudHook routine) { return removehook(engine.passhooks, engine.passhookcount, routine); }

// Adds the six words into each other from the last to the first, passing a carry along, and then
// counts the whole row up by one.
uint32_t AUD_random() {
    uint32_t* w = randomwords;
    const uint32_t s = w[4] + w[5];
    uint32_t c = s < w[4] ? 1 : 0;
    w[4] = s;
    for (int32_t i = 3; i >= 1; --i) {
        const uint32_t old = w[i];
        w[i] = old + w[i + 1] + c;
        c = w[i] < old ? 1 : 0;
    }
    w[0] = w[0] + w[1] + c;
    // The increment moves to the next word only when one wraps: 0xFFFFFFFF in the last word
    // becomes 0 and the word before it goes up by one.
    for (int32_t i = 5; i >= 0; --i)
        if (++w[i] != 0) break;
    return w[0];
}

int32_t AUD_randrange(int32_t r) {
    r = std::clamp(r, 0, 65536);
    // Centres the draw on 0, so a range of 100 gives -100..99. The limit of 65536 keeps the
    // product within 2^30; a range of 0 gives 0 but still advances the generator.
    const int32_t v = static_cast<int32_t>(AUD_random() & 0x7FFF) - 0x4000;
    return (v * r) >> 14;
}

// ---- service pass and thread ----

void AUD_service() {
    AUD_lock();
    AUD_driverrefill();
    AUD_unlock();
}

// The first flag asks the thread to go on; the second is the thread's own word that it has not
// finished.
static std::atomic<bool> runflag, running;
static PlatThread* servicethread;
static bool ondriver;

// The service period as the thread started with it (a running engine keeps its driver settings).
static std::atomic<uint32_t> serviceperiod{10};
static uint32_t period() { return serviceperiod.load(); }

static uint32_t servicedriven(void*, uint32_t) {
    AUD_service();
    return period();
}

static uint32_t AUD_servicethread(void*) {
    PLAT_setthreadpriority(nullptr, PLAT_PRIORITY_HIGHEST);
    // On a virtual clock that tests move by hand, the thread's sleeps must not move it.
    const bool realsleep = PLAT_isvirtualclock() && !PLAT_isdrivenclock();
    while (runflag.load()) {
        AUD_service();
        if (realsleep) PLAT_realsleep(period());
        else PLAT_sleep(period());
    }
    running = false;
    return 0;
}

// Does nothing if passes already run. If the clock refuses the routine, an ordinary thread is
// started instead.
int32_t AUD_startthread() {
    if (running.load() || ondriver) return 0;
    serviceperiod = std::clamp<uint32_t>(engine.config.serviceperiod, 1, 200);
    // On a driven clock the pass is a clock routine, so it runs at the same virtual times every run.
    if (PLAT_isdrivenclock() && PLAT_addclockroutine(servicedriven, nullptr, period())) {
        ondriver = true;
        return 0;
    }
    // Both flags are set before the thread exists, or it could see a cleared flag and end at once.
    runflag = true;
    running = true;
    servicethread = PLAT_startthread(AUD_servicethread, nullptr);
    if (!servicethread) {
        runflag = false;
        running = false;
        return -1;
    }
    return 0;
}

// The caller must not hold the engine lock, because the thread may need it to finish its last
// pass.
void AUD_stopthread() {
    if (ondriver) {
        PLAT_removeclockroutine(servicedriven, nullptr);
        ondriver = false;
        return;
    }
    // Also covers a start that failed before there was a thread, where AUD_start still stops the
    // driver.
    if (!servicethread) return;
    runflag = false;
    while (running.load()) std::this_thread::yield();
    PLAT_jointhread(servicethread);
    servicethread = nullptr;
}

void AUD_enginereset() {
    // Stopping comes first, because the assignment below wipes the pointers and callbacks it
    // needs.
    if (engine.started) AUD_stop();
    engine = AudEngine{};
    configured = false;
    // Puts the generator back to its first state, so the draws after a reset repeat.
    std::copy_n(RANDOMSTART, 6, randomwords);
    PLAT_vsoundsetup(PlatVirtualSound{});
}
