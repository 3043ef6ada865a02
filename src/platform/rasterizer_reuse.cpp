// Reusable runs of draws: the layers between RAST_reusebegin and RAST_reuseend (the field and the
// stadium) draw the same pixels frame after frame while the camera holds still, over a sky that
// keeps drifting. Every draw of such a run is kept as bytes (its states, its vertices, the palettes
// it reads); once a run repeats the last frame's bytes, its draws are held back, and at its end
// either put back from a copy of their pixels or drawn then. The copy is made by drawing the run
// twice, over black and over white: a pixel that comes out the same both times was written
// without reading what lay under it, one that comes out black and white was not written, and any
// other pixel (a draw blended over the sky) refuses the copy. A download into the texture bytes a
// copy read drops it. The frames are the bytes that drawing every run gives.
#include "platform/rasterizer.h"
#include "platform/rasterizer_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The states a draw reads, apart from the texture memories and the palette: 4-byte fields only,
// so that two copies compare as bytes.
struct DrawStates {
    uint32_t layout[6][2];
    uint32_t colourcombine[5], alphacombine[5];
    uint32_t constant, chromaon, chromakey, alphafunction, alpharef;
    uint32_t depthmode, depthfunction, depthmask;
    int32_t depthbias;
    uint32_t fogmode, fogcolour;
    uint8_t fogtable[RAST_FOGENTRIES];
    uint32_t blendsource, blenddest, dither, colourmask, coordinatespace;
    struct Unit {
        uint32_t hassource, start, evenodd;
        int32_t smallexp, largeexp, aspect;
        uint32_t format, sclamp, tclamp, minfilter, magfilter, mipmode, mipblend;
        float lodbias;
        int32_t detailbias, detailscale;
        float detailmax;
        uint32_t rgbfunction, rgbfactor, alphafunction, alphafactor, rgbinvert, alphainvert;
    } units[2];
};
static_assert(sizeof(DrawStates) % 4 == 0);

// One field between the states and their 4-byte form, the way take says.
template <bool take, typename State, typename Word>
void pass(State& state, Word& word) {
    if constexpr (take)
        word = Word(state);
    else
        state = State(word);
}

// The states a draw reads into their 4-byte form (take), or back from it.
template <bool take>
void transfer(DrawStates& d) {
    for (int i = 0; i < 6; i++) pass<take>(rast.layout[i].on, d.layout[i][0]), pass<take>(rast.layout[i].offset, d.layout[i][1]);
    for (auto [combine, words] : {std::pair{&rast.colourcombine, d.colourcombine}, std::pair{&rast.alphacombine, d.alphacombine}}) {
        pass<take>(combine->function, words[0]), pass<take>(combine->factor, words[1]), pass<take>(combine->local, words[2]);
        pass<take>(combine->other, words[3]), pass<take>(combine->invert, words[4]);
    }
    pass<take>(rast.constant, d.constant), pass<take>(rast.chromaon, d.chromaon), pass<take>(rast.chromakey, d.chromakey);
    pass<take>(rast.alphafunction, d.alphafunction), pass<take>(rast.alpharef, d.alpharef);
    pass<take>(rast.depthmode, d.depthmode), pass<take>(rast.depthfunction, d.depthfunction);
    pass<take>(rast.depthmask, d.depthmask), pass<take>(rast.depthbias, d.depthbias);
    pass<take>(rast.fogmode, d.fogmode), pass<take>(rast.fogcolour, d.fogcolour);
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) pass<take>(rast.fogtable[i], d.fogtable[i]);
    pass<take>(rast.blendsource, d.blendsource), pass<take>(rast.blenddest, d.blenddest), pass<take>(rast.dither, d.dither);
    pass<take>(rast.colourmask, d.colourmask), pass<take>(rast.coordinatespace, d.coordinatespace);
    for (int i = 0; i < 2; i++) {
        RastUnit& u = rast.units[i];
        DrawStates::Unit& o = d.units[i];
        pass<take>(u.hassource, o.hassource), pass<take>(u.start, o.start), pass<take>(u.evenodd, o.evenodd);
        pass<take>(u.info.smallexp, o.smallexp), pass<take>(u.info.largeexp, o.largeexp);
        pass<take>(u.info.aspect, o.aspect), pass<take>(u.info.format, o.format);
        pass<take>(u.sclamp, o.sclamp), pass<take>(u.tclamp, o.tclamp), pass<take>(u.minfilter, o.minfilter);
        pass<take>(u.magfilter, o.magfilter), pass<take>(u.mipmode, o.mipmode), pass<take>(u.mipblend, o.mipblend);
        pass<take>(u.lodbias, o.lodbias), pass<take>(u.detailbias, o.detailbias), pass<take>(u.detailscale, o.detailscale);
        pass<take>(u.detailmax, o.detailmax), pass<take>(u.rgbfunction, o.rgbfunction), pass<take>(u.rgbfactor, o.rgbfactor);
        pass<take>(u.alphafunction, o.alphafunction), pass<take>(u.alphafactor, o.alphafactor);
        pass<take>(u.rgbinvert, o.rgbinvert), pass<take>(u.alphainvert, o.alphainvert);
    }
}

