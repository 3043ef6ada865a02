// The rasterizer's texture memory: chains of levels, downloads, the palette and the unit settings.
#include "platform/rasterizer.h"
#include "platform/rasterizer_state.h"

#include <algorithm>
#include <array>
#include <cstring>

uint32_t rast_texelbytes(uint32_t format) {
    switch (format) {
    case RAST_FMT_RGB332:
    case RAST_FMT_P8: return 1;
    case RAST_FMT_RGB565:
    case RAST_FMT_ARGB1555:
    case RAST_FMT_ARGB4444: return 2;
    default: return 0;
    }
}

void rast_levelsize(int32_t e, int32_t aspect, int32_t* wlog, int32_t* hlog) {
    int32_t shorter = std::max(e - (aspect < 0 ? -aspect : aspect), 0);
    *wlog = aspect >= 0 ? e : shorter;
    *hlog = aspect >= 0 ? shorter : e;
}

bool rast_validchain(const RastTexInfo* info) {
    return info && info->smallexp >= 0 && info->smallexp <= info->largeexp && info->largeexp <= RAST_MAXEXP &&
           info->aspect >= -3 && info->aspect <= 3 && rast_texelbytes(info->format) != 0;
}

uint32_t rast_levelbytes(int32_t e, int32_t aspect, uint32_t format) {
    int32_t wlog, hlog;
    rast_levelsize(e, aspect, &wlog, &hlog);
    uint32_t bytes = (1u << (wlog + hlog)) * rast_texelbytes(format);
    uint32_t align = rast.facts.alignment ? rast.facts.alignment : 1;
    return (bytes + align - 1) / align * align;
}

namespace {

bool inmask(int32_t e, uint32_t evenodd) { return (evenodd & ((e & 1) ? RAST_ODD : RAST_EVEN)) != 0; }

// Decoded P8 chains, one copy per palette a chain is drawn with (the same bytes under two team or
// text palettes keep both), up to a budget of words, the least recently drawn given up first. A match
// frame samples some 40 chains: fewer slots than that give them up in turn and decode every frame.
struct Decoded {
    bool valid;
    uint32_t unit, start, size;
    uint64_t lastuse;
    uint32_t palette[256];    // the palette the words were decoded through,
    uint64_t paletteversion;  // last seen equal to the palette of this version
    std::vector<uint32_t> words;
    // Whether the texels of the chain laid out as opaquechain (with opaquemask) all have alpha 255:
    // -1 not known yet.
    int8_t opaque;
    RastTexInfo opaquechain;
    uint32_t opaquemask;
};
constexpr size_t DECODEDSLOTS = 128;
constexpr size_t DECODEDBUDGET = size_t(4) << 20;  // words (16 MB)
std::array<Decoded, DECODEDSLOTS> decoded;
size_t decodedwords = 0;
uint64_t decodeduse = 0;

void dropdecoded(Decoded& d) {
    decodedwords -= d.words.size();
    d.valid = false;
    std::vector<uint32_t>().swap(d.words);
}

// Drops the copies of a unit that hold any of the bytes from..to (exclusive) of its memory.
void forgetbytes(uint32_t unit, uint64_t from, uint64_t to) {
    for (Decoded& d : decoded)
        if (d.valid && d.unit == unit && from < uint64_t(d.start) + d.size && to > d.start) dropdecoded(d);
}

}  // namespace

void rast_forgetdecoded() {
    for (Decoded& d : decoded)
        if (d.valid) dropdecoded(d);
}

