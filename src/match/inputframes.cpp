#include "match/inputframes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/mainloop.h"
#include "match/gameloop.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "platform/clock.h"
#include "presentation/cameras.h"

InputRing inputring;

// What the sampler may know of the match, published by the game thread.
enum : uint32_t { SAMPLE_INMATCH = 1, SAMPLE_AIMING = 2, SAMPLE_PLAYCALL = 4, SAMPLE_NETPLAY = 8 };
static std::atomic<uint32_t> publishedbits{0};
static std::atomic<uint32_t> publishedcounter{0};
static std::atomic<uint8_t> publishedfacing{0};   // CAM_facingcode of the main camera

static constexpr uint32_t NETWAIT = 10;          // network: the sampler's sleep between looks
static constexpr uint32_t NETWAITPCALL = 50;     // ... while the play-calling screen is up
static constexpr uint32_t NEARSTEP = 10;         // local: a newest frame this close to the step is fresh
static constexpr uint32_t STALEFRAME = 33;       // local: older than this (against now) is sampled anew
static constexpr uint32_t FIRSTSAMPLEDFRAME = 10;  // framecounter must pass 9 before sampling

static uint32_t livebits()
{
    uint32_t bits = 0;
    if (currentmode == GAME_framecallback)
        bits |= SAMPLE_INMATCH;
    if (PlayFlags & PLAYFLAG_AIMING)
        bits |= SAMPLE_AIMING;
    if (pcallscreen)
        bits |= SAMPLE_PLAYCALL;
    if (lockstep.session && lockstep.session())
        bits |= SAMPLE_NETPLAY;
    return bits;
}

void GAME_publishsampler()
{
    publishedbits.store(livebits(), std::memory_order_relaxed);
    publishedcounter.store(framecounter, std::memory_order_relaxed);
    publishedfacing.store(CAM_facingcode(), std::memory_order_relaxed);
}

void GAME_unpublishsampler()
{
    publishedbits.store(0, std::memory_order_relaxed);
    publishedcounter.store(0, std::memory_order_relaxed);
    publishedfacing.store(0, std::memory_order_relaxed);
}

static uint32_t nextindex(uint32_t index) { return (index + 1) % INPUTRING_FRAMES; }
static uint32_t previndex(uint32_t index) { return (index + INPUTRING_FRAMES - 1) % INPUTRING_FRAMES; }
// "a is older than b" on the wrapping millisecond count.
static bool olderthan(uint32_t a, uint32_t b) { return !PLAT_timereached(a, b); }

// Reads the controllers into the slot written next, stamped now, and advances the write index.
static void sampleinto(uint32_t now)
{
    InputFrame& frame = inputring.frames[inputring.writeindex];
    JOY_readall(frame.inputs);
    frame.capture = now;
    frame.applied = 0;
    inputring.writeindex = nextindex(inputring.writeindex);
}

static uint32_t samplelocal(uint32_t now, uint32_t bits)
{
    if (bits & SAMPLE_PLAYCALL)
        return INPUT_PCALLWAIT;
    uint32_t elapsed = now - inputring.frames[previndex(inputring.writeindex)].capture;
    if (elapsed < INPUT_MINGAP)
        return INPUT_PERIOD - elapsed;
    sampleinto(now);
    return INPUT_PERIOD;
}

static uint32_t samplenetwork(uint32_t now, uint32_t bits)
{
    if (inputring.available < INPUTRING_FRAMES && lockstep.recvinput) {
        // The peer's frame lands in the slot written next; controllers not listed read as idle on
        // both machines alike.
        InputFrame& frame = inputring.frames[inputring.writeindex];
        std::memset(frame.inputs, 0, sizeof frame.inputs);
        if (lockstep.recvinput(ctrlactive, frame.inputs)) {
            frame.capture = now;
            inputring.writeindex = nextindex(inputring.writeindex);
            inputring.available++;
            inputring.inflight--;
        }
    }
    if (bits & SAMPLE_AIMING) {
        CtrlInput scratch[MATCH_CONTROLLERS] = {};
        JOY_readall(scratch, false);
    }
    if (inputring.inflight < inputring.window) {
        int32_t target = int32_t((now - inputring.lastapply + 133) / INPUT_PERIOD) + 1;
        target = std::min(target, inputring.inputdelay + 3);
        if (bits & SAMPLE_PLAYCALL)
            target = 2;
        if (inputring.available < target) {
            int32_t wait = lockstep.pace(now, inputring.nextsample, INPUT_PERIOD, 0);
            if (wait < 0)
                return uint32_t(-wait);
            inputring.nextsample += uint32_t(wait);
            CtrlInput sampled[MATCH_CONTROLLERS] = {};
            JOY_readall(sampled);
            // Each record carries this machine's camera facing: both machines turn its stick by it.
            const uint8_t facing = publishedfacing.load(std::memory_order_relaxed);
            for (int c = 0; c < MATCH_CONTROLLERS; c++) {
                if (!controllerisremote(c)) {
                    sampled[c].analog = 0;
                    sampled[c].spare = facing;
                }
            }
            lockstep.sendinput(ctrlactive, sampled);
            inputring.inflight++;
            return NETWAIT;
        }
    }
    return bits & SAMPLE_PLAYCALL ? NETWAITPCALL : NETWAIT;
}

