/*
 * Turns a player's experience into changes of his ratings. The curve tables give a cumulative
 * percentage per year, progress splits the span from his start to his present experience into
 * growth, prime and decline, scales each part by the development code and shares the result over
 * the ratings by class, variant and phase. The other half works out codes: starting codes come
 * from the phase or the overall rating, season codes from a league scale kept in a static table.
 * That table must be filled by DEV_performancescale before DEV_performancecode has anything to
 * measure against.
 */
#include "modes/development.h"

#include <algorithm>
#include <cstring>

#include "engine/random.h"
#include "league/players.h"
#include "league/ratings.h"
#include "league/seasonstats.h"
#include "modes/contracts.h"
#include "modes/franchise.h"

// Years of growth and of prime by profile.
static const uint8_t GROWTHYEARS[DEV_PROFILES] = {2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
// Growth and prime together last 12, 11, 10 or 9 years, by profile modulo 4, so profile 5 (3 + 8)
// starts to decline after 11 years.
static const uint8_t PRIMEYEARS[DEV_PROFILES] = {10, 9, 8, 7, 9, 8, 7, 6, 8, 7, 6, 5, 7, 6, 5, 4, 6, 5, 4, 3};

// Cumulative percent change of the rating total after 1..14 years.
static const int8_t CURVES[DEV_PROFILES][DEV_CURVEYEARS] = {
    {14, 27, 28, 28, 28, 29, 29, 30, 30, 30, 31, 31, 30, 28},
    {14, 27, 28, 28, 29, 29, 30, 30, 30, 31, 31, 30, 29, 26},
    {14, 27, 28, 28, 29, 29, 30, 30, 31, 31, 30, 29, 28, 26},
    {14, 27, 28, 28, 29, 29, 30, 30, 31, 30, 29, 28, 27, 25},
    {10, 18, 27, 28, 28, 29, 29, 30, 30, 30, 31, 31, 30, 28},
    {10, 18, 27, 28, 28, 29, 29, 30, 30, 31, 31, 30, 29, 26},
    {10, 18, 27, 28, 28, 29, 29, 30, 30, 31, 30, 29, 28, 26},
    {10, 18, 27, 28, 28, 29, 30, 30, 31, 30, 29, 28, 27, 25},
    {7, 14, 21, 27, 28, 28, 29, 29, 30, 30, 31, 31, 30, 28},
    {7, 14, 21, 27, 28, 28, 29, 29, 30, 30, 31, 30, 29, 26},
    {7, 14, 21, 27, 28, 28, 29, 29, 30, 30, 29, 28, 27, 26},
    {7, 14, 21, 27, 28, 29, 29, 30, 30, 29, 28, 27, 26, 25},
    {6, 11, 17, 22, 27, 28, 28, 29, 29, 30, 30, 31, 30, 28},
    {6, 11, 17, 22, 27, 28, 28, 29, 29, 30, 30, 29, 28, 26},
    {6, 11, 17, 22, 27, 28, 29, 29, 30, 30, 29, 28, 27, 26},
    {6, 11, 17, 22, 27, 28, 29, 30, 31, 30, 29, 28, 27, 25},
    {5, 10, 14, 18, 23, 27, 28, 28, 29, 30, 30, 31, 30, 28},
    {5, 10, 14, 18, 23, 27, 28, 29, 29, 30, 31, 30, 29, 26},
    {5, 10, 14, 18, 23, 27, 28, 29, 29, 30, 29, 28, 27, 26},
    {5, 10, 14, 18, 23, 27, 28, 29, 30, 29, 28, 27, 26, 25},
};

// How a change of the rating total is shared out over ratings 2..18, by class and variant; the
// phase changes only rating 15's weight (developing, prime, declining).
struct WeightRow {
    int8_t w[DEV_RATINGS];   // rating 15's entry is taken from r15
    int8_t r15[3];
};
// Marks a variant the class does not have. DEV_variant looks for the negative first weight and
// falls back to variant 0, which is present for every class.
static constexpr WeightRow NOVARIANT = {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1}};
// Each weight is the percentage of the total change that goes to one rating. Column 0 is rating 2.
static const WeightRow WEIGHTS[POS_CLASSES][3] = {
    {{{6, 10, 1, 1, 14, 2, 10, 3, 12, 0, 0, 10, 1, 0, 0, 0, 12}, {10, 5, 4}},
     {{5, 5, 1, 1, 17, 2, 8, 3, 15, 0, 0, 7, 1, 0, 0, 0, 14}, {10, 5, 4}},
     {{7, 15, 2, 2, 13, 2, 12, 1, 9, 0, 0, 14, 1, 0, 0, 0, 11}, {10, 5, 4}}},
    {{{10, 10, 1, 1, 15, 12, 15, 0, 0, 0, 0, 12, 1, 0, 5, 5, 15}, {10, 5, 4}},
     {{12, 6, 1, 1, 15, 8, 15, 0, 0, 0, 0, 15, 1, 0, 5, 5, 11}, {10, 5, 4}},
     {{6, 13, 2, 2, 15, 12, 15, 0, 0, 0, 0, 12, 1, 0, 5, 5, 11}, {10, 5, 4}}},
    {{{12, 10, 1, 1, 15, 15, 20, 0, 0, 0, 0, 12, 1, 0, 6, 6, 7}, {8, 5, 4}},
     {{15, 5, 1, 1, 15, 5, 10, 0, 0, 0, 0, 9, 1, 0, 20, 20, 7}, {8, 5, 4}},
     {{12, 15, 1, 1, 15, 15, 20, 0, 0, 0, 0, 12, 1, 0, 6, 6, 7}, {8, 5, 4}}},
    {{{10, 12, 2, 1, 15, 12, 10, 0, 0, 0, 0, 10, 0, 0, 1, 10, 15}, {10, 5, 5}},
     {{10, 12, 1, 1, 20, 16, 12, 0, 0, 0, 0, 13, 0, 0, 1, 10, 11}, {10, 5, 5}},
     {{10, 18, 4, 2, 14, 10, 10, 0, 0, 0, 0, 10, 0, 0, 1, 10, 13}, {10, 5, 5}}},
    {{{12, 10, 2, 1, 15, 15, 15, 0, 0, 0, 0, 10, 1, 0, 12, 12, 6}, {8, 5, 4}}, NOVARIANT, NOVARIANT},
    {{{15, 15, 2, 1, 20, 1, 1, 1, 1, 0, 0, 1, 1, 0, 15, 15, 6}, {8, 5, 4}}, NOVARIANT, NOVARIANT},
    {{{12, 10, 1, 1, 15, 4, 6, 0, 0, 0, 0, 4, 14, 0, 0, 0, 10}, {10, 5, 5}},
     {{12, 10, 1, 1, 17, 4, 6, 0, 0, 0, 0, 4, 18, 0, 0, 0, 8}, {10, 5, 5}},
     {{16, 12, 2, 1, 11, 4, 6, 0, 0, 0, 0, 4, 14, 0, 0, 0, 10}, {10, 5, 5}}},
    {{{15, 10, 1, 1, 15, 5, 5, 0, 0, 0, 0, 3, 25, 0, 0, 0, 10}, {10, 5, 5}}, NOVARIANT, NOVARIANT},
    {{{12, 16, 2, 3, 20, 13, 10, 0, 0, 0, 0, 5, 10, 0, 1, 1, 10}, {10, 5, 5}}, NOVARIANT, NOVARIANT},
    {{{1, 15, 1, 1, 15, 2, 5, 0, 0, 5, 12, 1, 1, 0, 1, 1, 6}, {8, 5, 4}}, NOVARIANT, NOVARIANT},
    {{{1, 15, 1, 1, 15, 2, 5, 0, 0, 5, 18, 1, 1, 0, 1, 1, 6}, {8, 5, 4}}, NOVARIANT, NOVARIANT},
};
// Columns start at rating 2, so rating 15 sits in column 13. Its entry in w is 0 in the filled
// rows and is not read; DEV_weight takes r15 for it.
static constexpr int R15 = 15 - 2;

