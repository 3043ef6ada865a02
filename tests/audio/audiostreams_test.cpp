// Audio streams over chunk files the builder's writer makes, on a chunk stream in memory: control
// block sizes, request handles, headers that continue or restart the voice, status words, the
// pre-buffer hold, refused headers and data, and the frames a stream plays against the same samples
// played from a bank.
#include "audio/audiostreams.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/blockqueue.h"
#include "audio/mixer.h"
#include "audio/voices.h"
#include "engine/files.h"
#include "engine/streams.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "audiofixtures.h"
#include "enginefixture.h"
#include "wavfile.h"
#include "mkdata/soundbankwriter.h"
#include "mkdata/soundchunkwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sine16(int32_t n, double period, double amplitude, double phase = 0) {
    Bytes out;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307179586 * i / period + phase)));
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return out;
}

Bytes pcmfile(int32_t rate, int32_t n, int32_t channels = 1, int32_t revision = 0, int32_t chunk = 1000) {
    MkStreamHeader h;
    h.rate = rate;
    h.channels = channels;
    h.revision = revision;
    std::vector<Bytes> data;
    for (int32_t c = 0; c < channels; ++c) data.push_back(sine16(n, 40.0 + 13 * c, 9000.0));
    return MKSCH_part(h, data, n, chunk);
}

struct Streams : StartedEngine {
    std::vector<uint8_t> chunkbuffer = std::vector<uint8_t>(STREAM_controlsize(9, 1, 1) + 0x20000);
    std::vector<uint64_t> control = std::vector<uint64_t>(4096);
    std::vector<Bytes> files;  // the requests' memory
    StreamTap* tap = nullptr;
    int32_t slot = -1;
    void SetUp() override {
        StartedEngine::SetUp();
        tap = STREAM_create(chunkbuffer.data(), static_cast<uint32_t>(chunkbuffer.size()), 9, 1, 1);
        ASSERT_NE(tap, nullptr);
        slot = AUD_streamopenon(tap, nullptr, 4, 16, control.data(), static_cast<int32_t>(control.size() * 8));
        ASSERT_GE(slot, 0);
    }
    void TearDown() override {
        AUD_streamclose(slot);
        STREAM_destroy(tap);
        StartedEngine::TearDown();
    }
    int32_t queue(const Bytes& file, int32_t prebuffer = 0) {
        files.push_back(file);
        const uint32_t id = STREAM_queuemem(tap, files.back().data(), static_cast<uint32_t>(files.back().size()), CHUNK_TAG("SCEl"));
        EXPECT_NE(id, 0u);
        return AUD_streamqueuerequest(slot, prebuffer, id);
    }
    static void service(int32_t n = 1) {
        for (int32_t i = 0; i < n; ++i) AUD_streamservice();
    }
    // n frames of stereo output with the voice tick and the stream service every 1/100 s.
    static std::vector<int16_t> mix(int32_t n) {
        std::vector<int16_t> out(static_cast<size_t>(2 * n));
        for (int32_t done = 0; done < n;) {
            AUD_streamservice();
            AUD_lock();
            AUD_voicetick();
            const int32_t m = std::min(n - done, 220);
            int16_t* o[1] = {out.data() + 2 * done};
            AUD_mix(m, o);
            AUD_unlock();
            done += m;
        }
        return out;
    }
    static std::array<int32_t, 4> status(int32_t handle) {
        std::array<int32_t, 4> w{};
        EXPECT_EQ(AUD_streamstatus(handle, w.data()), 0);
        return w;
    }
};

TEST(StreamSizes, ControlBlockAtLeastTheStoredLayout) {
    EXPECT_GE(AUD_streamctlsize(4, 16), 828);
    EXPECT_GE(AUD_streamctlsize(1, 2), 172 + 44 + 48 + 96);
    EXPECT_EQ(AUD_streambufsize(4, 16), AUD_streamctlsize(4, 16) + static_cast<int32_t>(STREAM_controlsize(5, 1, 1)));
}

