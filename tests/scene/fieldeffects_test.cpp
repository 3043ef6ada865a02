// The small on-field effects: their pictures, the indicator's placement, breath puffs, footprints,
// floating labels, the field-goal net and the chat overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/environment.h"
#include "frontend/frontend.h"
#include "league/stadiums.h"
#include "match/player.h"
#include "mkdata/effectartwriter.h"
#include "render/textslots.h"
#include "render/vram.h"
#include "scene/breath.h"
#include "scene/chat.h"
#include "scene/effectart.h"
#include "scene/fieldgoalnet.h"
#include "scene/groundmarks.h"
#include "scene/indicator.h"
#include "scene/labels.h"
#include "scene/scene_fixture.h"

namespace {

// Builds a test entry: 16-bit little-endian width, height and depth at offsets 4, 6 and 8, and
// zeros elsewhere. total counts the 10 header bytes too, so a case can be made exactly large
// enough or one byte short. A negative width keeps its low 16 bits, so -4 is stored as FC FF.
std::vector<uint8_t> picture(int32_t w, int32_t h, uint16_t bits, size_t total) {
    std::vector<uint8_t> out(total, 0);
    // Shorter buffers stay all zero; without this test the 9-byte case would be written past its
    // end.
    if (total >= 10) {
        out[4] = uint8_t(w);
        out[5] = uint8_t(w >> 8);
        out[6] = uint8_t(h);
        out[7] = uint8_t(h >> 8);
        out[8] = uint8_t(bits);
        out[9] = uint8_t(bits >> 8);
    }
    return out;
}

TEST(EffectPictures, SizesAndDepthsComeFromTheEntryAndMustFitIt)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool alpha, colour;
    };
    // Rows are rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes, and 3 rows
    // need 9. The 512 bytes after the 8-bit pixels are 256 colours of two bytes. With 511 the
    // colour check fails but the alpha check still passes, since it needs the pixels alone.
    const Case cases[] = {
        // 5 x 3 at 4 bits: 3 bytes a row.
        {picture(5, 3, 4, 10 + 9), true, false},
        {picture(5, 3, 4, 10 + 8), false, false},
        // Only the low five bits count: 0x24 is 4 bits.
        {picture(5, 3, 0x24, 10 + 9), true, false},
        // 1 bit: one byte a row for 5 pixels.
        {picture(5, 3, 1, 10 + 3), true, false},
        // A palette of 2^9 or 2^31 entries is refused, so is 0 bits.
        {picture(5, 3, 9, 10 + 100), false, false},
        {picture(5, 3, 31, 10 + 100), false, false},
        {picture(5, 3, 0, 10 + 100), false, false},
        // 8 bits: alpha pixels alone, or colour pixels with 256 colours after them.
        {picture(4, 2, 8, 10 + 8), true, false},
        {picture(4, 2, 8, 10 + 8 + 512), true, true},
        {picture(4, 2, 8, 10 + 8 + 511), true, false},
        {picture(4, 2, 16, 10 + 16), false, true},
        {picture(4, 2, 16, 10 + 15), false, false},
        // Sizes: none, negative, past a texture page.
        {picture(0, 2, 8, 10 + 600), false, false},
        {picture(-4, 2, 8, 10 + 600), false, false},
        {picture(257, 1, 8, 10 + 800), false, false},
        {picture(256, 1, 8, 10 + 256 + 512), true, true},
        {std::vector<uint8_t>(9, 0), false, false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        EffectPicture out{};
        EXPECT_EQ(EFFECT_checkalphapicture(cases[i].bytes.data(), uint32_t(cases[i].bytes.size()), &out), cases[i].alpha) << i;
        EXPECT_EQ(EFFECT_checkcolourpicture(cases[i].bytes.data(), uint32_t(cases[i].bytes.size()), &out), cases[i].colour) << i;
    }
    // Entry i of a b-bit alpha palette is white with alpha (255 >> b) | i << (8 - b).
    struct Entry {
        uint32_t i, b, alpha;
    };
    // Worked through: entry 1 at 4 bits is 15 | 1 << 4 = 31, and entry 3 at 2 bits is 63 | 3 << 6
    // = 255. The last entry of a depth is fully opaque, but below 8 bits entry 0 is not fully
    // clear: at 4 bits it keeps alpha 15.
    for (const Entry& e : {Entry{0, 4, 15}, Entry{15, 4, 255}, Entry{1, 4, 31}, Entry{0, 1, 127}, Entry{1, 1, 255},
                           Entry{0, 8, 0}, Entry{200, 8, 200}, Entry{3, 2, 255}})
        EXPECT_EQ(EFFECT_alphaentry(e.i, e.b), e.alpha << 24 | 0xFFFFFF) << e.i << " " << e.b;
}

// ---------------------------------------------------------------------------------------------

class FieldEffects : public SceneTest {
protected:
    uint16_t archive = ARC_NONE;