// Profile bytes come straight from player records, so an out-of-range one is mapped to profile 0
// before it can index a table.
static int profileof(int profile) { return profile >= 0 && profile < DEV_PROFILES ? profile : 0; }

int DEV_growthyears(int profile) { return GROWTHYEARS[profileof(profile)]; }
int DEV_primeyears(int profile) { return PRIMEYEARS[profileof(profile)]; }

// Profile 0 has 2 growth years and 10 prime years: experience 0 and 1 is developing, 2 to 11 is
// prime, 12 and later is declining.
int DEV_phaseof(int profile, int e)
{
    int t0 = DEV_growthyears(profile), t1 = DEV_primeyears(profile);
    return e < t0 ? DEVPHASE_DEVELOPING : e < t0 + t1 ? DEVPHASE_PRIME : DEVPHASE_DECLINING;
}

int DEV_phase(const PlayerEntry& player) { return DEV_phaseof(player.careercurve, player.ratings[RATING_YEARSPRO]); }

int DEV_curve(int profile, int k)
{
    const int8_t* v = CURVES[profileof(profile)];
    if (k <= 0)
        return 0;
    if (k <= DEV_CURVEYEARS)
        return v[k - 1];
    // Past the table the last yearly step repeats. Profile 0 ends 30, 28, so year 16 gives 28 - 2
    // * 2 = 24.
    return v[13] + (v[13] - v[12]) * (k - DEV_CURVEYEARS);
}

