/*
 * Checks voice allocation, bank loading and tag parsing by reading the engine's own state, not the
 * sound it renders. The bank tests build a bank in memory, load it into a slot, start its sounds
 * by definition index, then call the voice tick by hand to move envelopes and tremolo on. The
 * engine goes on using the bytes it was given and rearranges stereo data inside them, so a bank's
 * buffer has to outlive its stay in a slot. Negative results are refusals; a successful play
 * returns a handle whose low six bits are the voice index.
 */
#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/mixer.h"
#include "audio/reverb.h"
#include "audio/taglist.h"
#include "audio/voices.h"
#include "mkdata/soundbankwriter.h"
#include "platform/clock.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct VoicesFixture : StartedEngine {
    static AudVoice& voice(int32_t v) { return AUD_engine().voices[v]; }
    static int32_t count() { return AUD_engine().config.voicecount; }
    // Counts every voice whose state is not 0, so a master voice waiting in state 2 for its other
    // layers is counted too.
    static int32_t playing() {
        int32_t n = 0;
        for (int32_t v = 0; v < count(); ++v) n += voice(v).state != 0;
        return n;
    }
};

using Voices = VoicesFixture;

// Ratios are fixed point with 4096 as unity, doubling every 1200 cents. At 4800 cents the doubling
// would give 65536, so the result is held at 65535. Steps between octaves are approximate: 100
// cents gives 4336, where the exact value is about 4340.
TEST(VoiceRatio, Table) {
    const struct {
        int32_t cents, ratio;
    } cases[] = {{0, 4096}, {1200, 8192}, {-1200, 2048}, {100, 4336}, {-100, 3864}, {2400, 16384},
                 {-2400, 1024}, {3600, 32768}, {4800, 65535}, {12700, 65535}, {-4800, 256}};
    for (const auto& c : cases) EXPECT_EQ(AUD_ratio(c.cents), c.ratio) << c.cents;
}

TEST_F(Voices, AllocationFailsWhenEveryVoiceIsAStream) {
    for (int32_t i = 0; i < count(); ++i) ASSERT_GE(AUD_allocvoices(1, 101, nullptr), 0);
    int32_t handle = -1;
    EXPECT_EQ(AUD_allocvoices(1, 50, &handle), -9);
    EXPECT_EQ(playing(), count());  // nothing was stopped
}

// The tick counter moves before each allocation, so no two voices share a start time and age can
// settle equal priorities. Voices 5 and 9 are the only ones at priority 10.
TEST_F(Voices, StealsLowestPriorityThenOldestAndReusesLongestFree) {
    int32_t handles[24];
    for (int32_t i = 0; i < count(); ++i) {
        ++AUD_engine().tickcounter;
        ASSERT_EQ(AUD_allocvoices(1, i == 5 || i == 9 ? 10 : 50, &handles[i]), i);
    }
    int32_t h;
    EXPECT_EQ(AUD_allocvoices(1, 100, &h), 5);  // priority 10, started before voice 9
    // Stealing a voice ends the old sound: its handle reports done although the voice itself is
    // busy again.
    EXPECT_EQ(AUD_sounddone(handles[5]), 1);
    EXPECT_EQ(AUD_allocvoices(1, 100, &h), 9);
    // Two voices are freed; the one freed first is taken first, the latest freed last.
    ++AUD_engine().tickcounter;
    AUD_stopsound(handles[3]);
    ++AUD_engine().tickcounter;
    AUD_stopsound(handles[1]);
    EXPECT_EQ(AUD_allocvoices(1, 50, &h), 3);
    EXPECT_EQ(AUD_allocvoices(1, 50, &h), 1);
}