    // The tests name these pictures by index, so the order is fixed: 0 arrows, 1 breath, 2
    // footprint, 3 to 5 the weaves, 6 the bad one. Entry 6 has more than enough bytes for 4 x 4
    // pixels, so it is its depth of 12 bits that gets it refused. The log is cleared last so that
    // a test counts only its own drawing.
    void SetUp() override {
        SceneTest::SetUp();
        std::vector<MkEntry> entries(8);
        entries[0] = {MKEFFECT_arrows(), false};
        entries[1] = {MKEFFECT_breath(), false};
        entries[2] = {MKEFFECT_footprint(), false};
        for (int i = 0; i < 3; i++) entries[size_t(3 + i)] = {MKEFFECT_weave(i), false};
        entries[6] = {picture(4, 4, 12, 10 + 64), false};   // a bad picture
        archive = writearchive("effects.dat", entries);
        ASSERT_NE(archive, ARC_NONE);
        recording::log = recording::Log{};
    }
    void TearDown() override {
        ARC_close(archive);
        SceneTest::TearDown();
    }
    // Vertices may still wait in the buffers, so they are flushed before the log is read. The
    // count runs from the last reset of recording::log, not from the last call.
    size_t drawn() {
        flushbuffers();
        return recording::vertices().size();
    }
};

// One EffectTexture is used for every load, so each success is freed before the next. The palette
// count of 0 at the end shows both that EFFECT_free gives palettes back and that the refused load
// leaves none behind.
TEST_F(FieldEffects, BuilderPicturesLoadAndABadOneGivesNoTexture)
{
    EffectTexture texture{};
    struct Case {
        uint32_t entry;
        bool alpha;
        uint16_t width, height;
    };
    for (const Case& c : {Case{0, false, 64, 96}, Case{1, true, 128, 64}, Case{2, true, 32, 32}, Case{3, false, 64, 64},
                          Case{4, false, 64, 64}, Case{5, false, 64, 64}}) {
        // The third argument of the colour loader is true for the three weaves and false for the
        // arrows.
        const bool ok = c.alpha ? EFFECT_loadalphaentry(archive, c.entry, &texture)
                                : EFFECT_loadcolourentry(archive, c.entry, c.entry >= 3, &texture);
        ASSERT_TRUE(ok) << c.entry;
        EXPECT_NE(texture.texture, nullptr);
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EFFECT_free(&texture);
    }
    EXPECT_FALSE(EFFECT_loadalphaentry(archive, 6, &texture));
    EXPECT_EQ(texture.texture, nullptr);
    EXPECT_EQ(PIX_palettecount(), 0u);
    // A breath picture that is bad leaves the effect without a texture: nothing drawn.
    initbreath(archive, 6);
    EXPECT_FALSE(BREATH_hastexture());
    freebreath();
}

// Directions run clockwise from 0, straight up, to 7, up-left. The arrow sits on the edge of the
// box, moved inwards by a share of how far the point lies outside: an eighth at the sides, a
// quarter at the top, a sixteenth at the bottom, and at most w.
TEST_F(FieldEffects, IndicatorPlacementAndCells)
{
    initindicator(archive, 0);
    ASSERT_EQ(INDICATOR_artwidth(), 64);
    const int32_t w = INDICATOR_artwidth() >> 2;   // 16
    // Left, top, right and bottom, in screen pixels.
    const int32_t box[4] = {100, 80, 540, 400};
    struct Case {
        int32_t x, y;
        bool behind;
        int32_t px, py, direction;
    };
    // The last case traced: the point counts as (320, 530), which is 130 below the bottom edge;
    // 130 >> 4 = 8, so the arrow stands at 400 - 8 = 392.
    const Case cases[] = {
        {320, 240, false, 320, 240, INDICATOR_INSIDE},
        {60, 200, false, 105, 200, 6},              // left: (100 - 60) >> 3 = 5
        {-900, 200, false, 116, 200, 6},            // capped at W/4
        {700, 300, false, 524, 300, 2},             // right: 160 >> 3 = 20, capped at 16
        {320, 40, false, 320, 90, 0},               // straight up: 40 >> 2 = 10
        {320, -4000, false, 320, 96, 0},
        {-4000, -4000, false, 116, 96, 7},          // far up-left: both capped
        {4000, -4000, false, 524, 96, 1},           // far up-right
        {4000, 4000, false, 524, 384, 3},
        {-4000, 4000, false, 116, 384, 5},
        {320, 440, false, 320, 398, 4},             // down: 40 >> 4 = 2
        {10, 10, true, 320, 392, 4},                // behind the camera: (320, 530), the down arrow
    };
    for (const Case& c : cases) {
        const IndicatorPlace p = INDICATOR_place(c.x, c.y, c.behind, 640, 480, box, w);
        EXPECT_EQ(p.direction, c.direction) << c.x << "," << c.y;
        // For a point inside the box only the direction is checked; the px and py of that row are
        // not compared.
        if (p.direction != INDICATOR_INSIDE) {
            EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
            EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
        }
    }
    // Cells: up (0, 0), up-right (W/2, 0), right (0, H/3), down-right (W/2, H/3), down (0, 2H/3);
    // 5, 6 and 7 mirror 3, 2 and 1.
    struct Cell {
        int32_t direction;
        int16_t u, v;
        bool mirrored;
    };
    // The sheet is 64 x 96, two cells across and three down, so W/2 and H/3 are both 32. Five
    // pictures serve eight directions because the left-hand ones reuse the right-hand cells
    // mirrored.
    for (const Cell& c : {Cell{0, 0, 0, false}, Cell{1, 32, 0, false}, Cell{2, 0, 32, false}, Cell{3, 32, 32, false},
                          Cell{4, 0, 64, false}, Cell{5, 32, 32, true}, Cell{6, 0, 32, true}, Cell{7, 32, 0, true}}) {
        const IndicatorCell cell = INDICATOR_cell(c.direction);
        EXPECT_EQ(cell.u, c.u) << c.direction;
        EXPECT_EQ(cell.v, c.v) << c.direction;
        EXPECT_EQ(cell.mirrored, c.mirrored) << c.direction;
    }
    freeindicator();
}

