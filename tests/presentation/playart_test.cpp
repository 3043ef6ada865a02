/*
 * Tests the route and coverage drawings of a play at three levels: one assignment step turned into
 * quads, a whole packed play drawn through a callback, and the match's show and hide calls that
 * put strips in its object list. The segment tests move a pen from leg to leg and compare corners
 * with geometry worked out by hand. The draw tests feed small byte-built plays and collect the
 * quads per slot. The match tests build fixture books, hand them to both teams and count the
 * strips, which must return to the earlier number after hiding.
 */
#include "presentation/playart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assign/playbook_fixture.h"
#include "frontend/frontend.h"
#include "match/hotroutes.h"
#include "match/player_fixture.h"
#include "match/playscripts.h"
#include "render/poly.h"

namespace {

using namespace playfixture;

// Fixed-point units in a yard, as a double so that dividing a corner by it keeps the fraction.
constexpr double YDS = double(1 << 20);

struct Corner {
    double x, y;
};
// Corners in yards, in strip order: start + p, start - p, end + p, end - p.
struct QuadYards {
    Corner c[4];
};

// A hundredth of a yard absorbs the rounding of the fixed-point sines while still telling apart
// the two edges of a strip, which lie 0.375 yard apart.
void expectquad(const ArtQuad& got, const QuadYards& want, const char* what)
{
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(got.corners[i][0] / YDS, want.c[i].x, 0.01) << what << " corner " << i << " x";
        EXPECT_NEAR(got.corners[i][1] / YDS, want.c[i].y, 0.01) << what << " corner " << i << " y";
    }
}

// Rounds to the nearest unit instead of cutting toward zero, so negative and fractional starts are
// not biased.
int32_t yd(double v) { return int32_t(std::lround(v * YDS)); }