TEST_F(Voices, HandlesCarrySerialAndIndex) {
    int32_t a, b;
    const int32_t va = AUD_allocvoices(2, 20, &a);
    EXPECT_EQ(AUD_allocvoices(1, 20, &b), 2);
    // A handle is a serial times 64 plus the voice index. The two-channel sound uses voices 0 and
    // 1 but takes one serial, so the next sound gets voice 2 and a serial part exactly 64 higher.
    EXPECT_EQ(a & 63, va);
    EXPECT_EQ(b - (b & 63), a - (a & 63) + 64);
    EXPECT_EQ(voice(va).secondaries[0], 1);
    // Only the first channel's voice holds the handle; the second has -1 and points back through
    // mastervoice.
    EXPECT_EQ(voice(1).handle, -1);
    EXPECT_EQ(voice(1).mastervoice, va);
    EXPECT_EQ(AUD_checkhandle(a), va);
    // Same voice index but a serial that is not the current one, so the handle is refused and
    // cannot reach another sound.
    EXPECT_EQ(AUD_checkhandle(a + 64 * 5), -8);
    EXPECT_EQ(AUD_checkhandle(-5), -8);
    EXPECT_EQ(AUD_stopsound(a), va);
    EXPECT_EQ(voice(1).state, 0);  // the second channel stopped with the sound
    EXPECT_EQ(AUD_stopsound(a), -8);
    EXPECT_EQ(AUD_sounddone(a), 1);
    EXPECT_EQ(AUD_sounddone(b), 0);
}

// ---- banks ----

MkSoundSample constant(int32_t count, int16_t value, int32_t channels = 1) {
    // Writes 16-bit samples low byte first, so 1000 becomes 0xE8, 0x03. The count is per channel,
    // and all channels get the same value.
    MkSoundSample s;
    s.channels = channels;
    s.count = count;
    for (int32_t i = 0; i < count * channels; ++i) {
        s.data.push_back(static_cast<uint8_t>(value));
        s.data.push_back(static_cast<uint8_t>(value >> 8));
    }
    return s;
}

// Each pair is a tag and its value. Tags 3 and 4 are the lowest and highest note the region
// answers, both inclusive.
MkSoundRegion region(std::vector<std::pair<int32_t, int32_t>> params, int32_t sample = 0) {
    MkSoundRegion r;
    r.params = std::move(params);
    r.sample = sample;
    return r;
}

struct Banks : VoicesFixture {
    std::vector<Bytes> banks;  // kept alive while loaded
    int32_t load(const MkSoundBank& bank, int32_t* result = nullptr) {
        // Growing the outer vector moves the inner ones, which keep their heap buffers, so
        // pointers held by the engine for earlier banks stay valid.
        banks.push_back(MKSND_build(bank));
        int32_t slot = -1;
        const int32_t r = AUD_loadbank(&slot, banks.back().data(), static_cast<int32_t>(banks.back().size()));
        if (result) *result = r;
        return slot;
    }
    // Note 60 and pan 64 are the neutral defaults: a region centred on note 60 plays unshifted and
    // the pan angle is 0.
    static int32_t play(int32_t slot, int32_t sound, int32_t note = 60, int32_t pan = 64) {
        VoiceParams p;
        AUD_initvoiceparams(&p);
        p.note = static_cast<uint8_t>(note);
        p.pan = static_cast<uint8_t>(pan);
        return AUD_playbanksound(slot, sound, &p);
    }
};

TEST_F(Banks, RegionsByNoteAndOverlap) {
    MkSoundBank bank;
    bank.samples.push_back(constant(5000, 1000));
    // The first definition splits the keyboard between 59 and 60, so one region answers any note.
    // The second overlaps from 40 to 80, so note 60 starts two voices.
    bank.definitions.push_back({{region({{3, 0}, {4, 59}}), region({{3, 60}, {4, 127}})}});
    bank.definitions.push_back({{region({{3, 0}, {4, 80}}), region({{3, 40}, {4, 127}})}});
    bank.definitions.push_back({});  // no definition
    int32_t result;
    const int32_t slot = load(bank, &result);
    EXPECT_EQ(result, 8);
    const int32_t h = play(slot, 0, 60);
    ASSERT_GE(h, 0);
    EXPECT_EQ(playing(), 1);
    // A sound with a single voice gets no group: serial 0 means ungrouped.
    EXPECT_EQ(voice(h & 63).groupserial, 0);
    AUD_stopall();
    EXPECT_EQ(playing(), 0);
    const int32_t both = play(slot, 1, 60);
    ASSERT_GE(both, 0);
    EXPECT_EQ(playing(), 2);
    EXPECT_EQ(both & 63, 1);  // the second region's voice
    EXPECT_EQ(voice(1).groupmaster, 1);
    EXPECT_NE(voice(0).groupserial, 0);
    EXPECT_EQ(voice(0).groupserial, voice(1).groupserial);
    // The master's own region ends first: the handle stays valid until the other layer ends.
    AUD_stopvoice(1);
    // State 2 keeps the master voice reserved after its own region has ended, because the handle
    // names this voice. It drops to 0 only once the last layer stops.
    EXPECT_EQ(voice(1).state, 2);
    EXPECT_EQ(AUD_sounddone(both), 0);
    AUD_stopvoice(0);
    EXPECT_EQ(AUD_sounddone(both), 1);
    EXPECT_EQ(playing(), 0);
    // An empty definition, an index past the last definition and an empty slot all give the same
    // -8.
    EXPECT_EQ(play(slot, 2), -8);
    EXPECT_EQ(play(slot, 3), -8);
    EXPECT_EQ(play(slot + 1, 0), -8);
}