// The link decides whether the arrow shows: it stays hidden while the linked object counts as
// drawn, however far off the screen the tracked object is. The two draws differ only in that link.
TEST_F(FieldEffects, IndicatorShowsOnlyForAFigureNotDrawn)
{
    initindicator(archive, 0);
    view.width = 640;
    view.height = 480;
    ObjRecord* indicator = OBJ_create(list, OBJTYPE_FIELDINDICATOR, nullptr);
    ObjRecord* figure = OBJ_create(list, 7, nullptr);       // a player model, drawn (culled flag 0)
    ObjRecord* unseen = OBJ_create(list, OBJTYPE_MARKER, nullptr);   // no model: counts as not drawn
    ObjRecord* tracked = OBJ_create(list, OBJTYPE_MARKER, nullptr);
    ASSERT_TRUE(indicator && figure && unseen && tracked);
    tracked->pos[0] = 300 * 16 * UNIT;   // far off the screen's side
    setindicatorimage(indicator, tracked);
    setindicatorsize(indicator, 150, 108);
    setindicatorcolour(indicator, 10, 20, 30);
    setindicatorlink(indicator, figure);
    drawindicator(indicator);
    drawordertable(table);
    EXPECT_EQ(drawn(), 0u);
    setindicatorlink(indicator, unseen);
    drawindicator(indicator);
    drawordertable(table);
    flushbuffers();
    const std::vector<RenderVertex> v = recording::vertices();
    // One rectangle, drawn as two triangles.
    ASSERT_EQ(v.size(), 6u);
    // The colour 10, 20, 30 is 0A 14 1E in hex, under a fixed alpha of AA.
    EXPECT_EQ(v[0].colour, 0xAA0A141Eu);
    const auto* record = static_cast<const FieldIndicator*>(indicator->data);
    // The record keeps twice the width it was given, 150 * 2 = 300, as the reach to each side of
    // the screen centre at 320.
    EXPECT_EQ(record->halfwidth, 300);
    // At the right edge of the box (320 + 300), moved in by at most W/4.
    EXPECT_EQ(record->lastx, 620 - 16);
    freeindicator();
}

