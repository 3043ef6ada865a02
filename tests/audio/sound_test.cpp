// The game sound interface over the builder's "snddata.dat": effect slots, volumes and pans as the
// engine receives them, the loaded-bank list, crowd-bank exchange, speakers and start-up quality.
#include "audio/ambience.h"
#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/sound.h"
#include "audio/voices.h"
#include "engine/launch.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/sounddevice.h"
#include "presentation/matchsounds.h"
#include "../engine/archive_fixture.h"
#include "../testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class SoundInterface : public ArchiveLayerTest {
protected:
    SoundInterface() : ArchiveLayerTest(16u << 20) {}
    void SetUp() override {
        ArchiveLayerTest::SetUp();
        AUD_enginereset();
        SND_reset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        PLAT_usedrivenclock(1000);
        std::ifstream in(TOLVAR_BUILD_DIR + "/snddata.dat", std::ios::binary);
        ASSERT_TRUE(in) << "the build writes snddata.dat";
        archive.assign(std::istreambuf_iterator<char>(in), {});
        name = TEST_uniquename("snd") + ".dat";
        path = fs::path(getdatapath()) / name;
        write();
        SND_init();
        SND_setoutput(0);
        SND_setmode(2);
        SND_seteffectvolume(64);
    }
    void TearDown() override {
        SND_reset();
        AUD_enginereset();
        PLAT_userealclock();
        std::error_code error;
        fs::remove(path, error);
        ArchiveLayerTest::TearDown();
    }
    void write() { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size())); }
    void start() {
        ASSERT_EQ(SND_start(name.c_str(), 204), 1);
        SND_loadbank(0);
        SND_resetcrowdslots();
    }
    Bytes archive;
    std::string name;
    fs::path path;
};

TEST_F(SoundInterface, PlaysReachTheEngineAsTheTableSays) {
    ASSERT_NO_FATAL_FAILURE(start());
    const SndView started = SND_view();
    ASSERT_EQ(started.bankcount, 11);
    const int32_t entries[11] = {9, 0, 6, 2, 3, 4, 5, 11, 12, 13, 14};
    for (int32_t g = 0; g < 11; ++g) {
        EXPECT_EQ(started.bankentries[g], entries[g]) << g;
        EXPECT_GE(started.bankhandles[g], 0) << g;
    }
    EXPECT_TRUE(started.ambienceopen);
    struct Case {
        int32_t effectvolume, slot, volume, pan;
        int32_t sound, group, level, enginepan;
    } cases[] = {
        {64, 18, 127, 16, 15, 1, 63, 64},   // the whistle at half effect volume
        {64, 18, 200, 0, 15, 1, 63, 0},     // too loud counts as 127
        {127, 0, 100, 31, 7, 2, 99, 124},   // a hit, hard right
        {127, 19, 0, 16, 0, 0, 0, 64},      // silent but played
        {127, 53, 127, 16, 0, 3, 126, 64},  // the table's last slot
    };
    for (const Case& c : cases) {
        SND_seteffectvolume(c.effectvolume);
        const int32_t handle = SND_playeffect(c.slot, c.volume, c.pan);
        const SndView v = SND_view();
        EXPECT_GE(handle, 0) << c.slot;
        EXPECT_EQ(v.voices[c.slot], handle);
        EXPECT_EQ(v.params.soundnumber, c.sound) << c.slot;
        EXPECT_EQ(v.params.bankslot, v.bankhandles[c.group]) << c.slot;
        EXPECT_EQ(v.params.level, c.level) << c.slot;
        EXPECT_EQ(v.params.pan, c.enginepan) << c.slot;
        EXPECT_EQ(v.params.positional, 0);
        EXPECT_EQ(v.params.velocity, 127);
        EXPECT_EQ(v.params.send, 127);
        EXPECT_EQ(v.params.note, 60);
    }
    // Positional: x is the angle, y the elevation kept in range; the note form sets the pitch.
    SND_playeffectnoteat(16, 127, -2048, -20000, 72);
    SndView v = SND_view();
    EXPECT_EQ(v.params.positional, 1);
    EXPECT_EQ(v.params.angle, 63488);
    EXPECT_EQ(v.params.elevation, -16384);
    EXPECT_EQ(v.params.note, 72);
    SND_playeffectat(16, 127, 2048, 20000);
    EXPECT_EQ(SND_view().params.elevation, 16383);
}