TEST_F(Banks, TrailingRegionOnlyWhenATagFollowsTheLastClose) {
    MkSoundBank bank;
    bank.samples.push_back(constant(500, 1000));
    // Two closed regions, nothing after: note 60 starts only the second.
    bank.definitions.push_back({{region({{3, 0}, {4, 59}}), region({{3, 60}, {4, 127}})}});
    // The second region left open: it is still a region.
    MkSoundDefinition open{{region({{3, 0}, {4, 59}}), region({{3, 60}, {4, 127}})}, true};
    bank.definitions.push_back(open);
    const int32_t slot = load(bank);
    ASSERT_GE(play(slot, 0), 0);
    EXPECT_EQ(playing(), 1);
    AUD_stopall();
    // Note 60 lies outside the first region, so this play succeeds only if the unclosed second
    // region was kept.
    ASSERT_GE(play(slot, 1), 0);
    EXPECT_EQ(playing(), 1);
}

TEST_F(Banks, PitchPanAndVolumeFromRegionAndParams) {
    MkSoundBank bank;
    bank.samples.push_back(constant(5000, 1000));
    bank.definitions.push_back({{region({{7, 60}})}});
    bank.definitions.push_back({{region({{12, 64}, {37, 2}})}});
    bank.definitions.push_back({{region({{12, 80}})}});
    bank.definitions.push_back({{region({{14, -100}})}});  // a negative region volume plays silent
    const int32_t slot = load(bank);
    const int32_t octave = play(slot, 0, 72);
    // Twelve semitones above the region's centre note of 60 is 12 * 100 = 1200 cents, one octave,
    // hence the ratio 8192.
    EXPECT_EQ(voice(octave & 63).basecents, 1200);
    EXPECT_EQ(voice(octave & 63).effectivepitch, 8192);
    const int32_t top = play(slot, 0, 127);
    EXPECT_EQ(voice(top & 63).basecents, 6700);
    const int32_t v0 = play(slot, 1, 60, 0) & 63;
    // Region pan and call pan both count from 64, and their offsets add: 64 and 0 give -64, 80 and
    // 64 give 16. One step is 256 angle units, and a negative angle wraps in 16 bits.
    EXPECT_EQ(AUD_voicelink(v0)->angle, static_cast<uint16_t>((0 - 64) * 256));
    const int32_t v1 = play(slot, 2, 60, 64) & 63;
    EXPECT_EQ(AUD_voicelink(v1)->angle, (80 - 64) * 256);
    const int32_t v2 = play(slot, 3) & 63;
    EXPECT_EQ(voice(v2).outputvolume, 0);
    EXPECT_EQ(voice(octave & 63).outputvolume, 127);
    // The master volume reaches voices that are already playing without waiting for a tick.
    AUD_setmastervolume(64);
    EXPECT_EQ(voice(octave & 63).outputvolume, 64);
}

