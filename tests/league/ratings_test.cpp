#include "league/ratings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

PlayerEntry uniformplayer(int position, int value)
{
    PlayerEntry p{};
    p.position = uint8_t(position);
    for (int i = 2; i <= 18; i++)
        p.ratings[i] = uint8_t(value);
    return p;
}

// Low and high ends of each depth position's scale.
const int Low[DEPTH_POSITIONS] = {134, 144, 132, 144, 132, 148, 148, 148, 148, 148, 136, 136, 128,
                                  128, 128, 128, 128, 132, 132, 128, 128, 152, 152, 128, 128};
const int High[DEPTH_POSITIONS] = {226, 230, 180, 230, 180, 224, 224, 224, 224, 224, 210, 210, 218,
                                   194, 194, 194, 194, 218, 218, 210, 210, 236, 236, 224, 224};

TEST(RatingsTest, ScaleEndsGive128And256)
{
    // With every rating equal (and even) the weighted average is that rating at every position.
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        PlayerEntry low = uniformplayer(0, Low[p]);
        PlayerEntry high = uniformplayer(0, High[p]);
        EXPECT_EQ(PLAYER_ratingclamped(&low, 0, p, RATING_POSITION), 128) << p;
        EXPECT_EQ(PLAYER_positionrating(high, p), 256) << p;
        EXPECT_EQ(PLAYER_ratingclamped(&high, 0, p, RATING_POSITION), 255) << p;
    }
    PlayerEntry qb = uniformplayer(POS_QB, 134);
    EXPECT_EQ(PLAYER_rating(&qb, 0, RATING_POSITION), 128);
    qb = uniformplayer(POS_QB, 226);
    EXPECT_EQ(PLAYER_rating(&qb, 0, RATING_POSITION), 255);
    EXPECT_EQ(PLAYER_ratingpos(&qb, 0, RATING_POSITION), 256);
}

TEST(RatingsTest, WeightedSumsHalvesAndTruncation)
{
    struct Row {
        int position;
        int rating;      // the one rating raised above the others
        int value;       // its value; every other rating 100
        int expected;    // unclamped position rating
    };
    const Row rows[] = {
        // QB: 50+50+100+200+100+600+300 = 1400 / 11 = 127; (127-134)*128/92 = -9.7 -> -9
        {POS_QB, RATING_THROWPOWER, 200, 119},
        // QB: acceleration is halved: 101>>1 = 50, so nothing changes from all-100 (1100/11 = 100)
        {POS_QB, RATING_ACCELERATION, 101, 128 + (100 - 134) * 128 / 92},
        // WR: 3 x catching 250: 100*7 + 750 = 1450 / 10 = 145 -> (1*128)/86 = 1 -> 129
        {POS_WR, RATING_CATCHING, 250, 129},
        // K: 2 x kick power 255 + awareness 100 + 2 x kick accuracy 100 = 810 / 5 = 162 -> 143
        {POS_K, RATING_KICKPOWER, 255, 128 + 10 * 128 / 84},
        // PR: 3 x acceleration 200: 600 + 300 + 100 + 100 + 100 + 100 + 200 = 1500 / 12 = 125
        {POS_PR, RATING_ACCELERATION, 200, 128 + (125 - 128) * 128 / 96},
    };
    for (const Row& row : rows) {
        PlayerEntry p = uniformplayer(row.position, 100);
        p.ratings[row.rating] = uint8_t(row.value);
        EXPECT_EQ(PLAYER_positionrating(p, row.position), row.expected) << row.position;
    }
    // Below the low end the result goes negative (truncating toward zero) and clamps to 0.
    PlayerEntry zero = uniformplayer(POS_QB, 0);
    EXPECT_EQ(PLAYER_ratingpos(&zero, 0, RATING_POSITION), 128 - 17152 / 92);
    EXPECT_EQ(PLAYER_rating(&zero, 0, RATING_POSITION), 0);
}

