// The commentary's voices: a line spoken by eSpeak NG in its speaker's voice (the play-by-play and
// colour commentators two different English voices, the referee a low, slow variant of the first
// through a public-address band, the crowd's shouts several voices at once) and coded as a mono
// ADPCM sound chunk file at 11025 Hz, the form the commentary and music streams play. Every clip
// goes through the content cache.
#pragma once
#include "commentarytablewriter.h"

#include <cstdint>
#include <vector>

std::vector<uint8_t> MKVOICE_clip(const MkClipLine& line);
