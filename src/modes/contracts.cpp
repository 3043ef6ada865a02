/*
 * Reads and writes the packed contract words of the franchise record and works out the money and
 * decisions that rest on them. Growth percentages turn first-season amounts into current ones, and
 * those feed values, limits and asking salaries. Before a player is valued, his record is filled
 * with experience, age and developed ratings, because the value, length and answer rules read
 * these. At season end the same steps run over all rosters and free agents to write new codes,
 * years and asking salaries.
 */
#include "modes/contracts.h"

#include <algorithm>
#include <cstdint>

#include "league/players.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/resign.h"

// Reference rating R and first-season base salary B by roster group.
static const uint8_t REFRATING[17] = {168, 175, 167, 179, 159, 168, 164, 157, 189, 192, 189, 182, 188, 189, 190, 208, 203};
// Indexed like REFRATING, so both must keep the same group order. A group 0 player rated 168 is
// worth 40 in the first season, or 2 million.
static const uint8_t BASESALARY[17] = {40, 23, 14, 26, 19, 32, 23, 26, 27, 31, 28, 25, 28, 23, 26, 11, 10};

// Desired contract length (fewest, most years) by age 20..39.
struct YearsRow {
    uint8_t lo, hi;
};
static YearsRow yearsbyage(int age)
{
    // Ages outside the table take its end rows: 18 counts as 20, 42 as 39.
    age = std::clamp(age, 20, 39);
    if (age <= 23) return {3, 5};
    if (age <= 26) return {3, 6};
    if (age == 27) return {1, 7};
    if (age <= 31) return {2, 7};
    if (age <= 35) return {1, 7};
    if (age <= 37) return {1, 4};
    return {1, 3};
}

// Discount D, years weight W and premium P of the offer answer by development phase.
struct AnswerRow {
    // All percentages: how far below the asking salary he still accepts, what each year beyond the
    // desired length adds to an offer's worth, and how far above the asking salary buys a length
    // he does not want.
    int discount, yearsweight, premium;
};
static const AnswerRow ANSWERROWS[3] = {{5, 0, 25}, {7, 3, 20}, {9, 5, 15}};

static FranchiseRec* rec() { return FRAN_get(); }
static bool slotok(int t, int s) { return t >= 0 && t < FRAN_TEAMS && s >= 0 && s < ROSTER_SLOTS; }

int CONTRACT_clampsalary(int salary) { return std::clamp(salary, 0, SALARY_LIMIT); }

ContractWord FRAN_contract(int t, int s) { return rec() && slotok(t, s) ? rec()->contracts[t][s] : 0; }

// Changes one field and keeps the rest of the word. The mask also cuts the value, so an oversized
// one cannot spill into the next field.
static void setfield(int t, int s, uint32_t mask, uint32_t value)
{
    if (!rec() || !slotok(t, s))
        return;
    ContractWord w = rec()->contracts[t][s];
    rec()->contracts[t][s] = (w & ~mask) | (value & mask);
}

void FRAN_setcontractcode(int t, int s, int v) { setfield(t, s, 0x3Fu, uint32_t(v)); }
// Clamped before packing: 1100 is stored as 1023, where the mask alone would leave 76.
void FRAN_setsalary(int t, int s, int v) { setfield(t, s, 0x3FFu << 6, uint32_t(CONTRACT_clampsalary(v)) << 6); }
// One year left is stored as 0; zero years become 15 in the four bits, which CONTRACT_years reads
// back as -1.
void FRAN_setyears(int t, int s, int years) { setfield(t, s, 0xFu << 16, uint32_t(years - 1) << 16); }

void CONTRACT_setterms(int t, int s, int salary, int years)
{
    FRAN_setsalary(t, s, salary);
    FRAN_setyears(t, s, years);
}

// ---------------------------------------------------------------------------------------------
// Money

static int seasonindex() { return rec() ? std::clamp<int>(rec()->season, 0, FRAN_SEASONS - 1) : 0; }

// Amounts are held << 8 in 64 bits and brought back into int range, so nothing wraps.
static int tomoney(int64_t v) { return int(std::min<int64_t>(v >> 8, INT32_MAX)); }

