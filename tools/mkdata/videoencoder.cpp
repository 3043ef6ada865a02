/*
 * Encodes RGB pictures as the game's video chunks and checks each one by running the game's own
 * decoder on it. MKVID_start must succeed first; then each MKVID_encode call takes the next
 * picture, converts it to packed luma and chroma, and for every 16x16 macroblock chooses block by
 * block between transform coding and a motion-shifted copy of the reference picture. The bit
 * writers collect the stream while the encoder rebuilds the picture the decoder should show. The
 * encoder object carries the reference from call to call, so pictures must come in playing order.
 * The dequantiser table belongs to the decoder and is shared: setquantiser has to load it before
 * videodequant is read.
 */
#include "videoencoder.h"

#include "render/videodecode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// Bits enter highest first and leave as 16-bit words stored low byte first, so putting 0x1234 in
// 16 bits appends 34 12.
void MKVID_put(MkVideoBits& bits, uint32_t value, int length) {
    for (int i = length - 1; i >= 0; i--) {
        bits.pending = bits.pending << 1 | ((value >> i) & 1);
        if (++bits.count == 16) {
            bits.bytes.push_back(static_cast<uint8_t>(bits.pending));
            bits.bytes.push_back(static_cast<uint8_t>(bits.pending >> 8));
            bits.pending = 0;
            bits.count = 0;
        }
    }
}

std::vector<uint8_t> MKVID_finish(MkVideoBits& bits) {
    // Fills the last word with zero bits, since MKVID_put stores whole words only. When no bits
    // are pending nothing is added.
    if (bits.count) MKVID_put(bits, 0, 16 - bits.count);
    return bits.bytes;
}

// Zero takes the single bit 0; 1 to 16 take 10 and four bits of value - 1; -16 to -1 take 11 and
// four bits of value + 16. So 5 is 100100 and -3 is 111101. The value must lie in -16..16: 17
// would give the same bits as -16.
void MKVID_putoffset(MkVideoBits& bits, int32_t value) {
    if (value == 0) MKVID_put(bits, 0, 1);
    else if (value > 0) MKVID_put(bits, 0x20 | static_cast<uint32_t>(value - 1), 6);
    else MKVID_put(bits, 0x30 | static_cast<uint32_t>(value + 16), 6);
}

// The code of each (run, level) pair, looked up by run * 64 + level.
static const VideoCode* codefor(int32_t run, int32_t level) {
    // Filled on the first call. Pairs without a code of their own stay null, which sends
    // MKVID_putblock to the escape form.
    static std::array<const VideoCode*, 64 * 64> table = [] {
        std::array<const VideoCode*, 64 * 64> t{};
        for (int i = 0; i < VIDEO_CODES; i++) t[size_t(videocodes()[i].run * 64 + videocodes()[i].level)] = &videocodes()[i];
        return t;
    }();
    // The level bound also keeps the index unique: run 0 with level 64 would otherwise land on the
    // slot of run 1, level 0.
    if (run < 0 || run > 63 || level < 1 || level > 63) return nullptr;
    return table[size_t(run * 64 + level)];
}

// Writes the DC value as 8 bits, then each nonzero level in scan order with the count of zeros
// before it. If the scan gives 0, 0, -3 and then only zeros, the output is the code for run 2,
// level 3, a sign bit of 1 and the end code; trailing zeros are never written.
void MKVID_putblock(MkVideoBits& bits, int32_t dc, const int32_t levels[64]) {
    MKVID_put(bits, static_cast<uint32_t>(dc) & 0xFF, 8);
    int32_t run = 0;
    for (int p = 1; p < 64; p++) {
        int32_t level = levels[videoscan[p]];
        if (level == 0) {
            run++;
            continue;
        }
        if (const VideoCode* code = codefor(run, std::abs(level))) {
            MKVID_put(bits, code->bits, code->length);
            MKVID_put(bits, level < 0 ? 1 : 0, 1);
        } else {
            MKVID_put(bits, VIDEO_ESCAPE, VIDEO_ESCAPELENGTH);
            // The escape holds the signed level in 10 bits, which covers the -511..511 that
            // MKVID_quantise allows, and then the run; -3 is written as 0x3FD.
            MKVID_put(bits, static_cast<uint32_t>(level) & 0x3FF, 10);
            MKVID_put(bits, static_cast<uint32_t>(run), 6);
        }
        run = 0;
    }
    MKVID_put(bits, VIDEO_EOB, VIDEO_EOBLENGTH);
}