const uint32_t* rast_decodedp8(uint32_t unit, uint32_t start, uint32_t size, const uint32_t* keep) {
    if (unit > 1 || size == 0 || uint64_t(start) + size > rast.units[unit].memory.size()) return nullptr;
    // The copy of these bytes decoded through the current palette: one last seen with this palette
    // version, else one whose palette is equal (the palette may have changed back: palettes of
    // other pages in between). Copies under other palettes stay for when theirs comes back.
    Decoded* slot = nullptr;
    for (Decoded& d : decoded)
        if (d.valid && d.unit == unit && d.start == start && d.size == size && d.paletteversion == rast.paletteversion) {
            slot = &d;
            break;
        }
    if (!slot)
        for (Decoded& d : decoded)
            if (d.valid && d.unit == unit && d.start == start && d.size == size &&
                std::memcmp(d.palette, rast.palette, sizeof rast.palette) == 0) {
                d.paletteversion = rast.paletteversion;
                slot = &d;
                break;
            }
    if (!slot) {
        // Room for the copy: a free slot, then the least recently drawn copies given up (never keep).
        auto victim = [keep]() {
            Decoded* oldest = nullptr;
            for (Decoded& d : decoded)
                if (d.valid && d.words.data() != keep && (!oldest || d.lastuse < oldest->lastuse)) oldest = &d;
            return oldest;
        };
        while (decodedwords + size > DECODEDBUDGET) {
            Decoded* old = victim();
            if (!old) break;
            dropdecoded(*old);
        }
        for (Decoded& d : decoded)
            if (!d.valid) {
                slot = &d;
                break;
            }
        if (!slot) {
            slot = victim();
            dropdecoded(*slot);  // 128 slots and keep names one at most: there is a victim
        }
        slot->valid = true;
        slot->unit = unit;
        slot->start = start;
        slot->size = size;
        std::memcpy(slot->palette, rast.palette, sizeof rast.palette);
        slot->paletteversion = rast.paletteversion;
        slot->words.resize(size);
        const uint8_t* bytes = rast.units[unit].memory.data() + start;
        for (uint32_t i = 0; i < size; i++) slot->words[i] = rast.palette[bytes[i]];
        slot->opaque = -1;
        decodedwords += size;
    }
    slot->lastuse = ++decodeduse;
    return slot->words.data();
}

bool rast_decodedopaque(const uint32_t* words, uint32_t evenodd, const RastTexInfo* info) {
    static Decoded* last = nullptr;  // a draw's chain is most often the one before's
    Decoded* slot = last && last->valid && last->words.data() == words ? last : nullptr;
    for (size_t i = 0; !slot && i < DECODEDSLOTS; i++)
        if (decoded[i].valid && decoded[i].words.data() == words) slot = &decoded[i];
    if (!slot || !words || !rast_validchain(info)) return false;
    last = slot;
    const RastTexInfo& c = slot->opaquechain;
    if (slot->opaque >= 0 && slot->opaquemask == evenodd && c.smallexp == info->smallexp &&
        c.largeexp == info->largeexp && c.aspect == info->aspect && c.format == info->format)
        return slot->opaque != 0;
    // The levels' texels only: the alignment's padding between small levels is never sampled.
    uint32_t alpha = 0xFF000000u;
    for (int32_t e = info->largeexp; e >= info->smallexp && alpha; e--) {
        if (!inmask(e, evenodd)) continue;
        int32_t wlog, hlog;
        rast_levelsize(e, info->aspect, &wlog, &hlog);
        const uint64_t at = rast_leveloffset(info->largeexp, e, info->aspect, info->format, evenodd);
        const uint64_t count = uint64_t(1) << (wlog + hlog);
        if (at + count > slot->words.size()) {
            alpha = 0;
            break;
        }
        for (uint64_t i = 0; i < count; i++) alpha &= slot->words[at + i];
    }
    slot->opaque = alpha == 0xFF000000u ? 1 : 0;
    slot->opaquechain = *info;
    slot->opaquechain.data = nullptr;
    slot->opaquemask = evenodd;
    return slot->opaque != 0;
}

uint32_t rast_leveloffset(int32_t largeexp, int32_t e, int32_t aspect, uint32_t format, uint32_t evenodd) {
    uint32_t offset = 0;
    for (int32_t level = largeexp; level > e; level--)
        if (inmask(level, evenodd)) offset += rast_levelbytes(level, aspect, format);
    return offset;
}

uint32_t RAST_texmemrequired(uint32_t evenodd, const RastTexInfo* info) {
    if (!rast_validchain(info)) return 0;
    uint32_t bytes = 0;
    for (int32_t e = info->largeexp; e >= info->smallexp; e--)
        if (inmask(e, evenodd)) bytes += rast_levelbytes(e, info->aspect, info->format);
    return bytes;
}