// Each code's leg from the point (2, -3) heading 0, worked out by hand: a 3/16-yard strip beside the
// leg (to the left of its direction), wedges closing at the end, bars as upright boxes.
TEST(PlayArtSegments, EachCodeDrawsItsLegFromThePoint)
{
    // Half the strip's width. Heading straight ahead, the left edge is at x - w and comes first;
    // heading east, the left edge is at y + w.
    const double w = 3.0 / 16;
    // The direction from (2, -3) to a point six yards ahead at x = 0, about 18.4 degrees to the
    // left. A six-yard leg along it ends near x = 0.10, not at 0.
    const double s10 = std::sin(std::atan2(-2.0, 6.0)), c10 = std::cos(std::atan2(-2.0, 6.0));
    // The direction from (2, -3) to the origin: the offset is (-2, 3) and its length the root of
    // 13. Six yards along it pass the origin and end near (-1.33, 1.99).
    const double s13 = -2 / std::sqrt(13.0), c13 = 3 / std::sqrt(13.0);
    // One step with its starting point and view, the quads it must give and where the pen must
    // stand afterwards. The have field is the number of quads the player already has, on which the
    // limits of 10 and 12 depend.
    struct Case {
        const char* what;
        AssignmentCommand step;
        double startx, starty;
        bool turned, flipped, mirrored;
        int have;
        std::vector<QuadYards> quads;
        double endx, endy;
    };
    // Lengths are in quarter yards and directions in 128ths of a turn, so {20, 32} is 5 yards due
    // east. Forty quarters are 10 yards: a route leg from x = 20 would reach 30 and is held at 25,
    // while the zone drop does get to 30. The flat zone's 5 yards at 300 degrees move the point by
    // (-4.3301, 2.5), from (2, -3) to (-2.3301, -0.5).
    const Case cases[] = {
        {"route leg east, 5 yards", {10, {20, 32, 0}}, 2, -3, false, false, false, 0,
         {{{{2, -3 + w}, {2, -3 - w}, {7, -3 + w}, {7, -3 - w}}}}, 7, -3},
        {"route leg turned half a turn", {10, {20, 32, 0}}, 2, -3, true, false, false, 0,
         {{{{2, -3 - w}, {2, -3 + w}, {-3, -3 - w}, {-3, -3 + w}}}}, -3, -3},
        {"a short leg runs one yard", {16, {2, 0, 0}}, 2, -3, false, false, false, 0,
         {{{{2 - w, -3}, {2 + w, -3}, {2 - w, -2}, {2 + w, -2}}}}, 2, -2},
        {"a cut leg ends at the sideline and the end zone's back", {29, {40, 0, 0}}, 20, 50, false, false, false, 0,
         {{{{20 - w, 50}, {20 + w, 50}, {20 - w, 57}, {20 + w, 57}}}}, 20, 57},
        {"a route leg is held inside 25 yards across", {10, {40, 32, 0}}, 20, 0, false, false, false, 0,
         {{{{20, w}, {20, -w}, {25, w}, {25, -w}}}}, 25, 0},
        {"a zone drop is not held in", {22, {40, 32, 0}}, 20, 0, true, false, false, 0,
         {{{{20, w}, {20, -w}, {30, w}, {30, -w}}}}, 30, 0},
        {"hot-route wedge", {15, {0, 0, 0}}, 2, -3, false, false, false, 0,
         {{{{1, -3}, {3, -3}, {2, -2.5}, {2, -2.5}}}}, 2, -2.5},
        {"block mark", {27, {0, 0, 0}}, 2, -3, false, false, false, 0,
         {{{{1.25, -3}, {2.75, -3}, {1.25, -2.75}, {2.75, -2.75}}}}, 2, -2.75},
        {"man coverage line and bar", {25, {2, 4, 0}}, 2, -3, false, false, false, 0,
         {{{{2 - w, -4}, {2 + w, -4}, {2 - w, -2}, {2 + w, -2}}}, {{{1, -3.25}, {3, -3.25}, {1, -2.75}, {3, -2.75}}}},
         2, -3},
        {"deep zone toward lane 0", {43, {0, 3, 0}}, 2, -3, false, false, false, 0,
         {{{{2 - w * c10, -3 + w * s10}, {2 + w * c10, -3 - w * s10}, {2 + 6 * s10 - w * c10, -3 + 6 * c10 + w * s10},
            {2 + 6 * s10 + w * c10, -3 + 6 * c10 - w * s10}}}},
         2 + 6 * s10, -3 + 6 * c10},
        {"deep zone on its lane runs straight ahead", {43, {0, 3, 0}}, 0, -3, false, false, false, 0,
         {{{{-w, -3}, {w, -3}, {-w, 3}, {w, 3}}}}, 0, 3},
        {"deep zone lane outside the table", {43, {0, 13, 0}}, 2, -3, false, false, false, 0, {}, 2, -3},
        {"hook zone toward the ball", {44, {0, 0, 0}}, 2, -3, false, false, false, 0,
         {{{{2 - w * c13, -3 + w * s13}, {2 + w * c13, -3 - w * s13}, {2 + 6 * s13 - w * c13, -3 + 6 * c13 + w * s13},
            {2 + 6 * s13 + w * c13, -3 + 6 * c13 - w * s13}}}},
         2 + 6 * s13, -3 + 6 * c13},
        {"hook zone level with the ball runs straight ahead", {44, {0, 0, 0}}, 0, -3, false, false, false, 0,
         {{{{-w, -3}, {w, -3}, {-w, 3}, {w, 3}}}}, 0, 3},
        {"flat zone at 300 degrees, upright strip", {45, {0, 9, 0}}, 2, -3, false, false, false, 0,
         {{{{2 + w, -3}, {2 - w, -3}, {2 - 4.3301 + w, -0.5}, {2 - 4.3301 - w, -0.5}}}}, 2 - 4.3301, -0.5},
        {"curl zone with its bar toward -x", {46, {0, 11, 0}}, 2, -3, false, false, false, 0,
         {{{{2 + w, -3}, {2 - w, -3}, {-0.5 + w, 1.3301}, {-0.5 - w, 1.3301}}},
          {{{-3.5, 1.3301 - w}, {-0.5, 1.3301 - w}, {-3.5, 1.3301 + w}, {-0.5, 1.3301 + w}}}},
         -0.5, 1.3301},
        {"curl zone with its bar toward +x", {46, {0, 12, 0}}, 0, 0, false, false, false, 0,
         {{{{w, 0}, {-w, 0}, {2.5 + w, 4.3301}, {2.5 - w, 4.3301}}},
          {{{2.5, 4.3301 - w}, {5.5, 4.3301 - w}, {2.5, 4.3301 + w}, {5.5, 4.3301 + w}}}},
         2.5, 4.3301},
        {"lead block with its cross bar", {47, {0, 0, 0}}, 2, -3, false, false, false, 0,
         {{{{2 - w, -3}, {2 + w, -3}, {2 - w, -1}, {2 + w, -1}}}, {{{1.75, -1}, {2.25, -1}, {1.75, -0.75}, {2.25, -0.75}}}},
         2, -1},
        {"the cross bar is dropped past 10 quads", {47, {0, 0, 0}}, 2, -3, false, false, false, 10,
         {{{{2 - w, -3}, {2 + w, -3}, {2 - w, -1}, {2 + w, -1}}}}, 2, -1},
        {"nothing once 12 quads are drawn", {10, {20, 32, 0}}, 2, -3, false, false, false, 12, {}, 2, -3},
        {"motion moves the point", {56, {8, 32, 2}}, 2, -3, false, false, false, 0, {}, 4, -3},
        {"motion on a flipped play moves the other way", {56, {8, 32, 2}}, 2, -3, false, true, false, 0, {}, 0, -3},
        {"motion without its bit stays", {56, {8, 32, 0}}, 2, -3, false, false, false, 0, {}, 2, -3},
        {"a mirrored view negates every corner", {10, {20, 32, 0}}, 2, -3, false, false, true, 0,
         {{{{-2, 3 - w}, {-2, 3 + w}, {-7, 3 - w}, {-7, 3 + w}}}}, 7, -3},
        {"codes without art draw nothing", {12, {0, 0, 0}}, 2, -3, false, false, false, 0, {}, 2, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArtPen pen{yd(c.startx), yd(c.starty), 0};
        ArtLegContext context{c.turned, c.flipped, c.mirrored, 0, 0};
        ArtQuad out[3];
        int n = PLAYART_segment(c.step, pen, context, c.have, out);
        // Must stop the test on a mismatch, because the loop below indexes the expected quads by
        // the returned count.
        ASSERT_EQ(n, int(c.quads.size()));
        for (int i = 0; i < n; i++)
            expectquad(out[i], c.quads[size_t(i)], c.what);
        // The pen stays in unmirrored field coordinates: the mirrored case draws to (-7, 3) but
        // leaves the pen at (7, -3).
        EXPECT_NEAR(pen.x / YDS, c.endx, 0.01);
        EXPECT_NEAR(pen.y / YDS, c.endy, 0.01);
    }
}

// Some positions settle the colour alone: 0 and 12 give the same one here, and 3 keeps its own
// even with bit 0x40 set. For position 4 the steps decide, so the three lists give three colours
// under word 0x8000. The word matters as well: the hot list under 0x0000 gives a fourth.
TEST(PlayArtColours, PositionFirstThenTheDecidingStep)
{
    const AssignmentCommand hot[] = {{29, {4, 0, 0}}, {15, {0, 0, 0}}, {27, {0, 0, 0}}};
    // The 0x80 on the second code is the mark that ends a player's list in a packed play; the
    // colour has to be found with the mark still on it.
    const AssignmentCommand block[] = {{29, {4, 0, 0}}, {17 | 0x80, {0, 0, 0}}};
    const AssignmentCommand plain[] = {{22, {4, 0, 0}}};
    struct Case {
        uint8_t position;
        uint16_t word;
        const AssignmentCommand* steps;
        int count;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 0x8000, hot, 3, 0xE10000},  {12, 0x8000, hot, 3, 0xE10000},   {3 | 0x40, 0x8000, hot, 3, 0x0FC30F},
        {5, 0x8000, hot, 3, 0x1E1E7D},  {16, 0x8000, hot, 3, 0x1E1E7D},   {17, 0x8000, block, 2, 0xB91919},
        {20, 0x8000, hot, 3, 0xB91919}, {4, 0x8000, hot, 3, 0xB91919},    {4, 0x8000, block, 2, 0x1E1E7D},
        {4, 0x0000, hot, 3, 0xFFFF00},  {10, 0x0000, block, 2, 0x999999}, {1, 0x8000, plain, 1, 0x0000FF},
        {2, 0x8000, plain, 1, 0x0000FF}, {4, 0x8000, plain, 1, 0xE10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PLAYART_colour(c.position, c.word, c.steps, c.count), c.colour)
            << int(c.position) << " " << std::hex << c.word;
}

// The builder on a fixture play: the quads each slot gets, with their colours.
struct Drawn {
    // Quads are kept per slot in the order they were made; the colour kept is that of the slot's
    // latest quad.
    std::vector<ArtQuad> quads[PLAYART_PLAYERS];
    uint32_t colours[PLAYART_PLAYERS] = {};
    int refuseafter = 1000;   // the quad maker fails after this many quads
    int made = 0;
};

// Refuses before recording anything, so a refused quad is neither stored nor counted.
bool collect(int slot, const ArtQuad& quad, uint32_t colour, void* user)
{
    auto* d = static_cast<Drawn*>(user);
    if (d->made >= d->refuseafter)
        return false;
    d->made++;
    d->quads[slot].push_back(quad);
    d->colours[slot] = colour;
    return true;
}

// A play record: header (name, word, five reads), then the players' packed scripts.
Bytes packedplay(uint16_t word, const std::vector<std::vector<uint8_t>>& scripts)
{
    // Nine header bytes: two for the name, two for the word with its low byte first, and five
    // reads. The tests that cut a play short rely on this length.
    Bytes play{0, 0, uint8_t(word), uint8_t(word >> 8), 0, 0, 0, 0, 0};
    // The scripts follow each other with no length or separator. Where one player's steps begin
    // depends on reading those before, which is why each normal script sets 0x80 on its last code.
    for (const auto& s : scripts)
        play.insert(play.end(), s.begin(), s.end());
    return play;
}

// Calls the builder directly, with no match around it. The spots are a yard apart so that a quad's
// x tells which slot it belongs to, and each test changes only the inputs it is about.
class PlayArtDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < PLAYART_PLAYERS; i++)
            spots[i] = MKPB_placement(i * 16, -16, 0, 0);   // slot i at (i yards, -1 yard) from the ball
        input.spots = spots;
        input.spotcount = PLAYART_PLAYERS;
        input.offence = true;
        // With -1 no receivers are named; the flipped-play test sets the pair it wants exchanged.
        input.receivers[0] = input.receivers[1] = -1;
        input.grey = PLAYART_NOGREY;
    }
    Drawn draw(const Bytes& play)
    {
        // The pointer reaches into the caller's bytes, often a temporary, so input.play is good
        // only until this call's full expression ends. A test that calls the builder itself must
        // set it again.
        input.play = play.data();
        input.size = uint32_t(play.size());
        Drawn d;
        d.refuseafter = refuseafter;
        made = PLAYART_draw(input, work, collect, &d);
        return d;
    }
    // Every player runs one 4-yard leg straight ahead except the given slots' scripts.
    static std::vector<std::vector<uint8_t>> ahead()
    {
        // Code 10 takes three parameters: 16 quarter yards, direction 0 and a zero. From a spot at
        // y = -1 the leg ends at y = 3.
        return std::vector<std::vector<uint8_t>>(11, std::vector<uint8_t>{10 | 0x80, 16, 0, 0});
    }
    uint32_t spots[PLAYART_PLAYERS];
    ArtInput input{};
    AssignmentCommand work[PLAYART_PLAYERS * PLAYART_STEPS];
    int refuseafter = 1000;
    int made = 0;
};