// Compounds the growth of each past season. The 8 fraction bits let small amounts grow: 5 at 8
// percent goes 1280, 1382, 1492, 1611 and is 6 after three seasons, while rounding to whole units
// each season would hold it at 5. Negative amounts count as 0.
int FRAN_inflate(int amount)
{
    int64_t v = int64_t(std::max(amount, 0)) << 8;
    for (int k = 0; k < seasonindex(); k++)
        v = v * (100 + rec()->growth[k]) / 100;
    return tomoney(v);
}

int FRAN_salarycap()
{
    int64_t v = int64_t(1150) << 8;
    // The cap grows by 105 percent of the money growth, cut to a whole percent: 20 becomes 21, but
    // 10 stays 10.
    for (int k = 0; k < seasonindex(); k++)
        v = v * (100 + rec()->growth[k] * 105 / 100) / 100;
    return tomoney(v);
}

int FRAN_minsalary() { return FRAN_inflate(5); }
int FRAN_minsalaryvet() { return FRAN_inflate(7); }
// Held to the limit because a larger salary would not fit the contract word.
int FRAN_maxsalary() { return std::min(FRAN_inflate(200), SALARY_LIMIT); }

int FRAN_growth()
{
    int s = seasonindex();
    return rec() && s < FRAN_DRAFTCLASSES ? rec()->growth[s] : 0;
}

// ---------------------------------------------------------------------------------------------
// Records

void FRAN_setcontractinfo(uint8_t team, uint8_t slot, uint16_t id, PlayerEntry& player)
{
    if (PLAYER_poscode(player) >= POSITION_CODES || !rec() || !slotok(team, slot))
        return;
    ContractWord w = rec()->contracts[team][slot];
    int y = CONTRACT_years(w);
    // Years left: a field of 2 gives 3, -1 gives 0, and a hold-out's -3 gives 2.
    player.contractyears = uint8_t(y >= -1 ? y + 1 : -y - 1);
    int e = FRAN_playerexperience(id, player);
    player.ratings[RATING_YEARSPRO] = uint8_t(e);
    player.age = uint8_t(FRAN_playerage(id, player));
    // In the first season, and for players without experience, the ratings stay as they are. The
    // record is changed in place, which is why the loops and CONTRACT_offer pass a copy.
    if (rec()->season > 0 && e > 0)
        DEV_applyprogression(player, CONTRACT_code(w));
}

void FRAN_initfarecord(int n, uint16_t id, PlayerEntry& player)
{
    if (PLAYER_poscode(player) >= POSITION_CODES || !rec() || n < 0 || n >= FREEAGENT_COUNT)
        return;
    player.contractyears = 0;
    int e = FRAN_playerexperience(id, player);
    player.ratings[RATING_YEARSPRO] = uint8_t(e);
    player.age = uint8_t(FRAN_playerage(id, player));
    // A free agent's word has the development code in its low 6 bits and the salary above them.
    if (rec()->season > 0 && e > 0)
        DEV_applyprogression(player, rec()->fawords[n] & 0x3F);
}

void FRAN_completerecord(uint16_t id, PlayerEntry& player)
{
    if (!rec())
        return;
    PIDX_open();
    int team = PIDX_team(id), slot = PIDX_slot(id);
    PIDX_close();
    // A roster place wins; only an id without one is looked up among the free agents. An id found
    // in neither leaves the record untouched.
    if (slotok(team, slot)) {
        FRAN_setcontractinfo(uint8_t(team), uint8_t(slot), id, player);
        return;
    }
    int n = ROST_freeagentfind(id);
    if (n >= 0)
        FRAN_initfarecord(n, id, player);
}

// ---------------------------------------------------------------------------------------------
// Value, length and answer

static int minfor(const PlayerEntry& player)
{
    // Reads the experience rating, so the record must have been filled for this season first.
    return player.ratings[RATING_YEARSPRO] > 0 ? FRAN_minsalaryvet() : FRAN_minsalary();
}

