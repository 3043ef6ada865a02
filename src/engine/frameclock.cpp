/*
 * Starts and stops the display, turns the millisecond clock into a count of 60 Hz frames, and
 * records when frames end. waitframe closes a frame: it reads the clock, services the music, flips
 * and stamps the time. The stamps feed a ring, which framerate and the on-screen meter read, and a
 * histogram, which frameintervals summarises. Calls into the renderer go through hardwareservices,
 * where an empty entry is skipped. inithardware resets the clock so that counting begins at the
 * first read after it.
 */
#include "engine/frameclock.h"
#include "engine/framepacing.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

int32_t frameticks;
uint32_t framelasttick;
int32_t clockframes;
uint8_t renderkind;
HardwareServices hardwareservices;

static int16_t displaywidth, displayheight;
static uint32_t clockbase;
// Held and unstarted are kept apart from the base: a tick count of 0 or 1 is a time like any other.
enum ClockState : uint8_t { CLOCK_UNSTARTED, CLOCK_RUNNING, CLOCK_HELD };
static ClockState clockstate;
static uint32_t framering[FRAMERING];
static uint32_t frameindex;  // 10 bits
static void* metertexture;

int setdisplaymode(int width, int height, int depth, uint32_t) {
    // The size is stored before the mode call, so screenwidth and screenheight report the
    // requested size even when this returns 0.
    displaywidth = static_cast<int16_t>(width);
    displayheight = static_cast<int16_t>(height);
    int ok = hardwareservices.setrendermode ? hardwareservices.setrendermode(width, height, depth) : 1;
    if (hardwareservices.settextscale) hardwareservices.settextscale(width);
    return ok != 0 ? 1 : 0;
}

int checkdisplaymode(int width, int height, int depth) {
    int ok = hardwareservices.checkrendermode ? hardwareservices.checkrendermode(width, height, depth) : 1;
    return ok != 0 ? 1 : 0;
}

int screenwidth() { return displaywidth; }
int screenheight() { return displayheight; }

// The accelerator back end clears its own frames; the software display and the second back end are
// cleared here.
void clearscreen(uint32_t colour) {
    if (renderkind == RENDERKIND_SOFTWARE && hardwareservices.displayclear) {
        hardwareservices.displayclear(colour & 0xFFFFFF);
    } else if (renderkind == RENDERKIND_DIRECT3D && hardwareservices.devicecolorfill) {
        // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8000 becomes 0xF800 | 0x400 =
        // 0xFC00.
        const uint32_t packed = (colour >> 8 & 0xF800) | (colour >> 5 & 0x7E0) | (colour >> 3 & 0x1F);
        hardwareservices.devicecolorfill(packed);
    }
}

uint32_t frameclock(uint8_t mode) {
    uint32_t now = PLAT_millis();
    if (mode & 0x80) {
        clockbase = FRAMECLOCK_HELD;
        clockstate = CLOCK_HELD;
    } else if (mode != 0) {
        // Rounding up makes the resumed clock read the same frame again: at frame 1 the base lies
        // 17 ms back and 17 * 3 / 50 is 1, where 16 ms would give 0.
        clockbase = now - (static_cast<uint32_t>(clockframes) * 50u + 2u) / 3u;
        clockstate = CLOCK_RUNNING;
    }
    if (clockstate != CLOCK_HELD) {
        if (clockstate == CLOCK_UNSTARTED) {
            clockbase = now;
            clockstate = CLOCK_RUNNING;
        }
        // Unsigned subtraction lets a wrap of the tick count cancel out, as long as three times
        // the elapsed time fits in 32 bits. 1000 ms gives 3000 / 50 = 60 frames.
        clockframes = static_cast<int32_t>((now * 3u - clockbase * 3u) / 50u);
    }
    return static_cast<uint32_t>(clockframes);
}

uint32_t readframeclock() { return frameclock(0); }
uint32_t frameclockbase() { return clockbase; }