TEST_F(PlayArtDraw, RoutesStartAtTheSpotsAndOnlyPackedPlaysDraw)
{
    input.ballx = 3 << 20;
    input.bally = -(10 << 20);
    // The ball's place is added to each spot: slot i starts at x = 3 + i and y = -10 - 1 = -11,
    // and the 4-yard leg ends at -7.
    Drawn d = draw(packedplay(0x8000, ahead()));
    EXPECT_EQ(made, 11);
    for (int slot = 0; slot < 11; slot++) {
        ASSERT_EQ(d.quads[slot].size(), 1u) << slot;
        // Start + p of a leg straight ahead lies 3/16 yard to the left of the spot.
        EXPECT_NEAR(d.quads[slot][0].corners[0][0] / YDS, 3 + slot - 3.0 / 16, 0.01) << slot;
        EXPECT_NEAR(d.quads[slot][0].corners[0][1] / YDS, -11, 0.01) << slot;
        EXPECT_NEAR(d.quads[slot][0].corners[2][1] / YDS, -7, 0.01) << slot;
    }
    // The same scripts without 0x8000 in the word draw nothing, so that bit is what marks a play
    // as packed.
    draw(packedplay(0x0000, ahead()));
    EXPECT_EQ(made, 0);
    // A spot table of 7 leaves the last four undrawn.
    input.spotcount = 7;
    Drawn partial = draw(packedplay(0x8000, ahead()));
    EXPECT_EQ(made, 7);
    EXPECT_TRUE(partial.quads[7].empty());
    // No work block: nothing.
    input.play = nullptr;
    EXPECT_EQ(PLAYART_draw(input, nullptr, collect, &partial), 0);
}