int DEV_weight(int cls, int variant, int phase, int i)
{
    // Bad arguments give the same -1 as an absent variant; progress skips weights of 0 or less, so
    // neither moves a rating.
    if (cls < 0 || cls >= POS_CLASSES || variant < 0 || variant > 2 || phase < 0 || phase > 2 || i < 0 || i >= DEV_RATINGS)
        return -1;
    const WeightRow& row = WEIGHTS[cls][variant];
    return i == R15 ? row.r15[phase] : row.w[i];
}

int DEV_variant(const PlayerEntry& player)
{
    int code = player.appearance;
    int position = PLAYER_poscode(player);
    // The last decimal digit of the code is the variant and the rest must equal the group code of
    // his position. A code of 12 at a position whose group code is 10 gives variant 2; at another
    // position it gives 0.
    int variant = POS_groupcode(position) == code - code % 10 ? code % 10 : 0;
    int cls = POS_class(position);
    // The range tests must come before the table lookup, since a last digit can be as high as 9
    // and the class can be negative.
    if (variant > 2 || cls < 0 || WEIGHTS[cls][variant].w[0] < 0)
        return 0;
    return variant;
}

// The code is first turned into a whole percentage, rounded down, and then into 16.16. Code 31
// gives 32 * 100 / 64 = 50 percent, or 32768; code 63 gives 100 percent, or 65536; code 0 gives 1
// percent.
int64_t DEV_fraction(int code) { return ((int64_t(code + 1) * 100 / 64) << 16) / 100; }

// Without a franchise the season counts as 0, which leaves experience and age as recorded for
// ordinary players.
static int seasonindex()
{
    const FranchiseRec* rec = FRAN_get();
    return rec ? std::clamp<int>(rec->season, 0, FRAN_SEASONS - 1) : 0;
}

static int experienceat(int s, uint16_t id, const PlayerEntry& player)
{
    // Three kinds of id count from different starts. Ordinary players add the season to the
    // recorded years, created players count from the season in their record, and prospects from
    // their class: class index 2 in season 4 gives 4 - 2 - 1 = 1 year.
    int e;
    if (id >= PLAYERID_PROSPECTFIRST && id <= PLAYERID_PROSPECTLAST)
        e = s - (id - PLAYERID_PROSPECTFIRST) / 200 - 1;
    else if (id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST)
        e = s + player.ratings[RATING_YEARSPRO] - player.season;
    else
        e = s + player.ratings[RATING_YEARSPRO];
    // A prospect or created player filled before he enters the league counts as a rookie.
    return std::clamp(e, 0, 255);
}

int FRAN_playerexperience(uint16_t id, const PlayerEntry& player) { return experienceat(seasonindex(), id, player); }

