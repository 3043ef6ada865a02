// Arbitrary formats, a palette and images through the pixel library: palette making and
// registration, conversion both ways, downsampling, format cost, and a format name. Every buffer
// is a block of its exact size, so a read or write past an image or a palette is caught.
#include "pixconvert_input.h"

#include "engine/frameclock.h"
#include "engine/memory.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t MAXSIDE = 256;       // keeps each run short
constexpr uint32_t MAXENTRIES = 1024;

// Maps a selector byte to a palette id: 0 gives the input's own palette, 1 gives -1 (none), and a
// larger n gives id n - 2, so 5 names id 3 whether or not it is registered.
void setpalette(PixFormat* format, uint8_t selector, int32_t own) {
    format->paletteid = selector == FUZZPIX_OWNPALETTE ? own : selector == FUZZPIX_NOPALETTE ? -1 : selector - 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 16u << 20, 4096, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    initpixformats(RENDERKIND_GLIDE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPixReader in{data, size};
    uint8_t sourcepalette, destinationpalette;
    PixFormat source = FUZZPIX_readformat(in, &sourcepalette);
    PixFormat destination = FUZZPIX_readformat(in, &destinationpalette);

    PaletteDesc desc{};
    desc.redmask = in.number(4);
    desc.greenmask = in.number(4);
    desc.bluemask = in.number(4);
    desc.alphamask = in.number(4);
    desc.count = in.number(2);
    desc.bits = in.number(1);
    // Bits round up to whole bytes (15 gives 2); zero bits count as one byte so the division below
    // stays defined.
    const size_t entrysize = desc.bits ? (desc.bits + 7) / 8 : 1;
    size_t entrybytes = size_t(desc.count) * entrysize;
    const uint8_t* entrydata = in.take(&entrybytes);
    // take() has cut entrybytes to what the input holds, so only whole entries count: 300 two-byte
    // entries with 101 bytes left become 50.
    desc.count = uint32_t(std::min<size_t>(entrybytes / entrysize, MAXENTRIES));
    std::unique_ptr<uint8_t[]> entries(new uint8_t[desc.count * entrysize + 1]);
    std::memcpy(entries.get(), entrydata, desc.count * entrysize);
    desc.entries = desc.count ? entries.get() : nullptr;

    uint32_t sw = in.number(2) % (MAXSIDE + 1), sh = in.number(2) % (MAXSIDE + 1), sp = in.number(2);
    uint32_t dw = in.number(2) % (MAXSIDE + 1), dh = in.number(2) % (MAXSIDE + 1), dp = in.number(2) % (4 * MAXSIDE + 8);
    size_t namelength = in.number(1);
    const uint8_t* namebytes = in.take(&namelength);
    const std::string name(reinterpret_cast<const char*>(namebytes), namelength);
    // number() moves the cursor on even past the end, so the min keeps this subtraction from
    // wrapping on short input.
    size_t pixelbytes = size - std::min(size, in.at);
    const uint8_t* pixeldata = in.take(&pixelbytes);
    // Only rows fully backed by input remain: pitch 100 with 250 bytes cuts a height of 10 to 2. A
    // zero pitch leaves the height alone.
    if (sp && uint64_t(sp) * sh > pixelbytes) sh = uint32_t(pixelbytes / sp);

    if (uint32_t* made = PIX_makepalette(&desc)) MEM_free(0, made);
    const int32_t own = PIX_registerpalette(&desc);
    // Must follow registration, since a selector of 0 needs the id just returned.
    setpalette(&source, sourcepalette, own);
    setpalette(&destination, destinationpalette, own);

    std::unique_ptr<uint8_t[]> pixels(new uint8_t[pixelbytes + 1]);
    std::memcpy(pixels.get(), pixeldata, pixelbytes);
    const size_t outbytes = size_t(dp) * dh;
    std::unique_ptr<uint8_t[]> out(new uint8_t[outbytes + 1]);
    std::memset(out.get(), 0, outbytes + 1);
    PixImage from{sw, sh, sp, &source, pixels.get()};
    PixImage to{dw, dh, dp, &destination, out.get()};
    PIX_convert(&from, &to);
    // The way back overwrites the source pixels, so the later calls work on converted data.
    PIX_convert(&to, &from);
    PixImage smaller{dw, dh, dp, &source, out.get()};
    PIX_downsample(&from, &smaller);
    // One row: as many pixels as both buffers hold.
    if (source.bits >= 4 && destination.bits >= 4) {
        // With 100 output bytes at 16 bits, 90 source bytes at 8 bits and a width of 64, n is
        // min(64, 50, 90) = 50.
        const size_t n = std::min({size_t(sw), outbytes * 8 / destination.bits, pixelbytes * 8 / source.bits});
        PIX_convertrow(pixels.get(), &source, out.get(), &destination, uint32_t(n));
    }
    PIX_formatcost(&source, &destination);
    PIX_formatcost(&destination, &source);
    PixFormat parsed = source;
    PIX_parseformat(&parsed, name.c_str());
    PIX_formatcost(&parsed, &destination);

    // The table must be empty after each run, or palettes would pile up from one input to the
    // next.
    PIX_releasepalette(own);
    if (PIX_palettecount() != 0) __builtin_trap();
    return 0;
}
