// The speech test clip: one sentence spoken by eSpeak NG at 22050 Hz, written to "testclips/" beside
// the data (the game never reads it) raw, as a 432-format chunk file and bank, and at 8000 Hz raw and
// as a 160-format chunk file. The audio tests measure the round trips of both speech formats on it.
#include "espeakvoice.h"
#include "mkdata.h"
#include "soundbankwriter.h"
#include "soundchunkwriter.h"
#include "speechwriter.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* SENTENCE = "Third down and four, and the crowd is on its feet.";
constexpr const char* VOICE = "en-us";
constexpr int32_t SPEED = 160;  // words a minute

std::vector<uint8_t> bytesof(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

std::vector<uint8_t> must(std::vector<uint8_t> file, const char* what) {
    if (file.empty()) MK_fail(std::string("could not write ") + what);
    return file;
}

}  // namespace

void MK_speechclip(const MkContext& context) {
    const std::vector<int16_t> clip = MKSPEAK_cached("espeak-ng speech", 2, SENTENCE, {VOICE, 50, SPEED}, "the test clip");
    const std::string folder = context.programdir + "testclips/";
    MK_writefile(folder + "speech.raw", bytesof(clip));

    MkStreamHeader h432;
    h432.format = MKSCH_SPEECH432;
    MK_writefile(folder + "speech432.sch", must(MKSCH_speechpart(h432, MKSPEECH_blocks432(clip, 10)), "speech432.sch"));
    MkSoundBank bank;
    MkSoundSample sample;
    sample.format = MKSND_SPEECH432;
    sample.count = static_cast<int32_t>(clip.size());
    sample.data = MKSPEECH_encode432(clip);
    bank.samples.push_back(std::move(sample));
    bank.definitions.resize(1);
    bank.definitions[0].regions.resize(1);
    MK_writefile(folder + "speech432.bnk", MKSND_build(bank));

    const std::vector<int16_t> narrow = MKSPEECH_resample(clip, 22050, 8000);
    MK_writefile(folder + "speech8k.raw", bytesof(narrow));
    MkStreamHeader h160;
    h160.format = MKSCH_SPEECH160;
    h160.revision = 1;
    h160.rate = 8000;
    MK_writefile(folder + "speech160.sch", must(MKSCH_speechpart(h160, MKSPEECH_blocks160(narrow)), "speech160.sch"));
}
