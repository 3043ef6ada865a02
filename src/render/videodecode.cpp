/*
 * Turns a compressed bit stream into 7-bit luma and chroma samples and converts finished frames to
 * window pixels. For each frame setquantiser must come first: it builds the tables, rewinds the
 * bit reader and fills dequant. decodevideoframe then runs decodemacroblock from left to right and
 * top to bottom, and each macroblock reads on where the last one stopped, so none can be skipped.
 * A block is either copied from the reference or read by readcoefficients and passed through
 * videoblocksamples. The reader and tables are static, so one frame is decoded at a time.
 * blitvideoframe needs only a frame buffer.
 */
#include "render/videodecode.h"

#include "engine/pixwin.h"

#include <cmath>
#include <numbers>
#include <cstring>

// The run/level pairs of the MPEG-1 coefficient code (dct_coeff_next), bits without the sign.
static const VideoCode codes[VIDEO_CODES] = {
    {0x3, 2, 0, 1},      {0x3, 3, 1, 1},      {0x4, 4, 0, 2},      {0x5, 4, 2, 1},      {0x5, 5, 0, 3},
    {0x7, 5, 3, 1},      {0x6, 5, 4, 1},      {0x6, 6, 1, 2},      {0x7, 6, 5, 1},      {0x5, 6, 6, 1},
    {0x4, 6, 7, 1},      {0x6, 7, 0, 4},      {0x4, 7, 2, 2},      {0x7, 7, 8, 1},      {0x5, 7, 9, 1},
    {0x26, 8, 0, 5},     {0x21, 8, 0, 6},     {0x25, 8, 1, 3},     {0x24, 8, 3, 2},     {0x27, 8, 10, 1},
    {0x23, 8, 11, 1},    {0x22, 8, 12, 1},    {0x20, 8, 13, 1},    {0xA, 10, 0, 7},     {0xC, 10, 1, 4},
    {0xB, 10, 2, 3},     {0xF, 10, 4, 2},     {0x9, 10, 5, 2},     {0xE, 10, 14, 1},    {0xD, 10, 15, 1},
    {0x8, 10, 16, 1},    {0x1D, 12, 0, 8},    {0x18, 12, 0, 9},    {0x13, 12, 0, 10},   {0x10, 12, 0, 11},
    {0x1B, 12, 1, 5},    {0x14, 12, 2, 4},    {0x1C, 12, 3, 3},    {0x12, 12, 4, 3},    {0x1E, 12, 6, 2},
    {0x15, 12, 7, 2},    {0x11, 12, 8, 2},    {0x1F, 12, 17, 1},   {0x1A, 12, 18, 1},   {0x19, 12, 19, 1},
    {0x17, 12, 20, 1},   {0x16, 12, 21, 1},   {0x1A, 13, 0, 12},   {0x19, 13, 0, 13},   {0x18, 13, 0, 14},
    {0x17, 13, 0, 15},   {0x16, 13, 1, 6},    {0x15, 13, 1, 7},    {0x14, 13, 2, 5},    {0x13, 13, 3, 4},
    {0x12, 13, 5, 3},    {0x11, 13, 9, 2},    {0x10, 13, 10, 2},   {0x1F, 13, 22, 1},   {0x1E, 13, 23, 1},
    {0x1D, 13, 24, 1},   {0x1C, 13, 25, 1},   {0x1B, 13, 26, 1},   {0x1F, 14, 0, 16},   {0x1E, 14, 0, 17},
    {0x1D, 14, 0, 18},   {0x1C, 14, 0, 19},   {0x1B, 14, 0, 20},   {0x1A, 14, 0, 21},   {0x19, 14, 0, 22},
    {0x18, 14, 0, 23},   {0x17, 14, 0, 24},   {0x16, 14, 0, 25},   {0x15, 14, 0, 26},   {0x14, 14, 0, 27},
    {0x13, 14, 0, 28},   {0x12, 14, 0, 29},   {0x11, 14, 0, 30},   {0x10, 14, 0, 31},   {0x18, 15, 0, 32},
    {0x17, 15, 0, 33},   {0x16, 15, 0, 34},   {0x15, 15, 0, 35},   {0x14, 15, 0, 36},   {0x13, 15, 0, 37},
    {0x12, 15, 0, 38},   {0x11, 15, 0, 39},   {0x10, 15, 0, 40},   {0x1F, 15, 1, 8},    {0x1E, 15, 1, 9},
    {0x1D, 15, 1, 10},   {0x1C, 15, 1, 11},   {0x1B, 15, 1, 12},   {0x1A, 15, 1, 13},   {0x19, 15, 1, 14},
    {0x13, 16, 1, 15},   {0x12, 16, 1, 16},   {0x11, 16, 1, 17},   {0x10, 16, 1, 18},   {0x14, 16, 6, 3},
    {0x1A, 16, 11, 2},   {0x19, 16, 12, 2},   {0x18, 16, 13, 2},   {0x17, 16, 14, 2},   {0x16, 16, 15, 2},
    {0x15, 16, 16, 2},   {0x1F, 16, 27, 1},   {0x1E, 16, 28, 1},   {0x1D, 16, 29, 1},   {0x1C, 16, 30, 1},
    {0x1B, 16, 31, 1},
};