int CONTRACT_value(const PlayerEntry& player, int kind, int current)
{
    int g = POS_rostergroup(PLAYER_poscode(player));
    if (g < 0)
        return minfor(player);
    int r = DEV_overall(player);
    int64_t v = int64_t(r) * FRAN_inflate(BASESALARY[g]) / REFRATING[g];
    // A player worth less than he earns now, when re-signing or in free agency. Declining and
    // below his group's reference he takes a cut of at most 15 percent: from 100, a value of 92
    // gives 92 and one of 60 gives 85. Otherwise he wants his salary plus growth, 108 at 8
    // percent.
    if ((kind == 0 || kind == 1) && current > 0 && v < current) {
        if (DEV_phase(player) == DEVPHASE_DECLINING && r < REFRATING[g])
            v = int64_t(current) * std::max<int64_t>(v * 100 / current, 85) / 100;
        else
            v = current + int64_t(current) * FRAN_growth() / 100;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return int(std::clamp<int64_t>(v, minfor(player), std::max(minfor(player), FRAN_maxsalary())));
}

int CONTRACT_desiredyears(const PlayerEntry& player, int, int* minimum, int* maximum)
{
    int r = DEV_overall(player);
    YearsRow row = yearsbyage(player.age);
    int lo = row.lo, hi = row.hi;
    // The rating picks a point in the age range, in 16-bit fixed point: at age 25 (3 to 6 years) a
    // rating of 200 adds 2, giving 5. Taken before the maximum is widened below, so widening does
    // not lengthen the wish.
    int years = lo + int((int64_t((hi - lo) << 16) / 255 * r) >> 16);
    int cls = POS_class(PLAYER_poscode(player));
    if (DEV_phase(player) == DEVPHASE_DECLINING || (cls >= 0 && POS_classweight(cls) <= 50))
        hi = 7;
    lo = std::max(lo, 1);
    hi = std::min(hi, 7);
    years = std::clamp(years, lo, hi);
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    return years;
}

int CONTRACT_answer(const OfferFacts& f, int offer, int years)
{
    if (offer <= f.current && f.askingyears > 0)
        return 4;
    const AnswerRow& row = ANSWERROWS[std::clamp(f.phase, 0, 2)];
    // Amounts are compared x 256.
    int64_t o = int64_t(offer) << 8;
    int64_t a = int64_t(f.asking) << 8;
    int64_t lowest = a * (100 - row.discount) / 100;
    int answer = 0;
    // Below the lowest salary, extra years may make up the gap. With phase 1, asking 100, desired
    // 3 and maximum 6, the lowest is 93. An offer of 88 counts as 95 at six years, so it is not
    // hopeless; at four years it counts as 90 and gets 6, at five as 93.28 and gets 3.
    if (o < lowest) {
        if (years > f.maximum)
            return 5;
        if (o * (100 + row.yearsweight * (f.maximum - f.desired)) / 100 < lowest)
            return 4;
        if (o * (100 + row.yearsweight * (years - f.desired)) / 100 < lowest)
            return 6;
        answer = 3;
    }
    // 9 and 10 are internal marks for too short and too long; they never leave this function,
    // being turned into 2 or 6 and 1 or 7 below.
    if (years < f.desired)
        answer = 9;
    else if (years > f.maximum)
        answer = 10;
    // Waives the length wishes only; the refusals for money above have already returned.
    if (f.accepts)
        return 0;
    if (answer < 4)
        return answer;
    bool enough = o >= a * (100 + row.premium) / 100;
    if (answer == 9)
        return enough ? 2 : 6;
    return enough ? 1 : 7;
}

int CONTRACT_offer(int t, int s, int offer, int years)
{
    // The asking terms come from the team's signing record.
    const SigningRecord* r = FRAN_getsigning(t);
    // Outside re-signing talks, or for a bad slot, the offer counts as refused.
    if (!r || !slotok(t, s) || !rec())
        return 4;
    static uint16_t ids[ROSTER_SLOTS];
    TEAM_loadroster(uint16_t(t), ids);
    if (ids[s] == PLAYERID_NONE)
        return 4;
    PlayerEntry p = *ROST_player(ids[s]);
    FRAN_setcontractinfo(uint8_t(t), uint8_t(s), ids[s], p);
    OfferFacts f{};
    f.current = CONTRACT_salary(rec()->contracts[t][s]);
    f.asking = r->salary[s];
    f.askingyears = r->years[s];
    f.desired = CONTRACT_desiredyears(p, 0, nullptr, &f.maximum);
    f.phase = DEV_phase(p);
    int cls = POS_class(PLAYER_poscode(p));
    f.accepts = f.phase == DEVPHASE_DECLINING || (cls >= 0 && POS_classweight(cls) <= 50);
    return CONTRACT_answer(f, offer, years);
}

// ---------------------------------------------------------------------------------------------
// Season end

int CONTRACT_nextyears(int y)
{
    // A field of 2 runs 1, 0, -1 and stays there; a hold-out's -4 runs -3, -2, -1.
    if (y >= 0)
        return y - 1;
    if (y == -1)
        return -1;
    return y + 1;
}

int CONTRACT_nextcode(int c, int m, int phase, int primelength)
{
    // A developing player's code never falls. In his prime the season weighs one part in the prime
    // length: season 40, current 20 and length 4 give 25. Lengths of 1 or less take the plain
    // average, which also avoids dividing by zero.
    switch (phase) {
    case DEVPHASE_DEVELOPING: return std::max(c, m);
    case DEVPHASE_PRIME:
        if (primelength <= 1)
            return (m + c) / 2;
        return (c + (primelength - 1) * m) / primelength;
    default: return c;
    }
}

void CONTRACT_revise(int)
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    PIDX_open();
    DEV_performancescale();
    static uint16_t ids[ROSTER_SLOTS];
    for (int t = 0; t < FRAN_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), ids);
        for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
            PlayerEntry p = *ROST_player(ids[s]);
            FRAN_setcontractinfo(uint8_t(t), uint8_t(s), ids[s], p);
            // Copied before the setters below change the word, so the new code and years both
            // start from the old contract.
            ContractWord w = r->contracts[t][s];
            int c = DEV_performancecode(t, s, ids[s], p);
            FRAN_setcontractcode(t, s, CONTRACT_nextcode(c, CONTRACT_code(w), DEV_phase(p), DEV_primeyears(p.careercurve)));
            // CONTRACT_nextyears returns the raw field, and FRAN_setyears subtracts 1, hence the +
            // 1.
            FRAN_setyears(t, s, CONTRACT_nextyears(CONTRACT_years(w)) + 1);
        }
    }
    DEV_freescale();
    PIDX_close();
}

