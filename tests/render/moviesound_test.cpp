// The title sequence with its music: the player starts the audio engine, plays the sound tap through
// an audio stream and paces the frames by it; on the virtual device the music lands in a WAV file,
// the same bytes on every run. Without a sound device the movie plays silently on the tick clock.
#include "audio/audioengine.h"
#include "engine/app.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/timer.h"
#include "pixel_fixture.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "render/movie.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string INTRO = std::string(TOLVAR_BUILD_DIR) + "/data/TOLVAR00/cinema/intro.wve";

class MovieSound : public PixelTest {
protected:
    fs::path folder;
    HardwareServices savedhardware{};
    void SetUp() override {
        PixelTest::SetUp();
        folder = TEST_maketempdir("tolvar_moviesound_");
        savedhardware = hardwareservices;
        hardwareservices = HardwareServices{};
        FILE_shutdown();
        ASSERT_EQ(FILE_init(0, 0), 1);
        AppState.store(APPSTATE_ACTIVE);
        AUD_enginereset();
        // One driven clock and one timer for the test, as in a run of the game: the system tasks
        // (the audio streams' service among them) run on its ticks.
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        TIMER_start(100);
    }
    void TearDown() override {
        TIMER_stop();
        AUD_enginereset();
        PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
        PLAT_userealclock();
        FILE_shutdown();
        hardwareservices = savedhardware;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        PixelTest::TearDown();
    }
    // Plays the title sequence with the device chosen, from the next whole second (the same phase
    // of the timer's ticks every time); the view afterwards.
    MovieView play(int32_t backend, const std::string& wav) {
        PLAT_soundselect(backend, wav.empty() ? nullptr : wav.c_str());
        PLAT_advanceclock(1000 - PLAT_millis() % 1000);
        beginmovie();
        EXPECT_EQ(playmovie(INTRO.c_str(), false), 1);
        MovieView view = movieview();
        endmovie();
        return view;
    }
};

std::vector<uint8_t> readall(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MovieSound, MusicPacesTheMovieAndLandsInTheWav) {
    const fs::path first = folder / "first.wav", second = folder / "second.wav";
    const MovieView a = play(PLAT_SOUND_VIRTUAL, first.string());
    EXPECT_TRUE(a.audiosync);
    EXPECT_EQ(a.lastshown, 119);
    EXPECT_EQ(a.soundreleased, 0);
    EXPECT_FALSE(AUD_engine().started);  // endmovie stopped the engine it started
    const MovieView b = play(PLAT_SOUND_VIRTUAL, second.string());
    EXPECT_EQ(b.shown, a.shown);
    const std::vector<uint8_t> wav1 = readall(first), wav2 = readall(second);
    ASSERT_GT(wav1.size(), 44u);
    EXPECT_EQ(wav1, wav2);
    // The music is in the recording: at least its eight seconds, and loud.
    std::vector<int16_t> samples((wav1.size() - 44) / 2);
    std::memcpy(samples.data(), wav1.data() + 44, samples.size() * 2);
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    const double rms = std::sqrt(sum / double(samples.size())) / 32768.0;
    uint32_t rate;
    uint16_t channels;
    std::memcpy(&channels, wav1.data() + 22, 2);
    std::memcpy(&rate, wav1.data() + 24, 4);
    EXPECT_GE(double(samples.size()) / channels / rate, 7.9);
    EXPECT_GT(rms, 0.03);
}

TEST_F(MovieSound, WithoutADeviceTheMoviePlaysSilently) {
    const MovieView view = play(PLAT_SOUND_NONE, "");
    EXPECT_FALSE(view.audiosync);
    EXPECT_EQ(view.lastshown, 119);
    EXPECT_EQ(view.soundreleased, 123);  // every sound chunk: header, count, 120 data, end
}

}  // namespace