int FRAN_playerage(uint16_t id, const PlayerEntry& player)
{
    // There is no extra year off for prospects here, unlike experience: a prospect has his
    // recorded age in the season whose index equals his class index. Recorded as 21 in class 2, he
    // is 22 in season 3.
    int s = seasonindex();
    int age;
    if (id >= PLAYERID_PROSPECTFIRST && id <= PLAYERID_PROSPECTLAST)
        age = s + player.age - (id - PLAYERID_PROSPECTFIRST) / 200;
    else if (id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST)
        age = s + player.age - player.season;
    else
        age = s + player.age;
    return std::clamp(age, 0, 255);
}

int DEV_overall(const PlayerEntry& player) { return PLAYER_rating(&player, 0, RATING_POSITION); }

// p percent of a 16.16 value.
static int64_t percentof(int64_t value, int64_t p) { return (value * ((p << 16) / 100)) >> 16; }

// The progression with the season index given (projections look years ahead).
static void progress(PlayerEntry& player, int code, int s)
{
    int cls = POS_class(PLAYER_poscode(player));
    if (cls < 0)
        return;
    int profile = profileof(player.careercurve);
    int t0 = DEV_growthyears(profile), t1 = DEV_primeyears(profile);
    // The record must already hold the experience of season s, because the whole change from
    // season 0 is worked out from it and added to the ratings passed in.
    int e = player.ratings[RATING_YEARSPRO];
    int u = player.unnamed40;
    int variant = DEV_variant(player);
    int phase = DEV_phaseof(profile, e);
    int64_t f = DEV_fraction(std::clamp(code, 0, 63));
    int64_t sum = 0;
    // The total is taken before any rating is written; the curve's percentages all refer to this
    // starting sum.
    for (int i = 0; i < DEV_RATINGS; i++)
        sum += player.ratings[2 + i];
    int64_t S = sum << 16;
    // Experience at season 0, where the ratings passed in are taken to stand. With 5 years in
    // season 2 the curve is followed from year 3; someone who entered later starts at year 0.
    int y0 = std::max(0, e - s);
    auto V = [profile](int k) { return DEV_curve(profile, k); };
    int64_t W = 0;
    // Growth part. For profile 0 going from year 0 to 3 with a total of 1000 and code 31, it gives
    // 27 percent halved, about 135 points; the prime part below adds 1 percent halved, about 5.
    if (y0 < t0)
        W += (percentof(S, V(std::min(t0, e)) - V(y0)) * f) >> 16;
    if (t0 < e && y0 < t0 + t1) {
        int a = y0 > t0 ? V(y0) : V(t0);
        int b = t0 + t1 < e ? V(t0 + t1) : V(e);
        W += (percentof(S, b - a) * f) >> 16;
    }
    // In decline the fraction is turned round, so a high code loses less: code 63 leaves a factor
    // of 0 and no loss, code 31 takes half of the curve's drop.
    if (t0 + t1 < e) {
        int a = y0 > t0 + t1 ? V(y0) : V(t0 + t1);
        W += (percentof(S, V(e) - a) * ((int64_t(1) << 16) - f)) >> 16;
    }
    if (W == 0)
        return;
    // The byte unnamed40 scales the whole change as a percentage, growth and decline alike.
    int64_t A = percentof(W, u);
    // The phase at the end of the span picks the weights for the whole change, including parts
    // earned in earlier phases.
    for (int i = 0; i < DEV_RATINGS; i++) {
        int w = DEV_weight(cls, variant, phase, i);
        if (w <= 0)
            continue;
        // The shift drops the fraction downwards, so small losses count in full and small gains
        // vanish: with weight 6 a change of -10 points gives -0.6 and costs 1, while +10 gives 0.
        int64_t change = percentof(A, w) >> 16;
        player.ratings[2 + i] = uint8_t(std::clamp<int64_t>(player.ratings[2 + i] + change, 0, 255));
    }
}

// Adds the full change since season 0, not one year's step, so it belongs on starting ratings and
// must run once per record; a second call adds the change again.
void DEV_applyprogression(PlayerEntry& player, int code) { progress(player, code, seasonindex()); }