TEST_F(SoundInterface, SilentSlotsZeroVolumeAndBadArgumentsPlayNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    SND_seteffectvolume(127);
    const int32_t whistle = SND_playeffect(18, 127, 16);
    ASSERT_GE(whistle, 0);
    // Effect volume 0: nothing plays, and the slot's sound keeps playing.
    SND_seteffectvolume(0);
    SND_playeffect(18, 127, 16);
    EXPECT_EQ(SND_view().voices[18], whistle);
    EXPECT_EQ(SND_channelbusy(18), 1);
    SND_seteffectvolume(127);
    const SndView before = SND_view();
    for (int32_t slot : {31, 32, 33, 54, -1, 1000}) {
        SND_playeffect(slot, 127, 16);
        SND_playeffectat(slot, 127, 0, 0);
        SND_stopeffect(slot);
        EXPECT_EQ(SND_channelbusy(slot), 0) << slot;
    }
    const SndView after = SND_view();
    EXPECT_EQ(after.lastresult, before.lastresult);
    EXPECT_EQ(std::memcmp(after.voices, before.voices, sizeof after.voices), 0);
    // Another bank list than 0 and 1 loads nothing.
    SND_loadbank(2);
    EXPECT_EQ(SND_view().bankcount, 11);
    EXPECT_EQ(SND_view().currentlist, 0);
    // The pan form stops the slot's earlier sound; stopping ends it.
    const int32_t again = SND_playeffect(18, 127, 16);
    EXPECT_NE(again, whistle);
    EXPECT_EQ(AUD_checkhandle(whistle), AUD_ERR_BADHANDLE);
    SND_stopeffect(18);
    EXPECT_EQ(SND_channelbusy(18), 0);
}

TEST_F(SoundInterface, EveryEffectSlotOfTheMatchPlays) {
    ASSERT_NO_FATAL_FAILURE(start());
    SND_seteffectvolume(127);
    for (int32_t slot = 0; slot < SND_SLOTS; ++slot) {
        if (slot >= 31 && slot <= 33) continue;
        EXPECT_GE(SND_playeffect(slot, 100, 16), 0) << slot;
        AUD_stopall();
    }
    SND_stop();
    EXPECT_FALSE(SND_view().started);
    EXPECT_FALSE(SND_present());
}

TEST_F(SoundInterface, UnusableSoundIsSilentAndStartsNothing) {
    // Not started: plays, crowd and music are no-ops.
    EXPECT_FALSE(SND_present());
    EXPECT_EQ(SND_crowdevent(3), 0);
    SND_playeffect(18, 127, 16);
    EXPECT_EQ(SND_view().voices[18], 0);
    EXPECT_EQ(playmusicfile("MENU1.ASF"), 0);
    // Quality off: the start does nothing.
    SND_setmode(0);
    EXPECT_EQ(SND_outputmode(), 0);
    EXPECT_EQ(SND_start(name.c_str(), 204), 0);
    EXPECT_FALSE(SND_view().started);
    // Unknown modes leave the quality.
    SND_setmode(2);
    SND_setmode(7);
    EXPECT_EQ(SND_outputmode(), 2);
}

TEST_F(SoundInterface, StartSortsSpeakersAndTakesTheDefaultQuality) {
    const int32_t speakers[4] = {3000, 100, 2048, 500};
    for (int32_t n = 0; n < 4; ++n) SND_setspeaker(n, speakers[n]);
    SND_setspeaker(4, 9);
    EXPECT_EQ(SND_getspeaker(4), 0);
    EXPECT_EQ(SND_getspeaker(0), 3000);
    SND_reset();
    SND_init();
    for (int32_t n = 0; n < 4; ++n) SND_setspeaker(n, speakers[n]);
    // A fresh interface asks for the default quality at its start.
    ASSERT_EQ(SND_start(name.c_str(), 204), 1);
    const SndView v = SND_view();
    const uint16_t sorted[4] = {100, 500, 2048, 3000};
    EXPECT_EQ(std::memcmp(v.startspeakers, sorted, sizeof sorted), 0);
    // The virtual device stands for a machine of class 2 whatever the processor: 22050 Hz.
    ASSERT_EQ(PLAT_soundbackend(), PLAT_SOUND_VIRTUAL);
    EXPECT_EQ(v.defaultquality, 2048);
    EXPECT_EQ(v.quality, 2048);
    EXPECT_EQ(AUD_engine().config.outputrate, 22050);
    EXPECT_EQ(AUD_engine().config.outputchannels, 2);
    EXPECT_EQ(AUD_engine().mastervolume, 127);
    SND_stop();
    // Mono output and the high quality the settings chose over the default.
    SND_setoutput(1);
    SND_setmode(3);
    ASSERT_EQ(SND_start(name.c_str(), 204), 1);
    EXPECT_EQ(AUD_engine().config.outputrate, 44100);
    EXPECT_EQ(AUD_engine().config.outputchannels, 1);
}

TEST_F(SoundInterface, CrowdSlotExchangesOneBankAtATime) {
    ASSERT_NO_FATAL_FAILURE(start());
    const int32_t handle = SND_view().bankhandles[2];
    SND_setcrowdslot(2, 7);
    SND_setcrowdslot(2, 8);  // pending: ignored
    SND_setcrowdslot(8, 8);  // no such slot
    EXPECT_EQ(SND_view().crowdentry[2], 7);
    EXPECT_EQ(SND_view().crowdstate[2], 0);
    SND_updatecrowdslots();  // a driven clock waits for the load
    SndView v = SND_view();
    EXPECT_EQ(v.crowdstate[2], 1);
    EXPECT_EQ(v.bankentries[2], 7);
    EXPECT_EQ(v.bankhandles[2], handle);
    SND_seteffectvolume(127);
    EXPECT_GE(SND_playeffect(3, 127, 16), 0);  // group 2
    SND_setcrowdslot(2, 8);
    SND_updatecrowdslots();
    EXPECT_EQ(SND_view().bankentries[2], 8);
}