TEST_F(PlayArtDraw, AFlippedPlayMirrorsAndExchangesTheFlanksAndReceivers)
{
    auto scripts = ahead();
    // Each slot gets its own length, from 1 yard for slot 0 to 3.5 for slot 10, so a drawn leg
    // shows whose script it came from. Direction 16 is an eighth of a turn, which makes any
    // mirroring visible in x.
    for (int slot = 0; slot < 11; slot++)
        scripts[size_t(slot)] = {10 | 0x80, uint8_t(4 + slot), 16, 0};   // slot s: s + 4 quarter yards toward 512
    input.flipped = true;
    input.receivers[0] = 3;
    input.receivers[1] = 4;
    Drawn d = draw(packedplay(0x8000, scripts));
    // Slot k draws the leg of slot `from` (its length), mirrored (toward -x).
    const int from[11] = {0, 1, 2, 4, 3, 5, 10, 9, 8, 7, 6};
    for (int slot = 0; slot < 11; slot++) {
        ASSERT_EQ(d.quads[slot].size(), 1u);
        const ArtQuad& q = d.quads[slot][0];
        double length = (4 + from[slot]) / 4.0;
        // The mean of the two edges is the middle of the strip, so its width drops out of the
        // comparison.
        double startx = (q.corners[0][0] + q.corners[1][0]) / 2 / YDS;
        double endx = (q.corners[2][0] + q.corners[3][0]) / 2 / YDS;
        EXPECT_NEAR(startx, slot, 0.01) << slot;
        EXPECT_NEAR(endx - startx, -length * std::sqrt(0.5), 0.01) << slot;
    }
}

