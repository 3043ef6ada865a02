/*
 * Exercises the injury code from the tackle roll to the season list. The fixture answers the match
 * hooks from the static player array, so a test shapes the next roll by changing `hurt` or `live`.
 * Injuries land in four-byte slots of the two game teams, where tests either roll them or write
 * them directly. SINJ_update carries what outlasts the game into the season list, which is checked
 * through its serialized block. Random draws are counted and their log entries read, so the order
 * of draws is pinned as well as the results.
 */
#include "league/injuries.h"

#include <array>
#include <cstring>
#include <string>

#include "league/players.h"
#include "match/playerrec.h"
#include "matchlink_fixture.h"

namespace {

PlayerRec players[2][11];
PlayerView hurt;   // what the view answers for players[side][slot]
bool live;

// Matches by address, so only pointers into the array get a view. The side and slot are written
// after the copy, which would otherwise overwrite them.
bool viewof(const PlayerRec* p, PlayerView& out)
{
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            if (p == &players[side][slot]) {
                out = hurt;
                out.side = int8_t(side);
                out.slot = int8_t(slot);
                return true;
            }
    return false;
}

// The id is stored low byte first: 300 (0x012C) becomes 0x2C, 0x01. Type and state follow as
// single bytes.
void putslot(TeamRecord& t, int i, int16_t id, uint8_t type, uint8_t state)
{
    t.injuries[i][0] = uint8_t(id);
    t.injuries[i][1] = uint8_t(uint16_t(id) >> 8);
    t.injuries[i][2] = type;
    t.injuries[i][3] = state;
}
// An empty slot holds 0xFF, 0xFF, which joins to 0xFFFF and reads back as -1.
int16_t slotid(const TeamRecord& t, int i) { return int16_t(uint16_t(t.injuries[i][0] | t.injuries[i][1] << 8)); }

}  // namespace

class InjuryTest : public MatchLinkTest {
protected:
    void SetUp() override
    {
        MatchLinkTest::SetUp();
        // Slots are emptied before INJ_aftertackle runs, because that call also rolls pending
        // injuries and would spend draws on leftovers from an earlier test.
        INJ_clearslots();
        std::array<uint8_t, SINJ_SIZE> sink{};
        SINJ_free(sink);
        INJ_aftertackle();   // clears the injury-this-play flag
        hurt = {};
        hurt.knockback = 2000;
        hurt.toughness = 30;
        hurt.position = 3;
        live = true;
        MatchLink.view = viewof;
        // Reads the namespace variable at each call, so a test can flip it after SetUp.
        MatchLink.playlive = [] { return live; };
    }
    uint32_t rolls(int side, int slot)
    {
        uint32_t before = RAND_drawcount();
        INJ_rolltackle(&players[side][slot]);
        return RAND_drawcount() - before;
    }
};