// The interval histogram: one bucket a millisecond, the last for 250 ms and more.
static constexpr uint32_t INTERVALBUCKETS = 251;
static uint32_t intervalcounts[INTERVALBUCKETS];
static uint32_t intervalcount, intervallargest;
static double intervalsum, intervalsquares;
static bool intervalstarted;
static uint32_t intervallast;

void resetframeintervals() {
    std::fill(std::begin(intervalcounts), std::end(intervalcounts), 0u);
    intervalcount = intervallargest = 0;
    intervalsum = intervalsquares = 0;
    // Makes the next stamp a starting point alone, so the gap across a reset is not counted as an
    // interval.
    intervalstarted = false;
}

void noteframetime(uint32_t ms) {
    // The index moves before the write, so it rests on the newest stamp, where framerate starts.
    frameindex = (frameindex + 1) & (FRAMERING - 1);
    framering[frameindex] = ms;
    if (intervalstarted) {
        const uint32_t interval = ms - intervallast;
        // Long intervals share the last bucket, while the sums and the largest keep the true
        // length.
        intervalcounts[std::min(interval, INTERVALBUCKETS - 1)]++;
        intervalcount++;
        intervallargest = std::max(intervallargest, interval);
        intervalsum += interval;
        intervalsquares += double(interval) * interval;
    }
    intervalstarted = true;
    intervallast = ms;
}

FrameIntervals frameintervals() {
    FrameIntervals out{};
    out.count = intervalcount;
    if (!intervalcount) return out;
    out.mean = intervalsum / intervalcount;
    // Rounding can push the difference slightly below zero when the intervals are nearly equal,
    // and sqrt would then give NaN.
    out.deviation = std::sqrt(std::max(0.0, intervalsquares / intervalcount - out.mean * out.mean));
    out.largest = intervallargest;
    // The smallest interval with more than the given share of the intervals at or below it.
    auto percentile = [](uint32_t share) {
        // The rank wanted, rounded up: with 3 intervals the median needs (150 + 99) / 100 = 2, the
        // second smallest.
        const uint64_t need = (uint64_t(intervalcount) * share + 99) / 100;
        uint64_t seen = 0;
        for (uint32_t i = 0; i < INTERVALBUCKETS; i++) {
            seen += intervalcounts[i];
            if (seen >= need && seen > 0) return i;
        }
        return INTERVALBUCKETS - 1;
    };
    out.median = percentile(50);
    out.p95 = percentile(95);
    out.p99 = percentile(99);
    return out;
}

void waitframe() {
    readframeclock();
    if (hardwareservices.loopmusicfile) hardwareservices.loopmusicfile();
    if (hardwareservices.fliprender) hardwareservices.fliprender();
    // Stamped after the flip, so time spent inside it belongs to the frame that just ended.
    noteframetime(PLAT_millis());
}

static bool realtimeframes = false;

void setrealtimeframes(bool on) { realtimeframes = on; }

bool framespaced(bool windowed, bool virtualclock) { return windowed || (realtimeframes && !virtualclock); }

void paceframe(uint32_t target, uint32_t most) {
    if (clockstate == CLOCK_HELD) return;
    const uint32_t now = readframeclock();
    const int32_t ahead = static_cast<int32_t>(target - now);
    if (ahead <= 0 || static_cast<uint32_t>(ahead) > most) return;
    // The first millisecond of the target tick, rounded up as in frameclock: tick 4 is due 202 / 3
    // = 67 ms after the base.
    const uint32_t due = clockbase + (target * 50u + 2u) / 3u;
    const int32_t wait = static_cast<int32_t>(due - PLAT_millis());
    if (wait > 0) PLAT_sleep(static_cast<uint32_t>(wait));
}