uint32_t GAME_sampleinput(uint32_t now)
{
    uint32_t bits = publishedbits.load(std::memory_order_relaxed);
    if (inputring.nextsample == 0 || !(bits & SAMPLE_INMATCH) ||
        publishedcounter.load(std::memory_order_relaxed) < FIRSTSAMPLEDFRAME)
        return INPUT_PERIOD;
    return bits & SAMPLE_NETPLAY ? samplenetwork(now, bits) : samplelocal(now, bits);
}

static int32_t applynetwork(uint32_t now)
{
    if (inputring.available <= 0) {
        samplenetwork(now, livebits());
        if (inputring.available <= 0)
            return 0;
    }
    uint32_t index = (inputring.writeindex + INPUTRING_FRAMES - uint32_t(inputring.available)) % INPUTRING_FRAMES;
    JOY_applyframe(inputring.frames[index].inputs);
    inputring.available--;
    return 1;
}

static int32_t applylocal(uint32_t now, uint32_t t)
{
    uint32_t steptime = now - t;
    if (inputring.nextsample && olderthan(steptime, inputring.nextsample))
        steptime = inputring.nextsample;
    uint32_t chosen = previndex(inputring.writeindex);
    const InputFrame* frames = inputring.frames;
    if (olderthan(steptime, frames[chosen].capture)) {
        // Walk back to the newest frame not newer than the step (the oldest one at most), then take
        // the nearer of it and the next newer one.
        uint32_t older = chosen;
        while (older != inputring.writeindex && olderthan(steptime, frames[older].capture))
            older = previndex(older);
        uint32_t newer = nextindex(older);
        uint32_t midpoint = frames[older].capture + (frames[newer].capture - frames[older].capture) / 2;
        chosen = olderthan(steptime, midpoint) ? older : newer;
    } else if (steptime - frames[chosen].capture > NEARSTEP && now - frames[chosen].capture > STALEFRAME) {
        sampleinto(now);
        chosen = previndex(inputring.writeindex);
    }
    // A masked button is down only in the frame that sampled its press: the presses of the frames
    // passed over since the last step come along, and a frame taken again brings none.
    InputFrame step = frames[chosen];
    const uint32_t presses = controllermask << 16 | controllermask >> 16;   // in frame form
    if (step.applied) {
        for (CtrlInput& input : step.inputs)
            input.buttons &= ~presses;
    } else {
        for (uint32_t older = chosen; older != inputring.writeindex;) {
            older = previndex(older);
            InputFrame& passed = inputring.frames[older];
            if (passed.applied)
                break;
            passed.applied = 1;
            for (int c = 0; c < MATCH_CONTROLLERS; c++)
                step.inputs[c].buttons |= passed.inputs[c].buttons & presses;
        }
    }
    inputring.frames[chosen].applied = 1;
    JOY_applyframe(step.inputs);
    inputring.nextsample = steptime;
    return 1;
}

int32_t GAME_applyinput(uint32_t t)
{
    APP_periodiclock(false);
    uint32_t now = PLAT_millis();
    inputring.lastapply = now;
    int32_t applied = livebits() & SAMPLE_NETPLAY ? applynetwork(now) : applylocal(now, t);
    APP_periodiclock(true);
    return applied;
}

int32_t GAME_framesavailable()
{
    APP_periodiclock(false);
    int32_t available = inputring.available;
    APP_periodiclock(true);
    return available;
}

void GAME_inputcontrol(uint32_t tag)
{
    APP_periodiclock(false);
    switch (tag) {
    case INPUTTAG_CLEAR:
        std::memset(inputring.frames, 0, sizeof inputring.frames);
        inputring.writeindex = 0;
        inputring.available = 0;
        inputring.inflight = 0;
        if (lockstep.resetlockstep)
            lockstep.resetlockstep();
        break;
    case INPUTTAG_PAUSE:
        inputring.nextsample = 0;
        break;
    case INPUTTAG_RESUME:
        if (inputring.nextsample == 0)
            inputring.nextsample = PLAT_millis();
        break;
    default:
        break;
    }
    APP_periodiclock(true);
}

void GAME_inputclear()
{
    APP_periodiclock(false);
    inputring.nextsample = 0;
    APP_periodiclock(true);
    GAME_inputcontrol(INPUTTAG_CLEAR);
}

void GAME_inputrestart()
{
    GAME_inputclear();
    APP_periodiclock(false);
    inputring.nextsample = PLAT_millis();
    APP_periodiclock(true);
}