// Experience and season move on by the same n, which keeps the starting year e - s unchanged and
// only lengthens the span. Years pro and age are put back afterwards, so the caller keeps the
// raised ratings with the present experience.
void DEV_projectyears(PlayerEntry& player, int code, int n)
{
    int e = player.ratings[RATING_YEARSPRO], age = player.age;
    player.ratings[RATING_YEARSPRO] = uint8_t(std::clamp(e + n, 0, 255));
    player.age = uint8_t(std::clamp(age + n, 0, 255));
    progress(player, code, seasonindex() + n);
    player.ratings[RATING_YEARSPRO] = uint8_t(e);
    player.age = uint8_t(age);
}

void DEV_projectrookies(int, TeamRecord& team)
{
    // Relies on a packed roster, since the first empty slot ends the walk. Players past their
    // growth years are left alone; the others are taken to the end of growth at code 31, half of
    // the curve.
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
        PlayerEntry& p = team.players[s];
        int t0 = DEV_growthyears(p.careercurve);
        int e = p.ratings[RATING_YEARSPRO];
        if (e < t0)
            DEV_projectyears(p, 31, t0 - e);
    }
}

// Spreads an overall of 0..255 over codes 0..63: 255 gives 63, 128 gives 31, and anything below 8
// gives 0 instead of -1 or less.
static int ratedcode(const PlayerEntry& player) { return std::max(0, DEV_overall(player) * 64 / 255 - 1); }

int DEV_initialcode(const PlayerEntry& player)
{
    if (DEV_phase(player) == DEVPHASE_DEVELOPING)
        return 31;
    return ratedcode(player) & 0x3F;
}

int DEV_initialfacode(const PlayerEntry& player)
{
    if (DEV_phase(player) == DEVPHASE_DEVELOPING) {
        uint32_t v;
        // Draws below 16 are thrown away and drawn again, so the number of random values used
        // varies from call to call.
        do
            v = RAND_range(1, 32, RAND_HERE);
        while (v < 16);
        return int(v);
    }
    // Free agents past their growth years start at three quarters of the rated code: 63 becomes
    // 47.
    return ratedcode(player) * 75 / 100;
}

bool DEV_isregular(uint16_t id, int cls)
{
    struct Threshold {
        int category, minimum;
    };
    static const Threshold REGULAR[POS_CLASSES] = {{3, 80}, {9, 60}, {9, 60}, {13, 30}, {13, 20}, {0, 4},
                                                   {0, 4},  {0, 4},  {0, 4},  {32, 10}, {35, 15}};
    // POS_class can give a negative class, so this must come before the table is indexed.
    if (cls < 0 || cls >= POS_CLASSES)
        return false;
    return STAT_get(id, REGULAR[cls].category) >= REGULAR[cls].minimum;
}

// The league performance scale: per class and measure, the bottom regular's value and a 64th of
// the range up to the top regular (16.16).
struct ScaleEntry {
    bool valid;
    int64_t base, step;
};
// Shared between the functions below. Until it is filled the entries are invalid, and
// DEV_performancecode then returns 16 for everyone.
static ScaleEntry scale[POS_CLASSES][STAT_CLASSCATEGORIES];

void DEV_performancescale()
{
    // Measures without a regular are skipped further down, so stale entries would survive without
    // this reset.
    DEV_freescale();
    static uint16_t order[LEAGUE_PLAYERS];
    // Indexed by player id, not by rank. Only the ids listed in order for the current measure hold
    // current values.
    static int64_t values[LEAGUE_PLAYERS];
    for (int cls = 0; cls < POS_CLASSES; cls++) {
        int count = 0;
        const StatMeasure* measures = STAT_classmeasures(cls, &count);
        for (int k = 0; k < count; k++) {
            int listed = 0;
            for (uint16_t id = 0; id < LEAGUE_PLAYERS; id++) {
                int64_t v = STAT_normalised(id, measures[k]);
                // A value of 0 is treated as no record and kept out of the ranking.
                if (v != 0) {
                    order[listed] = id;
                    values[id] = v;
                    listed++;
                }
            }
            // Best first; ties by id so that the scale does not depend on the sort.
            std::sort(order, order + listed, [](uint16_t a, uint16_t b) {
                return values[a] != values[b] ? values[a] > values[b] : a < b;
            });
            // The ends close in on the highest and the lowest regular, so a part-time player with
            // a freak value does not stretch the scale.
            int top = 0, bottom = listed - 1;
            while (top < listed && !DEV_isregular(order[top], cls))
                top++;
            while (bottom >= 0 && !DEV_isregular(order[bottom], cls))
                bottom--;
            if (top >= listed || bottom < 0)
                continue;
            ScaleEntry& e = scale[cls][k];
            e.valid = true;
            e.base = values[order[bottom]];
            // With a single regular both ends are the same man and the step is 0; the entry stays
            // valid and DEV_performancecode gives it a contribution of 0.
            e.step = (values[order[top]] - e.base) / 64;
        }
    }
}

