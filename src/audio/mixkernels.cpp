/*
 * Converts, mixes, decodes and resamples audio in tight loops, and hands callers a table of
 * function pointers to them. AUD_kernelsetup has to run first: it fills the lookup tables once and
 * picks the plain or the SSE set. Samples stay floats on the 16-bit scale from decoding through
 * mixing, and AUD_tosample brings them back to integers at the end. The decoder and the resampler
 * carry their progress across calls, in AudAdpcmState and in the returned position, so a sound can
 * be handled in pieces.
 */
#include "audio/mixkernels.h"

#include "platform/cpu.h"

#include <bit>
#include <cstring>
#include <immintrin.h>

float AUD_bytetable[256];
float AUD_nibbletable[13][16];

static bool tablesbuilt;
static bool vector;

static void buildtables() {
    for (int b = 0; b < 256; ++b) AUD_bytetable[b] = static_cast<float>(static_cast<int8_t>(b)) * 256.0f;
    for (int s = 0; s < 13; ++s)
        for (int v = 0; v < 16; ++v) {
            const int32_t nibble = v >= 8 ? v - 16 : v;
            // The shift works on integers, before the conversion, and loses nothing up to 12:
            // nibble 15 reads as -1, so its entry is -4096 at shift 0 and -1 at shift 12.
            AUD_nibbletable[s][v] = static_cast<float>((nibble * 4096) >> s);
        }
    tablesbuilt = true;
}

// Adding 1.5 × 2^23 leaves the value rounded half to even in the low mantissa bits. Values at or
// beyond ±2^22 (and NaN) would leave other bits there, so they are clamped first; everything past
// ±32768 saturates anyway.
int16_t AUD_tosample(float value) {
    if (value > 65536.0f) value = 65536.0f;
    else if (value < -65536.0f) value = -65536.0f;
    else if (value != value) value = 0.0f;
    // In this sum one mantissa step is worth 1, so the low 22 bits hold the rounded value modulo
    // 2^22: 2.5 gives 2, and -1 gives 0x3FFFFF, whose low 16 bits are again -1.
    const float shifted = value + 12582912.0f;
    const uint32_t m = std::bit_cast<uint32_t>(shifted) & 0x3FFFFFu;
    // Between 0x7FFF and 0x3F8000 lie the values that do not fit 16 bits, and bit 21 tells their
    // sign: 32768 gives 0x8000 and becomes 32767, -32769 gives 0x3F7FFF and becomes -32768.
    if (m > 0x7FFFu && m < 0x3F8000u) return (m & 0x200000u) ? int16_t{-32768} : int16_t{32767};
    return static_cast<int16_t>(static_cast<uint16_t>(m & 0xFFFFu));
}

static void convertplain(int32_t n, const float* in, int16_t* out) {
    for (int32_t k = 0; k < n; ++k) out[k] = AUD_tosample(in[k]);
}

static void scaledaddplain(int32_t n, float gain, const float* src, float* dst) {
    for (int32_t k = 0; k < n; ++k) dst[k] += gain * src[k];
}

// Joins the bytes low one first, so the data needs no alignment and the host's byte order does not
// matter: 0x00 0x80 reads as -32768.
static void pcm16plain(int32_t n, const uint8_t* samples, float* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = static_cast<float>(static_cast<int16_t>(samples[2 * k] | samples[2 * k + 1] << 8));
}

// Predictor above 3 and shift above 12 would index past the tables: they read as 3 and 12.
static void blockheader(uint8_t head, int32_t* p, int32_t* s) {
    *p = head >> 4;
    *s = head & 15;
    if (*p > 3) *p = 3;
    if (*s > 12) *s = 12;
}