const VideoCode* videocodes() { return codes; }

const uint8_t videoscan[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
                               33, 26, 19, 12, 5,  6,  13, 20, 27, 34, 41, 48, 56, 49, 42, 35,
                               28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58, 51, 44, 37, 30,
                               23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

// The default intra matrix of MPEG-1. Entry 0 takes no part, because setquantiser gives the DC
// term a fixed factor.
const uint8_t videomatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                 19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Lookup entries: level (signed) in bits 22-31, run in 16-21, the bits taken in 0-7, and in 8-9 what
// else the entry is.
enum : uint32_t { ENTRY_CODE = 0, ENTRY_EOB = 1, ENTRY_ESCAPE = 2, ENTRY_NEXT = 3, ENTRY_INVALID = 0 };
// An entry left at zero means that no code starts with these bits. ENTRY_INVALID and ENTRY_CODE
// share the value 0, so readcoefficients tells them apart by the length, which is never 0 for a
// real code.
static uint32_t first9[512];    // on the first 9 bits
static uint32_t after6[256];    // on the 8 bits after 6 zero bits
static uint32_t after9[256];    // on the 8 bits after 9 zero bits
static int8_t offsetvalue[64];  // the small offset code on the top 6 bits
static uint8_t offsetlength[64];
static uint8_t clamptable[256];
static int32_t prescale[64];
static int32_t dequant[64];
static bool tablesbuilt;

// The bit reader: 16-bit little-endian words, each read from its top bit, through a 32-bit window.
static const uint8_t* streamdata;
static uint32_t streamwords;
// Runs on past streamwords at the end of the stream, where refill supplies zero words.
static uint32_t nextword;
// The next unread bit is bit 31, and the bits below the valid ones are zero so that refill can OR
// a word in.
static uint32_t window;
// At least 16 after every refill, which is what lets callers peek or read up to 16 bits without a
// check.
static int32_t validbits;
// Counts the zero bits supplied past the end as well, so a stream that ran out shows up as
// bitsused above bitsavailable.
static uint64_t bitsused;
static uint64_t bitsavailable;
static bool predictedframe;

const int32_t* videoprescale() { return prescale; }
const int32_t* videodequant() { return dequant; }

// The level is shifted as unsigned so that a negative one keeps its sign in the top ten bits.
// Level -1, run 2, length 5 and kind 0 give 0xFFC20005, and an arithmetic shift right by 22 brings
// back -1.
static uint32_t packentry(int32_t level, uint32_t run, uint32_t length, uint32_t kind) {
    return (static_cast<uint32_t>(level) << 22) | (run << 16) | (kind << 8) | length;
}

// Writes the entry at every index that begins with the code, whatever bits follow it. The two-bit
// end code '10' in a 9-bit table leaves 7 spare bits and fills indices 256 to 383. The length must
// not exceed tablebits.
static void fillcode(uint32_t* table, int tablebits, uint32_t bits, int length, uint32_t entry) {
    int spare = tablebits - length;
    for (uint32_t low = 0; low < (1u << spare); low++) table[(bits << spare) | low] = entry;
}

void buildvideotables() {
    if (tablesbuilt) return;
    std::memset(first9, 0, sizeof first9);
    std::memset(after6, 0, sizeof after6);
    std::memset(after9, 0, sizeof after9);
    for (const VideoCode& code : codes) {
        for (int sign = 0; sign < 2; sign++) {
            // The sign follows the code as its last bit, 1 for negative. The pair with bits 0x3,
            // run 0 and level 1 becomes '110' for +1 and '111' for -1, and '110' fills first9 from
            // 384 to 447.
            uint32_t bits = (static_cast<uint32_t>(code.bits) << 1) | static_cast<uint32_t>(sign);
            int length = code.length + 1;
            int32_t level = sign ? -code.level : code.level;
            // The length is left at 0 here and ORed in below, since it counts only the bits still
            // unread when the chosen table is consulted.
            uint32_t entry = packentry(level, code.run, 0, ENTRY_CODE);
            // Codes of the later tables lose their leading zeros there.
            int zeros = 0;
            while (zeros < length && !((bits >> (length - 1 - zeros)) & 1)) zeros++;
            // The number of leading zeros picks a table in which the rest of the code fits. Run 0,
            // level 12 has 13 bits with 8 leading zeros; the sign makes 14, and dropping 6 zeros
            // leaves 8, exactly the width of after6.
            if (zeros < 6) fillcode(first9, 9, bits, length, entry | static_cast<uint32_t>(length));
            else if (zeros < 9) fillcode(after6, 8, bits, length - 6, entry | static_cast<uint32_t>(length - 6));
            else fillcode(after9, 8, bits, length - 9, entry | static_cast<uint32_t>(length - 9));
        }
    }
    fillcode(first9, 9, VIDEO_EOB, VIDEO_EOBLENGTH, packentry(0, 0, VIDEO_EOBLENGTH, ENTRY_EOB));
    fillcode(first9, 9, VIDEO_ESCAPE, VIDEO_ESCAPELENGTH, packentry(0, 0, VIDEO_ESCAPELENGTH, ENTRY_ESCAPE));
    // Six zero bits lead to after6, and three more lead from there to after9. readcoefficients
    // skips the same 6 and 3 bits as it moves on, so these lengths and its skips must change
    // together.
    fillcode(first9, 9, 0, 6, packentry(0, 0, 6, ENTRY_NEXT));
    fillcode(after6, 8, 0, 3, packentry(0, 0, 3, ENTRY_NEXT));

    // A single '0' means offset 0. Otherwise six bits are used: '1', a sign bit and four value
    // bits, giving 1 to 16 or -16 to -1. '100000' is 1, '110000' is -16 and '111111' is -1.
    for (uint32_t bits = 0; bits < 64; bits++) {
        if (!(bits & 0x20)) {
            offsetvalue[bits] = 0, offsetlength[bits] = 1;
        } else {
            int32_t b = static_cast<int32_t>(bits & 0xF);
            offsetvalue[bits] = static_cast<int8_t>((bits & 0x10) ? b - 16 : b + 1);
            offsetlength[bits] = 6;
        }
    }
    // The index is a signed byte in disguise: 0 gives 64, 100 is held to 63 and gives 127, and 200
    // stands for -56 and gives 8. Results stay within 0 to 127.
    for (int v = 0; v < 256; v++) {
        int s = static_cast<int8_t>(v);
        clamptable[v] = static_cast<uint8_t>((s < -64 ? -64 : s > 63 ? 63 : s) + 64);
    }
    // The factorised transform leaves one scale factor per coefficient outside its butterflies. It
    // is kept here with 8192 as 1.0 and folded into dequant, which spares the transform those
    // multiplications. Entry 0 is 8192 and entry 1 is 5906.
    for (int k = 0; k < 64; k++) {
        auto a = [](int j) { return j == 0 ? 1.0 : 1.0 / (std::sqrt(2.0) * std::cos(j * std::numbers::pi / 16.0)); };
        prescale[k] = static_cast<int32_t>(std::lround(8192.0 * a(k >> 3) * a(k & 7)));
    }
    tablesbuilt = true;
}

// Tops the window up to at least 16 valid bits. With 5 bits left, the next word is shifted by 11
// to sit right below them, making 21. Bytes 0x34 0x12 form the word 0x1234, so the second byte's
// top bit is read first.
static void refill() {
    while (validbits < 16) {
        uint32_t word = 0;
        // Past the last whole word zeros are delivered instead of reading beyond the buffer; the
        // failure is found later by comparing bitsused with bitsavailable.
        if (nextword < streamwords)
            word = static_cast<uint32_t>(streamdata[2 * nextword]) | static_cast<uint32_t>(streamdata[2 * nextword + 1]) << 8;
        nextword++;
        window |= word << (16 - validbits);
        validbits += 16;
    }
}

// n must be at least 1, because a shift by 32 is undefined.
static uint32_t peekbits(int n) { return window >> (32 - n); }

static void skipbits(int n) {
    window = n >= 32 ? 0 : window << n;
    validbits -= n;
    bitsused += static_cast<uint64_t>(n);
    refill();
}

static uint32_t readbits(int n) {
    uint32_t value = peekbits(n);
    skipbits(n);
    return value;
}

// Looks at six bits but consumes one or six, as the code found requires. The result lies between
// -16 and 16.
static int32_t readoffset() {
    uint32_t top = peekbits(6);
    skipbits(offsetlength[top]);
    return offsetvalue[top];
}

// The shift rounds down, so -0.5 (0xFFFF8000) counts as -1 and gives 63.
uint8_t videoclamp(int32_t value) { return clamptable[static_cast<uint8_t>(value >> 16)]; }

void setquantiser(const uint8_t* stream, uint32_t length, bool predicted, uint8_t scale) {
    buildvideotables();
    streamdata = stream;
    // An odd last byte is ignored, as the reader takes whole 16-bit words.
    streamwords = stream ? length / 2 : 0;
    nextword = 0;
    window = 0;
    validbits = 0;
    bitsused = 0;
    bitsavailable = static_cast<uint64_t>(streamwords) * 16;
    refill();
    predictedframe = predicted;
    // The same factor that readcoefficients applies directly to the DC value; coefficients from
    // the run/level loop never land on index 0.
    dequant[0] = 32768;
    for (int k = 1; k < 64; k++) {
        // Scale times matrix entry, then the prescale, with the bit below the cut added to round
        // to nearest. Scale 1 at k = 1 gives x = 16 << 12 = 65536, and with prescale 5906 the
        // factor is 5906. The 64-bit product is needed, since it exceeds 32 bits even here.
        int64_t x = static_cast<int64_t>(scale) * videomatrix[k] << 12;
        int64_t product = x * prescale[k];
        dequant[k] = static_cast<int32_t>((product >> 16) + ((product >> 15) & 1));
    }
}

// 32-bit results as the transform keeps them.
static int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
// Multiplies by about 0.35355; the callers double the result to get 0.70711, the reciprocal of the
// square root of 2.
static int32_t hi(int32_t n) { return static_cast<int32_t>((static_cast<int64_t>(n) * 0x5A82799A) >> 32); }

void videotransform8(const int32_t* in, int32_t* out, int instep, int outstep) {
    int32_t x[8];
    // All inputs are copied before anything is written, so out may overlap in.
    for (int i = 0; i < 8; i++) x[i] = in[i * instep];
    // With only x[0] set every butterfly below reduces to x[0], so the shortcut gives the same
    // result.
    if (!(x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7])) {
        for (int i = 0; i < 8; i++) out[i * outstep] = x[0];
        return;
    }
    // The constants are float values widened to double. Writing them as double literals would
    // change the products slightly and could change rounded results.
    static const double c1 = static_cast<double>(0.38268343f), c2 = static_cast<double>(0.54119611f),
                        c3 = static_cast<double>(1.30656302f);
    int32_t z13 = wrap(int64_t(x[5]) + x[3]), z10 = wrap(int64_t(x[5]) - x[3]);
    int32_t z11 = wrap(int64_t(x[1]) + x[7]), z12 = wrap(int64_t(x[1]) - x[7]);
    double r = (static_cast<double>(z10) + z12) * c1;
    int32_t T = wrap(static_cast<int64_t>(std::rint(z10 * c2 + r)));
    int32_t U = wrap(static_cast<int64_t>(std::rint(z12 * c3 - r)));
    int32_t V = wrap(2 * int64_t(hi(wrap(int64_t(z11) - z13))));
    int32_t H = wrap(2 * int64_t(hi(wrap(int64_t(x[2]) - x[6]))));
    // The sums are formed in 64 bits and cut to 32 only when stored, so large coefficients wrap
    // instead of causing signed overflow.
    int64_t W = int64_t(T) + V, P = int64_t(U) + V, Q = int64_t(U) + z11 + z13;
    int64_t M = int64_t(x[2]) + x[6] + H, A = int64_t(x[0]) + x[4], S = int64_t(x[0]) - x[4];
    // Outputs i and 7 - i share one even part and differ in the sign of the odd part: 0 and 7 are
    // A + M plus or minus Q, and 3 and 4 are A - M plus or minus T.
    out[0] = wrap(A + M + Q);
    out[1 * outstep] = wrap(S + H + P);
    out[2 * outstep] = wrap(S - H + W);
    out[3 * outstep] = wrap(A - M + T);
    out[4 * outstep] = wrap(A - M - T);
    out[5 * outstep] = wrap(S - H - W);
    out[6 * outstep] = wrap(S + H - P);
    out[7 * outstep] = wrap(A + M - Q);
}