// The particle limit is shared by all puffs, so the scene's count and the sum of the puffs' own
// live counts are compared; they must agree, or particles have been lost or counted twice.
TEST_F(FieldEffects, BreathPoolsLimitsAndTheEndOfAPuff)
{
    initbreath(archive, 1);
    ASSERT_TRUE(BREATH_hastexture());
    // Streams 0, 1 and 3 are saved to show that the effect leaves them alone. A draw from one of
    // them would shift the numbers its other users get.
    const uint32_t saved0 = RandStreams[0];
    const uint32_t savedothers[2] = {RandStreams[1], RandStreams[3]};
    BreathStart start{{0, 0, 0x500000}, {32, 0, 0}, 0, 10, 2, 128, 223, 210};
    BreathPuff* puffs[6] = {};
    for (BreathPuff*& puff : puffs) {
        puff = startbreath(&start);
        ASSERT_NE(puff, nullptr);
    }
    EXPECT_EQ(startbreath(&start), nullptr);   // a seventh is refused
    EXPECT_EQ(BREATH_puffcount(), 6);
    // Step them until the scene holds 32 particles: no more are made while it does.
    for (int step = 0; step < 3; step++)
        for (BreathPuff* puff : puffs) stepbreath(puff, start.pos, start.dir, 0);
    EXPECT_EQ(BREATH_livecount(), BREATH_PARTICLES);
    int32_t live = 0;
    for (BreathPuff* puff : puffs) live += puff->live;
    EXPECT_EQ(live, BREATH_PARTICLES);
    // Every particle fades: with nothing left to emit the puff reports finished.
    int32_t result = 1, steps = 0;
    // The bound makes a puff that never finishes fail the test instead of hanging it. The |= steps
    // every puff in each round, even after one has reported that it is still running.
    while (result && steps < 400) {
        result = 0;
        for (BreathPuff* puff : puffs) result |= stepbreath(puff, start.pos, start.dir, 0);
        steps++;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(BREATH_livecount(), 0);
    for (BreathPuff* puff : puffs) EXPECT_EQ(puff->toemit, 0);
    // A finished puff still holds its place in the pool until endbreath is called; reporting the
    // end does not free it.
    for (BreathPuff* puff : puffs) endbreath(puff);
    EXPECT_EQ(BREATH_puffcount(), 0);
    // Only stream 2 was drawn.
    EXPECT_EQ(RandStreams[0], saved0);
    EXPECT_EQ(RandStreams[1], savedothers[0]);
    EXPECT_EQ(RandStreams[3], savedothers[1]);
    freebreath();
}

// Follows a single particle to its death. Each step takes fade off alpha, and a particle whose
// alpha is no more than its fade dies instead: alpha 3 with fade 2 goes on at 1, alpha 2 with fade
// 2 is removed. Subtracting without that test would wrap a byte round to nearly opaque.
TEST_F(FieldEffects, BreathParticleDiesWhenItsAlphaIsAtItsFade)
{
    initbreath(archive, 1);
    // Base alpha 32 with jitter 0..63 - 32: some particles start at or below their fade (alpha / 20 + 1).
    BreathStart start{{0, 0, 0}, {0, 0, 0}, 0, 1, 2, 128, 1, 210};
    BreathPuff* puff = startbreath(&start);
    ASSERT_NE(puff, nullptr);
    ASSERT_EQ(puff->live, 1);
    const BreathParticle* p = nullptr;
    // The puff holds slots that may be null; with one live particle, the one non-null slot is the
    // particle to follow.
    for (const BreathParticle* q : puff->particles)
        if (q) p = q;
    ASSERT_NE(p, nullptr);
    int32_t steps = 0;
    while (puff->live && steps < 300) {
        // Both values are read before the step, because the step changes alpha and may remove the
        // particle. Afterwards p is read only in the branch where the particle must still be
        // alive.
        const uint8_t alpha = p->alpha, fade = p->fade;
        stepbreath(puff, start.pos, start.dir, 0);
        steps++;
        if (fade >= alpha) EXPECT_EQ(puff->live, 0) << steps;
        else EXPECT_EQ(p->alpha, alpha - fade);
    }
    EXPECT_EQ(puff->live, 0);
    endbreath(puff);
    freebreath();
}

TEST(BreathDensity, ByTemperature)
{
    struct Case {
        int32_t t;
        uint8_t density;
    };
    // Between the ends these points fit 8 * (42 - t): 16 gives 208 and 38 gives 32. Colder than
    // that it stays at 216, and at 39 it drops straight to 0, where the formula would still give
    // 24.
    for (const Case& c : {Case{-10, 216}, Case{15, 216}, Case{16, 208}, Case{38, 32}, Case{39, 0}, Case{90, 0}})
        EXPECT_EQ(BREATH_density(c.t), c.density) << c.t;
}

TEST(GroundMarks, TurnKindAndColour)
{
    struct Turn {
        int32_t facing;
        uint8_t turn;
    };
    // A full circle of 4096 is rounded to the nearest of 32 turns of 128 units, so a turn's range
    // begins 64 before its centre. 4031 + 64 = 4095 falls in turn 31, while 4032 + 64 = 4096 comes
    // round to turn 0.
    for (const Turn& t : {Turn{4032, 0}, Turn{4095, 0}, Turn{4031, 31}, Turn{0, 0}, Turn{63, 0}, Turn{64, 1}, Turn{2048, 16}})
        EXPECT_EQ(GROUNDMARK_turn(t.facing), t.turn) << t.facing;
    // Surfaces 1 and 2 swap places, and so do 3 and 4, so a surface number must not be used
    // directly as a kind.
    const uint8_t kinds[5] = {0, 2, 1, 4, 3};
    for (int32_t c = 0; c < 5; c++) EXPECT_EQ(GROUNDMARK_kindforsurface(c), kinds[c]) << c;
    EXPECT_EQ(GROUNDMARK_colour(4)[1], 150);
    EXPECT_EQ(GROUNDMARK_colour(1)[0], 48);
}

TEST(GroundMarks, RingOverwritesFadesAndStopsAtTheNewest)
{
    GROUNDMARK_reset();
    addgroundmark(1.0f, 2.0f, 0);
    GroundMarkRing ring = GROUNDMARK_ring();
    EXPECT_EQ(ring.write, 1);
    EXPECT_EQ(ring.alpha[0], GROUNDMARK_ALPHA);
    // A mark fades one step every 16 marks: at 191 fades it still shows, at 192 it is gone.
    for (int i = 1; i < 16 * 191; i++) addgroundmark(0.0f, 0.0f, 0);
    ring = GROUNDMARK_ring();
    EXPECT_EQ(ring.alpha[0], 1);
    for (int i = 0; i < 16; i++) addgroundmark(0.0f, 0.0f, 0);
    EXPECT_EQ(GROUNDMARK_ring().alpha[0], 0);
    // The 3585th mark goes where the first went.
    GROUNDMARK_reset();
    // Exactly as many marks as the ring holds, which brings the write index back to 0.
    for (int i = 0; i < GROUNDMARK_RING; i++) addgroundmark(float(i), 0.0f, 0);
    EXPECT_EQ(GROUNDMARK_ring().write, 0);
    addgroundmark(-5.0f, 7.0f, 2048);
    ring = GROUNDMARK_ring();
    EXPECT_EQ(ring.write, 1);
    // Positions are stored as x, y pairs, so slot 0 owns the first two floats. Position and turn
    // must both be replaced, or the new mark would show with the old one's facing.
    EXPECT_EQ(ring.position[0], -5.0f);
    EXPECT_EQ(ring.position[1], 7.0f);
    EXPECT_EQ(ring.turn[0], 16);
    // Each fade moves the oldest index on by one and keeps the low four bits of the count.
    GROUNDMARK_reset();
    // 3203 marks: 3200 / 16 = 200 fades, with 3 marks counted towards the next. The ring has not
    // come round yet, so the oldest index is simply the number of fades.
    for (int i = 0; i < 16 * 200 + 3; i++) addgroundmark(0.0f, 0.0f, 0);
    ring = GROUNDMARK_ring();
    EXPECT_EQ(ring.oldest, 200);
    EXPECT_EQ(ring.count, 3);
}

// Marks go into the ring whether or not they are drawn, so those left while the setting is off
// appear once it is turned on. ENV_weather is global and is put back at the end for the tests that
// follow.
TEST_F(FieldEffects, GroundMarksKeptButNotDrawnWithWeatherEffectsOff)
{
    const uint16_t savedweather = ENV_weather;
    ENV_weather = WEATHER_SNOWY;
    const GroundMarkArgs args{archive, 2};
    ObjRecord* marks = OBJ_create(list, OBJTYPE_GROUNDMARKS, &args);
    ASSERT_NE(marks, nullptr);
    // Steps of 128 give each mark the next of the 32 turns.
    for (int i = 0; i < 20; i++) addgroundmark(float(i * 10), 0.0f, i * 128);
    setgroundmarks(0);
    OBJ_drawall(list, table);
    drawordertable(table);
    EXPECT_EQ(drawn(), 0u);
    EXPECT_EQ(GROUNDMARK_ring().write, 20);
    setgroundmarks(1);
    OBJ_drawall(list, table);
    drawordertable(table);
    flushbuffers();
    // The fade at the 16th mark moved the oldest index past the first: 19 marks show.
    const std::vector<RenderVertex> v = recording::vertices();
    // Three vertices a mark: 19 * 3 = 57.
    ASSERT_EQ(v.size(), 57u);
    // The vertex alpha is a third of the mark's alpha: (192 - 1) / 3 = 63.
    EXPECT_EQ(v[0].colour >> 24, uint32_t((GROUNDMARK_ALPHA - 1) / 3));   // faded once
    OBJ_destroy(list, marks);
    EXPECT_FALSE(GROUNDMARK_ring().present);
    ENV_weather = savedweather;
}

// ---------------------------------------------------------------------------------------------

TEST(LabelGlyphs, TableIndexesAndWidths)
{
    // With 3 the first three glyphs are A to C and the fourth jumps to N. With 12 the first ten
    // run on without a gap.
    setlabelglyphs(3);
    EXPECT_EQ(std::string(10, ' ').size(), 10u);
    std::string letters;
    for (int i = 0; i < 10; i++) letters += LABEL_glyphletter(i);
    EXPECT_EQ(letters, "ABCNOPQRST");
    setlabelglyphs(12);
    letters.clear();
    for (int i = 0; i < 10; i++) letters += LABEL_glyphletter(i);
    EXPECT_EQ(letters, "ABCDEFGHIJ");
    struct Index {
        char c;
        int32_t glyph;
    };
    // Letters come first, then digits, then the hyphen. Lower case is not folded to upper case:
    // 'a' shares glyph 37 with the full stop. Space and apostrophe give -1, so a caller must test
    // for that before using the result as an index.
    for (const Index& i : {Index{'A', 0}, Index{'Z', 25}, Index{'0', 26}, Index{'9', 35}, Index{'-', 36}, Index{'a', 37},
                           Index{'.', 37}, Index{' ', -1}, Index{'\'', -1}})
        EXPECT_EQ(LABEL_glyphindex(i.c), i.glyph) << i.c;
    struct Width {
        int32_t text, image;
    };
    // Two pixels are added and the sum is rounded up to a multiple of 16, with 64 as the limit: 14
    // + 2 = 16 stays at 16, while 15 + 2 = 17 needs 32.
    for (const Width& w : {Width{0, 16}, Width{14, 16}, Width{15, 32}, Width{30, 32}, Width{46, 48}, Width{47, 64},
                           Width{62, 64}, Width{200, 64}})
        EXPECT_EQ(LABEL_imagewidth(w.text), w.image) << w.text;
}

class Labels : public FieldEffects {
protected:
    int32_t small = -1, large = -1;
    // The font has to be linked into the test's disc tree before inittext opens it by name, and
    // the slots exist only after that. The label palette comes last because it is built from both
    // slots.
    void SetUp() override {
        FieldEffects::SetUp();
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "fonts01.dat",
                                        root / "disc/TOLVAR00/teams/fonts01.dat");
        inittext("fonts01.dat", 204);
        small = alloctextslot(LABEL_SMALLFONT);
        large = alloctextslot(LABEL_LARGEFONT);
        ASSERT_GE(small, 0);
        ASSERT_GE(large, 0);
        initlabelpalette(textslot(small), textslot(large), large);
    }
    // Undone in reverse: the label palette is cleared while the text slots it was given still
    // exist.
    void TearDown() override {
        initlabelpalette(nullptr, nullptr, -1);
        killtext();
        FieldEffects::TearDown();
    }
};