void RAST_downloadlevelpartial(uint32_t unit, uint32_t start, int32_t thisexp, int32_t largeexp, int32_t aspect,
                               uint32_t format, uint32_t evenodd, const void* data, int32_t first, int32_t last) {
    if (!rast.initialised || unit > 1 || !data) return;
    RastTexInfo chain = {thisexp, largeexp, aspect, format, nullptr};
    if (!rast_validchain(&chain) || !inmask(thisexp, evenodd)) return;
    std::vector<uint8_t>& memory = rast.units[unit].memory;
    int32_t wlog, hlog;
    rast_levelsize(thisexp, aspect, &wlog, &hlog);
    first = std::max(first, 0);
    last = std::min(last, (1 << hlog) - 1);
    uint64_t rowbytes = uint64_t(1u << wlog) * rast_texelbytes(format);
    uint64_t level = uint64_t(start) + rast_leveloffset(largeexp, thisexp, aspect, format, evenodd);
    const uint8_t* row = static_cast<const uint8_t*>(data);
    if (first <= last) {
        rast_reusedownload(unit, level + uint64_t(first) * rowbytes, level + uint64_t(last + 1) * rowbytes);
        forgetbytes(unit, level + uint64_t(first) * rowbytes, level + uint64_t(last + 1) * rowbytes);
    }
    for (int32_t y = first; y <= last; y++, row += rowbytes) {
        uint64_t at = level + uint64_t(y) * rowbytes;
        if (at + rowbytes > memory.size()) break;  // rows past the memory's end are not written
        std::memcpy(memory.data() + at, row, rowbytes);
    }
}

void RAST_downloadtable(uint32_t type, const uint32_t* entries, uint32_t first, uint32_t last) {
    if (type != RAST_TABLE_PALETTE || !entries || first > last || last > 255) return;
    // The data holds the whole table: entries first..last are taken from their own places.
    const size_t bytes = (last - first + 1) * sizeof(uint32_t);
    if (std::memcmp(rast.palette + first, entries + first, bytes) == 0) return;
    std::memcpy(rast.palette + first, entries + first, bytes);
    rast.paletteversion++;
    uint32_t alpha = 0xFF000000u;
    for (uint32_t entry : rast.palette) alpha &= entry;
    rast.paletteopaque = alpha == 0xFF000000u;
    rast_reusepalette();
}

void RAST_texsource(uint32_t unit, uint32_t start, uint32_t evenodd, const RastTexInfo* info) {
    if (unit > 1) return;
    RastUnit& u = rast.units[unit];
    u.hassource = info != nullptr;  // a null chain takes the source away: the unit samples white
    if (!info) return;
    u.start = start;
    u.evenodd = evenodd;
    u.info = *info;
    u.info.data = nullptr;
}

void RAST_texclampmode(uint32_t unit, uint32_t sclamp, uint32_t tclamp) {
    if (unit > 1) return;
    rast.units[unit].sclamp = sclamp;
    rast.units[unit].tclamp = tclamp;
}

void RAST_texfiltermode(uint32_t unit, uint32_t minfilter, uint32_t magfilter) {
    if (unit > 1) return;
    rast.units[unit].minfilter = minfilter;
    rast.units[unit].magfilter = magfilter;
}

void RAST_texmipmapmode(uint32_t unit, uint32_t mode, uint32_t blend) {
    if (unit > 1) return;
    rast.units[unit].mipmode = mode;
    rast.units[unit].mipblend = blend;
}

void RAST_texlodbias(uint32_t unit, float bias) {
    if (unit > 1) return;
    rast.units[unit].lodbias = bias;
}

void RAST_texdetailcontrol(uint32_t unit, int32_t lodbias, int32_t scale, float max) {
    if (unit > 1) return;
    rast.units[unit].detailbias = lodbias;
    rast.units[unit].detailscale = scale;
    rast.units[unit].detailmax = max;
}