void videoblocksamples(const int32_t coefficients[64], bool dconly, uint8_t samples[64]) {
    // Two full passes would spread a lone coefficient 0 unchanged over all 64 results, so filling
    // the block gives the same samples.
    if (dconly) {
        std::memset(samples, videoclamp(coefficients[0]), 64);
        return;
    }
    int32_t middle[64], result[64];
    // Pass 1: entries 8u + v of each u into column u; pass 2: each row.
    for (int u = 0; u < 8; u++) videotransform8(coefficients + 8 * u, middle + u, 1, 8);
    for (int m = 0; m < 8; m++) videotransform8(middle + 8 * m, result + 8 * m, 1, 1);
    for (int i = 0; i < 64; i++) samples[i] = videoclamp(result[i]);
}

// One transform block's coefficients; false on a bad code or a position past 63.
static bool readcoefficients(int32_t block[64], bool* dconly) {
    // Runs skip positions without writing them, so those must already be zero.
    std::memset(block, 0, 64 * sizeof(int32_t));
    // The factor is one half in 16.16. A DC byte of 20 becomes 10.0, and in a DC-only block every
    // sample is 74; the signed byte's range of -128 to 127 thus covers samples 0 to 127.
    block[0] = wrap(int64_t(static_cast<int8_t>(readbits(8))) * 32768);
    *dconly = true;
    int p = 1;
    for (;;) {
        // Nine bits are tried first. The prefix of a longer code is consumed before the next table
        // is consulted, so the entry's length is only what remains.
        uint32_t entry = first9[peekbits(9)];
        if (((entry >> 8) & 3) == ENTRY_NEXT) {
            skipbits(6);
            entry = after6[peekbits(8)];
            if (((entry >> 8) & 3) == ENTRY_NEXT) {
                skipbits(3);
                entry = after9[peekbits(8)];
            }
        }
        uint32_t kind = (entry >> 8) & 3, length = entry & 0xFF;
        if (length == 0) return false;  // no such code
        skipbits(static_cast<int>(length));
        if (kind == ENTRY_EOB) return true;
        int32_t run, level;
        if (kind == ENTRY_ESCAPE) {
            uint32_t bits = readbits(16);
            // The upper ten of the 16 bits are a signed level and the lower six the run: 0xFFC3
            // gives level -1 and run 3.
            level = static_cast<int32_t>(bits << 16) >> 22;
            run = static_cast<int32_t>(bits & 0x3F);
        } else {
            level = static_cast<int32_t>(entry) >> 22;
            run = static_cast<int32_t>((entry >> 16) & 0x3F);
        }
        *dconly = false;
        // The run counts zero coefficients before this one. A first code with run 2 moves p from 1
        // to 3, which videoscan maps to index 2, and the next code starts at position 4.
        p += run;
        // Must come before videoscan is indexed. As p grows with each code, this test also ends
        // the loop on a stream without an end code.
        if (p > 63 || bitsused > bitsavailable) return false;
        int k = videoscan[p];
        block[k] = wrap(int64_t(level) * dequant[k]);
        p++;
    }
}