// Predictors 0 and 1 have c2 = 0 (and predictor 0 c1 = 0): their terms add exactly 0 (the history
// stays finite), so these blocks skip them with the same results.
static void fastblock(const uint8_t* data, int32_t p, const float* table, float* out, float* h1, float* h2) {
    float last = *h1, before = *h2;
    const float c1 = AUD_ADPCM_C1[1];
    for (int32_t k = 0; k < 28; ++k) {
        // Byte 0 is the block's header; the 14 bytes after it hold the 28 nibbles, high one first.
        const uint8_t byte = data[1 + k / 2];
        const float t = table[(k & 1) ? (byte & 15) : (byte >> 4)];
        const float sample = p == 0 ? t : c1 * last + t;
        // Both history values are kept up although this loop reads only one, because the next
        // block may use a predictor that needs both.
        before = last;
        last = sample;
        out[k] = sample;
    }
    *h1 = last;
    *h2 = before;
}

// Works on local copies of the history and writes them back at the end, so the next call goes on
// where this one stopped.
static void adpcmplain(AudAdpcmState* st) {
    float h1 = st->h1, h2 = st->h2;
    for (int32_t b = 0; b < st->blocks; ++b) {
        int32_t p, s;
        blockheader(st->data[0], &p, &s);
        const float c1 = AUD_ADPCM_C1[p], c2 = AUD_ADPCM_C2[p];
        const float* table = AUD_nibbletable[s];
        if (p < 2) {
            fastblock(st->data, p, table, st->out, &h1, &h2);
            st->data += 15;
            st->out += 28;
            continue;
        }
        for (int32_t k = 0; k < 28; ++k) {
            const uint8_t byte = st->data[1 + k / 2];
            const int v = (k & 1) ? (byte & 15) : (byte >> 4);
            const float sample = c1 * h1 + c2 * h2 + table[v];
            h2 = h1;
            h1 = sample;
            st->out[k] = sample;
        }
        st->data += 15;
        st->out += 28;
    }
    st->h1 = h1;
    st->h2 = h2;
    st->blocks = 0;
}

static inline float interpolate(const float* in, uint64_t position) {
    // Reads in[i + 1] even when the fraction is 0, so the input must reach one sample past the
    // last position used. Position 0x18000 gives i = 1 and f = 0.5.
    const uint64_t i = position >> 16;
    const float a = in[i], b = in[i + 1];
    const float f = static_cast<float>(position & 0xFFFF) * (1.0f / 65536.0f);
    return a + (b - a) * f;
}

static uint64_t resampleplain(int32_t count, const float* in, float* out, uint64_t position, uint32_t step) {
    for (int32_t k = 0; k < count; ++k) {
        out[k] = interpolate(in, position);
        position += step;
    }
    return position;
}

// ---- SSE ----

