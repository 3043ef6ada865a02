/*
 * Drives the referee's signals, the four sideline markers, the measurement wait and the injury
 * cart through the REF_ calls, then checks what they leave in refblock, gamestate and the
 * officials' bodies. Marker targets depend on the series, so series comes first, REF_placemarkers
 * computes the targets into officialspots, and only then does REF_putmarkers or REF_marker move a
 * body to them. Tables whose rows need a clean match run TearDown and SetUp again for each row.
 */
#include "match/signals.h"

#include "assign/assign.h"
#include "match/matchinput.h"
#include "match/matchtypes.h"
#include "ruling_fixture.h"

#include <algorithm>

namespace {

// Yards as fixed point with 20 fraction bits, for fractional distances. The cast drops what does
// not fit: 0.25 gives exactly 262144, 0.4 gives 419430.
constexpr int32_t FIELD(double yards) { return int32_t(yards * (1 << 20)); }

class Signals : public RulingTest {
protected:
    ObjList* list = nullptr;
    // Shares its index with gamestate.officialspots, so markers[i] is the official whose target is
    // officialspots[i].
    PlayerRec* markers[4] = {};

    void SetUp() override {
        RulingTest::SetUp();
        list = OBJ_init(matchobjtypes);
        for (int i = 0; i < 4; i++) markers[i] = addofficial(4 + i, 0, 0);
        // Starts with no controller listed; tests that need one write entries from index 0 and the
        // rest still ends the list.
        std::fill(std::begin(ctrlactive), std::end(ctrlactive), CTRLLIST_END);
    }
    void TearDown() override {
        // The list is global and outlives the fixture, so entries a test wrote must not reach the
        // next one.
        std::fill(std::begin(ctrlactive), std::end(ctrlactive), CTRLLIST_END);
        OBJ_shutdown();
        RulingTest::TearDown();
    }
    static int objectsin(const ObjList* l) {
        int n = 0;
        for (const ObjRecord* o = l->first; o; o = o->next) n++;
        return n;
    }
};

// A pending signal gives way only to a key of higher rank, and rank is not numeric order. The rows
// give 7 below 13 below 2 below 5 below 11; an equal key (11 on 11) is refused.
TEST_F(Signals, KeysRankStrictly) {
    struct Row {
        int32_t pendingkey;    // 0: no signal pending
        int32_t key;
        int32_t accepted;
    } rows[] = {
        {0, 13, 1}, {2, 13, 0}, {13, 2, 1}, {5, 2, 0}, {2, 5, 1}, {11, 11, 0}, {5, 11, 1},
        {11, 5, 0}, {7, 9, 0}, {7, 13, 1}, {13, 7, 0},
    };
    for (const Row& row : rows) {
        // Signal 0 with key 0 clears whatever the previous row left pending, so each row starts
        // empty.
        REF_showsignal(0, 0);
        if (row.pendingkey) {
            ASSERT_EQ(REF_showsignal(40, row.pendingkey), 1);
        }
        EXPECT_EQ(REF_showsignal(41, row.key), row.accepted) << row.pendingkey << " then " << row.key;
        // 40 is the pending signal and 41 the challenger, so the stored number tells which one
        // won.
        EXPECT_EQ(refblock.signal, row.accepted ? 41 : 40) << row.pendingkey << " then " << row.key;
        EXPECT_EQ(refblock.signalkey, row.accepted ? row.key : row.pendingkey);
    }
    // The last row left signal 40 pending, so this shows that clearing is accepted over a pending
    // signal.
    EXPECT_EQ(REF_showsignal(0, 0), 1);
    EXPECT_EQ(refblock.signal, 0);
}

TEST_F(Signals, MarkerTargets) {
    struct Row {
        uint16_t mode;
        int32_t scrimmage;
        int32_t line;
        int32_t expectline;
    } rows[] = {
        {0, YARDS(22), YARDS(30), YARDS(30)},
        {0, YARDS(44), YARDS(50), YARDS(50)},
        // Practice takes the line from its start spot, the middle of the field.
        {ENTRYMODE_PRACTICE, YARDS(22), YARDS(30), YARDS(10)},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        EntryModeWord = row.mode;
        series(1, row.scrimmage, row.line);
        REF_placemarkers();
        // Read as a signed value, the hex constant is about -25.9 yards in FIELD's scale, a little
        // inside the -26.75 of the markers on that side.
        const int32_t expected[4][2] = {{-FIELD(26.75), row.expectline},
                                        {FIELD(26.75), row.expectline},
                                        {int32_t(0xFE61999A), row.scrimmage},
                                        {-FIELD(26.75), row.expectline - YARDS(10)}};
        // The practice row shows that the line passed to series is itself replaced, not just the
        // marker targets.
        EXPECT_EQ(gamestate.linetogain, row.expectline);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(gamestate.officialspots[i][0], expected[i][0]) << i;
            EXPECT_EQ(gamestate.officialspots[i][1], expected[i][1]) << i;
        }
        // Moves the bodies onto the targets in one call, where REF_marker walks them there.
        REF_putmarkers();
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(markers[i]->body->pos[0], expected[i][0]) << i;
            EXPECT_EQ(markers[i]->body->pos[1], expected[i][1]) << i;
        }
    }
}