TEST(RatingsTest, CodesOutsideTheTablesRateZero)
{
    PlayerEntry empty = uniformplayer(255, 255);   // an empty record: position code 63
    EXPECT_EQ(PLAYER_rating(&empty, 0, RATING_POSITION), 0);
    EXPECT_EQ(PLAYER_ratingpos(&empty, 0, RATING_POSITION), 0);
    PlayerEntry p = uniformplayer(POS_WR, 255);
    EXPECT_EQ(PLAYER_ratingclamped(&p, 0, 25, RATING_POSITION), 0);
    EXPECT_EQ(PLAYER_ratingclamped(&p, 0, 63, RATING_POSITION), 0);
    EXPECT_EQ(PLAYER_ratingclamped(&p, 0, -1, RATING_POSITION), 0);
    EXPECT_EQ(PLAYER_rating(&p, 0, 23 + 10), 0);   // no such stored rating
}

TEST(RatingsTest, StoredRatingsAndTexts)
{
    PlayerEntry p = uniformplayer(POS_HB, 0);
    p.ratings[RATING_WEIGHT] = 55;
    p.ratings[RATING_HEIGHT] = 74;
    p.ratings[RATING_YEARSPRO] = 3;
    p.ratings[RATING_HANDEDNESS] = 1;
    p.ratings[RATING_AGILITY] = 253;
    p.ratings[RATING_TOPSPEED] = 128;
    p.ratings[RATING_STRENGTH] = 0;
    p.ratings[RATING_CARRYING] = 252;
    EXPECT_EQ(PLAYER_rating(&p, 0, RATING_WEIGHT), 200);
    EXPECT_EQ(PLAYER_rating(&p, 0, RATING_HEIGHT), 74);
    struct Row {
        int selector;
        const char* text;
    };
    const Row rows[] = {{RATING_WEIGHT, "200"}, {RATING_HEIGHT, "6'2\""}, {RATING_YEARSPRO, "3"},
                        {RATING_HANDEDNESS, "R"}, {RATING_AGILITY, "100"}, {RATING_TOPSPEED, "50"},
                        {RATING_STRENGTH, "0"}, {RATING_CARRYING, "99"}};
    for (const Row& row : rows) {
        char text[8];
        PLAYER_ratingtext(&p, 0, text, sizeof(text), row.selector);
        EXPECT_STREQ(text, row.text) << row.selector;
    }
    p.ratings[RATING_HANDEDNESS] = 0;
    char text[8];
    PLAYER_ratingtext(&p, 0, text, sizeof(text), RATING_HANDEDNESS);
    EXPECT_STREQ(text, "L");
    PlayerEntry top = uniformplayer(POS_HB, 255);
    PLAYER_ratingtext(&top, 0, text, sizeof(text), RATING_POSITION);   // clamped 255 shows 100
    EXPECT_STREQ(text, "100");
    char tiny[3];
    PLAYER_ratingtext(&p, 0, tiny, sizeof(tiny), RATING_WEIGHT);        // cut, never overrun
    EXPECT_STREQ(tiny, "20");
}

TEST(RatingsTest, SalaryValue)
{
    struct Row {
        int position;
        int value;       // every rating
        int yearspro;
        int expected;
    };
    const Row rows[] = {
        {POS_QB, 0, 0, 20},      // rating at or below the minimum: the minimum
        {POS_QB, 0, 5, 20},
        {POS_P, 0, 1, 8},
        // QB all 255 (halves 127): average 254, a = 294, e = 274, h = 235, d = 5000:
        // q1 = 5000 x 274 x 274 / 55225 = 6797; (6797 + 1000) x 1000 / 50000 = 155
        {POS_QB, 255, 1, 155},
        // TE, a linear curve: all 180 gives a = 256: q2 = 1750 * 241 / 240 = 1757; 2507 / 50 = 50
        {POS_TE, 180, 1, 50},
        {255, 200, 0, 5},        // no salary row (empty record): the rookie floor
        {255, 200, 2, 7},        // and the veteran floor
    };
    for (const Row& row : rows) {
        PlayerEntry p = uniformplayer(row.position, row.value);
        p.ratings[RATING_YEARSPRO] = uint8_t(row.yearspro);
        EXPECT_EQ(PLAYER_salaryvalue(p), row.expected) << row.position << " " << row.value;
    }
}