TEST_F(PlayArtDraw, TheDefenceMirrorsItsCoveragePairsForAFlippedOffence)
{
    auto scripts = ahead();
    scripts[1] = {22 | 0x80, 8, 32, 0};    // 2 yards east
    scripts[5] = {22 | 0x80, 16, 32, 0};   // 4 yards east
    input.offence = false;
    // A row of two slots exchanges their scripts and mirrors both; a row with 255 in second place
    // mirrors its one slot where it is; a row of 255s names nobody.
    const uint8_t pairs[6][2] = {{1, 5}, {255, 255}, {255, 255}, {255, 255}, {0, 255}, {255, 255}};
    input.coverpairs = pairs;
    Drawn d = draw(packedplay(0x8000, scripts));
    // Corners 0 and 2 lie on the same edge, so their difference is the leg's run across the field
    // without the strip's width.
    auto across = [&](int slot) { return (d.quads[slot][0].corners[2][0] - d.quads[slot][0].corners[0][0]) / YDS; };
    EXPECT_NEAR(across(1), -4, 0.02);   // slot 5's drop, mirrored
    EXPECT_NEAR(across(5), -2, 0.02);   // slot 1's drop, mirrored
    EXPECT_NEAR(across(0), 0, 0.02);    // mirrored only: a leg straight ahead stays
}