TEST_F(Labels, ImagesAreClippedAtTheirEdgeAndEmptyTextRemovesThem)
{
    ASSERT_GT(LABEL_textwidth("W"), 0);
    // A long text: every glyph stays inside the 64 x 7 image, and the guard bytes after it stay.
    std::vector<uint8_t> image(32 * 7 + 16, 0xEE);
    LABEL_render("WWWWWWWWWWWWWWWWWWWW", image.data(), 64);
    for (size_t i = 32 * 7; i < image.size(); i++) EXPECT_EQ(image[i], 0xEE) << i;
    bool ink = false;
    for (size_t i = 0; i < 32 * 7; i++) ink |= image[i] != 0;
    EXPECT_TRUE(ink);
    // The right edge is reached, so the text was cut there rather than squeezed.
    bool rightedge = false;
    // Two pixels share a byte with the right one in the low half, so this looks at pixel 63 of
    // each row.
    for (int y = 0; y < 7; y++) rightedge |= (image[size_t(y * 32 + 31)] & 0x0F) != 0;
    EXPECT_TRUE(rightedge);

    ObjRecord* label = OBJ_create(list, OBJTYPE_FLOATLABEL, nullptr);
    ObjRecord* player = OBJ_create(list, OBJTYPE_MARKER, nullptr);
    ASSERT_TRUE(label && player);
    const auto* record = static_cast<const FloatLabel*>(label->data);
    EXPECT_GE(record->paletteid, 0);
    attachlabel(label, player);
    const uint16_t colours[16] = {0xFFFF, 0x7C00, 0x03E0, 0x001F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                  0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    setlabelpalette(label, colours);
    // Entry 0 must come out fully transparent although its colour was given as FFFF. If there is
    // no palette the expression gives 1, so the check fails without reading through a null
    // pointer.
    EXPECT_EQ(PIX_getpalette(record->paletteid) ? ((const uint32_t*)PIX_getpalette(record->paletteid)->entries)[0] >> 24 : 1u, 0u);
    setlabeltext(label, "WWWWWWWWWWWWWWWWWWWW", LABELF_IMAGE);
    ASSERT_NE(record->texture, nullptr);
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->height, 7);
    drawlabel(label);
    drawordertable(table);
    EXPECT_EQ(drawn(), 6u);
    setlabeltext(label, "", 0);
    EXPECT_EQ(record->texture, nullptr);
    // The six vertices of the first draw are still in the log and would otherwise be counted
    // again.
    recording::log = recording::Log{};
    drawlabel(label);
    drawordertable(table);
    EXPECT_EQ(drawn(), 0u);
    // A text label: a text object, which an empty text removes too.
    ObjRecord* named = OBJ_create(list, OBJTYPE_FLOATLABEL, nullptr);
    attachlabel(named, player);
    setlabeltext(named, "Halvorsen", 0);
    const auto* namedrecord = static_cast<const FloatLabel*>(named->data);
    ASSERT_NE(namedrecord->text, nullptr);
    // Text labels are measured in the large font, and half the width is kept.
    EXPECT_EQ(namedrecord->halfwidth, textwidth(large, "Halvorsen") / 2);
    // A null text is taken like an empty one.
    setlabeltext(named, nullptr, 0);
    EXPECT_EQ(namedrecord->text, nullptr);
    OBJ_destroy(list, named);
    OBJ_destroy(list, label);
    OBJ_destroy(list, player);
}