// Two pixels share a word, the even one in the top byte and the odd one in the next.
static uint8_t lumaat(const uint32_t* frame, int32_t width, int32_t px, int32_t py) {
    uint32_t word = frame[py * (width / 2) + (px >> 1)];
    return static_cast<uint8_t>(px & 1 ? word >> 16 : word >> 24);
}

int decodemacroblock(const uint32_t* reference, uint32_t* output, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Sizes must be multiples of 16, so that pairs is exact and whole macroblocks tile the frame.
    if (width <= 0 || height <= 0 || (width | height) & 15 || x < 0 || y < 0 || x + 16 > width || y + 16 > height)
        return -1;
    // Bit b marks block b as copied from the reference. The mask is sent highest bit first, so
    // block 5 is the first one named.
    uint32_t predictedmask = 0;
    int32_t mx = 0, my = 0;
    if (predictedframe) {
        bool vector = true;
        // '1' means all six blocks are predicted, '01' is followed by an explicit mask, and '00'
        // means that no block is predicted and no vector follows.
        if (peekbits(1)) {
            skipbits(1);
            predictedmask = 0x3F;
        } else if (peekbits(2) == 1) {
            skipbits(2);
            predictedmask = readbits(6);
        } else {
            skipbits(2);
            vector = false;
        }
        if (vector) {
            mx = readoffset();
            my = readoffset();
        }
        if (predictedmask) {
            // The displaced macroblock, chroma pairs and the odd pixel included, must lie in the reference.
            int32_t left = x + 2 * (mx >> 1), right = x + mx + 15;
            if (!reference || left < 0 || right >= width || y + my < 0 || y + my + 15 >= height) return -1;
        }
    }
    // All six blocks are gathered here first, so a macroblock that fails halfway leaves output
    // untouched.
    uint8_t blocks[6][64];
    const int32_t pairs = width / 2;
    for (int b = 0; b < 6; b++) {
        if (predictedmask & (1u << b)) {
            // One offset per block is added to all of its 64 samples, brightening or darkening the
            // copy.
            int32_t d = readoffset();
            for (int row = 0; row < 8; row++) {
                for (int column = 0; column < 8; column++) {
                    int32_t sample;
                    if (b < 4) {
                        // Bit 0 of b picks the right half of the macroblock and bit 1 the lower
                        // half.
                        int32_t px = x + mx + (b & 1) * 8 + column, py = y + my + (b >> 1) * 8 + row;
                        sample = lumaat(reference, width, px, py);
                    } else {
                        // Chroma rows are stored twice, so each step of row moves two frame lines.
                        uint32_t word = reference[(y + my + 2 * row) * pairs + (x >> 1) + (mx >> 1) + column];
                        sample = static_cast<int32_t>(b == 4 ? (word >> 8) & 0xFF : word & 0xFF);
                    }
                    // The sample is centred on 0 before the table restores the 64. Sample 120 with
                    // offset 16 gives 72, is held to 63 and ends as 127.
                    blocks[b][row * 8 + column] = clamptable[static_cast<uint8_t>(sample - 64 + d)];
                }
            }
        } else {
            int32_t coefficients[64];
            bool dconly;
            if (!readcoefficients(coefficients, &dconly)) return -1;
            videoblocksamples(coefficients, dconly, blocks[b]);
        }
        // Catches a block that ended on zeros supplied after the end of the stream, including one
        // whose end code itself ran over.
        if (bitsused > bitsavailable) return -1;
    }
    for (int row = 0; row < 16; row++) {
        uint32_t* out = output + (y + row) * pairs + (x >> 1);
        const uint8_t* luma0 = blocks[(row >> 3) * 2] + (row & 7) * 8;
        const uint8_t* luma1 = blocks[(row >> 3) * 2 + 1] + (row & 7) * 8;
        // Each chroma row serves two lines, hence row >> 1.
        const uint8_t* cb = blocks[4] + (row >> 1) * 8;
        const uint8_t* cr = blocks[5] + (row >> 1) * 8;
        for (int j = 0; j < 8; j++) {
            const uint8_t* luma = j < 4 ? luma0 + 2 * j : luma1 + 2 * (j - 4);
            out[j] = static_cast<uint32_t>(luma[0]) << 24 | static_cast<uint32_t>(luma[1]) << 16 |
                     static_cast<uint32_t>(cb[j]) << 8 | cr[j];
        }
    }
    return 0;
}