// Input counts from the 301st call to the 1999th, and only from a listed controller with a button
// outside the ignored bits.
TEST_F(Signals, InputEndsAMeasurementOnlyInItsWindow) {
    struct Row {
        const char* name;
        uint8_t controller;
        bool listed;
        uint32_t buttons;
        int32_t first;         // first call that returns 1; 0 = none
        int32_t last;
    } rows[] = {
        {"a button", 2, true, 0x4000, 301, 1999},
        {"a low button", 5, true, 0x1, 301, 1999},
        {"only masked bits", 2, true, 0x3FFC, 0, 0},
        {"a controller not in the match", 2, false, 0x4000, 0, 0},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        // Another controller comes first, so the one pressing buttons has to be found at the
        // second entry.
        ctrlactive[0] = 7;
        if (row.listed) ctrlactive[1] = row.controller;
        gamestate.inputs[row.controller].buttons = row.buttons;
        gamestate.measurementpending = 1;
        int32_t first = 0, last = 0;
        // Runs past 1999 so the end of the window shows. REF_measurewait only reports the input:
        // if it ended the measurement itself, the first 1 would also be the last.
        for (int32_t call = 1; call <= 2100; call++) {
            if (REF_measurewait()) {
                if (!first) first = call;
                last = call;
            }
        }
        EXPECT_EQ(first, row.first) << row.name;
        EXPECT_EQ(last, row.last) << row.name;
    }
    // Without a measurement the calls are not counted.
    gamestate.measurementpending = 0;
    // Cleared because the loop above left a count, which would hide whether this call adds to it.
    refblock.measurecount = 0;
    EXPECT_EQ(REF_measurewait(), 0);
    EXPECT_EQ(refblock.measurecount, 0);
}

TEST_F(Signals, MarkersWalkToTheirTargetsAndStand) {
    series(1, YARDS(22), YARDS(30));
    REF_placemarkers();
    PlayerRec* pole = markers[MARKER_POLE1];
    // Already right in x, so the 10 yards still missing in y are what makes it walk.
    pole->body->pos[0] = gamestate.officialspots[MARKER_POLE1][0];
    pole->body->pos[1] = YARDS(20);
    REF_marker(pole);
    EXPECT_EQ(pole->action, 513);
    EXPECT_NE(pole->runrequest, 0);

    // Within half a yard it is put exactly on the target, facing the field from the -x sideline.
    pole->runrequest = 0;
    // Off by 0.25 and 0.4 yards, about 0.47 in a straight line and so just under the half yard.
    pole->body->pos[0] += FIELD(0.25);
    pole->body->pos[1] = YARDS(30) - FIELD(0.4);
    REF_marker(pole);
    EXPECT_EQ(pole->body->pos[0], gamestate.officialspots[MARKER_POLE1][0]);
    EXPECT_EQ(pole->body->pos[1], YARDS(30));
    EXPECT_EQ(pole->action, 512);
    EXPECT_EQ(pole->facing, 1024);
    EXPECT_EQ(pole->runrequest, 0);

    PlayerRec* other = markers[MARKER_POLE2];
    other->body->pos[0] = gamestate.officialspots[MARKER_POLE2][0];
    other->body->pos[1] = YARDS(30);
    // Already on its target, so only the facing is left to settle: 3072, which is 2048 away from
    // pole 1's 1024.
    REF_marker(other);
    EXPECT_EQ(other->facing, 3072);
}

