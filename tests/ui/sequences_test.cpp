// Sprite sequences: the interpreter's words, the phase carried within a group, the end words' flags,
// undefined words, and the checks relocation makes on a bank.
#include "ui/sequences.h"

#include "engine/objects.h"
#include "mkdata/spritebankwriter.h"
#include "render/sceneservices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A bank of one frame and the given sequences.
std::vector<uint8_t> bankof(std::vector<MkSpriteSequence> sequences, uint16_t steps = 8) {
    MkSpriteBank bank;
    bank.palettes.push_back({});
    MkSpriteFrame frame;
    frame.width = 4;
    frame.height = 1;
    frame.pixels = {1, 2, 3, 4};
    bank.frames.push_back(frame);
    for (uint16_t i = 0; i < steps; i++) bank.directions.push_back({0, 0, 0, 0, 0, 0, 0, 0});
    bank.sequences = std::move(sequences);
    return MKSPRITE_build(bank);
}

class Sequences : public ::testing::Test {
protected:
    std::vector<uint8_t> data;
    const SeqBank* bank = nullptr;
    AnimFields anim{};
    uint32_t flags = 0;

    void TearDown() override { ANIM_forgetbanks(); }
    void load(std::vector<MkSpriteSequence> sequences) {
        data = bankof(std::move(sequences));
        bank = ANIM_relocate(data.data(), uint32_t(data.size()));
        ASSERT_NE(bank, nullptr);
        anim = AnimFields{};
        anim.bank = bank;
        flags = 0;
    }
};

TEST_F(Sequences, TheExampleLoopsBackAndStopsOnFrameOneWithFourTicksLeft) {
    load({{4, 0, {1, 2, 3, 0x8100}}});
    ANIM_selectfields(&anim, &flags, 0);
    EXPECT_TRUE(flags & SEQF_ANIMATING);
    ANIM_advancefields(&anim, &flags, 12);
    EXPECT_EQ(anim.step, 1);
    EXPECT_EQ(anim.timeleft, 4);
    EXPECT_EQ(anim.position, 1);
    // No ticks: nothing changes.
    AnimFields before = anim;
    ANIM_advancefields(&anim, &flags, 0);
    EXPECT_EQ(std::memcmp(&before, &anim, sizeof anim), 0);
}

TEST_F(Sequences, DurationFlagAndMarkerWords) {
    load({{4, 0, {0xC00A, 5, 0x8402, 0x8201, 6, 0x8100}}});
    ANIM_selectfields(&anim, &flags, 0);
    ANIM_advancefields(&anim, &flags, 1);
    EXPECT_EQ(anim.step, 5);
    EXPECT_EQ(anim.timeleft, 9);   // the duration word made frames 10 ticks long
    ANIM_advancefields(&anim, &flags, 10);
    EXPECT_EQ(anim.step, 6);
    EXPECT_TRUE(flags & OBJF_ANIMFLAG(1));
    // The length walk stops at the marker: only the first frame counts.
    EXPECT_EQ(ANIM_sequencelength(ANIM_sequence(bank, 0, nullptr), 6, 0), 10);
}

TEST_F(Sequences, TheEndWordsClearTheirFlagBits) {
    load({{2, 0, {1, 0xBF00}}, {2, 0, {1, 0xBE00}}});
    const struct {
        int sequence;
        bool held;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        flags = SEQF_HELD;
        ANIM_selectfields(&anim, &flags, c.sequence);
        ANIM_advancefields(&anim, &flags, 5);
        EXPECT_EQ(anim.sequence, nullptr) << c.sequence;
        EXPECT_FALSE(flags & SEQF_ANIMATING) << c.sequence;
        EXPECT_EQ(bool(flags & SEQF_HELD), c.held) << c.sequence;
        EXPECT_EQ(anim.timeleft, 1);
    }
}

TEST_F(Sequences, UndefinedWordsAndEndlessLoopsStopTheSprite) {
    // 0x4000-0x7FFF, an unknown 0x8xxx word, a loop without a frame, and a jump past the bank's end.
    load({{4, 0, {1, 0x4123}}, {4, 0, {1, 0x8300}}, {4, 0, {0x8402, 0x8100}}, {0, 0, {1, 0x8100}}, {4, 0, {0x81FF}}});
    for (int s = 0; s < 5; s++) {
        flags = 0;
        ANIM_selectfields(&anim, &flags, s);
        ANIM_advancefields(&anim, &flags, 100);
        EXPECT_EQ(anim.sequence, nullptr) << s;
        EXPECT_FALSE(flags & SEQF_ANIMATING) << s;
    }
}