// A team whose depth chart puts one player at every place the team ratings read; each player's
// ratings are chosen so that his clamped rating at that depth position is `target`.
class TeamRatingsTest : public ::testing::Test {
protected:
    struct Place {
        int position, order;
    };
    static constexpr Place Places[] = {
        {POS_QB, 0}, {POS_HB, 0}, {POS_FB, 0}, {POS_WR, 0}, {POS_WR, 1}, {POS_WR, 2}, {POS_TE, 0},
        {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0},
        {POS_LE, 0}, {POS_RE, 0}, {POS_DT, 0}, {POS_DT, 1}, {POS_LOLB, 0}, {POS_LILB, 0},
        {POS_RILB, 0}, {POS_ROLB, 0}, {POS_LCB, 0}, {POS_RCB, 0}, {POS_FS, 0}, {POS_SS, 0},
        {POS_K, 0}, {POS_P, 0}, {POS_KR, 0}, {POS_KR, 1}, {POS_PR, 0}};

    void SetUp() override
    {
        team = std::make_unique<TeamRecord>();
        *team = {};
        int first = 0;
        for (int p = 0; p < DEPTH_POSITIONS; p++) {
            team->depth.first[p] = uint8_t(first);
            first += DEPTH_poscount(p);
        }
        std::fill(std::begin(team->depth.entries), std::end(team->depth.entries), DEPTH_EMPTY);
        std::fill(std::begin(team->ids), std::end(team->ids), PLAYERID_NONE);
        for (int slot = 0; slot < int(std::size(Places)); slot++) {
            const Place& place = Places[slot];
            team->depth.entries[team->depth.first[place.position] + place.order] = uint8_t(slot);
            team->ids[slot] = uint16_t(slot);
        }
    }

    // Gives the player in `slot` ratings (one value for all, another for awareness) whose clamped
    // rating at his depth position is the smallest one reachable at or above `target`; returns it.
    int rate(int slot, int target)
    {
        int position = Places[slot].position;
        int best = 256;
        for (int base = 0; base < 256; base++)
            for (int awareness = 0; awareness < 256; awareness++) {
                PlayerEntry p = uniformplayer(position < 23 ? position : POS_WR, base);
                p.ratings[RATING_AWARENESS] = uint8_t(awareness);
                int rating = PLAYER_ratingclamped(&p, 0, position, RATING_POSITION);
                if (rating >= target && rating < best) {
                    best = rating;
                    team->players[slot] = p;
                }
            }
        return best;
    }

    // Targets 96, 160 and 224 are reachable exactly at every depth position.
    void rateexact(int slot, int target) { ASSERT_EQ(rate(slot, target), target) << slot; }

    void rateall(int target)
    {
        for (int slot = 0; slot < int(std::size(Places)); slot++)
            if (target == 223)
                rate(slot, target);   // 223 where reachable, else the next rating above
            else
                rateexact(slot, target);
    }

    int slotof(int position, int order)
    {
        for (int slot = 0; slot < int(std::size(Places)); slot++)
            if (Places[slot].position == position && Places[slot].order == order)
                return slot;
        return -1;
    }

    std::unique_ptr<TeamRecord> team;
};

TEST_F(TeamRatingsTest, AllAt96ScoreZeroAndAllAt223ScoreHundred)
{
    rateall(96);
    EXPECT_EQ(TEAM_offrating(*team), 0);
    EXPECT_EQ(TEAM_defrating(*team, false), 0);
    EXPECT_EQ(TEAM_defrating(*team, true), 0);
    EXPECT_EQ(TEAM_strating(*team), 0);
    EXPECT_EQ(TEAM_overall(*team, false), 0);
    rateall(223);
    EXPECT_EQ(TEAM_offrating(*team), 100);
    EXPECT_EQ(TEAM_defrating(*team, false), 100);
    EXPECT_EQ(TEAM_strating(*team), 100);
    EXPECT_EQ(TEAM_overall(*team, true), 100);
    rateall(160);  // 64 x 200 / 253 = 50.6
    EXPECT_EQ(TEAM_offrating(*team), 50);
    EXPECT_EQ(TEAM_defrating(*team, false), 50);
    EXPECT_EQ(TEAM_strating(*team), 50);
}