std::vector<uint8_t> MKVID_chunkdata(uint32_t duration, int32_t width, int32_t height, uint8_t scale,
                                     const std::vector<uint8_t>& stream) {
    // The result leaves out the first 8 of the VIDEO_HEADERBYTES, so positions here are 8 lower
    // than in the full header. Bytes not set below stay zero.
    std::vector<uint8_t> data(VIDEO_HEADERBYTES - 8 + stream.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) data[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(4, duration);
    data[8] = static_cast<uint8_t>(width), data[9] = static_cast<uint8_t>(width >> 8);
    data[10] = static_cast<uint8_t>(height), data[11] = static_cast<uint8_t>(height >> 8);
    data[13] = scale;
    std::copy(stream.begin(), stream.end(), data.begin() + (VIDEO_HEADERBYTES - 8));
    return data;
}

// The decoder's conversion: R = 2v + 1 + 2 rint(1.402 (cr + 0.5)) and so on; these invert it.
uint8_t MKVID_luma(double r, double g, double b) {
    // Luma has 7 bits: white gives (255 - 1) / 2 = 127, and black rounds to -1 and is clamped to
    // 0.
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return static_cast<uint8_t>(std::clamp(std::lround((y - 1.0) / 2.0), 0L, 127L));
}

void MKVID_chroma(double r, double g, double b, uint8_t* cb, uint8_t* cr) {
    // Chroma is stored with 64 added. Pure red has y = 76.245, which gives cr = 63 + 64 = 127 and
    // cb = -22 + 64 = 42.
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    *cb = static_cast<uint8_t>(std::clamp(std::lround((b - y) / 3.544 - 0.5), -64L, 63L) + 64);
    *cr = static_cast<uint8_t>(std::clamp(std::lround((r - y) / 2.804 - 0.5), -64L, 63L) + 64);
}

std::vector<uint32_t> MKVID_framebuffer(const uint8_t* rgb, int32_t width, int32_t height) {
    // One word holds two neighbouring pixels: left luma in the top byte, then right luma, cb and
    // cr.
    std::vector<uint32_t> frame(size_t(width / 2) * size_t(height));
    for (int32_t y = 0; y < height; y++)
        for (int32_t j = 0; j < width / 2; j++) {
            const uint8_t* p = rgb + (size_t(y) * size_t(width) + size_t(2 * j)) * 3;
            // Chroma of the 2x2 square whose top row holds the pair (4:2:0).
            const uint8_t* q = rgb + (size_t(y & ~1) * size_t(width) + size_t(2 * j)) * 3;
            // The square's lower row. It exists for every y only because the height is even, which
            // MKVID_start ensures for the encoder. Both rows of a square compute the same chroma.
            const uint8_t* q2 = q + size_t(width) * 3;
            double r = 0, g = 0, b = 0;
            for (const uint8_t* s : {q, q + 3, q2, q2 + 3}) r += s[0], g += s[1], b += s[2];
            uint8_t cb, cr;
            MKVID_chroma(r / 4, g / 4, b / 4, &cb, &cr);
            frame[size_t(y) * size_t(width / 2) + size_t(j)] =
                uint32_t(MKVID_luma(p[0], p[1], p[2])) << 24 | uint32_t(MKVID_luma(p[3], p[4], p[5])) << 16 |
                uint32_t(cb) << 8 | cr;
        }
    return frame;
}

// The forward transform: the decoder's 8-point transform measured on unit inputs and inverted.
struct Forward {
    double inverse[8][8];  // of the decoder's matrix T (output m = sum over v of T[m][v] x[v])
};

// Measuring the decoder's transform, instead of writing out its formula, keeps the encoder matched
// to it. The matrix is computed once and then reused.
static const Forward& forward() {
    static Forward f = [] {
        double t[8][8], inv[8][8];
        // A large unit makes the integer transform's rounding small beside the measured
        // coefficients.
        const double unit = 1 << 24;
        for (int v = 0; v < 8; v++) {
            int32_t in[8] = {}, out[8];
            // A single unit at v makes the output column v of the matrix.
            in[v] = 1 << 24;
            videotransform8(in, out, 1, 1);
            for (int m = 0; m < 8; m++) t[m][v] = out[m] / unit;
        }
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++) inv[i][j] = i == j;
        for (int c = 0; c < 8; c++) {  // Gauss-Jordan with partial pivoting
            int pivot = c;
            for (int r = c + 1; r < 8; r++)
                if (std::fabs(t[r][c]) > std::fabs(t[pivot][c])) pivot = r;
            std::swap(t[c], t[pivot]);
            std::swap(inv[c], inv[pivot]);
            double d = t[c][c];
            for (int j = 0; j < 8; j++) t[c][j] /= d, inv[c][j] /= d;
            for (int r = 0; r < 8; r++) {
                if (r == c) continue;
                // Must be read before the inner loop, which turns t[r][c] into zero on its way
                // along the row.
                double k = t[r][c];
                for (int j = 0; j < 8; j++) t[r][j] -= k * t[c][j], inv[r][j] -= k * inv[c][j];
            }
        }
        Forward result;
        std::memcpy(result.inverse, inv, sizeof inv);
        return result;
    }();
    return f;
}

