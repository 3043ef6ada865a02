// The accelerator back end over the software rasterizer, with a recorder that wraps the entry
// table's calls of interest and notes them with their arguments.
#pragma once
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "platform/clock.h"
#include "platform/rasterizer.h"
#include "render/accelbackend.h"
#include "render/acceltextures.h"
#include "render/framecapture.h"
#include "render/renderqueue.h"
#include "render/rendermode.h"
#include "render/vram.h"

#include "pixel_fixture.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

// Holds the table's untouched entries next to what the wrappers noted. Nothing here is cleared by
// itself: calls grows until take() or open() empties it, while palette and fog keep their last
// values until a new download or a new record.
struct GlideRecord {
    GlideEntries real{};
    std::vector<std::string> calls;
    // Replaced at every draw call, so a batch drawn in pieces leaves only its last piece here.
    std::vector<float> drawn;  // the floats of the last vertex array drawn
    // Only the downloaded range is written; the other entries keep their earlier colours.
    uint32_t palette[256]{};
    std::vector<uint8_t> fog;  // the last fog table sent
};
// The wrappers are lambdas without captures and can carry no state of their own, so they reach the
// record through this one object, shared by every source that includes the header.
inline GlideRecord gliderecord;

// Joins the name and its arguments with single spaces in decimal, so {15, 4} under "get" becomes
// "get 15 4". long long holds both int32_t and uint32_t values exactly: 0xFFFFFFFF passed as
// uint32_t reads 4294967295, not -1.
inline void gnote(const char* name, std::initializer_list<long long> args) {
    std::string text = name;
    for (long long a : args) text += " " + std::to_string(a);
    gliderecord.calls.push_back(text);
}

// Wraps the stand-in's entries with recorders (GLIDE_load must have run).
inline void installrecorder() {
    // The table is changed in place, so the back end's calls through it reach the wrappers. It
    // must hold the library's own entries here: installing twice without a load between would copy
    // the wrappers into real, and each would then call itself without end.
    GlideEntries* e = GLIDE_entries();
    gliderecord.real = *e;
    e->init = [] { gnote("init", {}); gliderecord.real.init(); };
    e->shutdown = [] { gnote("shutdown", {}); gliderecord.real.shutdown(); };
    e->get = [](uint32_t code, uint32_t size, void* out) {
        // Notes the query and the size of its answer, not the answer, which is only written by the
        // forwarded call.
        gnote("get", {code, size});
        return gliderecord.real.get(code, size, out);
    };
    e->open = [](uint32_t res, uint32_t refresh, uint32_t format, uint32_t origin, uint32_t colour, uint32_t aux) {
        gnote("open", {res, refresh, format, origin, colour, aux});
        return gliderecord.real.open(res, refresh, format, origin, colour, aux);
    };
    e->colormask = [](uint32_t rgb, uint32_t alpha) { gnote("colormask", {rgb, alpha}); gliderecord.real.colormask(rgb, alpha); };
    e->depthmask = [](uint32_t on) { gnote("depthmask", {on}); gliderecord.real.depthmask(on); };
    e->clear = [](uint32_t argb, uint32_t alpha, uint32_t depth) {
        gnote("clear", {argb, alpha, depth});
        gliderecord.real.clear(argb, alpha, depth);
    };
    e->texcombine = [](uint32_t u, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t f, uint32_t g) {
        gnote("texcombine", {u, a, b, c, d, f, g});
        gliderecord.real.texcombine(u, a, b, c, d, f, g);
    };
    e->texmipmapmode = [](uint32_t u, uint32_t m, uint32_t b) { gnote("mipmap", {u, m, b}); gliderecord.real.texmipmapmode(u, m, b); };
    e->vertexlayout = [](uint32_t p, uint32_t o, uint32_t on) { gnote("layout", {p, o, on}); gliderecord.real.vertexlayout(p, o, on); };
    e->texdetailcontrol = [](uint32_t u, int32_t bias, int32_t scale, float max) {
        // The cast drops any fraction of max, so 1.0 is noted as 1 and 0.5 would be noted as 0.
        gnote("detail", {u, bias, scale, (long long)max});
        gliderecord.real.texdetailcontrol(u, bias, scale, max);
    };
    e->fogmode = [](uint32_t m) { gnote("fogmode", {m}); gliderecord.real.fogmode(m); };
    e->fogtable = [](const uint8_t* t) {
        gnote("fogtable", {});
        // The bytes are copied because the caller's table need only live as long as the call.
        gliderecord.fog.assign(t, t + RAST_FOGENTRIES);
        gliderecord.real.fogtable(t);
    };
    e->fogcolor = [](uint32_t c) { gnote("fogcolor", {c}); gliderecord.real.fogcolor(c); };
    e->colorcombine = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t f) {
        gnote("colorcombine", {a, b, c, d, f});
        gliderecord.real.colorcombine(a, b, c, d, f);
    };
    e->alphacombine = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t f) {
        gnote("alphacombine", {a, b, c, d, f});
        gliderecord.real.alphacombine(a, b, c, d, f);
    };
    e->blendfunction = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        gnote("blend", {a, b, c, d});
        gliderecord.real.blendfunction(a, b, c, d);
    };
    e->texfiltermode = [](uint32_t u, uint32_t a, uint32_t b) { gnote("filter", {u, a, b}); gliderecord.real.texfiltermode(u, a, b); };
    e->constantcolor = [](uint32_t c) { gnote("constant", {c}); gliderecord.real.constantcolor(c); };
    e->alphatestfunction = [](uint32_t c) { gnote("alphatest", {c}); gliderecord.real.alphatestfunction(c); };
    e->alphatestreference = [](uint32_t v) { gnote("alpharef", {v}); gliderecord.real.alphatestreference(v); };
    e->chromakeymode = [](uint32_t on) { gnote("chromamode", {on}); gliderecord.real.chromakeymode(on); };
    e->chromakeyvalue = [](uint32_t v) { gnote("chromavalue", {v}); gliderecord.real.chromakeyvalue(v); };
    e->depthfunction = [](uint32_t c) { gnote("depthfunction", {c}); gliderecord.real.depthfunction(c); };
    e->texsource = [](uint32_t u, uint32_t start, uint32_t mask, const RastTexInfo* info) {
        // A null info means no source; it is noted as -1 after the unit, since its fields cannot
        // be read.
        if (info)
            gnote("texsource", {u, start, mask, info->smallexp, info->largeexp, info->aspect, info->format});
        else
            gnote("texsource", {u, -1});
        gliderecord.real.texsource(u, start, mask, info);
    };
    e->downloadlevelpartial = [](uint32_t unit, uint32_t start, int32_t thisexp, int32_t largeexp, int32_t aspect,
                                 uint32_t format, uint32_t mask, const void* data, int32_t first, int32_t last) {
        // The data pointer is left out of the note, as an address would differ between runs and
        // spoil exact comparisons.
        gnote("level", {unit, start, thisexp, largeexp, aspect, format, mask, first, last});
        gliderecord.real.downloadlevelpartial(unit, start, thisexp, largeexp, aspect, format, mask, data, first, last);
    };
    e->downloadtable = [](uint32_t type, const uint32_t* entries, uint32_t first, uint32_t last) {
        gnote("table", {type, first, last});
        // last is inclusive, and entries is indexed by the table position, not from first: a
        // download of 254 to 254 reads entries[254]. The bound of 256 keeps the copy inside
        // palette.
        for (uint32_t i = first; i <= last && i < 256; i++) gliderecord.palette[i] = entries[i];
        gliderecord.real.downloadtable(type, entries, first, last);
    };
    e->drawarraycontiguous = [](uint32_t mode, uint32_t count, const void* vertices, uint32_t stride) {
        gnote("drawcontiguous", {mode, count, stride});
        const float* f = static_cast<const float*>(vertices);
        // stride counts bytes, so three vertices of 28 bytes give 3 * 28 / 4 = 21 floats.
        gliderecord.drawn.assign(f, f + count * stride / 4);
        gliderecord.real.drawarraycontiguous(mode, count, vertices, stride);
    };
    e->drawarray = [](uint32_t mode, uint32_t count, const void* const* pointers) {
        gnote("drawpointers", {mode, count});
        // The vertices are appended one by one below, so the previous draw has to go first.
        gliderecord.drawn.clear();
        for (uint32_t i = 0; i < count; i++) {
            const float* f = static_cast<const float*>(pointers[i]);
            // Takes the first seven four-byte fields of each vertex, so vertex n starts at drawn[7
            // * n] whatever its distance from the others in memory.
            gliderecord.drawn.insert(gliderecord.drawn.end(), f, f + 7);
        }
        gliderecord.real.drawarray(mode, count, pointers);
    };
}