TEST_F(TeamRatingsTest, WeightsAndTheSingleTackleFlag)
{
    // Everybody 224 (128 above the bottom of the scale) but the players named.
    rateall(224);
    EXPECT_EQ(TEAM_offrating(*team), 100);
    rateexact(slotof(POS_QB, 0), 96);   // weight 5 of 26
    EXPECT_EQ(TEAM_offrating(*team), (21 * 128) * 200 / (253 * 26));
    rateexact(slotof(POS_QB, 0), 224);
    rateexact(slotof(POS_WR, 2), 96);   // the third receiver weighs 1
    EXPECT_EQ(TEAM_offrating(*team), (25 * 128) * 200 / (253 * 26));
    rateexact(slotof(POS_WR, 2), 160);
    EXPECT_EQ(TEAM_offrating(*team), (25 * 128 + 64) * 200 / (253 * 26));

    // The second tackle counts only without the flag; the right inside linebacker only with it.
    rateexact(slotof(POS_DT, 1), 96);
    EXPECT_EQ(TEAM_defrating(*team, false), (10 * 128) * 200 / (253 * 11));
    EXPECT_EQ(TEAM_defrating(*team, true), 100);
    rateexact(slotof(POS_RILB, 0), 96);
    EXPECT_EQ(TEAM_defrating(*team, true), (10 * 128) * 200 / (253 * 11));
    EXPECT_EQ(TEAM_defrating(*team, false), (10 * 128) * 200 / (253 * 11));

    rateexact(slotof(POS_KR, 1), 96);   // one of five special-teams players
    EXPECT_EQ(TEAM_strating(*team), (4 * 128) * 200 / (253 * 5));
    EXPECT_EQ(TEAM_overall(*team, true),
              TEAM_overallof(TEAM_offrating(*team), TEAM_defrating(*team, true), TEAM_strating(*team)));
}

TEST_F(TeamRatingsTest, EmptyDepthEntriesNeverNameAPlayer)
{
    rateall(224);
    // Every record in slots without an id is all 255 (as the league array leaves unused records).
    for (int slot = int(std::size(Places)); slot < ROSTER_SLOTS; slot++)
        team->players[slot] = uniformplayer(POS_QB, 255);
    int qb = team->depth.first[POS_QB];
    const int expected = (21 * 224 - 96 * 26) * 200 / (253 * 26);   // the quarterback counts 0

    team->depth.entries[qb] = DEPTH_EMPTY;
    EXPECT_EQ(TEAM_offrating(*team), expected);
    team->depth.entries[qb] = 50;          // a slot with no player
    EXPECT_EQ(TEAM_offrating(*team), expected);
    team->depth.entries[qb] = DEPTH_EMPTY;
    team->depth.entries[qb + 1] = 0;       // a backup fills in from the next entry
    EXPECT_EQ(TEAM_offrating(*team), 100);
    team->depth.first[POS_QB] = 200;       // a damaged first-entry index
    EXPECT_EQ(TEAM_offrating(*team), expected);
}

TEST(TeamOverallTest, WorkedValues)
{
    struct Row {
        int offence, defence, special, overall;
    };
    const Row rows[] = {{70, 70, 71, 70}, {70, 70, 74, 71}, {70, 70, 73, 70}, {0, 0, 0, 0}, {100, 100, 100, 100}};
    for (const Row& row : rows)
        EXPECT_EQ(TEAM_overallof(row.offence, row.defence, row.special), row.overall)
            << row.offence << " " << row.defence << " " << row.special;
}

} // namespace
