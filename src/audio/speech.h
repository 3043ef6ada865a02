// The two speech formats. The 432 format: frames of 432 samples from 12 reflection coefficients, a
// pitch predictor and bit-packed pulse excitation, read from an LSB-first bit stream that begins with
// a header. The 160 format: 13-byte frames of pitch, gain and 10 reflection coefficients (a vocoder),
// with an encoder. Both decode to floats on the 16-bit scale.
#pragma once
#include <cstdint>

inline constexpr int32_t AUD_SPEECH_FRAME = 432;
inline constexpr int32_t AUD_SPEECH_SUBFRAME = 108;
inline constexpr int32_t AUD_SPEECH_HISTORY = 324;
inline constexpr int32_t AUD_LPC_FRAME = 160;
inline constexpr int32_t AUD_LPC_FRAMEBYTES = 13;

// The LSB-first bit reader: zeros once the data has ended.
struct AudBitReader {
    const uint8_t* data;
    int32_t bytes;
    int32_t pos;       // next byte to append
    uint32_t acc;
    int32_t bits;      // bits held
};
void AUD_bitsbegin(AudBitReader* r, const uint8_t* data, int32_t bytes);
uint32_t AUD_bitsread(AudBitReader* r, int32_t n);  // n ≤ 8
// True while bits of the data are still unread.
bool AUD_bitsleft(const AudBitReader* r);

struct AudSpeechState {
    AudBitReader bits;
    int32_t threshold;          // multipulse mode below it
    float gains[64];
    float k[12], dk[12];
    float b[13];                // lattice memory
    float excitation[AUD_SPEECH_HISTORY + AUD_SPEECH_FRAME];
    float frame[AUD_SPEECH_FRAME];
    int32_t left;               // samples of frame not yet delivered
};

// The coefficient table (64 entries; 5-bit indexes use entries 16 + index).
extern const float AUD_speechtable[64];

// Reads a header from the start of data (bytes long) and resets the decoder.
void AUD_speechheader(const uint8_t* data, int32_t bytes, AudSpeechState* state);
// Restarts the bit reader on data, keeping the coefficients, the filter and the history.
void AUD_speechcontinue(const uint8_t* data, int32_t bytes, AudSpeechState* state);
// Decodes the next 432 samples into state->frame.
void AUD_speechframe(AudSpeechState* state);
// One code of the multipulse excitation in code state *codestate: the pulse, with *zeros 0; or a run of
// *zeros zero pulses (the answer then 0).
int32_t AUD_speechpulse(AudBitReader* r, int32_t* codestate, int32_t* zeros);

struct AudLpcState {
    float pitch, gain;   // the previous frame's
    float k[10];
    float b[11];
    int32_t countdown;
};
void AUD_lpcreset(AudLpcState* state);
// Decodes one 13-byte frame into 160 samples.
void AUD_lpcframe(const uint8_t* frame, float* out, AudLpcState* state);
// The unvoiced noise generator starts again at 1 (tests).
void AUD_lpcnoisereset();

struct AudLpcEncoder;
// Null when out of memory.
AudLpcEncoder* AUD_lpcencinit();
// 160 16-bit samples (8000 Hz) into one 13-byte frame.
void AUD_lpcencode(AudLpcEncoder* encoder, const int16_t* samples, uint8_t* frame);
void AUD_lpcencfree(AudLpcEncoder* encoder);