TEST_F(Streams, RequestHandlesAre256ApartWithTheSlotInTheLowByte) {
    const int32_t a = queue(pcmfile(22050, 100)), b = queue(pcmfile(22050, 100));
    EXPECT_EQ(a & 0xFF, slot);
    EXPECT_EQ(b - a, 256);
    queue(pcmfile(22050, 100));
    queue(pcmfile(22050, 100));
    EXPECT_EQ(AUD_streamqueuerequest(slot, 0, 1), -13);  // 4 parts
    EXPECT_EQ(AUD_streamqueuerequest(slot + 1, 0, 1), -8);
}

TEST_F(Streams, IdenticalHeadersPlayOnANewRateWaits) {
    const int32_t first = queue(pcmfile(22050, 3000));
    const int32_t second = queue(pcmfile(22050, 3000));
    const int32_t third = queue(pcmfile(11025, 2000));
    EXPECT_EQ(status(first)[0], 0);  // no data yet
    service();  // the header: the voice starts
    mix(220);
    AudStreamView v = AUD_streamview(slot);
    EXPECT_EQ(v.state, 1);
    EXPECT_EQ(v.rate, 22050);
    EXPECT_EQ(v.voicestarts, 1);
    EXPECT_EQ(status(first)[0], 2);
    // The second part's header is the same: the voice plays on.
    mix(4000);
    v = AUD_streamview(slot);
    EXPECT_EQ(v.voicestarts, 1);
    EXPECT_EQ(status(first), (std::array<int32_t, 4>{3, 0, 0, 0}));  // finished
    EXPECT_EQ(status(second)[0], 2);
    // The third waits for the second's data to play out, then restarts the voice at its rate.
    mix(1000);
    EXPECT_EQ(AUD_streamview(slot).state, 2);
    EXPECT_EQ(AUD_streamview(slot).rate, 22050);
    mix(2000);
    v = AUD_streamview(slot);
    EXPECT_EQ(v.state, 1);
    EXPECT_EQ(v.rate, 11025);
    EXPECT_EQ(v.voicestarts, 2);
    EXPECT_EQ(status(second)[0], 3);
    const std::array<int32_t, 4> w = status(third);
    EXPECT_EQ(w[0], 2);
    EXPECT_GE(w[1], 0);
    EXPECT_LE(w[1] + w[2], 2000 * 1000 / 11025);
}

TEST_F(Streams, StatusWordsInMilliseconds) {
    const int32_t h = queue(pcmfile(22050, 22050, 1, 0, 2205));
    mix(2205);
    const std::array<int32_t, 4> w = status(h);
    EXPECT_EQ(w[0], 2);
    EXPECT_NEAR(w[1], 100, 15);          // played
    EXPECT_NEAR(w[1] + w[2], 1000, 1);   // played + left = the part
    EXPECT_GT(w[3], 0);                  // queued, not played
    EXPECT_EQ(status(h + 256 * 7)[0], 3);  // unknown
}

TEST_F(Streams, PrebufferOfMinusOneHolds) {
    const int32_t h = queue(pcmfile(22050, 4000), -1);
    mix(2205);
    // The header came (it sets the rate), then nothing more is taken.
    EXPECT_EQ(status(h)[0], 0);
    EXPECT_EQ(AUD_streamstop(slot), 0);
    EXPECT_EQ(status(h)[0], 3);
}

// Headers that cannot play skip their part to its end chunk; the next part plays.
TEST_F(Streams, BadHeadersSkipTheirPart) {
    for (const auto& [tag, value] : std::vector<std::pair<int32_t, int32_t>>{{132, 0}, {130, 5}, {131, 3}}) {
        MkStreamHeader h;
        h.tags = {{tag, value}};
        Bytes bad = MKSCH_part(h, {sine16(500, 30, 5000)}, 500, 100);
        ASSERT_FALSE(bad.empty());
        queue(bad);
    }
    const int32_t good = queue(pcmfile(22050, 2000));
    const std::vector<int16_t> out = mix(2205);
    EXPECT_EQ(AUD_streamview(slot).voicestarts, 1);
    EXPECT_GE(status(good)[0], 1);
    int32_t peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(int32_t{s}));
    EXPECT_GT(peak, 1000);
}