int decodevideoframe(const uint32_t* reference, uint32_t* output, int32_t width, int32_t height,
                     void (*rowdone)(void* user), void* user) {
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; y += 16) {
        for (int32_t x = 0; x < width; x += 16) {
            if (decodemacroblock(reference, output, x, y, width, height) == 0) continue;
            // The rest of the frame keeps the reference's samples.
            for (int32_t yy = y; yy < height; yy++) {
                int32_t from = yy == y ? x / 2 : 0;
                uint32_t* row = output + yy * pairs;
                // Decoding in place needs no copy, since the failed macroblock wrote nothing.
                if (reference == output) continue;
                if (reference) std::memcpy(row + from, reference + yy * pairs + from, (pairs - from) * sizeof(uint32_t));
                else for (int32_t j = from; j < pairs; j++) row[j] = 0x40404040;
            }
            return -1;
        }
        // Runs after each complete band of 16 lines, and not for a band that failed.
        if (rowdone) rowdone(user);
    }
    return 0;
}

// Colour conversion: per 7-bit luma the doubled value plus one, per chroma value the three channel
// offsets.
static int32_t convertdepth;
static int16_t crred[128], cbgreen[128], crgreen[128], cbblue[128];

void buildyuvtables(int depth) {
    if (convertdepth == depth) return;
    for (int c = 0; c < 128; c++) {
        // Chroma is centred between 63 and 64. The offsets are doubled to match the doubled luma:
        // red for value 127 is 2 * rint(1.402 * 63.5) = 178.
        double v = (c - 64) + 0.5;
        crred[c] = static_cast<int16_t>(2 * std::rint(1.402 * v));
        cbgreen[c] = static_cast<int16_t>(2 * std::rint(-0.3441 * v));
        crgreen[c] = static_cast<int16_t>(2 * std::rint(-0.7141 * v));
        cbblue[c] = static_cast<int16_t>(2 * std::rint(1.772 * v));
    }
    convertdepth = depth;
}