static void scaledaddsse(int32_t n, float gain, const float* src, float* dst) {
    int32_t k = 0;
    // The aligned loads and stores fault on addresses that are not multiples of 16; when either
    // pointer is off, the scalar loop below does all the work. With n = 35 the vector loop takes
    // 32 and leaves 3.
    if ((reinterpret_cast<uintptr_t>(src) & 15) == 0 && (reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
        const __m128 g = _mm_set1_ps(gain);
        for (; k + 16 <= n; k += 16) {
            for (int32_t j = 0; j < 16; j += 4) {
                const __m128 s = _mm_load_ps(src + k + j);
                const __m128 d = _mm_load_ps(dst + k + j);
                _mm_store_ps(dst + k + j, _mm_add_ps(d, _mm_mul_ps(g, s)));
            }
        }
    }
    for (; k < n; ++k) dst[k] += gain * src[k];
}

// The decoder is a recurrence: scalar SSE operations in the plain order.
static void adpcmsse(AudAdpcmState* st) {
    __m128 h1 = _mm_set_ss(st->h1), h2 = _mm_set_ss(st->h2);
    for (int32_t b = 0; b < st->blocks; ++b) {
        int32_t p, s;
        blockheader(st->data[0], &p, &s);
        const __m128 c1 = _mm_set_ss(AUD_ADPCM_C1[p]), c2 = _mm_set_ss(AUD_ADPCM_C2[p]);
        const float* table = AUD_nibbletable[s];
        if (p < 2) {
            float last = _mm_cvtss_f32(h1), before = _mm_cvtss_f32(h2);
            fastblock(st->data, p, table, st->out, &last, &before);
            h1 = _mm_set_ss(last);
            h2 = _mm_set_ss(before);
            st->data += 15;
            st->out += 28;
            continue;
        }
        for (int32_t k = 0; k < 28; k += 2) {
            const uint8_t byte = st->data[1 + k / 2];
            // The two products are added first and the table value last, as in adpcmplain; another
            // grouping could round differently, and the difference would feed back through the
            // history.
            __m128 sample = _mm_add_ss(_mm_add_ss(_mm_mul_ss(c1, h1), _mm_mul_ss(c2, h2)), _mm_load_ss(&table[byte >> 4]));
            h2 = h1;
            h1 = sample;
            _mm_store_ss(st->out + k, sample);
            sample = _mm_add_ss(_mm_add_ss(_mm_mul_ss(c1, h1), _mm_mul_ss(c2, h2)), _mm_load_ss(&table[byte & 15]));
            h2 = h1;
            h1 = sample;
            _mm_store_ss(st->out + k + 1, sample);
        }
        st->data += 15;
        st->out += 28;
    }
    st->h1 = _mm_cvtss_f32(h1);
    st->h2 = _mm_cvtss_f32(h2);
    st->blocks = 0;
}

// Four outputs at a time on 32-bit positions (a pull's positions stay far below 2^32); the
// fractions and the interpolation in the plain order.
static uint64_t resamplesse(int32_t count, const float* in, float* out, uint64_t position, uint32_t step) {
    int32_t k = 0;
    // Ending below 2^31 keeps the lanes from overflowing: 1000 outputs at step 0x10000 from
    // position 0 end at 65536000 and qualify. Longer runs take the 64-bit loop below.
    if (count >= 4 && position + static_cast<uint64_t>(count) * step < (uint64_t{1} << 31)) {
        const uint32_t p = static_cast<uint32_t>(position);
        __m128i pos = _mm_setr_epi32(int(p), int(p + step), int(p + 2 * step), int(p + 3 * step));
        const __m128i step4 = _mm_set1_epi32(int(4 * step));
        const __m128i mask = _mm_set1_epi32(0xFFFF);
        const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
        alignas(16) int32_t index[4];
        for (; k + 4 <= count; k += 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(pos, 16));
            const __m128 a = _mm_setr_ps(in[index[0]], in[index[1]], in[index[2]], in[index[3]]);
            const __m128 b = _mm_setr_ps(in[index[0] + 1], in[index[1] + 1], in[index[2] + 1], in[index[3] + 1]);
            // The masked fractions are at most 65535, so the signed conversion and the scaling by
            // a power of two are exact.
            const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(pos, mask)), scale);
            _mm_storeu_ps(out + k, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)));
            pos = _mm_add_epi32(pos, step4);
        }
        // Catches the 64-bit position up with the outputs written, so the tail and the returned
        // value match resampleplain.
        position += static_cast<uint64_t>(k) * step;
    }
    for (; k < count; ++k) {
        out[k] = interpolate(in, position);
        position += step;
    }
    return position;
}

static const AudKernels plainset = {convertplain, scaledaddplain, pcm16plain, adpcmplain, resampleplain};
static const AudKernels sseset = {convertplain, scaledaddsse, pcm16plain, adpcmsse, resamplesse};

// May be called again to switch sets: the tables are built once, while the processor test and
// allow are taken afresh. Before the first call AUD_kernels answers the plain set, but the lookup
// tables still hold zeros.
void AUD_kernelsetup(bool allow) {
    if (!tablesbuilt) buildtables();
    CPU_detect();
    vector = allow && CPU_info().sse;
}

const AudKernels& AUD_kernels() { return vector ? sseset : plainset; }
bool AUD_kernelsvector() { return vector; }