// Revision-1 offsets outside the chunk: the chunk is dropped, nothing reads past it.
TEST_F(Streams, Revision1OffsetsOutsideTheChunkAreDropped) {
    Bytes file = pcmfile(22050, 200, 2, 1, 200);
    // The data chunk follows the header and count chunks: its second channel's offset.
    size_t at = 0;
    for (int i = 0; i < 2; ++i) at += file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16;
    ASSERT_EQ(std::memcmp(file.data() + at, "SCDl", 4), 0);
    file[at + 8 + 8] = 0xFF;
    file[at + 8 + 9] = 0xFF;
    const int32_t h = queue(file);
    mix(2205);
    EXPECT_EQ(status(h)[0], 0);  // no block of it was queued
}

// A bank sample's bytes of the channels' samples.
Bytes interleaved(const std::vector<Bytes>& channels, int32_t n, int32_t format) {
    if (channels.size() == 1) return channels[0];
    Bytes out;
    if (format == MKSND_PCM16) {
        for (int32_t i = 0; i < n; ++i)
            for (const Bytes& c : channels) out.insert(out.end(), c.begin() + 2 * i, c.begin() + 2 * i + 2);
        return out;
    }
    // ADPCM stereo: channel 1's nibble high, channel 0's low, nibbles in reading order.
    for (size_t i = 0; i < channels[0].size() * 2; ++i) {
        const int shift = (i & 1) ? 0 : 4;
        out.push_back(static_cast<uint8_t>(((channels[1][i / 2] >> shift) & 15) << 4 | ((channels[0][i / 2] >> shift) & 15)));
    }
    return out;
}

// What a stream plays is what a bank plays of the same samples (at full level, centred).
struct StreamAgainstBank : Streams {
    std::vector<int16_t> frombank(const std::vector<Bytes>& channels, int32_t n, int32_t format) {
        MkSoundBank bank;
        MkSoundSample s;
        s.format = format;
        s.channels = static_cast<int32_t>(channels.size());
        s.count = n;
        s.data = interleaved(channels, n, format);
        bank.samples.push_back(s);
        bank.definitions.resize(1);
        bank.definitions[0].regions.resize(1);
        bankbytes = MKSND_build(bank);
        int32_t bankslot = -1;
        EXPECT_EQ(AUD_loadbank(&bankslot, bankbytes.data(), static_cast<int32_t>(bankbytes.size())), 8);
        VoiceParams p;
        AUD_initvoiceparams(&p);
        EXPECT_GE(AUD_playbanksound(bankslot, 0, &p), 0);
        const std::vector<int16_t> out = mix(n);
        AUD_stopall();
        AUD_unloadbank(bankslot);
        return out;
    }
    Bytes bankbytes;
};

TEST_F(StreamAgainstBank, PcmAdpcmAndRevision1PlayTheBanksFrames) {
    constexpr int32_t N = 28 * 150;
    const std::vector<Bytes> pcm = {sine16(N, 50.0, 9000.0), sine16(N, 77.0, 7000.0, 1.0)};
    const std::vector<Bytes> adpcm = {audiofixture::adpcm(N / 28, 3), audiofixture::adpcm(N / 28, 4)};
    struct Row {
        const char* name;
        int32_t format, revision;
        const std::vector<Bytes>* data;
    } rows[] = {{"16-bit stereo, revision 0", MKSCH_PCM16, 0, &pcm},
                {"16-bit stereo, revision 1", MKSCH_PCM16, 1, &pcm},
                {"ADPCM stereo, revision 0", MKSCH_ADPCM, 0, &adpcm}};
    for (const Row& row : rows) {
        const std::vector<int16_t> expected = frombank(*row.data, N, row.format == MKSCH_ADPCM ? MKSND_ADPCM : MKSND_PCM16);
        MkStreamHeader h;
        h.format = row.format;
        h.channels = 2;
        h.revision = row.revision;
        // The stream starts after one service pass: mix nothing until its voice is there.
        queue(MKSCH_part(h, *row.data, N, 1008));
        AUD_streamservice();
        const std::vector<int16_t> got = mix(N);
        int64_t differ = 0;
        int32_t peak = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            differ += got[i] != expected[i];
            peak = std::max(peak, std::abs(int32_t{expected[i]}));
        }
        EXPECT_GT(peak, 3000) << row.name;
        EXPECT_EQ(differ, 0) << row.name;
        AUD_streamstop(slot);
        mix(220);
    }
}