TEST_F(SoundInterface, TheMatchChoosesTwoCrowdLoopsAndExchangesThem) {
    RAND_fixseed(true, 0x1234567u);
    RAND_init(7);
    // Nothing is chosen while sound is not running: the list keeps its crowd bank.
    MSND_crowdmix();
    EXPECT_EQ(SND_banklistentry(2), 6);
    ASSERT_EQ(SND_start(name.c_str(), 204), 1);
    SND_resetcrowdslots();
    std::set<int32_t> firsts;
    for (int round = 0; round < 12; ++round) {
        MSND_crowdmix();
        const MsndView m = MSND_view();
        ASSERT_GE(m.loop[0], 6);
        ASSERT_LE(m.loop[0], 8);
        ASSERT_GE(m.loop[1], 6);
        ASSERT_LE(m.loop[1], 8);
        EXPECT_NE(m.loop[0], m.loop[1]);
        EXPECT_GE((SND_entrysize(m.loop[0]) + 3) & ~3u, (SND_entrysize(m.loop[1]) + 3) & ~3u) << "the larger is loop 0";
        EXPECT_EQ(m.loopinuse, 0);
        EXPECT_EQ(SND_banklistentry(2), m.loop[0]);
        firsts.insert(m.loop[0] * 16 + m.loop[1]);
    }
    EXPECT_GT(firsts.size(), 1u) << "the pair is drawn";
    // The bank list loads loop 0 as bank 2; switching to loop 1 exchanges it, once.
    SND_loadbank(0);
    const MsndView m = MSND_view();
    EXPECT_EQ(SND_view().bankentries[2], m.loop[0]);
    MSND_setcrowd(0);  // in use
    EXPECT_EQ(SND_view().crowdstate[2], 1);
    MSND_setcrowd(1);
    EXPECT_EQ(SND_view().crowdentry[2], m.loop[1]);
    SND_updatecrowdslots();
    EXPECT_EQ(SND_view().bankentries[2], m.loop[1]);
    EXPECT_EQ(MSND_view().loopinuse, 1);
    MSND_setcrowd(2);
    MSND_setcrowd(1);
    EXPECT_EQ(SND_view().crowdstate[2], 1) << "nothing asked again";
    RAND_shutdown();
    RAND_fixseed(false, 0);
}

TEST_F(SoundInterface, AFailedBankKeepsItsGroupPosition) {
    // Entry 6 (group 2) damaged: its size field says more than the entry holds.
    const ArchiveEntry e = ARC_tableentry(archive.data(), 6);
    ASSERT_FALSE(ARC_ispacked(e));
    std::memset(archive.data() + e.offset + 8, 0xFF, 4);
    write();
    ASSERT_NO_FATAL_FAILURE(start());
    const SndView v = SND_view();
    ASSERT_EQ(v.bankcount, 11);
    EXPECT_EQ(v.bankhandles[2], -1);
    EXPECT_EQ(v.bankentries[3], 2);
    SND_seteffectvolume(127);
    EXPECT_LT(SND_playeffect(0, 127, 16), 0);  // group 2: empty
    EXPECT_GE(SND_playeffect(6, 127, 16), 0);  // group 3: still entry 2's bank
    EXPECT_EQ(SND_view().params.bankslot, v.bankhandles[3]);
    EXPECT_LT(AUD_heapuse(), 90);
}

TEST_F(SoundInterface, TheUserSettingsSetVolumeQualityAndType) {
    struct Case {
        uint8_t effects, quality, type;
        int32_t mode, stored;
    } cases[] = {{120, 2, 0, 2, 2}, {0, 1, 1, 1, 1}, {127, 255, 2, 0, 0}};
    for (Case c : cases) {
        usersettings[119] = c.effects;
        usersettings[134] = c.quality;
        usersettings[122] = c.type;
        applyusersettings();
        const int32_t mode = c.quality == 255 ? SND_outputmode() : c.mode;
        EXPECT_EQ(SND_effectvolume(), c.effects);
        EXPECT_EQ(SND_outputmode(), mode);
        EXPECT_EQ(SND_enabled(), c.type);
        // 255 asks for the start-up choice, which is stored from then on.
        EXPECT_EQ(usersettings[134], c.quality == 255 ? mode : c.stored);
        EXPECT_NE(usersettings[134], 255);
    }
    EXPECT_EQ(SND_view().quality, SND_view().defaultquality);
}

}  // namespace
