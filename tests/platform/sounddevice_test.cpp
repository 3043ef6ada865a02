// The sound device's back ends: SDL2 output where a device exists (SDL's dummy output otherwise, so
// the callback still runs), and the virtual device's cursors and WAV sink.
#include "platform/clock.h"
#include "platform/sounddevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens SDL2 output, on the dummy driver when the default has none; null when neither opens.
PlatSoundDevice* opensdl() {
    PLAT_soundselect(PLAT_SOUND_SDL, nullptr);
    PlatSoundDevice* device = nullptr;
    if (PLAT_soundopen(&device) == 0) return device;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (PLAT_soundopen(&device) == 0) return device;
    return nullptr;
}

// The callback reads the ring at the play cursor on SDL's audio thread while this thread writes ahead
// of the write cursor through lock and unlock.
TEST(SoundDeviceSdl, RingPlaysAndCursorsMove) {
    PlatSoundDevice* device = opensdl();
    if (!device) {
        PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
        GTEST_SKIP() << "no SDL2 audio output here";
    }
    PlatSoundCaps caps;
    PLAT_soundcaps(device, &caps);
    EXPECT_EQ(caps.hw3dbuffers, 0u);
    const PlatSoundFormat format{22050, 2, 16};
    ASSERT_EQ(PLAT_soundsetformat(device, format, false), 0);
    PlatSoundBuffer* hardware = nullptr;
    EXPECT_LT(PLAT_soundcreatebuffer(device, PLAT_SB_STATIC | PLAT_SB_3D | PLAT_SB_HARDWARE, PlatSoundFormat{11025, 1, 16}, 128,
                                     &hardware),
              0);
    PlatSoundBuffer* ring = nullptr;
    const uint32_t bytes = 8816 * 4;
    ASSERT_EQ(PLAT_soundcreatebuffer(device, 0, format, bytes, &ring), 0);
    EXPECT_EQ(PLAT_soundpropsupport(ring, PLAT_PROP_LISTENER, 0), 0u);
    ASSERT_EQ(PLAT_soundplay(ring, true), 0);
    EXPECT_TRUE(PLAT_soundstatus(ring) & PLAT_SB_PLAYING);
    uint32_t firstplay = 0, write = 0;
    PLAT_soundcursors(ring, &firstplay, &write);
    EXPECT_NE(write, firstplay);  // one callback buffer ahead
    bool moved = false;
    for (int32_t round = 0; round < 400 && !moved; ++round) {
        uint32_t play;
        PLAT_soundcursors(ring, &play, &write);
        PlatSoundRegion region;
        ASSERT_EQ(PLAT_soundlock(ring, write, 4096, &region), 0);
        for (int i = 0; i < 2; ++i)
            if (region.part[i]) std::memset(region.part[i], round & 0xFF, region.bytes[i]);
        PLAT_soundunlock(ring, region);
        moved = play != firstplay;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(PLAT_soundstop(ring), 0);
    EXPECT_FALSE(PLAT_soundstatus(ring) & PLAT_SB_PLAYING);
    PLAT_soundclose(device);
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
}

TEST(SoundDeviceVirtual, CursorsFollowTheClock) {
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    PLAT_vsoundsetup(PlatVirtualSound{});
    PLAT_usevirtualclock(5000, 0);
    PlatSoundDevice* device = nullptr;
    ASSERT_EQ(PLAT_soundopen(&device), 0);
    PlatSoundBuffer* ring = nullptr;
    ASSERT_EQ(PLAT_soundcreatebuffer(device, 0, PlatSoundFormat{22050, 2, 16}, 8816 * 4, &ring), 0);
    uint32_t play, write;
    PLAT_soundcursors(ring, &play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);  // not playing
    PLAT_soundplay(ring, true);
    PLAT_advanceclock(100);
    PLAT_soundcursors(ring, &play, &write);
    EXPECT_EQ(play, 2205u * 4);
    EXPECT_EQ(write, (2205u + 208) * 4);
    PLAT_advanceclock(400);  // 11025 frames: round the 8816-frame ring
    PLAT_soundcursors(ring, &play, &write);
    EXPECT_EQ(play, (11025u - 8816) * 4);
    EXPECT_EQ(PLAT_vsoundplayed(), 11025u);
    // A lost ring refuses locks until restored.
    PLAT_vsoundlose();
    EXPECT_EQ(PLAT_soundstatus(ring), PLAT_SB_LOST);
    PlatSoundRegion region;
    EXPECT_EQ(PLAT_soundlock(ring, 0, 64, &region), PLAT_SOUND_LOSTBUFFER);
    PLAT_soundrestore(ring);
    EXPECT_EQ(PLAT_soundstatus(ring), 0u);
    EXPECT_EQ(PLAT_soundlock(ring, 8816 * 4 - 32, 64, &region), 0);
    EXPECT_EQ(region.bytes[0], 32u);  // wraps
    EXPECT_EQ(region.bytes[1], 32u);
    PLAT_soundunlock(ring, region);
    PLAT_soundclose(device);
    PLAT_userealclock();
    PLAT_soundselect(PLAT_SOUND_NONE, nullptr);
    EXPECT_EQ(PLAT_soundopen(&device), PLAT_SOUND_NODRIVER);
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
}

}  // namespace