TEST_F(Banks, EnvelopeHoldZeroTicksAndRelease) {
    MkSoundBank bank;
    bank.samples.push_back(constant(200000, 1000));
    MkSoundRegion held = region({{28, 0}, {8, 2}});
    // Each point is a tick count and a level: four ticks up to 100, a hold marked by -1, an
    // immediate 40, then two ticks down to 0.
    held.envelope = {{4, 100}, {-1, 100}, {0, 40}, {2, 0}};
    bank.definitions.push_back({{held}});
    bank.definitions.push_back({{region({})}});  // release -1
    const int32_t slot = load(bank);
    const int32_t h = play(slot, 0);
    const int32_t v = h & 63;
    for (int i = 0; i < 4; ++i) AUD_voicetick();
    // Levels are 16.16 fixed point, so the shift leaves the whole part.
    EXPECT_EQ(voice(v).envelopelevel >> 16, 100);
    for (int i = 0; i < 50; ++i) AUD_voicetick();
    EXPECT_EQ(voice(v).segmentindex, 1);  // held until the release
    EXPECT_EQ(voice(v).envelopelevel >> 16, 100);
    AUD_releasesound(h);
    EXPECT_EQ(voice(v).envelopelevel >> 16, 40);  // a point of 0 ticks takes its level at once
    AUD_voicetick();  // the next point loads on the next tick
    EXPECT_EQ(voice(v).segmentindex, 3);
    AUD_voicetick();
    AUD_voicetick();
    // Three ticks after the release the sound is over: one loaded the last point and two ran it
    // down to 0.
    EXPECT_EQ(AUD_sounddone(h), 1);
    const int32_t quick = play(slot, 1);
    // Without an envelope there is nothing to fade, so the release ends the sound at once.
    EXPECT_EQ(AUD_releasesound(quick), quick & 63);
    EXPECT_EQ(AUD_sounddone(quick), 1);
}

TEST_F(Banks, StereoDeinterleavedOncePerDataStart) {
    struct Case {
        int32_t format;
        Bytes stored, expected;
    };
    const Case cases[] = {
        {MKSND_PCM16, {1, 0, 2, 0, 3, 0, 4, 0}, {1, 0, 3, 0, 2, 0, 4, 0}},
        {MKSND_PCM8, {1, 2, 3, 4}, {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        MkSoundBank bank;
        MkSoundSample s;
        s.format = c.format;
        s.channels = 2;
        s.count = 2;
        s.data = c.stored;
        bank.samples.push_back(s);
        bank.definitions.push_back({{region({})}});
        // A second pass over 1, 3, 2, 4 would give 1, 2, 3, 4 again, so the comparison fails if
        // the shared data is split twice.
        bank.definitions.push_back({{region({})}});  // the same data again: not swapped back
        load(bank);
        const Bytes& b = banks.back();
        // The sample data is the last thing in the built bank, so it is compared from the end.
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), b.end() - static_cast<long>(c.expected.size())));
    }
    // ADPCM: low nibbles are channel 0, high nibbles channel 1, packed first-high.
    MkSoundBank bank;
    MkSoundSample s;
    s.format = MKSND_ADPCM;
    s.channels = 2;
    s.count = 28;
    // Byte 0 is 0x0F and byte 1 is 0x1E. The low nibbles 15 and 14 pack to 0xFE, the high nibbles
    // 0 and 1 to 0x01. Each channel takes 15 of the 30 bytes, so channel 1 starts at byte 15.
    for (int i = 0; i < 30; ++i) s.data.push_back(static_cast<uint8_t>(((i % 16) << 4) | ((15 - i % 16))));
    bank.samples.push_back(s);
    bank.definitions.push_back({{region({})}});
    load(bank);
    const uint8_t* d = banks.back().data() + banks.back().size() - 30;
    EXPECT_EQ(d[0], (15 << 4) | 14);  // low nibbles of stored bytes 0 and 1
    EXPECT_EQ(d[15], (0 << 4) | 1);   // high nibbles
}

TEST_F(Banks, UnloadAllLeavesEmptySlots) {
    MkSoundBank bank;
    bank.samples.push_back(constant(5000, 1000));
    bank.definitions.push_back({{region({})}});
    load(bank);
    load(bank);
    load(bank);
    ASSERT_GE(play(1, 0), 0);
    // Slot -1 stands for all slots, and voices playing from them are stopped as well.
    EXPECT_EQ(AUD_unloadbank(-1), 0);
    for (int32_t s = 0; s < 16; ++s) EXPECT_EQ(AUD_engine().bankslots[s].bank, nullptr);
    EXPECT_EQ(playing(), 0);
    // Slot 3 is empty and 16 is one past the table; both are refused alike.
    EXPECT_EQ(AUD_unloadbank(3), -8);
    EXPECT_EQ(AUD_unloadbank(16), -8);
}