DrawStates takestates() {
    DrawStates d;
    std::memset(&d, 0, sizeof d);
    transfer<true>(d);
    return d;
}

void putstates(DrawStates d) { transfer<false>(d); }

// Rows of blends over what lay under a run this close are drawn again together.
constexpr int32_t REDRAWGAP = 16;

// The entries of a run's bytes.
enum : uint32_t { ENTRY_START = 1, ENTRY_PALETTE = 2, ENTRY_DRAW = 3 };

struct Start {
    uint32_t kind, width, height, depth;
};
struct PaletteEntry {
    uint32_t kind, opaque;
    uint32_t palette[256];
};
struct DrawEntry {
    uint32_t kind, count, stride, bytes;
    DrawStates states;
};

// A texture unit's bytes that a copy read.
struct Range {
    uint32_t unit;
    uint64_t from, to;
};

struct Reuse {
    bool on = true;
    bool open = false;       // between begin and end
    bool holding = false;    // this run's draws are held back
    bool broken = false;     // something between begin and end forbids comparing this run
    std::vector<uint8_t> run, last;  // this run's bytes and the last complete run's
    bool lastcomplete = false;
    uint32_t repeats = 0;    // complete runs in a row equal to the one before
    // The depth buffer holds one value from a clear (nothing drawn into it since).
    bool depthclear = false;
    uint16_t depthvalue = 0;
    // The copy.
    bool valid = false;
    std::vector<uint8_t> kept;        // the run it is of
    std::vector<uint16_t> colour, mask, depth;
    std::vector<RastRows> redrawn;    // rows drawn again at each use
    std::vector<Range> ranges;
    std::vector<uint8_t> refused;     // a run whose pixels read what lay under them
    std::vector<uint16_t> under, first;
    uint64_t reused = 0, copies = 0;
};

Reuse reuse;

template <typename T>
void append(std::vector<uint8_t>& to, const T& value) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    to.insert(to.end(), bytes, bytes + sizeof value);
}

void appendpalette(std::vector<uint8_t>& to) {
    PaletteEntry entry;
    entry.kind = ENTRY_PALETTE;
    entry.opaque = rast.paletteopaque;
    std::memcpy(entry.palette, rast.palette, sizeof entry.palette);
    append(to, entry);
}

size_t pixels() { return size_t(rast.width) * size_t(rast.height); }
uint16_t* drawn() { return rast.colour[rast.order[1]].data(); }

void fill(uint16_t* at, size_t count, uint16_t value) { std::fill(at, at + count, value); }

// Whether a draw with the current states writes depths (and so leaves no cleared depth buffer).
bool writesdepth() { return rast.depthmode != RAST_DEPTH_OFF && rast.depthmask; }

// Puts a palette in place as a download of it does: a new version when its contents change.
void putpalette(const uint32_t* palette, bool opaque) {
    if (std::memcmp(rast.palette, palette, sizeof rast.palette) == 0) return;
    std::memcpy(rast.palette, palette, sizeof rast.palette);
    rast.paletteopaque = opaque;
    rast.paletteversion++;
}

// Each palette and each draw of a run's bytes, in order: palette(entry), draw(entry, vertices).
template <typename Palette, typename Draw>
void walk(const std::vector<uint8_t>& bytes, Palette&& palette, Draw&& draw) {
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint32_t kind;
        std::memcpy(&kind, bytes.data() + at, 4);
        if (kind == ENTRY_START) {
            at += sizeof(Start);
        } else if (kind == ENTRY_PALETTE) {
            // Entries follow vertex bytes of any stride: read as bytes, not in place.
            PaletteEntry entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            palette(entry);
            at += sizeof entry;
        } else {
            DrawEntry entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            draw(entry, bytes.data() + at + sizeof entry);
            at += sizeof entry + entry.bytes;
        }
    }
}