TEST_F(Signals, MeasureObjectIsDestroyedWhenTheChainIsBack) {
    // Every measurement makes one measure object; none may be left behind.
    for (int measurement = 0; measurement < 60; measurement++) {
        refblock.measureobject = OBJ_create(list, OBJTYPE_SPRITE, nullptr);
        ASSERT_NE(refblock.measureobject, nullptr) << measurement;
        series(1, YARDS(22), YARDS(30));
        REF_placemarkers();
        PlayerRec* pole = markers[MARKER_POLE1];
        // Puts the pole in its walking action, so the next REF_marker call is an arrival and not a
        // marker that already stood there.
        pole->action = 513;
        pole->body->pos[0] = gamestate.officialspots[MARKER_POLE1][0] + FIELD(0.3);
        pole->body->pos[1] = YARDS(30);
        REF_marker(pole);
        EXPECT_EQ(refblock.measureobject, nullptr);
        // A cleared pointer alone could hide an object still linked in the list, so both are
        // checked.
        EXPECT_EQ(objectsin(list), 0);
    }
    // While pole 1 is still out on the field, the object stays.
    refblock.measureobject = OBJ_create(list, OBJTYPE_SPRITE, nullptr);
    gamestate.officialspots[MARKER_DOWN][0] = 0;
    markers[MARKER_POLE1]->body->pos[0] = 0;
    markers[MARKER_DOWN]->action = 513;
    // The down marker arrives, 0.2 yards from its target, while pole 1 stands at x 0. An arrival
    // of another marker must not destroy the object.
    markers[MARKER_DOWN]->body->pos[0] = FIELD(0.2);
    markers[MARKER_DOWN]->body->pos[1] = gamestate.officialspots[MARKER_DOWN][1];
    REF_marker(markers[MARKER_DOWN]);
    EXPECT_NE(refblock.measureobject, nullptr);
}

TEST_F(Signals, MarkerStepEndsAMeasurementOnInput) {
    ctrlactive[0] = 3;
    gamestate.inputs[3].buttons = 0x8000;
    gamestate.measurementpending = 2;
    // Each marker step makes one wait call. From 299 the first step is the 300th call, still too
    // early, and the second is the 301st, which ends the measurement.
    refblock.measurecount = 299;
    REF_marker(markers[0]);
    EXPECT_EQ(gamestate.measurementpending, 2);
    REF_marker(markers[1]);
    EXPECT_EQ(gamestate.measurementpending, 0);
}

// The cart starts beyond the +x sideline, 3 yards below the player in y (12 - 3 = 9), and leaves
// him beyond the opposite one.
TEST_F(Signals, InjuryCartFetchesThePlayer) {
    PlayerRec* hurt = addplayer(1, 4, YARDS(5), YARDS(12));
    REF_helperstart(1, hurt);
    ObjRecord* cart = refblock.cartobject;
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->type, OBJTYPE_MODEL);
    EXPECT_EQ(cart->pos[0], YARDS(32));
    EXPECT_EQ(cart->pos[1], YARDS(9));
    EXPECT_EQ(refblock.cartstate, 0);
    EXPECT_EQ(refblock.cartplayer, hurt);

    // It waits for a dead ball and the request.
    PlayFlags = PLAYFLAG_BALLLIVE;
    REF_helperflag();
    // The request alone takes the cart to state 1; while the ball is live further updates must not
    // take it on.
    for (int i = 0; i < 10; i++) cart->update(cart);
    EXPECT_EQ(refblock.cartstate, 1);
    PlayFlags = 0;
    bool hidden = false;
    // The limit turns a cart that never arrives into a failed check instead of an endless loop.
    for (int i = 0; i < 5000 && refblock.cartstate != 7; i++) {
        cart->update(cart);
        // Latches, because the player is inactive only for part of the ride and is active again at
        // state 7.
        hidden |= !(hurt->body->flags & OBJF_ACTIVE);
    }
    ASSERT_EQ(refblock.cartstate, 7);
    EXPECT_TRUE(hidden);
    // The player is back, off the field where the cart left him.
    EXPECT_TRUE(hurt->body->flags & OBJF_ACTIVE);
    EXPECT_LT(hurt->body->pos[0], -YARDS(32));
    EXPECT_EQ(hurt->body->pos[1], cart->pos[1] - YARDS(1) / 4);
    // The cart is destroyed inside its own update, so the cart pointer must not be read after this
    // call.
    cart->update(cart);
    EXPECT_EQ(refblock.cartstate, CART_NONE);
    EXPECT_EQ(refblock.cartobject, nullptr);
    EXPECT_EQ(objectsin(list), 0);
}

}  // namespace