TEST_F(PlayArtDraw, AChosenHotRouteReplacesTheReceiversOwnArt)
{
    auto scripts = ahead();
    // Code 29 has one parameter and code 15 none, so this script is three bytes long where code 10
    // alone needs four.
    scripts[3] = {29, 20, 15 | 0x80};   // 5 yards, then the hot-route point
    // One hundred quarter yards are 25. The chosen route takes over only where the receiver's own
    // script contains code 15, as slot 3's does.
    input.hotroutes[3][0] = {29, {100, 0, 0}};
    input.hotroutes[3][1] = {15, {0, 0, 0}};
    input.hotroutes[4][0] = {29, {100, 0, 0}};   // slot 4 has no hot-route point: his own art stays
    Drawn d = draw(packedplay(0x8000, scripts));
    ASSERT_EQ(d.quads[3].size(), 2u);
    EXPECT_NEAR(d.quads[3][0].corners[2][1] / YDS, 24, 0.01);   // 25 yards from -1
    ASSERT_EQ(d.quads[4].size(), 1u);
    EXPECT_NEAR(d.quads[4][0].corners[2][1] / YDS, 3, 0.01);
    input.offence = false;   // the defence never takes hot routes
    Drawn defence = draw(packedplay(0x8000, scripts));
    // Back on his own script the leg is 20 quarters, 5 yards from y = -1.
    EXPECT_NEAR(defence.quads[3][0].corners[2][1] / YDS, 4, 0.01);
}

TEST_F(PlayArtDraw, TwelveQuadsAtMostAndTheGreySlot)
{
    auto scripts = ahead();
    // Ten lead blocks (a leg and a bar each): the bars stop past 10 quads, the legs at 12.
    scripts[2].clear();
    // Blocks one to five give a leg and a bar each, 10 quads. Blocks six and seven add only their
    // legs, reaching 12, and the last three add nothing.
    for (int i = 0; i < 10; i++)
        scripts[2].insert(scripts[2].end(), {uint8_t(47 | (i == 9 ? 0x80 : 0)), 0, 0, 0});
    input.grey = 2;
    // Position 3 has a fixed colour of its own, so the grey found below shows that the grey slot
    // wins over the position.
    input.positions[2] = 3;
    Drawn d = draw(packedplay(0x8000, scripts));
    ASSERT_EQ(d.quads[2].size(), 12u);
    EXPECT_EQ(d.colours[2], 0x9B9B9Bu);
    for (int i = 10; i < 12; i++)   // legs 6 and 7 without their bars
        EXPECT_NEAR((d.quads[2][size_t(i)].corners[2][1] - d.quads[2][size_t(i)].corners[0][1]) / YDS, 2, 0.01) << i;
}

TEST_F(PlayArtDraw, BadPlaysStopAtTheirEnd)
{
    auto scripts = ahead();
    // Slot 0: an unknown code ends his list; his step before it is drawn.
    scripts[0] = {10, 16, 0, 0, 90};
    Drawn d = draw(packedplay(0x8000, scripts));
    EXPECT_EQ(d.quads[0].size(), 1u);
    // Cut in the middle of slot 5's parameters: slots 0..4 drawn, nothing after.
    Bytes play = packedplay(0x8000, ahead());
    // Nine header bytes, five whole scripts of four bytes and two bytes of the sixth: the data
    // ends between the parameters of slot 5's only step.
    play.resize(9 + 5 * 4 + 2);
    Drawn cut = draw(play);
    EXPECT_EQ(made, 5);
    EXPECT_TRUE(cut.quads[5].empty());
    // A quad that cannot be made ends that player's art; the count is the quads made.
    refuseafter = 3;
    draw(packedplay(0x8000, ahead()));
    // Slots 0 to 2 make one quad each; every later attempt is refused and leaves the count alone.
    EXPECT_EQ(made, 3);
}

