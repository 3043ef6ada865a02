// The builder's speech encoders. The 432 format: per frame, LPC analysis quantised to the decoder's
// coefficient table, then per subframe a pitch lag and gain searched over the excitation history and
// a fixed gain, grid and pulses chosen against the ideal excitation, written with the decoder's prefix
// codes; the engine's own decoder runs on every frame written, so the encoder follows exactly what
// will be heard. The 160 format goes through the engine's encoder.
#pragma once
#include "soundchunkwriter.h"

#include <cstdint>
#include <vector>

// 22050 Hz samples as one 432-format stream (a header, then the frames; the last frame padded with
// silence), as a bank sample holds it: the sample count is in.size().
std::vector<uint8_t> MKSPEECH_encode432(const std::vector<int16_t>& in);
// The same as stream blocks of framesperblock frames: the first block's first byte is 1 and a header
// follows, the others begin with 0 and go on with the frames.
std::vector<MkStreamBlock> MKSPEECH_blocks432(const std::vector<int16_t>& in, int32_t framesperblock);
// 8000 Hz samples as 160-format frames, one block each.
std::vector<MkStreamBlock> MKSPEECH_blocks160(const std::vector<int16_t>& in);
// Band-limited resampling (windowed sinc).
std::vector<int16_t> MKSPEECH_resample(const std::vector<int16_t>& in, int32_t from, int32_t to);