TEST_F(Banks, MoveKeepsPlayingFromTheCopy) {
    MkSoundBank bank;
    bank.samples.push_back(constant(5000, 1000));
    bank.definitions.push_back({{region({})}});
    int32_t result;
    const int32_t slot = load(bank, &result);
    EXPECT_EQ(AUD_banksize(slot), static_cast<int32_t>(banks.back().size()));
    const size_t size = banks.back().size();
    banks.emplace_back(size);  // outlives the voices, which stop at tear-down
    EXPECT_EQ(AUD_movebank(banks.back().data(), slot), 0);
    // Overwrites the original bytes, so the play below works only if the slot now reads from the
    // copy.
    std::memset(banks[banks.size() - 2].data(), 0xEE, size);
    EXPECT_GE(play(slot, 0), 0);
}

// Every bounds fault of a bank: the bank is refused or the definition is dropped, never read past.
TEST_F(Banks, MalformedBanksAreRefusedOrDropped) {
    MkSoundBank good;
    good.samples.push_back(constant(100, 1000));
    MkSoundRegion r = region({});
    r.envelope = {{10, 127}, {10, 0}};
    // The envelope and the 128-entry curve give the edits below variable-length parts to damage.
    r.volumecurve = Bytes(128, 100);
    good.definitions.push_back({{r}});
    const Bytes base = MKSND_build(good);
    int32_t slot;
    // A size field beyond the buffer is refused.
    Bytes b = base;
    // One byte less than the size in the header is enough for a refusal.
    EXPECT_EQ(AUD_loadbank(&slot, b.data(), static_cast<int32_t>(b.size()) - 1), -1);
    EXPECT_EQ(AUD_loadbank(&slot, b.data(), 8), -1);
    // A definition whose parts leave the bank: dropped at load, plays as -8.
    struct Case {
        const char* name;
        void (*edit)(Bytes&);
    };
    const Case cases[] = {
        {"definition offset past the end", [](Bytes& b) { b[20] = 0xF0; b[21] = 0xFF; }},
        {"sample data cut short", [](Bytes& b) { b.erase(b.end() - 2, b.end()); b[8] = static_cast<uint8_t>(b.size()); b[9] = static_cast<uint8_t>(b.size() >> 8); }},
        {"tag length past the end", [](Bytes& b) {
             // The offset at byte 20 counts from its own position. Four bytes into the definition
             // comes a tag, and the byte after it is its length.
             const uint32_t def = 20 + b[20];
             b[def + 4 + 1] = 200;
         }},
        {"channel count 5", [](Bytes& b) {
             // Finds tag 130 with a one-byte value and overwrites that value.
             for (size_t i = 24; i + 2 < b.size(); ++i)
                 if (b[i] == 130 && b[i + 1] == 1) { b[i + 2] = 5; break; }
         }},
        {"envelope points beyond the bank", [](Bytes& b) {
             // Tag 9 holds the number of envelope points; 120 of them would run past the two that
             // are stored.
             for (size_t i = 24; i + 2 < b.size(); ++i)
                 if (b[i] == 9 && b[i + 1] == 1) { b[i + 2] = 120; break; }
         }},
    };
    for (const Case& c : cases) {
        Bytes edited = base;
        c.edit(edited);
        int32_t s = -1;
        const int32_t result = AUD_loadbank(&s, edited.data(), static_cast<int32_t>(edited.size()));
        // The bank still takes a slot, but the result is 7, against 8 for the unedited bank below.
        EXPECT_EQ(result, 7) << c.name;
        VoiceParams p;
        AUD_initvoiceparams(&p);
        EXPECT_EQ(AUD_playbanksound(s, 0, &p), -8) << c.name;
        // The edited buffer dies with this pass of the loop, so the bank must leave its slot
        // first.
        AUD_unloadbank(s);
    }
    Bytes ok = base;
    EXPECT_EQ(AUD_loadbank(&slot, ok.data(), static_cast<int32_t>(ok.size())), 8);
    AUD_unloadbank(slot);
}