// Finds the DC value and the 63 levels from which the decoder's inverse transform comes closest to
// the samples, by applying the inverted matrix to columns and then rows and dividing by the
// dequantiser steps.
void MKVID_quantise(const uint8_t samples[64], uint8_t scale, int32_t* dc, int32_t levels[64]) {
    // Called without a stream, just to load the dequantiser for this scale.
    setquantiser(nullptr, 0, false, scale);
    const int32_t* d = videodequant();
    const Forward& f = forward();
    // The decoder's output is T E' T' (E'[v][u] = entry 8u + v); aim every sample at its centre.
    double x[8][8], a[8][8], e[8][8];
    for (int m = 0; m < 8; m++)
        for (int n = 0; n < 8; n++) x[m][n] = (samples[m * 8 + n] - 64 + 0.5) * 65536.0;
    for (int i = 0; i < 8; i++)
        for (int n = 0; n < 8; n++) {
            double s = 0;
            for (int m = 0; m < 8; m++) s += f.inverse[i][m] * x[m][n];
            a[i][n] = s;
        }
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            double s = 0;
            for (int n = 0; n < 8; n++) s += a[i][n] * f.inverse[j][n];
            e[i][j] = s;  // E'[v = i][u = j]
        }
    *dc = static_cast<int32_t>(std::clamp(std::lround(e[0][0] / 32768.0), -128L, 127L));
    // DC travels separately, so slot 0 is unused; MKVID_putblock starts at scan position 1.
    levels[0] = 0;
    for (int k = 1; k < 64; k++) {
        // The level order is transposed against e: k = 10 reads e[2][1]. A quotient of 0.55
        // becomes level 0, 0.6 becomes 1 and 1.5 becomes 2.
        double value = e[k & 7][k >> 3] / d[k];
        // A small dead zone: levels that only just round up to one cost more bits than they add.
        long level = std::fabs(value) < 0.6 ? 0 : std::lround(value);
        levels[k] = static_cast<int32_t>(std::clamp(level, -511L, 511L));
    }
}

bool MKVID_start(MkVideoEncoder& encoder, int32_t width, int32_t height, uint32_t duration) {
    // Sizes must be whole macroblocks, since the encoding loops step by 16 with no partial blocks.
    // A refused size leaves the encoder unchanged.
    if (width <= 0 || height <= 0 || width % 16 || height % 16 || width > 1024 || height > 768) return false;
    encoder.width = width, encoder.height = height, encoder.duration = duration;
    encoder.frames = 0;
    // Mid-grey in all four bytes. The first picture is a key picture and does not read it.
    encoder.reference.assign(size_t(width / 2) * size_t(height), 0x40404040);
    encoder.last = encoder.reference;
    return true;
}

// The six 8x8 sample blocks of a macroblock at (x, y) of a frame buffer, displaced by (mx, my) as the
// decoder displaces predicted blocks (chroma by whole pairs).
static void macroblocksamples(const std::vector<uint32_t>& frame, int32_t width, int32_t x, int32_t y, int32_t mx,
                              int32_t my, uint8_t blocks[6][64]) {
    // Blocks 0 to 3 are the luma quadrants, left to right and top to bottom; 4 is cb and 5 is cr.
    const int32_t pairs = width / 2;
    for (int b = 0; b < 4; b++)
        for (int row = 0; row < 8; row++)
            for (int column = 0; column < 8; column++) {
                int32_t px = x + mx + (b & 1) * 8 + column, py = y + my + (b >> 1) * 8 + row;
                uint32_t word = frame[size_t(py * pairs + (px >> 1))];
                blocks[b][row * 8 + column] = static_cast<uint8_t>(px & 1 ? word >> 16 : word >> 24);
            }
    for (int row = 0; row < 8; row++)
        for (int column = 0; column < 8; column++) {
            // Chroma moves by mx >> 1 pairs, rounding down: at mx = -3 luma shifts 3 pixels left
            // and chroma 2 pairs, or 4 pixels. Every second row is read because two rows share
            // their chroma.
            uint32_t word = frame[size_t((y + my + 2 * row) * pairs + (x >> 1) + (mx >> 1) + column)];
            blocks[4][row * 8 + column] = static_cast<uint8_t>(word >> 8);
            blocks[5][row * 8 + column] = static_cast<uint8_t>(word);
        }
}