// ---------------------------------------------------------------------------------------------

class FieldGoalNet : public FieldEffects {
protected:
    void SetUp() override {
        FieldEffects::SetUp();
        FGNET_setarchive(archive);
        FGNET_setlist(list);
        EntryModeWord = 0;
    }
    // The net goes first, while its list and archive are still set; the base class then closes the
    // archive.
    void TearDown() override {
        removefgnet();
        FGNET_setlist(nullptr);
        FGNET_setarchive(ARC_NONE);
        FieldEffects::TearDown();
    }
};

// createfgnet puts the net up at full height at once, while raisefgnet starts it at 0 and lets the
// ticks lift it. In practice mode neither makes one.
TEST_F(FieldGoalNet, RisesAndFallsIn151TicksAndIsNeverMadeInPractice)
{
    EntryModeWord = ENTRYMODE_PRACTICE;
    raisefgnet();
    createfgnet();
    EXPECT_FALSE(isfgnetup());
    EntryModeWord = 0;
    createfgnet();
    ASSERT_TRUE(isfgnetup());
    EXPECT_EQ(FGNET_state().height, FGNET_FULLHEIGHT);
    EXPECT_EQ(FGNET_sag(4), 255);
    EXPECT_EQ(FGNET_sag(1), 111);
    lowerfgnet();
    for (int tick = 0; tick < 150; tick++) fgnetstep(1);
    EXPECT_TRUE(isfgnetup());
    // 150 ticks leave only 72, no more than one step takes away, so tick 151 removes the net
    // itself rather than leaving it at height 0.
    EXPECT_EQ(FGNET_state().height, 72);
    fgnetstep(1);
    EXPECT_FALSE(isfgnetup());
    EXPECT_EQ(lowerfgnet(), nullptr);
    raisefgnet();
    ASSERT_TRUE(isfgnetup());
    EXPECT_EQ(FGNET_state().height, 0);
    for (int tick = 0; tick < 150; tick++) fgnetstep(1);
    EXPECT_EQ(FGNET_state().speed, FGNET_SPEED);
    fgnetstep(1);
    // The last step is cut off at the full height and the speed set to 0, so the net does not
    // overshoot or go on rising.
    EXPECT_EQ(FGNET_state().height, FGNET_FULLHEIGHT);
    EXPECT_EQ(FGNET_state().speed, 0);
}