TEST(TagList, Encoding) {
    // Values are big-endian and sign-extended: 0xFF reads as -1, and a zero length reads as 0. A
    // length byte of 255 means four length bytes follow, as for tag 5. Tag 252 is skipped, 253 and
    // 254 have no length or value, and 255 in the tag position ends the list.
    const Bytes list = {252, 1, 1, 0xFF, 2, 2, 0xFF, 0xFE, 253, 3, 0, 4, 4, 0x80, 0, 0, 1, 5, 255, 0, 0, 0, 1, 7, 254, 255};
    size_t pos = 0;
    AudTag t;
    const struct {
        int32_t tag, value;
        uint32_t length;
    } expect[] = {{1, -1, 1}, {2, -2, 2}, {253, 0, 0}, {3, 0, 0}, {4, INT32_MIN + 1, 4}, {5, 7, 1}, {254, 0, 0}};
    for (const auto& e : expect) {
        ASSERT_EQ(AUD_tagnext(list.data(), list.size(), &pos, &t), 1);
        EXPECT_EQ(t.tag, e.tag);
        EXPECT_EQ(t.value, e.value);
        EXPECT_EQ(t.length, e.length);
    }
    EXPECT_EQ(AUD_tagnext(list.data(), list.size(), &pos, &t), 0);
    // Only three of the four extended length bytes are there; a list that breaks off gives -1, not
    // the 0 of a proper end.
    const Bytes cut = {1, 255, 0, 0, 1};
    pos = 0;
    EXPECT_EQ(AUD_tagnext(cut.data(), cut.size(), &pos, &t), -1);
    // The tag announces four value bytes but two remain.
    const Bytes longcut = {1, 4, 0, 0};
    pos = 0;
    EXPECT_EQ(AUD_tagnext(longcut.data(), longcut.size(), &pos, &t), -1);
}

}  // namespace

namespace {

TEST_F(Banks, CurvesBendTremoloAndChannel) {
    MkSoundBank bank;
    bank.samples.push_back(constant(50000, 1000));
    MkSoundRegion curved = region({{14, -100}, {10, 2}});
    curved.volumecurve.assign(128, 0);
    curved.volumecurve[0] = 33;  // a negative volume reads entry 0, never before the table
    curved.bendcurve.resize(128);
    for (int i = 0; i < 128; ++i) curved.bendcurve[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    bank.definitions.push_back({{curved}});
    MkSoundRegion tremolo = region({});
    tremolo.tremolo = {127, 0};
    bank.definitions.push_back({{tremolo}});
    const int32_t slot = load(bank);
    const int32_t h = play(slot, 0);
    const int32_t v = h & 63;
    EXPECT_EQ(voice(v).outputvolume, 33);
    EXPECT_EQ(voice(v).bendrange, 200);
    EXPECT_EQ(AUD_setsoundbend(h, 127), v);
    // The curve maps each input to itself, so 127 lies 63 above the centre of 64, and 200 * 63 >>
    // 6 is 196 cents.
    EXPECT_EQ(voice(v).cachedratio, AUD_ratio(200 * 63 >> 6));
    EXPECT_EQ(AUD_setsoundbend(h, 255), v);  // taken as 127: unchanged
    EXPECT_EQ(voice(v).bendinput, 127);
    EXPECT_EQ(AUD_setsoundvolume(h, 64), v);
    EXPECT_EQ(voice(v).level, 64 << 16);
    const int32_t t = play(slot, 1);
    // The first tremolo entry applies from the start, before any tick; the two entries then
    // alternate, one per tick.
    EXPECT_EQ(voice(t & 63).outputvolume, 127);
    AUD_voicetick();  // the table's second tick: silent
    EXPECT_EQ(voice(t & 63).outputvolume, 0);
    AUD_voicetick();
    EXPECT_EQ(voice(t & 63).outputvolume, 127);
    // Channel 0 builds the reverb and removes it with mode 0.
    EXPECT_EQ(AUD_setchannel(0, 100, 2, -1, -1), 0);
    EXPECT_GT(AUD_reverblines(), 0);
    EXPECT_EQ(AUD_engine().channel0.level, 100);
    EXPECT_EQ(AUD_setchannel(0, 100, 0, -1, -1), 0);
    EXPECT_EQ(AUD_reverblines(), 0);
    // Mode 0 clears the level too, although 100 was passed.
    EXPECT_EQ(AUD_engine().channel0.level, 0);
    // Adding 64 changes the serial but not the voice index, so the handle is refused.
    EXPECT_EQ(AUD_setsoundvolume(h + 64, 10), -8);
}

}  // namespace