void DEV_freescale()
{
    for (auto& row : scale)
        for (ScaleEntry& e : row)
            e = ScaleEntry{};
}

// Averages the player's place on the 64-step scale over the valid measures of his class and turns
// it into a code from 16 to 63.
int DEV_performancecode(int, int, uint16_t id, const PlayerEntry& player)
{
    int cls = POS_class(PLAYER_poscode(player));
    int count = 0;
    const StatMeasure* measures = STAT_classmeasures(cls, &count);
    int64_t sum = 0;
    int valid = 0;
    for (int k = 0; k < count; k++) {
        const ScaleEntry& e = scale[cls][k];
        if (!e.valid)
            continue;
        valid++;
        int64_t v = STAT_normalised(id, measures[k]);
        // The step loses 8 bits before the division and the quotient gains them after, which keeps
        // 8 fractional bits. With base 10, step 0.5 and value 26 the result is 32.0. Steps under
        // 256 would become a divisor of 0, so they count as 0.
        int64_t contribution = v < e.base || e.step < 256 ? 0 : ((v - e.base) / (e.step >> 8)) << 8;
        // The scale runs from low to high values, so it is turned over where less is better; a
        // value below the base then earns the full 64.
        if (STAT_lessisbetter(measures[k]))
            contribution = (int64_t(64) << 16) - contribution;
        sum += contribution;
    }
    // Rounds to the nearest whole step and takes one off, so a mean of 64 gives code 63 and a mean
    // of 32 gives 31.
    int64_t code = valid == 0 ? 16 : ((sum / valid + 0x8000) >> 16) - 1;
    // A player who is not a regular stops at 44, however good his averages are.
    if (!DEV_isregular(id, cls))
        code = std::min<int64_t>(code, 44);
    return int(std::clamp<int64_t>(code, 16, 63));
}

void FRAN_lastseasonroster(int t, const uint16_t* ids, PlayerEntry* records)
{
    FranchiseRec* rec = FRAN_get();
    const uint8_t* block = FRAN_getplayerbytes();
    // Season 0 has no season before it; records is then left untouched.
    if (!rec || !block || t < 0 || t >= FRAN_TEAMS || rec->season == 0)
        return;
    static uint32_t saved[ROSTER_SLOTS];
    // Last season's codes are put into the live contract words for a moment, so every word is
    // saved first and written back at the end.
    for (int s = 0; s < ROSTER_SLOTS; s++) {
        saved[s] = rec->contracts[t][s];
        FRAN_setcontractcode(t, s, block[t * ROSTER_SLOTS + s]);
    }
    // Experience and age are worked out from rec->season, so stepping it back makes anything asked
    // for in the loop a year younger. Nothing may return before it is stepped forward again.
    rec->season--;
    for (int s = 0; s < ROSTER_SLOTS; s++) {
        // Empty slots get a cleared record with the empty jersey mark, as there is no player to
        // fetch.
        if (ids[s] == PLAYERID_NONE) {
            records[s] = PlayerEntry{};
            records[s].jersey = JERSEY_EMPTY;
            continue;
        }
        records[s] = *ROST_player(ids[s]);
        FRAN_setcontractinfo(uint8_t(t), uint8_t(s), ids[s], records[s]);
    }
    rec->season++;
    for (int s = 0; s < ROSTER_SLOTS; s++)
        rec->contracts[t][s] = saved[s];
}