// The same rows through the output driver on the virtual device: the stream's WAV holds, frame for
// frame, what the bank's WAV holds, each from the frame its voice starts.
std::vector<int16_t> todevice(const std::string& wav, const std::function<void(int32_t pass)>& beforepass) {
    AUD_stop();
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, wav.c_str());
    PLAT_vsoundsetup(PlatVirtualSound{});
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    std::vector<uint64_t> heap(StartedEngine::HEAPSIZE / 8);
    EXPECT_EQ(AUD_start(heap.data(), StartedEngine::HEAPSIZE), 0);
    for (int32_t pass = 0; pass < 40; ++pass) {
        beforepass(pass);
        PLAT_advanceclock(10);
    }
    AUD_stop();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> frames = readwav(wav, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050u);
    std::filesystem::remove(wav);
    return frames;
}

// The index of the first frame with a sample other than 0 (the frame count when there is none).
size_t firstsound(const std::vector<int16_t>& frames) {
    size_t i = 0;
    while (i < frames.size() && frames[i] == 0) ++i;
    return i / 2;
}

TEST_F(StreamAgainstBank, PcmAdpcmAndRevision1PlayTheBanksFramesOnTheVirtualDevice) {
    constexpr int32_t N = 28 * 150;
    const std::vector<Bytes> pcm = {sine16(N, 50.0, 9000.0), sine16(N, 77.0, 7000.0, 1.0)};
    const std::vector<Bytes> adpcm = {audiofixture::adpcm(N / 28, 3), audiofixture::adpcm(N / 28, 4)};
    struct Row {
        const char* name;
        int32_t format, revision;
        const std::vector<Bytes>* data;
    } rows[] = {{"16-bit stereo, revision 0", MKSCH_PCM16, 0, &pcm},
                {"16-bit stereo, revision 1", MKSCH_PCM16, 1, &pcm},
                {"ADPCM stereo, revision 0", MKSCH_ADPCM, 0, &adpcm}};
    AUD_streamclose(slot);
    slot = -1;
    const std::string wav = (std::filesystem::temp_directory_path() / ("tolvar_streamdevice_" + std::to_string(::getpid()) + ".wav")).string();
    constexpr int32_t START = 5;
    for (const Row& row : rows) {
        // The bank's sound, started between two passes.
        MkSoundBank bank;
        MkSoundSample s;
        s.format = row.format == MKSCH_ADPCM ? MKSND_ADPCM : MKSND_PCM16;
        s.channels = 2;
        s.count = N;
        s.data = interleaved(*row.data, N, s.format);
        bank.samples.push_back(s);
        bank.definitions.resize(1);
        bank.definitions[0].regions.resize(1);
        Bytes banked = MKSND_build(bank);
        const std::vector<int16_t> expected = todevice(wav, [&](int32_t pass) {
            if (pass != START) return;
            int32_t bankslot = -1;
            EXPECT_EQ(AUD_loadbank(&bankslot, banked.data(), static_cast<int32_t>(banked.size())), 8);
            VoiceParams p;
            AUD_initvoiceparams(&p);
            AUD_lock();
            EXPECT_GE(AUD_playbanksound(bankslot, 0, &p), 0);
            AUD_unlock();
        });

        // The stream of the same samples, queued a pass earlier: its header starts the voice, the next
        // service pass brings the first data.
        MkStreamHeader h;
        h.format = row.format;
        h.channels = 2;
        h.revision = row.revision;
        Bytes file = MKSCH_part(h, *row.data, N, 1008);
        std::vector<uint8_t> ring(STREAM_controlsize(9, 1, 1) + 0x20000);
        std::vector<uint64_t> block(4096);
        StreamTap* filetap = nullptr;
        int32_t fileslot = -1;
        const std::vector<int16_t> got = todevice(wav, [&](int32_t pass) {
            if (pass == 0) {
                filetap = STREAM_create(ring.data(), static_cast<uint32_t>(ring.size()), 9, 1, 1);
                ASSERT_NE(filetap, nullptr);
                fileslot = AUD_streamopenon(filetap, nullptr, 4, 16, block.data(), static_cast<int32_t>(block.size() * 8));
                ASSERT_GE(fileslot, 0);
            }
            if (pass == START - 1) {
                const uint32_t id = STREAM_queuemem(filetap, file.data(), static_cast<uint32_t>(file.size()), CHUNK_TAG("SCEl"));
                EXPECT_GE(AUD_streamqueuerequest(fileslot, 0, id), 0);
            }
            if (pass >= START - 1) AUD_streamservice();
        });
        STREAM_destroy(filetap);

        // Both are heard from the same frame. The bank's voice fades in over its first mixed block
        // (at most 32 frames); the stream's voice took that fade on silence, in the pass before its
        // first data (a header ends the service's turn), so the frames agree from the 33rd on.
        const size_t start = firstsound(got);
        ASSERT_GT(start, 0u) << row.name;
        EXPECT_LE(firstsound(expected) - start, 1u) << row.name;
        ASSERT_GE(expected.size(), 2 * (start + N)) << row.name;
        ASSERT_GE(got.size(), 2 * (start + N)) << row.name;
        int64_t differ = 0;
        int32_t peak = 0;
        for (size_t i = 2 * (start + 32); i < 2 * (start + N); ++i) {
            differ += got[i] != expected[i];
            peak = std::max(peak, std::abs(int32_t{expected[i]}));
        }
        EXPECT_GT(peak, 3000) << row.name;
        EXPECT_EQ(differ, 0) << row.name;
    }
    // The fixture's tear-down closes a stream on a started engine.
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
}

}  // namespace

