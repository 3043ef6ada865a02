/*
 * Turns a player's stored ratings into position ratings, display text, salary values and team
 * ratings. PLAYER_positionrating is the core: it takes a weighted average chosen by position and
 * maps it onto a common scale, which lets different positions be compared. The other player
 * functions fetch, clamp or print that value or a stored rating, and the salary curve is driven by
 * it. Team ratings walk the depth chart, rate each listed player at the position he fills and
 * average the results. The code keeps no state beyond constant tables.
 */
#include "league/ratings.h"

#include <cstdio>

namespace {

// One term of a position's weighted sum: the rating, its multiplier, and whether the rating is
// halved (shifted right by one) before it is added.
struct RatingTerm {
    uint8_t rating;
    uint8_t weight;
    bool half;
};

// The divisor equals the sum of the weights, with a halved term counting half, so the result is a
// true average. For QB that is 0.5 + 0.5 + 1 + 2 + 1 + 3 + 3 = 11. A change to any weight needs a
// matching divisor, and count must equal the number of terms filled in.
struct PositionFormula {
    uint8_t count;
    uint8_t divisor;
    RatingTerm terms[10];
};

constexpr uint8_t STR = RATING_STRENGTH, AGI = RATING_AGILITY, SPD = RATING_TOPSPEED,
                  ACC = RATING_ACCELERATION, AWR = RATING_AWARENESS, CTH = RATING_CATCHING,
                  CAR = RATING_CARRYING, THP = RATING_THROWPOWER, THA = RATING_THROWACCURACY,
                  KPW = RATING_KICKPOWER, KAC = RATING_KICKACCURACY, BTK = RATING_BREAKTACKLE,
                  TAK = RATING_TACKLE, PBK = RATING_PASSBLOCK, RBK = RATING_RUNBLOCK;

constexpr PositionFormula QB = {7, 11, {{ACC, 1, true}, {AGI, 1, true}, {SPD, 1, false}, {AWR, 2, false},
                                        {BTK, 1, false}, {THP, 3, false}, {THA, 3, false}}};
constexpr PositionFormula HB = {9, 10, {{STR, 1, true}, {ACC, 1, false}, {AGI, 1, false}, {SPD, 2, false},
                                        {CTH, 1, false}, {CAR, 1, false}, {AWR, 1, false}, {BTK, 2, false},
                                        {PBK, 1, true}}};
constexpr PositionFormula FB = {10, 12, {{STR, 1, false}, {ACC, 1, true}, {AGI, 1, false}, {SPD, 1, false},
                                         {CTH, 1, false}, {CAR, 1, false}, {AWR, 2, false}, {BTK, 2, false},
                                         {PBK, 1, true}, {RBK, 2, false}}};
constexpr PositionFormula WR = {7, 10, {{STR, 1, false}, {ACC, 1, false}, {AGI, 1, false}, {SPD, 2, false},
                                        {AWR, 1, false}, {BTK, 1, false}, {CTH, 3, false}}};
constexpr PositionFormula TE = {9, 10, {{STR, 1, false}, {ACC, 1, true}, {AGI, 1, true}, {SPD, 1, false},
                                        {AWR, 1, false}, {BTK, 1, false}, {CTH, 2, false}, {PBK, 1, false},
                                        {RBK, 2, false}}};
constexpr PositionFormula OL = {7, 13, {{ACC, 1, false}, {AGI, 1, false}, {SPD, 1, false}, {AWR, 2, false},
                                        {STR, 2, false}, {PBK, 3, false}, {RBK, 3, false}}};
constexpr PositionFormula DE = {6, 6, {{ACC, 1, false}, {AGI, 1, false}, {SPD, 1, false}, {STR, 1, false},
                                       {AWR, 1, false}, {TAK, 1, false}}};
constexpr PositionFormula DT = {6, 9, {{ACC, 1, false}, {AGI, 1, false}, {SPD, 1, false}, {STR, 2, false},
                                       {AWR, 2, false}, {TAK, 2, false}}};
constexpr PositionFormula LB = {7, 10, {{ACC, 1, false}, {AGI, 1, false}, {SPD, 1, false}, {CTH, 1, false},
                                        {STR, 2, false}, {AWR, 2, false}, {TAK, 2, false}}};
constexpr PositionFormula DB = {7, 12, {{STR, 1, false}, {ACC, 1, false}, {AGI, 1, false}, {SPD, 3, false},
                                        {TAK, 1, false}, {CTH, 2, false}, {AWR, 3, false}}};
constexpr PositionFormula KP = {3, 5, {{KPW, 2, false}, {AWR, 1, false}, {KAC, 2, false}}};
constexpr PositionFormula KR = {7, 12, {{ACC, 2, false}, {AGI, 2, false}, {SPD, 3, false}, {AWR, 1, false},
                                        {BTK, 1, false}, {CTH, 1, false}, {CAR, 2, false}}};
constexpr PositionFormula PR = {7, 12, {{ACC, 3, false}, {AGI, 3, false}, {SPD, 1, false}, {AWR, 1, false},
                                        {BTK, 1, false}, {CTH, 1, false}, {CAR, 2, false}}};

// An average equal to low maps to 128 and one equal to high maps to 256. The two must differ,
// since their difference is a divisor.
struct PositionScale {
    const PositionFormula* formula;
    int16_t low, high;
};

// Indexed by depth position, so row order is significant. The last two rows rate kick and punt
// returners, which have no salary curve.
constexpr PositionScale Scales[DEPTH_POSITIONS] = {
    {&QB, 134, 226}, {&HB, 144, 230}, {&FB, 132, 180}, {&WR, 144, 230}, {&TE, 132, 180},
    {&OL, 148, 224}, {&OL, 148, 224}, {&OL, 148, 224}, {&OL, 148, 224}, {&OL, 148, 224},
    {&DE, 136, 210}, {&DE, 136, 210}, {&DT, 128, 218},
    {&LB, 128, 194}, {&LB, 128, 194}, {&LB, 128, 194}, {&LB, 128, 194},
    {&DB, 132, 218}, {&DB, 132, 218}, {&DB, 128, 210}, {&DB, 128, 210},
    {&KP, 152, 236}, {&KP, 152, 236}, {&KR, 128, 224}, {&PR, 128, 224}};

// Salary curve by position code: minimum, maximum, linear share in percent.
struct SalaryCurve {
    uint8_t minimum, maximum, linear;
};

// Tight ends and the four linebacker codes use a straight line; the other rows are purely
// quadratic, which keeps average players cheap and rewards the best.
constexpr SalaryCurve SalaryCurves[POSITION_CODES] = {
    {20, 120, 0}, {16, 66, 0}, {10, 22, 0}, {9, 70, 0}, {15, 50, 100},
    {16, 64, 0}, {16, 64, 0}, {16, 64, 0}, {16, 64, 0}, {16, 64, 0},
    {13, 64, 0}, {20, 64, 0}, {20, 76, 0},
    {14, 60, 100}, {14, 60, 100}, {14, 60, 100}, {14, 60, 100},
    {17, 65, 0}, {17, 65, 0}, {14, 60, 0}, {14, 60, 0},
    {9, 20, 0}, {8, 20, 0}};

int clamp255(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

// The stored rating of a selector 0..22 (rating 0 as pounds); 0 for any other selector.
int storedrating(const PlayerEntry& player, int selector)
{
    if (selector == RATING_WEIGHT)
        return player.ratings[RATING_WEIGHT] + 145;
    if (selector > 0 && selector < RATING_COUNT)
        return player.ratings[selector];
    return 0;
}

} // namespace

// The result is not clamped: a QB average of 0 gives -58, and an average at the high end gives
// 256. Callers that need a byte range clamp it themselves. An unknown position gives 0.
int PLAYER_positionrating(const PlayerEntry& player, int position)
{
    if (position < 0 || position >= DEPTH_POSITIONS)
        return 0;
    const PositionScale& scale = Scales[position];
    const PositionFormula& formula = *scale.formula;
    int sum = 0;
    for (int i = 0; i < formula.count; i++) {
        const RatingTerm& term = formula.terms[i];
        int r = player.ratings[term.rating];
        sum += term.weight * (term.half ? r >> 1 : r);
    }
    int average = sum / formula.divisor;
    // For averages of 0..255 the product stays between -19456 and 16256, so it fits 16 bits with
    // these scales; a much lower low or a larger factor could overflow. A QB average of 180 gives
    // 46 * 128 = 5888, then 5888 / 92 + 128 = 192.
    int16_t product = int16_t((average - scale.low) * 128);
    return product / (scale.high - scale.low) + 128;
}

// Rates the player at his own position and leaves that value unclamped; PLAYER_rating is the
// clamped form.
int PLAYER_ratingpos(const PlayerEntry* records, int index, int selector)
{
    const PlayerEntry& player = records[index];
    if (selector == RATING_POSITION)
        return PLAYER_positionrating(player, PLAYER_poscode(player));
    return storedrating(player, selector);
}

int PLAYER_rating(const PlayerEntry* records, int index, int selector)
{
    int value = PLAYER_ratingpos(records, index, selector);
    return selector == RATING_POSITION ? clamp255(value) : value;
}

// The caller names the position, so a player can be rated where the depth chart uses him, for
// example as a returner. The position is ignored for stored ratings.
int PLAYER_ratingclamped(const PlayerEntry* records, int index, int position, int selector)
{
    if (selector == RATING_POSITION)
        return clamp255(PLAYER_positionrating(records[index], position));
    return storedrating(records[index], selector);
}

void PLAYER_ratingtext(const PlayerEntry* records, int index, char* text, size_t size, int selector)
{
    if (!text || size == 0)
        return;
    int value = PLAYER_rating(records, index, selector);
    // Height is in inches, so 74 prints as 6'2". Ordinary ratings print as a percentage of 253:
    // 200 gives 79, and 253 through 255 all give 100.
    if (selector == RATING_WEIGHT || selector == RATING_YEARSPRO)
        std::snprintf(text, size, "%d", value);
    else if (selector == RATING_HEIGHT)
        std::snprintf(text, size, "%d'%d\"", value / 12, value % 12);
    else if (selector == RATING_HANDEDNESS)
        std::snprintf(text, size, "%s", value ? "R" : "L");
    else
        std::snprintf(text, size, "%d", value * 100 / 253);
}

int PLAYER_salaryvalue(const PlayerEntry& record)
{
    int floor = record.ratings[RATING_YEARSPRO] ? 7 : 5;
    int code = PLAYER_poscode(record);
    // Tested before the table lookup; a code without a curve earns just the floor.
    if (code >= POSITION_CODES)
        return floor;
    const SalaryCurve& curve = SalaryCurves[code];
    int a = PLAYER_positionrating(record, code);
    int value;
    // Also catches negative position ratings, which would become huge in the unsigned subtraction
    // below.
    if (a <= curve.minimum) {
        value = curve.minimum;
    } else {
        uint64_t e = uint64_t(a - curve.minimum);
        uint64_t h = uint64_t(255 - curve.minimum);
        // Amounts are carried at 50 times their size to keep fractions through the divisions; the
        // shares add up to 1000, hence the final 50000. For a left end rated 134, e is 121 and h
        // is 242, so q1 is 637 and the value is (637 + 650) / 50 = 25. A straight line would give
        // 38.
        uint64_t lo = 50u * curve.minimum;
        uint64_t d = 50u * curve.maximum - lo;
        uint64_t q1 = d * e * e / (h * h);
        uint64_t q2 = d * e / h;
        uint64_t w = curve.linear;
        value = int(((q1 + lo) * (1000 - 10 * w) + (q2 + lo) * 10 * w) / 50000);
    }
    if (value > 255)
        value = 255;
    return value < floor ? floor : value;
}

// ---------------------------------------------------------------------------------------------
// Team ratings

namespace {

struct DepthWeight {
    uint8_t position;
    uint8_t order;
    uint8_t weight;
};

// The weighted sums of one team rating.
struct RatingSum {
    int weighted = 0;
    int weights = 0;
};

// The depth player's rating at the position; an empty entry or a slot without a player counts 0.
void addplayer(RatingSum& sum, const TeamRecord& team, const DepthWeight& item)
{
    uint8_t slot = DEPTH_player(team, item.position, item.order);
    int rating = 0;
    // The slot is range-checked first so that an empty depth entry is not used as an index into
    // ids.
    if (slot < ROSTER_SLOTS && team.ids[slot] != PLAYERID_NONE)
        rating = PLAYER_ratingclamped(team.players, slot, item.position, RATING_POSITION);
    sum.weighted += item.weight * rating;
    // The weight counts even when nobody fills the spot, so a hole in the depth chart lowers the
    // team rating.
    sum.weights += item.weight;
}

// An average of 96 or less gives 0 and one of about 223 or more gives 100; 160 gives 64 * 200 /
// 253 = 50.
int teamvalue(const RatingSum& sum)
{
    if (sum.weights == 0)
        return 0;
    int value = (sum.weighted - 96 * sum.weights) * 200 / (253 * sum.weights);
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

// The weights total 26: quarterback and first halfback take 5 each, as much as the whole five-man
// line together.
constexpr DepthWeight Offence[] = {
    {POS_QB, 0, 5}, {POS_HB, 0, 5}, {POS_FB, 0, 2}, {POS_WR, 0, 3}, {POS_WR, 1, 3}, {POS_WR, 2, 1},
    {POS_TE, 0, 2}, {POS_LT, 0, 1}, {POS_LG, 0, 1}, {POS_C, 0, 1}, {POS_RG, 0, 1}, {POS_RT, 0, 1}};
constexpr DepthWeight Special[] = {
    {POS_K, 0, 1}, {POS_P, 0, 1}, {POS_KR, 0, 1}, {POS_KR, 1, 1}, {POS_PR, 0, 1}};

} // namespace

int TEAM_offrating(const TeamRecord& team)
{
    RatingSum sum;
    for (const DepthWeight& item : Offence)
        addplayer(sum, team, item);
    return teamvalue(sum);
}

// Either front rates eleven starters with equal weight: one tackle with both inside linebackers,
// or two tackles with the right inside linebacker left out. The loop relies on the codes from left
// end to strong safety being consecutive.
int TEAM_defrating(const TeamRecord& team, bool singletackle)
{
    RatingSum sum;
    for (int position = POS_LE; position <= POS_SS; position++) {
        int count = 1;
        if (position == POS_DT)
            count = singletackle ? 1 : 2;
        else if (position == POS_RILB)
            count = singletackle ? 1 : 0;
        for (int order = 0; order < count; order++)
            addplayer(sum, team, {uint8_t(position), uint8_t(order), 1});
    }
    return teamvalue(sum);
}

int TEAM_strating(const TeamRecord& team)
{
    RatingSum sum;
    for (const DepthWeight& item : Special)
        addplayer(sum, team, item);
    return teamvalue(sum);
}

int TEAM_overallof(int offence, int defence, int special)
{
    int d = 3 * offence + 3 * defence + special;
    // Rounds to the nearest whole number: 80, 70 and 60 give 510, which is 72 remainder 6, so 73.
    return d / 7 + (d % 7 > 3 ? 1 : 0);
}

int TEAM_overall(const TeamRecord& team, bool singletackle)
{
    return TEAM_overallof(TEAM_offrating(team), TEAM_defrating(team, singletackle), TEAM_strating(team));
}