static int32_t blockerror(const uint8_t* a, const uint8_t* b) {
    int32_t sum = 0;
    for (int i = 0; i < 64; i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// Luma SAD of the macroblock against the reference at a vector, stopping once past limit.
static int32_t lumasad(const std::vector<uint32_t>& source, const std::vector<uint32_t>& reference, int32_t width,
                       int32_t x, int32_t y, int32_t mx, int32_t my, int32_t limit) {
    // A sum cut short is already at least limit, so a caller testing for less than limit rejects
    // it correctly.
    const int32_t pairs = width / 2;
    int32_t sum = 0;
    for (int row = 0; row < 16 && sum < limit; row++) {
        const uint32_t* s = &source[size_t((y + row) * pairs + x / 2)];
        for (int column = 0; column < 16; column++) {
            int32_t px = x + mx + column;
            uint32_t word = reference[size_t((y + my + row) * pairs + (px >> 1))];
            int32_t r = static_cast<int32_t>(px & 1 ? (word >> 16) & 0xFF : word >> 24);
            int32_t v = static_cast<int32_t>(column & 1 ? (s[column >> 1] >> 16) & 0xFF : s[column >> 1] >> 24);
            sum += std::abs(v - r);
        }
    }
    return sum;
}

// The whole displaced macroblock must lie inside the picture. The left test uses the chroma
// position, which for an odd mx is one pixel further left than luma: at x = 16, mx = -3 chroma
// starts at 12 and luma at 13.
static bool vectorfits(int32_t width, int32_t height, int32_t x, int32_t y, int32_t mx, int32_t my) {
    return x + 2 * (mx >> 1) >= 0 && x + mx + 15 < width && y + my >= 0 && y + my + 15 < height;
}

MkChunk MKVID_encode(MkVideoEncoder& encoder, const uint8_t* rgb) {
    const int32_t width = encoder.width, height = encoder.height, pairs = width / 2;
    const int32_t index = encoder.frames % encoder.keyinterval;
    const bool key = index == 0;
    // With a long enough interval, pictures 3, 6, 9 and so on after a key picture are disposable:
    // they are predicted from the reference but never become it, so picture 4 still refers to
    // picture 2.
    const bool disposable = !key && index % 3 == 0;
    const uint8_t scale = key ? encoder.keyscale : encoder.predictedscale;
    std::vector<uint32_t> source = MKVID_framebuffer(rgb, width, height);
    std::vector<uint32_t> recon(source.size());
    MkVideoBits bits;
    for (int32_t y = 0; y < height; y += 16)
        for (int32_t x = 0; x < width; x += 16) {
            uint8_t wanted[6][64], coded[6][64];
            int32_t dcs[6], levels[6][64];
            macroblocksamples(source, width, x, y, 0, 0, wanted);
            for (int b = 0; b < 6; b++) {
                MKVID_quantise(wanted[b], scale, &dcs[b], levels[b]);
                bool dconly = std::all_of(levels[b] + 1, levels[b] + 64, [](int32_t l) { return l == 0; });
                int32_t entries[64];
                setquantiser(nullptr, 0, false, scale);
                // Undoes the quantisation with the factors MKVID_quantise divided by, so coded
                // holds what the decoder would show for a transform-coded block.
                for (int k = 0; k < 64; k++) entries[k] = k ? levels[b][k] * videodequant()[k] : dcs[b] * 32768;
                videoblocksamples(entries, dconly, coded[b]);
            }
            uint32_t mask = 0;
            int32_t mx = 0, my = 0, offsets[6] = {};
            uint8_t predicted[6][64];
            // Key pictures skip all this: mask stays 0, no mode bits are written and all six
            // blocks are transform-coded.
            if (!key) {
                // Motion search: a coarse pass on a 4-pixel grid, then the neighbourhood of the best.
                int32_t best = lumasad(source, encoder.reference, width, x, y, 0, 0, INT32_MAX);
                // The range is what MKVID_putoffset can write. Only a strictly smaller sum wins,
                // so ties keep the earlier vector, starting with (0, 0).
                auto tryvector = [&](int32_t vx, int32_t vy) {
                    if (vx < -16 || vx > 16 || vy < -16 || vy > 16 || !vectorfits(width, height, x, y, vx, vy)) return;
                    int32_t sad = lumasad(source, encoder.reference, width, x, y, vx, vy, best);
                    if (sad < best) best = sad, mx = vx, my = vy;
                };
                for (int32_t vy = -16; vy <= 16; vy += 4)
                    for (int32_t vx = -16; vx <= 16; vx += 4) tryvector(vx, vy);
                // tryvector changes mx and my, so the centre is copied to keep the loop bounds
                // fixed. A best of (8, -4) is refined over 5..11 and -7..-1, filling the gaps of
                // the 4-pixel grid.
                const int32_t cx = mx, cy = my;
                for (int32_t vy = cy - 3; vy <= cy + 3; vy++)
                    for (int32_t vx = cx - 3; vx <= cx + 3; vx++) tryvector(vx, vy);
                uint8_t shifted[6][64];
                macroblocksamples(encoder.reference, width, x, y, mx, my, shifted);
                for (int b = 0; b < 6; b++) {
                    // The mean difference is the single offset that corrects a brightness change
                    // best: wanted samples averaging 70 against 65 give 5.
                    int32_t sum = 0;
                    for (int i = 0; i < 64; i++) sum += wanted[b][i] - shifted[b][i];
                    int32_t d = static_cast<int32_t>(std::lround(sum / 64.0));
                    offsets[b] = std::clamp(d, -16, 16);
                    for (int i = 0; i < 64; i++)
                        predicted[b][i] = videoclamp((shifted[b][i] - 64 + offsets[b]) * 65536);
                    // A tie goes to prediction, which needs only an offset of 1 or 6 bits where a
                    // coded block spends 8 on DC alone.
                    if (blockerror(predicted[b], wanted[b]) <= blockerror(coded[b], wanted[b])) mask |= 1u << b;
                }
                // The mode is 1 for six predicted blocks, 01 plus a 6-bit mask for some, and 00
                // for none. The vector follows once for the macroblock, and only if a block uses
                // it.
                if (mask == 0x3F) {
                    MKVID_put(bits, 1, 1);
                } else if (mask) {
                    MKVID_put(bits, 1, 2);
                    MKVID_put(bits, mask, 6);
                } else {
                    MKVID_put(bits, 0, 2);
                }
                if (mask) {
                    MKVID_putoffset(bits, mx);
                    MKVID_putoffset(bits, my);
                }
            }
            for (int b = 0; b < 6; b++) {
                if (mask & (1u << b)) {
                    MKVID_putoffset(bits, offsets[b]);
                    // Puts the chosen samples where the loop below looks for them, whichever way
                    // the block was sent.
                    std::memcpy(coded[b], predicted[b], 64);
                } else {
                    MKVID_putblock(bits, dcs[b], levels[b]);
                }
            }
            for (int row = 0; row < 16; row++)
                for (int j = 0; j < 8; j++) {
                    // Picks the quadrant, then the pair within it: row 9, j = 5 reads luma block 3
                    // at entries 10 and 11, and chroma entry 37.
                    const uint8_t* luma = coded[(row >> 3) * 2 + (j >> 2)] + (row & 7) * 8 + 2 * (j & 3);
                    recon[size_t((y + row) * pairs + x / 2 + j)] = uint32_t(luma[0]) << 24 | uint32_t(luma[1]) << 16 |
                                                                   uint32_t(coded[4][(row >> 1) * 8 + j]) << 8 |
                                                                   coded[5][(row >> 1) * 8 + j];
                }
        }
    std::vector<uint8_t> stream = MKVID_finish(bits);
    // The game's decoder reads the frame back; the encoder's picture must be exactly what it shows.
    std::vector<uint32_t> decoded(source.size());
    setquantiser(stream.data(), uint32_t(stream.size()), !key, scale);
    int status = decodevideoframe(encoder.reference.data(), decoded.data(), width, height, nullptr, nullptr);
    MkChunk chunk;
    // Returning here leaves the reference and the frame count as they were.
    if (status != 0 || decoded != recon) return chunk;  // an empty tag: the caller fails
    chunk.tag = key ? "VKDk" : disposable ? "VKDe" : "VKDm";
    chunk.data = MKVID_chunkdata(encoder.duration, width, height, scale, stream);
    // Copied before the move on the next line empties decoded.
    encoder.last = decoded;
    if (!disposable) encoder.reference = std::move(decoded);
    encoder.frames++;
    return chunk;
}