namespace {

// A file stream through the file workers on a driven clock, into the virtual device's WAV: the same
// bytes on every run.
std::vector<uint8_t> playfile(const std::string& chunkfile, const std::string& wav) {
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, wav.c_str());
    PLAT_vsoundsetup(PlatVirtualSound{});
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    FILE_shutdown();
    EXPECT_EQ(FILE_init(0, 0), 1);
    std::vector<uint64_t> heap(StartedEngine::HEAPSIZE / 8);
    EXPECT_EQ(AUD_start(heap.data(), StartedEngine::HEAPSIZE), 0);
    const int32_t size = AUD_streambufsize(4, 16) + 0x20000;  // a ring of several data chunks
    std::vector<uint64_t> buffer(static_cast<size_t>(size) / 8 + 1);
    const int32_t slot = AUD_streamopen(nullptr, 4, 16, buffer.data(), size);
    EXPECT_GE(slot, 0);
    const int32_t h = AUD_streamqueuefile(slot, 200, chunkfile.c_str(), 0);
    EXPECT_GE(h, 0);
    int32_t played = 0;
    for (int32_t pass = 0; pass < 250; ++pass) {
        AUD_streamservice();
        PLAT_advanceclock(10);
        int32_t words[4];
        AUD_streamstatus(h, words);
        if (words[0] == 2) played = words[1];
    }
    EXPECT_GT(played, 1000);
    AUD_stop();  // closes the stream
    FILE_shutdown();
    PLAT_userealclock();
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    AUD_enginereset();
    std::ifstream in(wav, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(StreamFiles, FileStreamGivesTheSameWavEveryRun) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tolvar_streamfiles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    MkStreamHeader h;
    h.channels = 2;
    constexpr int32_t N = 22050 * 2;
    const Bytes file = MKSCH_part(h, {sine16(N, 50.0, 9000.0), sine16(N, 71.0, 8000.0)}, N, 2205);
    const std::string path = (folder / "music.sch").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const std::vector<uint8_t> first = playfile(path, (folder / "a.wav").string());
    const std::vector<uint8_t> second = playfile(path, (folder / "b.wav").string());
    ASSERT_GT(first.size(), 44u + 4 * 22050);
    EXPECT_TRUE(first == second);
    int32_t peak = 0;
    for (size_t i = 44; i + 1 < first.size(); i += 2) peak = std::max(peak, std::abs(int32_t{static_cast<int16_t>(first[i] | first[i + 1] << 8)}));
    EXPECT_GT(peak, 5000);
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
