#include "engine/environment.h"

#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/random.h"

#include <algorithm>
#include <cstring>

EnvConditions envconditions;

// The values the record started with: the wind drifts around the start speed, the temperature moves
// from its start towards the target.
static EnvConditions envstart;

// A drift draw on the tracked stream; the location text is part of what both machines compare.
static int32_t envdraw(uint32_t n, const char* where) { return static_cast<int32_t>(RAND_range(0, n, where)); }

void ENV_set(const EnvConditions* record) {
    if (!record) return;
    std::memcpy(&envconditions, record, sizeof(EnvConditions));
    std::memcpy(&envstart, record, sizeof(EnvConditions));
    envconditions.frames = 0;
    envstart.frames = 0;
}

// The fog level follows the temperature, reaching its value for the temperature by the end of the
// minute.
static void fogstep() {
    int32_t t = envconditions.temperature;
    if (t > 80) {
        envconditions.foglevel = 0;
        return;
    }
    if (t <= 0) {
        envconditions.foglevel = 255;
        return;
    }
    // Past the 60th second the minute's approach is over (the divisor would be 0 or negative and
    // push the level away from its target).
    int32_t left = 60 - envconditions.seconds;
    if (left <= 0) return;
    int32_t fog = envconditions.foglevel;
    fog += ((80 - t) * 102 / 32 - fog) / left;
    envconditions.foglevel = static_cast<uint8_t>(fog);
}

// The wind speed walks around its start value within a third of it (at least 66 units) either way.
static void windstep() {
    int32_t s0 = envstart.windspeed;
    int32_t a = std::max(s0 / 3, 66);
    int32_t d1 = envdraw(static_cast<uint32_t>(a / 8), "Envmgr (850)");
    int32_t d2 = envdraw(static_cast<uint32_t>(a / 8), "Envmgr (851)");
    // Wide arithmetic: the bounds of a start speed near either end of the 16-bit range must not wrap.
    int32_t speed = envconditions.windspeed + (a / 16) * 2 - d1 - d2;
    speed = std::max(speed, 10);
    if (speed > s0 + a) speed = s0 + a - envdraw(20, "Envmgr (863)");
    if (speed < s0 - a) speed = envdraw(20, "Envmgr (868)") + s0 - a;
    envconditions.windspeed = static_cast<uint16_t>(std::clamp(speed, 0, 0xFFFF));
}

// The precipitation walks by the sum of four draws; the ground dries (wetness halves) while it stays
// at or below the midpoint and soaks up the excess above it.
static void precipitationstep() {
    uint32_t n = envconditions.precipstep;
    int32_t delta = envdraw(n, "Envmgr (735)");
    delta += envdraw(n, "Envmgr (734)");
    delta += envdraw(n, "Envmgr (733)");
    delta += envdraw(n, "Envmgr (732)");
    delta += 2 - 2 * static_cast<int32_t>(n);
    int32_t p = envconditions.precipitation + delta;
    int32_t wetness = envconditions.wetness;
    if (p >= 256) {
        p = 255;
    } else if (p < 0) {
        p = 0;
        wetness /= 2;
    } else if (p <= 128) {
        wetness /= 2;
    }
    if (p > 128) wetness = p + wetness / 2 - 128;
    envconditions.precipitation = static_cast<uint8_t>(p);
    envconditions.wetness = static_cast<uint8_t>(wetness);
}

// The temperature drifts from its start towards the target, half a degree a minute on average, and
// never passes it. Temperatures are signed: a frosty start is below 0, not above 127.
static void temperaturestep() {
    int32_t target = envconditions.targettemperature;
    int32_t start = envstart.temperature;
    int32_t d = envdraw(2, "Envmgr (662)");
    d += envdraw(2, "Envmgr (661)");
    d += envdraw(2, "Envmgr (661)");
    d -= 1;
    if (start >= target) d = -d;
    int32_t t = std::clamp(envconditions.temperature + d, 0, 127);
    if ((start < target && t > target) || (start >= target && t < target)) t = target;
    envconditions.temperature = static_cast<int8_t>(t);
}

void ENV_tick() {
    // Counted wide and worked off whole seconds at a time, so a long frame neither wraps the byte nor
    // leaves the clock behind.
    int32_t frames = envconditions.frames + std::max(frameticks, 0);
    while (frames >= 60) {
        frames -= 60;
        envconditions.seconds = static_cast<uint8_t>(envconditions.seconds + 1);
        fogstep();
        windstep();
        if (envconditions.seconds > 60) {
            envconditions.seconds = static_cast<uint8_t>(envconditions.seconds - 60);
            envconditions.minutes = static_cast<uint8_t>(envconditions.minutes + 1);
            precipitationstep();
            temperaturestep();
            if (envconditions.minutes > 60) {
                envconditions.minutes = static_cast<uint8_t>(envconditions.minutes - 60);
                envconditions.hours = static_cast<uint8_t>(envconditions.hours + 1);
            }
        }
    }
    envconditions.frames = static_cast<uint8_t>(frames);
}

const EnvLight* ENV_get() { return &envconditions.light; }

void ENV_getbyte(uint8_t* out) {
    if (out) *out = envconditions.wetness;
}

void ENV_setlightangle(int32_t angle) {
    envconditions.light.lightsin = FIX_sin(angle);
    envconditions.light.lightcos = FIX_cos(angle);
}

void ENV_setlightscale(uint32_t word) { envconditions.light.lightword = word; }

void ENV_setlightlevel(uint8_t level) { envconditions.light.lightlevel = level; }

void ENV_setambient(uint8_t red, uint8_t green, uint8_t blue) {
    envconditions.light.ambient[0] = red;
    envconditions.light.ambient[1] = green;
    envconditions.light.ambient[2] = blue;
}