void FA_revisecodes()
{
    if (!rec())
        return;
    for (int n = 0; n < FREEAGENT_COUNT; n++) {
        uint16_t id = ROST_freeagentid(n);
        if (id == PLAYERID_NONE)
            continue;
        PlayerEntry p = *ROST_player(id);
        FRAN_initfarecord(n, id, p);
        int c = DEV_initialcode(p), m = rec()->fawords[n] & 0x3F;
        int phase = DEV_phase(p);
        // A declining free agent gets nine tenths of his freshly computed code, 27 for 30,
        // whatever his current one was.
        int code = phase == DEVPHASE_DECLINING ? c * 9 / 10 : CONTRACT_nextcode(c, m, phase, DEV_primeyears(p.careercurve));
        FRAN_setfacode(n, code);
        // Week 17 is past the discount table, so players rated under 204 get the lowest
        // percentage, 80.
        FRAN_setfasalary(n, FA_askingsalary(n, p, 17));
    }
}

int FA_askingsalary(int n, const PlayerEntry& player, int week)
{
    int b = n >= 0 && n < FREEAGENT_COUNT && rec() ? rec()->fawords[n] >> 6 : 0;
    // In the first season the stored salary stands; later it is the current salary in a free
    // agency valuation.
    if (rec() && rec()->season > 0)
        b = CONTRACT_value(player, 1, b);
    // Lesser players get cheaper as weeks pass: 200 becomes 170 in week 5. From 204 up the price
    // holds.
    if (DEV_overall(player) < 204) {
        static const uint8_t PERCENT[7] = {100, 100, 95, 95, 90, 85, 80};
        int p = week >= 0 && week < 7 ? PERCENT[week] : 80;
        b = b * p / 100;
    }
    return std::clamp(b, minfor(player), std::max(minfor(player), FRAN_maxsalary()));
}

int CONTRACT_releasesalary(int, uint16_t id, const PlayerEntry& player, int current)
{
    int h = FRAN_inflate(PLAYER_salaryvalue(player));
    bool league = id <= PLAYERID_EXTRALAST;
    if (league)
        h = std::max(h, FRAN_inflate(player.ratings[RATING_SALARY]));
    // 135 percent of his inflated value, but never more than he earns now: a value of 100 gives
    // 135, or 120 if that is his salary.
    return std::min<int>(int(int64_t(h) * 135 / 100), current);
}