// The ring holds 1024 stamps, so 1023 frames are the most it spans; 1024 would compare a stamp with
// itself.
double framerate(uint32_t n) {
    if (n == 0 || n >= FRAMERING) return 0;
    uint32_t t1 = framering[frameindex];
    // The mask wraps the step back: from index 3, ten frames earlier is slot 1017. Until n frames
    // have passed since startmeter, this is the start time it filled in.
    uint32_t t0 = framering[(frameindex - n) & (FRAMERING - 1)];
    int32_t span = static_cast<int32_t>(t1 - t0);
    if (span <= 0) return 1000;
    return n * 1000.0 / span;
}

// Ten digits drawn 5x7 and centred in their 8x12 cells; bit 4 is the leftmost column.
static constexpr uint8_t digitrows[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Glyphs sit two rows down and one column in, so the top pixel of '1' lands at 2 * 80 + 8 + 2 + 1
// = 171. The bitmap is built at compile time, and the pointer meterbitmap returns stays valid for
// the whole run.
static constexpr auto buildmeter() {
    std::array<uint8_t, METERWIDTH * METERHEIGHT> bitmap{};
    for (int digit = 0; digit < 10; digit++)
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++)
                if (digitrows[digit][row] & (0x10 >> column))
                    bitmap[(row + 2) * METERWIDTH + digit * METERGLYPH + column + 1] = 1;
    return bitmap;
}
static constexpr auto meterpixels = buildmeter();

const uint8_t* meterbitmap() { return meterpixels.data(); }

static void startmeter() {
    uint32_t now = PLAT_millis();
    for (uint32_t& stamp : framering) stamp = now;
    frameindex = 0;
    if (hardwareservices.createmetertexture)
        metertexture = hardwareservices.createmetertexture(meterpixels.data(), METERWIDTH, METERHEIGHT);
}

static void stopmeter() {
    if (metertexture && hardwareservices.freemetertexture) hardwareservices.freemetertexture(metertexture);
    metertexture = nullptr;
}

int drawnumber(void* context, int value, int x, int y) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", value);
    int quads = 0;
    for (int i = 0; i < length; i++, x += METERGLYPH) {
        int c = text[i];
        if (c < '0' || c > '9') continue;  // the meter has digits only; a sign leaves its cell empty
        int u = (c - '0') * METERGLYPH;
        if (hardwareservices.drawquad)
            hardwareservices.drawquad(context, metertexture, x, y, x + 7, y + 11, u, 0, u + 7, 11, 600.0f);
        // Counted with or without a drawquad entry; -5 advances two cells and counts one quad.
        quads++;
    }
    return quads;
}

void drawframerate(void* context) {
    int y = screenheight() - 36;
    // Ten frames in 167 ms give 59.9, shown as 60 once the half is added.
    int rate = static_cast<int>(framerate(10) + 0.5);
    drawnumber(context, rate, 10, y);
    int late = hardwareservices.networklateness ? hardwareservices.networklateness() : -1;
    if (late >= 0) drawnumber(context, late, 60, y);
}

void inithardware() {
    frameindex = 0;
    // The accelerator back end unless the second one was asked for.
    renderkind = launchoptions.d3dbackend ? RENDERKIND_DIRECT3D : RENDERKIND_GLIDE;
    // Backend numbers are not render kinds: Direct3D is kind 3 but backend 1, Glide kind 1 but
    // backend 3.
    const int backend = launchoptions.d3dbackend ? RENDERBACKEND_DIRECT3D : RENDERBACKEND_GLIDE;
    if (hardwareservices.startrender && !hardwareservices.startrender(backend)) {
        fatalerror("Unable to Initialize Hardware.\n");
        return;
    }
    if (!setdisplaymode(640, 480, 16, 0)) {
        fatalerror("Unable to Initialize Display.\n");
        return;
    }
    clockframes = 0;
    clockbase = FRAMECLOCK_UNSTARTED;
    clockstate = CLOCK_UNSTARTED;
    setcontrollermask(0);  // the button mask; the controller records start with initcontrollers
    startmeter();
}

void shutdownhardware() {
    // The texture was made through the renderer's table, so it is freed before stoprender.
    stopmeter();
    if (hardwareservices.stoprender) hardwareservices.stoprender();
    INPUT_shutdown();
}