TEST_F(Sequences, SameGroupCarriesThePhase) {
    // Pass lengths 16 (walk) and 32 (run), both of group 3.
    load({{4, 3, {1, 2, 3, 4, 0x8100}}, {8, 3, {5, 6, 7, 8, 0x8100}}, {4, 0, {9, 0x8100}}});
    ANIM_selectfields(&anim, &flags, 0);
    ANIM_advancefields(&anim, &flags, 8);   // half of the walk's pass
    EXPECT_EQ(anim.elapsed, 8);
    flags = 0;
    ANIM_selectfields(&anim, &flags, 1);
    // Half of the run's pass: 16 ticks in; the switch starts from word 1, so the 16 ticks reach its
    // last frame.
    EXPECT_EQ(anim.elapsed, 16);
    EXPECT_EQ(anim.step, 8);
    EXPECT_EQ(anim.timeleft, 8);
    EXPECT_EQ(flags, 0u) << "the flags are left as they are";
    // The same sequence again changes nothing; another group starts over.
    AnimFields before = anim;
    ANIM_selectfields(&anim, &flags, 1);
    EXPECT_EQ(std::memcmp(&before, &anim, sizeof anim), 0);
    ANIM_selectfields(&anim, &flags, 2);
    EXPECT_EQ(anim.position, 0);
    EXPECT_EQ(anim.elapsed, 0);
}

TEST_F(Sequences, AMissingSequenceLeavesItStoppedButAnimating) {
    load({{4, 0, {1, 0x8100}}, {}});
    ANIM_selectfields(&anim, &flags, 1);
    EXPECT_EQ(anim.sequence, nullptr);
    EXPECT_TRUE(flags & SEQF_ANIMATING);
    ANIM_selectfields(&anim, &flags, 900);   // beyond the ids: ignored
    EXPECT_EQ(anim.sequence, nullptr);
}

TEST_F(Sequences, IdsAbove255ReachTheSetsThroughTheScene) {
    load({{4, 0, {1, 0x8100}}, {4, 0, {2, 0x8100}}});
    static const SeqBank* loaded;
    loaded = bank;
    sceneservices.getanimset = [](int32_t id) { return id >= 256 && id < 512 ? loaded : nullptr; };
    anim = AnimFields{};
    ANIM_selectfields(&anim, &flags, 257);
    ANIM_advancefields(&anim, &flags, 1);
    EXPECT_EQ(anim.bank, bank);
    EXPECT_EQ(anim.step, 2);
    // An id of the second set, which is not loaded: no bank, no sequence.
    ANIM_selectfields(&anim, &flags, 600);
    EXPECT_EQ(anim.bank, nullptr);
    EXPECT_EQ(anim.sequence, nullptr);
    sceneservices = SceneServices{};
}

// Relocation refuses a bank whose offsets, counts or frame range leave it.
TEST(SequenceBanks, RelocationChecksOffsetsCountsAndFrames) {
    std::vector<uint8_t> good = bankof({{4, 0, {1, 0x8100}}});
    auto patch32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    const uint32_t seqtable = good[12] | good[13] << 8;
    const uint32_t range = good[28] | good[29] << 8;
    const uint32_t frames = good[24] | good[25] << 8;
    const struct {
        std::vector<uint8_t> bytes;
        const char* what;
    } bad[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 20), "a short header"},
        {patch32(good, 12, uint32_t(good.size())), "the sequence table past the end"},
        {patch32(good, seqtable, 0x10000000), "a huge sequence count"},
        {patch32(good, seqtable + 8, uint32_t(good.size()) + 8), "a sequence past the end"},
        {patch32(good, range + 4, 0xFFFF0000), "a frame range past the table"},
        {patch32(good, frames + 4 + 8, 0x7FFFFFFF), "a frame's pixels past the end"},
        {patch32(good, 32, 0xFFFFFFF0), "the pixel data past the end"},
    };
    for (const auto& b : bad) {
        std::vector<uint8_t> copy = b.bytes;
        EXPECT_EQ(ANIM_relocate(copy.data(), uint32_t(copy.size())), nullptr) << b.what;
    }
    // The good bank passes once and is flagged; a second call finds the same record.
    const SeqBank* once = ANIM_relocate(good.data(), uint32_t(good.size()));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(good[4] & 1, 1);
    EXPECT_EQ(ANIM_relocate(good.data(), uint32_t(good.size())), once);
    ANIM_forgetbanks();
}

}  // namespace