static int32_t clamp255(int32_t c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

// Example: 0x40404040 at depth 16 has base 129 and offsets 2, 0 and 2, so r, g, b are 131, 129,
// 131. Both pixels come out as 16, 32, 16, or 0x8410, and the result is 0x84108410.
uint32_t videopixelpair(uint32_t word, int depth) {
    buildyuvtables(depth);
    int cb = (word >> 8) & 0x7F, cr = word & 0x7F;
    int32_t dr = crred[cr], dg = cbgreen[cb] + crgreen[cr], db = cbblue[cb];
    uint32_t pixels[2];
    for (int i = 0; i < 2; i++) {
        int32_t base = 2 * static_cast<int32_t>((word >> (24 - 8 * i)) & 0x7F) + 1;
        int32_t r = clamp255(base + dr), g = clamp255(base + dg), b = clamp255(base + db);
        // The left pixel rounds and the right one truncates: a fixed two-pixel dither.
        int32_t r5 = i == 0 ? (r + 4) >> 3 : r >> 3, b5 = i == 0 ? (b + 4) >> 3 : b >> 3;
        // Rounding can step over the top: 255 + 4 shifted by 3 is 32, which would spill into the
        // next colour field.
        if (r5 > 31) r5 = 31;
        if (b5 > 31) b5 = 31;
        if (depth == 16) {
            int32_t g6 = i == 0 ? (g + 2) >> 2 : g >> 2;
            if (g6 > 63) g6 = 63;
            pixels[i] = static_cast<uint32_t>(r5 << 11 | g6 << 5 | b5);
        } else {
            int32_t g5 = i == 0 ? (g + 4) >> 3 : g >> 3;
            if (g5 > 31) g5 = 31;
            pixels[i] = static_cast<uint32_t>(r5 << 10 | g5 << 5 | b5);
        }
    }
    return pixels[0] | pixels[1] << 16;
}

int blitvideoframe(WindowHeader* window, const uint32_t* frame, int32_t width, int32_t height, int mode) {
    if (!window || !frame) return -1;
    // The depth is tested before the mode, so an unsupported depth returns -2 whatever the mode.
    if (window->depth != 15 && window->depth != 16) return -2;
    if (mode != 0) return -1;
    int depth = window->depth;
    buildyuvtables(depth);
    int32_t w = width < static_cast<int32_t>(window->width) ? width : static_cast<int32_t>(window->width);
    int32_t h = height < static_cast<int32_t>(window->height) ? height : static_cast<int32_t>(window->height);
    // The pixels lie directly behind the window's format record.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(&window->record) + sizeof(WindowFormat);
    for (int32_t row = 0; row < h; row++) {
        const uint32_t* in = frame + row * (width / 2);
        uint8_t* out = pixels + static_cast<size_t>(row) * window->rowlength;
        // Works in whole pairs, so the last column of an odd window width is left as it was.
        for (int32_t j = 0; j < w / 2; j++) {
            uint32_t pair = videopixelpair(in[j], depth);
            std::memcpy(out + 4 * j, &pair, 4);
        }
    }
    return 0;
}

// Bytes 0x01 0x02 with n = 2 give 0x0102. Anything past four bytes is ignored, and n = 0 gives 0.
uint32_t getbigendian(const uint8_t* bytes, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n && i < 4; i++) value = value << 8 | bytes[i];
    return value;
}