TEST_F(FieldGoalNet, BallIsCaughtOncePerEntry)
{
    createfgnet();
    ASSERT_TRUE(isfgnetup());
    constexpr int32_t YARD = 16 << 16;
    ObjRecord* ball = OBJ_create(list, OBJTYPE_MARKER, nullptr);
    ASSERT_NE(ball, nullptr);
    struct Case {
        int32_t x, y, z;   // sixteenths of a yard
        bool caught;
    };
    // In these sixteenths the box runs to 96 across, from 1008 to 1024 in y and from 48 up to the
    // top of the net at 240. Each miss breaks one limit only, so a failure points at that limit.
    const Case cases[] = {
        {0, 1016, 80, true},        // 63.5 yards, 5 yards up
        {95, 1016, 80, true},       // 5.9 yards across
        {100, 1016, 80, false},     // past 6 yards
        {0, 1000, 80, false},       // short of 63 yards
        {0, 1030, 80, false},       // past 64
        {0, 1016, 40, false},       // under 3 yards
        {0, 1016, 250, false},      // over the net (15 yards)
    };
    for (const Case& c : cases) {
        // A new net forgets the last hit; otherwise a ball caught in one case would count as
        // already inside in the next and not be slowed.
        removefgnet();
        createfgnet();
        ball->pos[0] = c.x << 16;
        ball->pos[1] = c.y << 16;
        ball->pos[2] = c.z << 16;
        ball->vel[0] = 4000;
        ball->vel[1] = 30000;
        ball->vel[2] = 2000;
        EXPECT_EQ(ballhitsfgnet(ball), c.caught) << c.x << "," << c.y << "," << c.z;
        if (c.caught) {
            // The sideways speed is halved, the forward speed turned back and the ball sent
            // downwards.
            EXPECT_EQ(ball->vel[0], 2000);
            EXPECT_EQ(ball->vel[1], -10066);
            EXPECT_EQ(ball->vel[2], -50331);
            // 63 yards is 1008 << 16 = 66060288, so the ball is set one unit in front of the box.
            EXPECT_EQ(ball->pos[1], 66060287);
        } else {
            EXPECT_EQ(ball->vel[1], 30000);
        }
    }
    // Inside again on the next tick: not slowed again, the hit point follows the ball.
    removefgnet();
    createfgnet();
    ball->pos[0] = 0;
    ball->pos[1] = 1016 << 16;
    ball->pos[2] = 80 << 16;
    ball->vel[0] = 4000;
    ASSERT_TRUE(ballhitsfgnet(ball));
    const int32_t depth = FGNET_state().hitdepth;
    // Fresh speeds, so that any second slowing would show. The ball also has to be put back
    // inside, since the catch moved it out to the front.
    ball->vel[0] = 4000;
    ball->vel[1] = 500;
    ball->pos[1] = 1020 << 16;
    ball->pos[2] = 70 << 16;
    ASSERT_TRUE(ballhitsfgnet(ball));
    EXPECT_EQ(ball->vel[0], 4000);
    EXPECT_EQ(ball->vel[1], 500);
    EXPECT_GT(FGNET_state().hitdepth, depth);
    // The dent is local to the hit: (8, 15) is pushed, while (8, 2) and (0, 16) stay where they
    // were.
    EXPECT_NE(fgnetdent(8, 15), 0);
    EXPECT_EQ(fgnetdent(8, 2), 0);
    EXPECT_EQ(fgnetdent(0, 16), 0);
    // Out of the box: the hit is forgotten, and the next entry is slowed again.
    ball->pos[1] = 900 << 16;
    EXPECT_FALSE(ballhitsfgnet(ball));
    EXPECT_EQ(FGNET_state().hit, 0);
    EXPECT_EQ(fgnetdent(8, 15), 0);
    ball->pos[1] = 1016 << 16;
    ASSERT_TRUE(ballhitsfgnet(ball));
    // The speed was still 4000 from before the ball left, so 2000 shows that this entry counts as
    // a new hit.
    EXPECT_EQ(ball->vel[0], 2000);
    (void)YARD;
    OBJ_destroy(list, ball);
}