// The queue started on the accelerator back end; facts are set before SetUp's start through
// boardfacts().
class AccelTest : public PixelTest {
protected:
    // Overridden to change the board's facts; it runs after they are reset and before the library
    // is loaded.
    virtual void boardfacts() {}
    void SetUp() override {
        PixelTest::SetUp();
        RAST_resetfacts();
        boardfacts();
        // Must come before installrecorder(), which fills real; a reset after it would leave the
        // wrappers with null entries to call.
        gliderecord = GlideRecord{};
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        installrecorder();
    }
    void TearDown() override {
        // Rendering stops first, while the wrappers and the entries behind them are still in
        // place; loading again and resetting the facts come after, for the next test.
        stoprender();
        GLIDE_load();
        RAST_resetfacts();
        PixelTest::TearDown();
    }
    // Discards the start-up calls, so the first take() in a test sees only what the test caused. A
    // failed ASSERT leaves just this helper, not the test that called it.
    void open() {
        ASSERT_EQ(startrender(3), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        gliderecord.calls.clear();
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // The swap leaves the record empty, so each take() returns the calls made since the one
        // before.
        out.swap(gliderecord.calls);
        return out;
    }
    // States are 32-bit words, so a float travels as its bit pattern: 1.0f is sent as 0x3F800000,
    // not as 1.
    static void setf(uint32_t state, float value) { GLIDE_setstate(state, std::bit_cast<uint32_t>(value)); }
};

// A windowed display on the virtual clock with the render back end and the frame-rate meter's
// services, as the game's start-up sets it; the caller checks RAST_isopen().
inline void startmeterdisplay() {
    PLAT_usevirtualclock(100000, 1);
    FRAMES_start(false, "", FrameSelect{});  // windowed: drawing on
    // The whole table is assigned, so services left by an earlier caller are replaced, and it is
    // filled before inithardware() runs.
    hardwareservices = HardwareServices{.startrender = startrender,
                                        .setrendermode = setrendermode,
                                        .checkrendermode = checkrendermode,
                                        .stoprender = stoprender,
                                        .fliprender = fliprender,
                                        .createmetertexture = createmetertexture,
                                        .freemetertexture = freemetertexture,
                                        .drawquad = drawmeterquad};
    inithardware();
}