// Draws a run's draws as they were drawn (direct: every triangle by the edge walk, none by the
// blit, which gives the same bytes), then puts back the states and palette they found.
void replay(const std::vector<uint8_t>& bytes, bool direct = false) {
    const DrawStates live = takestates();
    uint32_t palette[256];
    std::memcpy(palette, rast.palette, sizeof palette);
    const bool opaque = rast.paletteopaque;
    walk(
        bytes, [](const PaletteEntry& entry) { putpalette(entry.palette, entry.opaque != 0); },
        [direct](const DrawEntry& entry, const uint8_t* vertices) {
            putstates(entry.states);
            if (direct) {
                rast_preparedraw();
                rast_drawtriangles(nullptr, vertices, entry.stride, entry.count);
            } else {
                rast_drawcontiguous(vertices, entry.count, entry.stride);
            }
        });
    putstates(live);
    putpalette(palette, opaque);
}

// The texture bytes the run's draws read.
std::vector<Range> rangesof(const std::vector<uint8_t>& bytes) {
    std::vector<Range> ranges;
    walk(
        bytes, [](const PaletteEntry&) {},
        [&ranges](const DrawEntry& entry, const uint8_t*) {
            for (uint32_t u = 0; u < 2; u++) {
                const DrawStates::Unit& unit = entry.states.units[u];
                if (!unit.hassource) continue;
                const RastTexInfo info = {unit.smallexp, unit.largeexp, unit.aspect, unit.format, nullptr};
                const Range range = {u, unit.start, uint64_t(unit.start) + RAST_texmemrequired(unit.evenodd, &info)};
                bool known = false;
                for (const Range& r : ranges) known = known || (r.unit == range.unit && r.from == range.from && r.to == range.to);
                if (!known) ranges.push_back(range);
            }
        });
    return ranges;
}

// The copy over the frame: its pixels over what lies under them and its depths, but on the rows
// where the run blends over what lay under it the run is drawn again, over the cleared depths.
void putback() {
    uint16_t* colour = drawn();
    uint16_t* depth = rast.depth.data();
    const size_t width = size_t(rast.width);
    size_t range = 0;
    for (int32_t y = 0; y < rast.height; y++) {
        while (range < reuse.redrawn.size() && reuse.redrawn[range].last < y) range++;
        const size_t at = size_t(y) * width;
        if (range < reuse.redrawn.size() && reuse.redrawn[range].first <= y) {
            fill(depth + at, width, reuse.depthvalue);
            continue;
        }
        const uint16_t* kept = reuse.colour.data() + at;
        const uint16_t* mask = reuse.mask.data() + at;
        uint16_t* row = colour + at;
        for (size_t x = 0; x < width; x++) row[x] = uint16_t((row[x] & ~mask[x]) | (kept[x] & mask[x]));
        std::memcpy(depth + at, reuse.depth.data() + at, width * sizeof(uint16_t));
    }
    for (const RastRows& rows : reuse.redrawn) {
        rast_rows = rows;
        replay(reuse.kept, true);
    }
    rast_rows = {0, INT32_MAX};
}