// The match's side: the current play of each team from a fixture book, quads made in the match's
// object list.
class PlayArtMatch : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        playcallwords = {-1, -1, 0, 0, -1, -1, 1, 0, 0};
        gamestate.down = 1;
        PlayFlags = 0;
        // The strips go into this list, so it has to be set before anything is shown.
        matchobjlist = list;
        HOTRTE_reset();
        PLAYART_init();
        std::array<MkScript, 11> scripts{};
        // Only slot 3 gets steps: a 5-yard leg and the hot-route point, which a chosen hot route
        // needs in order to replace his art.
        scripts[3] = {{29, 20, 0, 0}, {15, 0, 0, 0}};
        // Both books are members because the teams' playbook buffers are set from their bytes for
        // the length of the test.
        book0 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
        book1 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
        hand(0, book0);
        hand(1, book1);
        call(0, 0, 0);
        call(1, 0, 0);
        TEAM_setplay(0, 0, false);
        TEAM_setplay(1, 0, false);
    }
    void TearDown() override
    {
        // The order matters: hiding takes the strips out of the match's list, so it comes before
        // the list pointer is cleared, and the buffers are dropped while the books still exist.
        PLAYART_hideboth();
        matchobjlist = nullptr;
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        PlayerTest::TearDown();
    }
    // Type 9 objects in the match's list.
    size_t strips() const
    {
        size_t n = 0;
        for (ObjRecord* o = list->first; o; o = o->next)
            n += o->type == 9;
        return n;
    }
    static int quads(int side)
    {
        int n = 0;
        for (int slot = 0; slot < PLAYART_PLAYERS; slot++)
            n += PLAYART_segments(side)[slot].count;
        return n;
    }
    Bytes book0, book1;
};

// Showing a side twice must not add strips, and hiding one side must leave the other's 12 in
// place.
TEST_F(PlayArtMatch, ShowBuildsOnceAndHideFreesExactlyTheQuadsMade)
{
    size_t before = strips();
    EXPECT_FALSE(PLAYART_isshown(PLAYART_OFFENCE));
    PLAYART_hide(PLAYART_OFFENCE);   // not shown: nothing happens
    EXPECT_EQ(strips(), before);
    PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
    EXPECT_TRUE(PLAYART_isshown(PLAYART_OFFENCE));
    // Ten pass blocks of one quad and the receiver's leg and wedge.
    EXPECT_EQ(quads(PLAYART_OFFENCE), 12);
    EXPECT_EQ(strips(), before + 12);
    PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
    EXPECT_EQ(strips(), before + 12);
    PLAYART_show(PLAYART_DEFENCE, 3);
    EXPECT_EQ(strips(), before + 24);
    PLAYART_hide(PLAYART_OFFENCE);
    EXPECT_FALSE(PLAYART_isshown(PLAYART_OFFENCE));
    EXPECT_EQ(quads(PLAYART_OFFENCE), 0);
    EXPECT_EQ(strips(), before + 12);
    PLAYART_hideboth();
    EXPECT_EQ(strips(), before);
}

// A side with no play still counts as shown, only with no quads. It has to be hidden before the
// second half, because showing a side already shown builds nothing new.
TEST_F(PlayArtMatch, NoArtWithoutAPlayAndAChosenHotRouteIsDrawn)
{
    // Zero means no play here: the field holds the play's number plus one.
    TEAM_data(0)->playrecord = 0;
    PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
    EXPECT_TRUE(PLAYART_isshown(PLAYART_OFFENCE));
    EXPECT_EQ(quads(PLAYART_OFFENCE), 0);
    PLAYART_hide(PLAYART_OFFENCE);
    call(0, 0, 0);
    hotroute.receivers[0] = 3;
    hotroute.kinds[0] = 2;   // a 25-yard go route
    PLAYART_show(PLAYART_OFFENCE, PLAYART_NOGREY);
    const ArtSegment& receiver = PLAYART_segments(PLAYART_OFFENCE)[3];
    // The leg and its wedge; the checks below read the first, which is the leg.
    ASSERT_EQ(receiver.count, 2);
    const auto* strip = static_cast<const PolyStripArgs*>(receiver.quads[0]->data);
    ASSERT_NE(strip, nullptr);
    // The strip holds world units (4.8 a field unit / 65536): 25 yards of leg.
    double length = (strip->corners[2][1] - strip->corners[0][1]) / 4.8 / YDS;
    EXPECT_NEAR(length, 25, 0.05);
    EXPECT_EQ(strip->flags, 1u);
    EXPECT_EQ(strip->bucket, 22);
}

}  // namespace