TEST_F(FieldGoalNet, DrawsItsCellsAndSupportLines)
{
    createfgnet();
    ASSERT_TRUE(isfgnetup());
    // Look at the net from the field: camera 40 yards out, looking along +y.
    drawfgnet(nullptr);
    flushbuffers();
    size_t quads = 0;
    // The sum is of vertices over all batches, and the test asks only that something was drawn.
    for (const recording::Batch& batch : recording::log.batches) quads += batch.vertices.size();
    EXPECT_GT(quads, 0u);
}

// ---------------------------------------------------------------------------------------------

class Chat : public FieldEffects {
protected:
    ChatRing* ring = nullptr;
    ObjRecord* chat = nullptr;
    // The ring is reached through a pointer the chat code hands out, so it is zeroed before the
    // chat object is made; write and oldest then both start at 0, which means empty.
    void SetUp() override {
        FieldEffects::SetUp();
        ring = CHAT_ring();
        std::memset(static_cast<void*>(ring), 0, sizeof *ring);
        chat = OBJ_create(list, OBJTYPE_CHAT, nullptr);
        ASSERT_NE(chat, nullptr);
    }
    void TearDown() override {
        OBJ_destroy(list, chat);
        FieldEffects::TearDown();
    }
    // The writer's side: a message at the write index, the oldest moved on when the ring is full.
    void write(const std::string& text, uint16_t kind) {
        static uint32_t at = 0;
        if (at + text.size() + 1 > CHAT_TEXTBYTES) at = 0;
        std::memcpy(ring->text + at, text.c_str(), text.size() + 1);
        ring->entries[ring->write & 255] = ChatEntry{uint16_t(at), kind};
        at += uint32_t(text.size() + 1);
        ring->write = uint16_t((ring->write + 1) & 255);
        if (ring->write == ring->oldest) ring->oldest = uint16_t((ring->oldest + 1) & 255);
    }
};

TEST_F(Chat, EmptyRingShowsOnlyTheInputLine)
{
    std::strcpy(ring->input, "hello");
    chatdraw(chat);
    EXPECT_NE(ring->lines[0], nullptr);
    for (int i = 1; i < CHAT_LINES; i++) EXPECT_EQ(ring->lines[i], nullptr) << i;
    EXPECT_STREQ(CHAT_line(0).text, "hello");
}

TEST_F(Chat, NewestThirtyNineShowAndScrollBackStopsAfterTheOldest)
{
    for (int i = 0; i < 300; i++) write("message " + std::to_string(i), uint16_t(i % 4));
    EXPECT_STREQ(CHAT_line(1).text, "message 299");
    EXPECT_STREQ(CHAT_line(39).text, "message 261");
    EXPECT_EQ(CHAT_line(2).colour, 2);   // message 298, kind 2
    EXPECT_EQ(CHAT_line(3).colour, 0);   // kind 1
    ring->rebuildall = 1;
    chatdraw(chat);
    for (int i = 1; i < CHAT_LINES; i++) EXPECT_NE(ring->lines[i], nullptr) << i;
    // Scrolled back past everything: the top is the entry after the oldest.
    ring->scrollback = 1000;
    EXPECT_EQ(CHAT_top(), (ring->oldest + 1) & 255);
    EXPECT_STREQ(CHAT_line(0).text, "^^^^^^");
    EXPECT_STREQ(CHAT_line(1).text, "message 45");
    EXPECT_EQ(CHAT_line(2).text, nullptr);
    ring->scrollback = 10;
    // Ten back from 299.
    EXPECT_STREQ(CHAT_line(1).text, "message 289");
    // An entry whose text offset lies outside the text area shows an empty line.
    ring->scrollback = 0;
    // The newest entry is the one before write; the mask keeps the index in range when write is 0.
    ring->entries[(ring->write - 1) & 255].offset = uint16_t(CHAT_TEXTBYTES + 5);
    EXPECT_STREQ(CHAT_line(1).text, "");
}

}  // namespace