TEST_F(InjuryTest, TablesReadSafelyForEveryType)
{
    EXPECT_STREQ(INJ_typename(0), "ACHILLES TENDON STRAIN");
    EXPECT_STREQ(INJ_typename(79), "ACL TEAR");
    EXPECT_EQ(INJ_bodypart(39), 6);   // hip pointer
    struct Case {
        // Neighbours such as 15 and 16, or 29 and 30, pin both sides of a band edge.
        int type, band;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {29, 1}, {30, 2}, {45, 2}, {46, 3}, {61, 4}, {73, 5}, {79, 5}, {80, 5},
                 {99, 6}, {255, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(INJ_band(c.type), c.band) << c.type;
    EXPECT_STREQ(INJ_typename(200), "");
    // A type above 79 read from a save has no name and band 6.
    putslot(*TEAM_game0(), 0, 100, 200, 0x41);
    EXPECT_STREQ(reinterpret_cast<const char*>(INJ_field(0, 0, INJF_NAME)), "");
    EXPECT_EQ(INJ_field(0, 0, INJF_BAND), 6);
    EXPECT_EQ(INJ_field(0, 1, INJF_TYPE), INJFIELD_NONE);
}

TEST_F(InjuryTest, InMatchRollDrawsRangeBandTypeThenNeedsAFreeSlot)
{
    hurt.toughness = 255;
    EXPECT_EQ(rolls(0, 4), 0u);   // never hurt, no draw
    hurt.toughness = 30;
    hurt.position = 21;           // kicker
    EXPECT_EQ(rolls(0, 4), 0u);
    hurt.position = 0x40 | 3;     // returner bit above the position code
    live = false;
    EXPECT_EQ(rolls(0, 4), 0u);
    live = true;

    // Four injuries fill the team's slots; a fifth is drawn in full and not recorded.
    int injured = 0;
    for (int i = 0; i < 400 && injured < 4; i++) {
        // A result of 1 means an injury was recorded. The 400 tries only bound the loop; the
        // assertion after it catches a run that falls short of four.
        uint16_t r = INJ_rolltackle(&players[0][i % 11]);
        if (r == 1) {
            injured++;
            // The log is read newest first, so the draws happened in the reverse order of these
            // checks. It must be read before INJ_aftertackle, which can add draws of its own.
            const SyncLogEntry& type = RAND_logentry(RAND_drawcount() - 1);
            EXPECT_STREQ(type.where, "injgame line 258");
            EXPECT_STREQ(RAND_logentry(RAND_drawcount() - 2).where, "aistat line 1140");
            EXPECT_STREQ(RAND_logentry(RAND_drawcount() - 3).where, "injgame line 229");
            EXPECT_EQ(INJ_rolltackle(&players[0][1]), 0xFFFF);   // one injury reported per play
            INJ_aftertackle();
        }
    }
    ASSERT_EQ(injured, 4);
    std::array<uint8_t, 16> before;
    std::memcpy(before.data(), TEAM_game0()->injuries, 16);
    for (int i = 0; i < 100; i++) {
        uint32_t n = rolls(0, 9);
        // One draw means the first roll found no injury; three means a complete injury was drawn.
        // Either way the 16 bytes, four slots of four, must stay as they were.
        EXPECT_TRUE(n == 1 || n == 3);
        EXPECT_EQ(std::memcmp(before.data(), TEAM_game0()->injuries, 16), 0);
    }
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(TEAM_game0()->injuries[i][3], INJSTATE_PENDING);
}

TEST_F(InjuryTest, TournamentInjuriesLastTwoQuartersAtMost)
{
    linkfix::entrymode = 5;
    int seen = 0;
    for (int i = 0; i < 300; i++) {
        if (INJ_rolltackle(&players[1][i % 11]) != 1)
            continue;
        seen++;
        for (int k = 0; k < INJURY_SLOTS; k++)
            if (slotid(*TEAM_game1(), k) != -1) {
                INJ_setduration(1, k);
                uint8_t state = TEAM_game1()->injuries[k][3];
                EXPECT_TRUE(state >= 0x21 && state <= 0x23) << int(state);
            }
        // Without this the four slots would fill up and later rolls would record nothing.
        INJ_clearslots();
    }
    EXPECT_GT(seen, 10);
}

TEST_F(InjuryTest, CountdownRollsPendingSlotsWithoutCountingThemDown)
{
    TeamRecord& t = *TEAM_game0();
    putslot(t, 0, 101, 0, INJSTATE_PENDING);   // type 0: always rolled, one quarter
    putslot(t, 1, 102, 20, 0x22);               // two quarters
    putslot(t, 2, 103, 40, 0x42);               // weeks: untouched by quarters
    // The low digit of the state counts down: slot 1 goes from 0x22 to 0x21 and is emptied by the
    // second call. Slot 0 only receives its 0x21 here, so it also lasts until the second call.
    INJ_countdown();
    EXPECT_EQ(t.injuries[0][3], 0x21);
    EXPECT_EQ(t.injuries[1][3], 0x21);
    EXPECT_EQ(t.injuries[2][3], 0x42);
    INJ_countdown();
    EXPECT_EQ(slotid(t, 0), -1);
    EXPECT_EQ(slotid(t, 1), -1);
    EXPECT_EQ(slotid(t, 2), 103);
    EXPECT_EQ(INJ_available(0, 1), 1);
    EXPECT_EQ(INJ_available(0, 3), 0);
}

TEST_F(InjuryTest, AfterTackleDrawsTheSecondPendingDrawOnlyWhenTheFirstHolds)
{
    putslot(*TEAM_game0(), 0, 101, 45, INJSTATE_PENDING);   // 45 < draw of 0..45 never holds
    uint32_t before = RAND_drawcount();
    INJ_aftertackle();
    EXPECT_EQ(RAND_drawcount() - before, 1u);
    EXPECT_EQ(TEAM_game0()->injuries[0][3], INJSTATE_PENDING);
}

TEST_F(InjuryTest, GameInjuriesEndWithTheGameAndTheRestReachTheSeasonList)
{
    std::array<uint8_t, SINJ_SIZE> block{};
    ASSERT_TRUE(SINJ_create(block));
    TeamRecord& t = *TEAM_game1();
    putslot(t, 0, 120, 3, 0x21);     // one quarter, fourth quarter: gone with the game
    putslot(t, 1, 121, 70, 0x48);    // weeks
    putslot(t, 2, 122, 78, 0x60);    // rest of season
    SINJ_update();
    EXPECT_EQ(SINJ_count(), 2);
    EXPECT_EQ(SINJ_get(120, INJF_STATE), INJFIELD_NONE);
    EXPECT_EQ(SINJ_get(121, INJF_STATE), 0x48);
    // Compares the pointers, not the text: the list must hand out the same table string.
    EXPECT_EQ(SINJ_get(122, INJF_NAME), reinterpret_cast<intptr_t>(INJ_typename(78)));
    putslot(t, 1, 121, 70, INJSTATE_HEALED);
    // Player 122 still sits in his slot, so the count of 1 also shows that a repeated update does
    // not add him twice.
    SINJ_update();
    EXPECT_EQ(SINJ_count(), 1);
    SINJ_store(block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 122);
    EXPECT_EQ(block[4], 78);
    EXPECT_EQ(block[5], 0x60);
}

TEST_F(InjuryTest, SeasonListReadsAtMostItsRoom)
{
    std::array<uint8_t, SINJ_SIZE> block{};
    block[0] = 200;   // more entries than the record holds
    for (int i = 0; i < SINJ_ENTRIES; i++) {
        // Entry i starts at byte 2 + 4 * i, after the two count bytes; entry 1 fills bytes 6 to 9.
        block[2 + 4 * i] = uint8_t(i);
        block[4 + 4 * i] = 3;
        block[5 + 4 * i] = 0x42;
    }
    EXPECT_FALSE(SINJ_create(block));
    EXPECT_EQ(SINJ_count(), SINJ_ENTRIES);
    std::array<uint8_t, SINJ_SIZE> out{};
    SINJ_store(out);
    EXPECT_EQ(out[0], SINJ_ENTRIES);
    EXPECT_EQ(std::memcmp(out.data() + 2, block.data() + 2, SINJ_SIZE - 2), 0);
    // One byte cannot hold the count. Refusing the block or ending with an empty list both pass.
    EXPECT_FALSE(SINJ_create(std::span<const uint8_t>(block.data(), 1)) && SINJ_count() != 0);
}

TEST_F(InjuryTest, SimulatedRollRespectsTheSwitchAndTheRating)
{
    TeamRecord& t = *TEAM_game0();
    t.players[2].ratings[RATING_INJURY] = 250;
    t.players[3].ratings[RATING_INJURY] = 0;
    t.players[4].position = 22;   // punter
    INJ_disable();
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(INJ_rollsim(0, 3), -1);
    INJ_enable();
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(INJ_rollsim(0, 2), -1);
        EXPECT_EQ(INJ_rollsim(0, 4), -1);
    }
    // The earlier calls must have left slot 0 free, since this injury is expected there.
    EXPECT_EQ(INJ_rollsim(0, 3), 0);   // rating 0 never protects
    EXPECT_EQ(slotid(t, 0), int16_t(t.ids[3]));
}

TEST_F(InjuryTest, ArbitrarySeasonBlocksStayWithinTheirTables)
{
    uint32_t x = 12345;
    for (int round = 0; round < 200; round++) {
        std::array<uint8_t, SINJ_SIZE> block{};
        for (uint8_t& b : block) {
            // A fixed seed makes every run repeat the same blocks. The byte comes from bits 16 to
            // 23, as the low bits of such a generator repeat quickly.
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        SINJ_create(block);
        EXPECT_LE(SINJ_count(), SINJ_ENTRIES);
        std::memcpy(TEAM_game0()->injuries, block.data() + 400, 16);
        std::memcpy(TEAM_game1()->injuries, block.data() + 416, 16);
        SINJ_update();
        EXPECT_LE(SINJ_count(), SINJ_ENTRIES);
        for (int field = 0; field <= INJF_BAND; field++) {
            intptr_t v = SINJ_get(uint16_t(block[2] | block[3] << 8), field);
            if (field == INJF_BAND) {
                EXPECT_LE(v, 11);
            }
        }
        INJ_toteams();
        // Runs to 4, one past the last slot, so the reader's bounds are tested too.
        for (int n = 0; n < 5; n++)
            EXPECT_LE(INJ_field(0, n, INJF_BAND), 11);
        std::array<uint8_t, SINJ_SIZE> out{};
        SINJ_free(out);
        EXPECT_LE(out[0] | out[1] << 8, SINJ_ENTRIES);
    }
}