// Draws the run over black and over white to learn which pixels it writes and which it blends
// over what lay under them, keeps them, and puts them over the frame. A run that blends over too
// many rows is drawn over the frame instead.
void makecopy(uint16_t depthvalue) {
    const size_t n = pixels(), width = size_t(rast.width);
    uint16_t* colour = drawn();
    reuse.under.assign(colour, colour + n);
    fill(colour, n, 0x0000);
    fill(rast.depth.data(), n, depthvalue);
    replay(reuse.run);
    reuse.first.assign(colour, colour + n);
    fill(colour, n, 0xFFFF);
    fill(rast.depth.data(), n, depthvalue);
    replay(reuse.run);
    reuse.colour.resize(n);
    reuse.mask.resize(n);
    reuse.redrawn.clear();
    int32_t redrawnrows = 0;
    for (int32_t y = 0; y < rast.height; y++) {
        bool reads = false;
        for (size_t i = size_t(y) * width, end = i + width; i < end; i++) {
            const uint16_t black = reuse.first[i], white = colour[i];
            const bool written = black == white;
            reads = reads || (!written && (black != 0x0000 || white != 0xFFFF));
            reuse.mask[i] = written ? 0xFFFF : 0;
            reuse.colour[i] = written ? black : 0;
        }
        if (!reads) continue;
        // Rows close together are drawn again in one pass.
        if (!reuse.redrawn.empty() && y - reuse.redrawn.back().last <= REDRAWGAP)
            redrawnrows += y - reuse.redrawn.back().last, reuse.redrawn.back().last = y;
        else
            redrawnrows++, reuse.redrawn.push_back({y, y});
    }
    reuse.depth.assign(rast.depth.begin(), rast.depth.end());
    std::memcpy(colour, reuse.under.data(), n * sizeof(uint16_t));
    if (redrawnrows > rast.height / 2) {
        fill(rast.depth.data(), n, depthvalue);
        replay(reuse.run);
        reuse.refused = reuse.run;
        reuse.valid = false;
        return;
    }
    reuse.kept = reuse.run;
    reuse.ranges = rangesof(reuse.run);
    reuse.valid = true;
    reuse.copies++;
    putback();
}

}  // namespace

void RAST_reusebegin() {
    if (!rast.open || !RAST_drawing() || !reuse.on || reuse.open) return;
    reuse.open = true;
    reuse.broken = !reuse.depthclear;
    reuse.run.clear();
    append(reuse.run, Start{ENTRY_START, uint32_t(rast.width), uint32_t(rast.height), reuse.depthvalue});
    appendpalette(reuse.run);
    // Held back once the last two runs were the same (so both were complete).
    reuse.holding = !reuse.broken && reuse.repeats >= 1;
}

void RAST_reuseend() {
    if (!reuse.open) return;
    reuse.open = false;
    const bool same = !reuse.broken && reuse.lastcomplete && reuse.run == reuse.last;
    if (reuse.holding) {
        reuse.holding = false;
        if (reuse.valid && reuse.run == reuse.kept) {
            putback();
            reuse.reused++;
        } else if (same && reuse.run != reuse.refused) {
            makecopy(reuse.depthvalue);
        } else {
            replay(reuse.run);
        }
    }
    reuse.repeats = same ? reuse.repeats + 1 : 0;
    reuse.lastcomplete = !reuse.broken;
    std::swap(reuse.run, reuse.last);
    reuse.depthclear = false;
}

void RAST_setreuse(bool on) {
    rast_reuseforget();
    reuse.on = on;
}

uint64_t RAST_reused() { return reuse.reused; }
uint64_t RAST_reusecopies() { return reuse.copies; }

bool rast_reusedraw(const uint8_t* vertices, uint32_t count, uint32_t stride) {
    if (!reuse.open) {
        if (writesdepth()) reuse.depthclear = false;
        return false;
    }
    DrawEntry entry;
    entry.kind = ENTRY_DRAW;
    entry.count = count;
    entry.stride = stride;
    entry.bytes = uint32_t(uint64_t(count) * stride);
    entry.states = takestates();
    append(reuse.run, entry);
    reuse.run.insert(reuse.run.end(), vertices, vertices + entry.bytes);
    return reuse.holding;
}

void rast_reusepointers() {
    rast_reusebarrier();
    if (reuse.open) reuse.broken = true;
    if (writesdepth()) reuse.depthclear = false;
}

void rast_reusepalette() {
    if (reuse.open) appendpalette(reuse.run);
}

void rast_reusebarrier() {
    if (!reuse.open) return;
    if (reuse.holding) {
        reuse.holding = false;
        replay(reuse.run);
    }
    reuse.broken = true;
}

void rast_reusedownload(uint32_t unit, uint64_t from, uint64_t to) {
    rast_reusebarrier();
    if (!reuse.valid) return;
    for (const Range& r : reuse.ranges)
        if (r.unit == unit && from < r.to && to > r.from) reuse.valid = false;
}

void rast_reusecleared(bool depth, uint16_t value) {
    if (!depth) return;
    reuse.depthclear = true;
    reuse.depthvalue = value;
}

void rast_reuseforget() {
    rast_reusebarrier();
    reuse.open = false;
    reuse.holding = false;
    reuse.valid = false;
    reuse.lastcomplete = false;
    reuse.repeats = 0;
    reuse.depthclear = false;
    reuse.refused.clear();
}
