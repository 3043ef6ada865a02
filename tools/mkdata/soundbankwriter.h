// Writes sample banks in the engine's format: a header (layout 4: the offset table at byte 20), one
// self-relative offset per definition, each definition a tagged list of regions (parameter tags,
// table references, a sample header between the marks 253 and 254), then the tables and the
// sample data.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

enum : int32_t { MKSND_PCM16 = 0, MKSND_PCM8 = 1, MKSND_ADPCM = 2, MKSND_SPEECH432 = 3 };

struct MkSoundSample {
    int32_t format = MKSND_PCM16;
    int32_t channels = 1;             // 1 or 2; stereo data is stored interleaved (frames)
    int32_t rate = 22050;
    int32_t count = 0;                // samples per channel
    int32_t loopstart = -1, loopend = -1;
    int32_t hwrequest = 0;            // 2: the engine may place it on a hardware buffer
    std::vector<uint8_t> data;        // as stored: 16-bit little-endian, 8-bit signed, ADPCM blocks, a speech stream
};

struct MkSoundRegion {
    std::vector<std::pair<int32_t, int32_t>> params;            // region parameter tags and values
    std::vector<std::pair<int32_t, int32_t>> envelope;          // (ticks, level); empty: none
    std::vector<uint8_t> volumecurve, bendcurve;                // 128 bytes or empty
    std::vector<uint8_t> tremolo, vibrato;                      // one byte per tick of the period or empty
    int32_t sample = 0;                                         // index into the bank's samples
};

struct MkSoundDefinition {
    std::vector<MkSoundRegion> regions;  // empty: the sound number has no definition
    bool trailing = false;               // the last region is left open (no closing 254)
};

struct MkSoundBank {
    std::vector<MkSoundDefinition> definitions;
    std::vector<MkSoundSample> samples;
};

std::vector<uint8_t> MKSND_build(const MkSoundBank& bank);
// Appends a tag whose value takes the fewest big-endian bytes that hold it signed.
void MKSND_tag(std::vector<uint8_t>& out, int32_t tag, int32_t value);
// Bytes per channel of a sample's data.
int32_t MKSND_channelbytes(int32_t format, int32_t count);
