/*
 * Keeps the league's free agents in a gapless list and runs the signing window on a copy of it.
 * When a player leaves the list, the contract words, development bytes, flags and statistics of
 * those behind him move down too, so one index serves all of them. FA_begin copies the list into
 * the state, and each FA_daytick then signs due bids, drops those that no longer fit, lets
 * computer teams bid and tells human coaches. State indexes stay fixed throughout, while list
 * indexes shift with each signing, so the two meet only through player ids.
 */
#include "modes/freeagency.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/random.h"
#include "engine/timer.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "menus/franchisehub.h"
#include "modes/coaches.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/retire.h"
#include "modes/rosterrules.h"
#include "modes/seasonrec.h"

// Free agents per position group the list aims at when it is full (128 in all).
static const uint8_t GROUPTARGET[FA_GROUPS] = {8, 7, 5, 12, 7, 10, 10, 5, 8, 7, 10, 7, 9, 9, 6, 4, 4};
static_assert(std::size(GROUPTARGET) == FA_GROUPS);

// Years weight W and premium P of a free agent's answer by development phase.
struct FaAnswerRow {
    // yearsweight is the percentage by which each year beyond the desired length lifts a low
    // salary in his eyes. premium is the percentage over his asking that buys a length he does not
    // like.
    int yearsweight, premium;
};
static const FaAnswerRow FAANSWER[3] = {{0, 25}, {4, 20}, {6, 15}};

// Null outside the signing window. The player index stays open for as long as this exists, so
// FA_begin and FA_end must pair up.
static FreeAgencyState* state;
static uint8_t mode;
static uint32_t* flags;                 // the free-agent flag set, 128 bits, while it exists
static uint16_t evicted[FREEAGENT_COUNT * 4];
static int evictedcount;

static FranchiseRec* rec() { return FRAN_get(); }
static bool teamok(int t) { return t >= 0 && t < FRAN_TEAMS; }
// Bit n sits in word n / 32 at position n % 32, so 37 is bit 5 of word 1. Neither helper checks n;
// the callers do.
static bool bit(const uint32_t* set, int n) { return set[n >> 5] >> (n & 31) & 1; }
static void setbit(uint32_t* set, int n, bool on)
{
    if (on)
        set[n >> 5] |= 1u << (n & 31);
    else
        set[n >> 5] &= ~(1u << (n & 31));
}

uint8_t FA_getmode() { return mode; }
void FA_setmode(uint8_t m) { mode = m; }

// ---------------------------------------------------------------------------------------------
// Flag set

void FA_beginflags()
{
    if (!flags)
        flags = new uint32_t[FREEAGENT_COUNT / 32]();
}

void FA_endflags()
{
    // With the pointer null the set, insert and delete calls do nothing and FA_isflagged answers
    // 0, so list changes work without a flag set.
    delete[] flags;
    flags = nullptr;
}

const uint32_t* FA_getflags() { return flags; }

void FA_setflagbit(int n)
{
    if (flags && n >= 0 && n < FREEAGENT_COUNT)
        setbit(flags, n, true);
}

int FA_isflagged(int n) { return flags && n >= 0 && n < FREEAGENT_COUNT && bit(flags, n); }

void FA_insertflag(int n)
{
    if (!flags || n < 0 || n >= FREEAGENT_COUNT)
        return;
    // Runs from the top down so that each bit is read before it is overwritten. The last flag
    // falls off the end, and the new place starts unflagged.
    for (int i = FREEAGENT_COUNT - 1; i > n; i--)
        setbit(flags, i, bit(flags, i - 1));
    setbit(flags, n, false);
}

void FA_deleteflag(int n)
{
    if (!flags || n < 0 || n >= FREEAGENT_COUNT)
        return;
    // Runs upward, so each bit takes its higher neighbour before that neighbour changes.
    for (int i = n; i + 1 < FREEAGENT_COUNT; i++)
        setbit(flags, i, bit(flags, i + 1));
    setbit(flags, FREEAGENT_COUNT - 1, false);
}

// ---------------------------------------------------------------------------------------------
// The list

int FA_count() { return ROST_freeagentlist() ? ROST_freeagentslot() : 0; }

int FA_evictions(const uint16_t** ids, bool reset)
{
    // The caller gets the array itself, not a copy: after a reset the ids stay readable until the
    // next eviction writes over them.
    if (ids)
        *ids = evicted;
    int n = evictedcount;
    if (reset)
        evictedcount = 0;
    return n;
}

static int overall(int n, uint16_t id)
{
    PlayerEntry p = *ROST_player(id);
    FRAN_initfarecord(n, id, p);
    return DEV_overall(p);
}

// The weakest unflagged free agent of the most over-represented group that has one; -1 when
// every free agent is flagged.
static int evictioncandidate()
{
    int counts[FA_GROUPS] = {}, weakest[FA_GROUPS], weakrating[FA_GROUPS];
    std::fill(std::begin(weakest), std::end(weakest), -1);
    for (int n = 0; n < FREEAGENT_COUNT; n++) {
        uint16_t id = ROST_freeagentid(n);
        if (id == PLAYERID_NONE)
            break;
        int g = POS_rostergroup(PLAYER_poscode(*ROST_player(id)));
        if (g < 0)
            continue;
        // Flagged players count towards their group, as they take up places on the list, but they
        // cannot become its weakest.
        counts[g]++;
        if (FA_isflagged(n))
            continue;
        int r = overall(n, id);
        if (weakest[g] < 0 || r < weakrating[g])
            weakest[g] = n, weakrating[g] = r;
    }
    int best = -1;
    // The surplus is count minus target: 10 players in group 0 (target 8) give +2 and beat 13 in
    // group 3 (target 12) with +1. Ties go to the lower group. A group under its target can still
    // be chosen when the others hold only flagged players.
    for (int g = 0; g < FA_GROUPS; g++)
        if (weakest[g] >= 0 && (best < 0 || counts[g] - GROUPTARGET[g] > counts[best] - GROUPTARGET[best]))
            best = g;
    return best < 0 ? -1 : weakest[best];
}

int FA_addplayer(uint16_t id)
{
    uint16_t* list = ROST_freeagentlist();
    if (!list || id == PLAYERID_NONE)
        return -1;
    int n = ROST_freeagentslot();
    while (n >= FREEAGENT_COUNT) {
        int victim = evictioncandidate();
        if (victim < 0)
            return -1;
        uint16_t gone = list[victim];
        // FA_remove leaves the player's own index entry alone, so an eviction clears it here.
        // Otherwise the index would go on naming a list place that another player may now hold.
        FA_remove(gone);
        PIDX_open();
        PIDX_set(gone, PIDX_NONE, PIDX_NONE);
        PIDX_close();
        // When the array is full, the eviction still happens but its id goes unrecorded.
        if (evictedcount < int(std::size(evicted)))
            evicted[evictedcount++] = gone;
        n = ROST_freeagentslot();
    }
    // His statistics come along from wherever the index has him.
    STAT_moveplayer(id, PIDX_NONE, uint16_t(n));
    list[n] = id;
    if (FranchiseRec* r = rec())
        r->fawords[n] = 0;
    FROST_setdevbyte(255, n, 0);
    FA_insertflag(n);
    // His index entry is rewritten last, because moving the statistics above relies on his old
    // place.
    PIDX_open();
    PIDX_set(id, PIDX_NONE, uint8_t(n));
    PIDX_close();
    return n;
}

void FA_remove(uint16_t id)
{
    uint16_t* list = ROST_freeagentlist();
    int n = ROST_freeagentfind(id);
    if (!list || n < 0 || n >= FREEAGENT_COUNT)
        return;
    // Later players' statistics move down lowest first, so each lands in a place already given up.
    // This must run before the loop below shifts the list, since it reads the ids at their old
    // positions.
    for (int i = n + 1; i < FREEAGENT_COUNT && list[i] != PLAYERID_NONE; i++)
        STAT_moveplayer(list[i], PIDX_NONE, uint16_t(i - 1));
    FranchiseRec* r = rec();
    for (int i = n; i + 1 < FREEAGENT_COUNT; i++) {
        list[i] = list[i + 1];
        if (r)
            r->fawords[i] = r->fawords[i + 1];
        FROST_setdevbyte(255, i, FROST_devbyte(255, i + 1));
    }
    list[FREEAGENT_COUNT - 1] = PLAYERID_NONE;
    if (r)
        r->fawords[FREEAGENT_COUNT - 1] = 0;
    FROST_setdevbyte(255, FREEAGENT_COUNT - 1, 0);
    // The flags follow their free agents, so the set stays in step with the list.
    FA_deleteflag(n);
}

int FA_signplayer(int t, uint16_t id, int salary, int years)
{
    int n = ROST_freeagentfind(id);
    FranchiseRec* r = rec();
    if (!r || n < 0 || n >= FREEAGENT_COUNT || FROST_count(t) >= ROSTER_SLOTS)
        return 0;
    // The low 6 bits of his word carry over. Salary goes in from bit 6 and years minus one from
    // bit 16: a salary of 100 for 3 years adds 6400 and 131072.
    uint32_t w = r->fawords[n] & 0x3Fu;
    w |= uint32_t(CONTRACT_clampsalary(salary)) << 6;
    w |= uint32_t(std::clamp(years, 1, 8) - 1) << 16;
    // He joins the roster before he leaves the list: a refusal leaves him a free agent with
    // nothing changed, and his development byte can still be read at index n.
    if (FROST_addplayer(t, id, w, FROST_devbyte(255, n)) < 0)
        return 0;
    FA_remove(id);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Offers

static bool regularseason()
{
    return FRAN_phase() == FRANPHASE_SEASON && SeasonRecord.week >= 2 && SeasonRecord.week <= 16;
}

int FA_desiredyears(const PlayerEntry& player, int* minimum, int* maximum)
{
    int lo = 1, hi = 7;
    int years = CONTRACT_desiredyears(player, 1, &lo, &hi);
    // During weeks 2 to 16 he wants a shorter deal but accepts a wider span: 4 years within 2 to 6
    // become 3 years within 1 to 7. The clamps below then keep the wish inside the span and the
    // minimum at 1 or more.
    if (regularseason()) {
        years = years * 80 / 100;
        lo = lo * 80 / 100;
        hi = hi * 120 / 100;
    }
    lo = std::max(lo, 1);
    hi = std::max(std::min(hi, 7), lo);
    years = std::clamp(years, lo, hi);
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    return years;
}

int FA_stateindex(uint16_t id)
{
    if (!state || id == PLAYERID_NONE)
        return -1;
    // Signed players are still found, since their entries stay in the state.
    for (int n = 0; n < state->count; n++)
        if (state->ids[n] == id)
            return n;
    return -1;
}

// FA_placebid takes answers below 4 as a yes and the rest as a refusal. Extra years can make up
// for slightly low money, and extra money can buy an unwelcome length.
int FA_evaluateoffer(uint16_t id, int salary, int years)
{
    PlayerEntry player;
    int asking;
    // In this phase the state's figures count, since FA_clearbid may have raised the asking there.
    // Otherwise the record and the asking are worked out afresh from the list.
    int sn = FRAN_phase() == 15 ? FA_stateindex(id) : -1;
    if (sn >= 0) {
        player = state->records[sn];
        asking = state->asking[sn];
    } else {
        int n = ROST_freeagentfind(id);
        player = *ROST_player(id);
        FRAN_initfarecord(n, id, player);
        asking = FA_askingsalary(n, player, SeasonRecord.week);
    }
    int hi = 7;
    int y0 = FA_desiredyears(player, nullptr, &hi);
    int phase = std::clamp(DEV_phase(player), 0, 2);
    const FaAnswerRow& row = FAANSWER[phase];
    // Eight fraction bits keep the percentage divisions below from rounding small differences
    // away.
    int64_t s = int64_t(salary) << 8, a = int64_t(asking) << 8;
    int answer = 0;
    if (s < a) {
        if (years > hi)
            return 5;
        // Tries the longest deal he accepts: if even that cannot lift the salary to his asking,
        // the answer is 4. Then the years offered are tried, giving 6 when they fall short and 3
        // when they suffice. With asking 100, offer 90, weight 4, 3 years desired and 6 at most, 6
        // years are worth 100.8 and pass, while 5 are worth 97.2 and fail. With weight 0 no length
        // helps.
        if (s * (100 + row.yearsweight * (hi - y0)) / 100 < a)
            return 4;
        if (s * (100 + row.yearsweight * (years - y0)) / 100 < a)
            return 6;
        answer = 3;
    }
    // Only salaries at or above the asking reach 9 or 10: a lower one with too few years has
    // already returned 4 or 6, and one with too many has returned 5.
    if (years < y0)
        answer = 9;
    else if (years > hi)
        answer = 10;
    int g = POS_rostergroup(PLAYER_poscode(player));
    // Comes after the salary tests, so declining players and low-value groups accept any length
    // but not low money.
    if (phase == DEVPHASE_DECLINING || POS_valueweight(g) <= 50)
        return 0;
    if (answer < 4)
        return answer;
    // With asking 100 and a premium of 20, a salary of 120 buys the unwelcome length. Answers 2
    // and 6 belong to a deal too short, 1 and 7 to one too long.
    bool enough = s >= a * (100 + row.premium) / 100;
    if (answer == 9)
        return enough ? 2 : 6;
    return enough ? 1 : 7;
}

// ---------------------------------------------------------------------------------------------
// The free-agency state

FreeAgencyState* FA_getstate() { return state; }

static bool humanwaiting(int t) { return teamok(t) && !FRAN_cpurun(t); }

static int groupof(int n) { return POS_rostergroup(PLAYER_poscode(state->records[n])); }

static int drawdays()
{
    uint32_t d;
    // Draws below 4 are thrown back. The days run only while there is a bidder, so a player with 4
    // days is due on the fourth tick after his first bid.
    do
        d = RAND_range(1, 10, RAND_HERE);
    while (d < 4);
    return int(d);
}

void FA_begin()
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    // Ends a window still running, which also closes its hold on the index before the next line
    // opens a new one.
    FA_end();
    PIDX_open();
    state = new FreeAgencyState{};
    std::fill(std::begin(state->bidder), std::end(state->bidder), FA_NOTEAM);
    std::fill(std::begin(state->outbid), std::end(state->outbid), FA_NOTEAM);
    for (int n = 0; n < FREEAGENT_COUNT; n++) {
        uint16_t id = ROST_freeagentid(n);
        if (id == PLAYERID_NONE)
            break;
        state->ids[n] = id;
        state->records[n] = *ROST_player(id);
        FRAN_initfarecord(n, id, state->records[n]);
        bool creatednow = id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST &&
                          state->records[n].season == uint8_t(r->season);
        state->asking[n] = uint16_t(creatednow ? r->fawords[n] >> 6 : FA_askingsalary(n, state->records[n], 21));
        state->days[n] = uint8_t(drawdays());
        int g = groupof(n);
        if (g >= 0)
            state->groupcount[g]++;
        state->count = uint8_t(n + 1);
    }
    static TeamRecord team;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        FROST_loadteam(t, team);
        state->rostercount[t] = uint8_t(FROST_count(t));
        state->payroll[t] = FRAN_payroll(t, team);
        // Early picks of the coming draft count as filling a needed group.
        int picks = 0;
        for (int p = 0; p < 40 && p < FRAN_PICKS; p++)
            picks += (r->picks[p][1] & 0x1F) == t;
        for (int g = 0; g < FA_GROUPS; g++) {
            int count = ROSTER_countgroup(t, team, g, 0);
            // Picks are spent in group order on groups short of their minimum: with 1 player, a
            // minimum of 3 and 1 pick, the group counts as 2 and later groups get no pick.
            while (count < ROSTER_mincount(g) && POS_valueweight(g) > 79 && picks > 0) {
                count++;
                picks--;
            }
            // Capped at 254 because 255 marks a group in which the team found nobody to bid for.
            state->teamgroups[t][g] = uint8_t(std::min(count, 254));
        }
        // This is the percentage over a player's asking to which the team will go against a rival
        // bid. Integer division takes the average ranks in sixes, so 12 to 17 all add 6.
        int flex = 5 + 3 * (NEEDS_averagerank(t) / 6) + int(RAND_range(1, 16, RAND_HERE));
        if (FRAN_coachofteam(t) != FRAN_NOCOACH && FRAN_cpudelegated(t))
            flex += 5;
        state->flexibility[t] = uint8_t(flex);
        state->cursor[t] = NEEDS_WALKEND;
    }
    int coaches = FRAN_numcoaches();
    // Each further pair of coaches lengthens the day: 3 or 4 coaches give 4800 ticks, and 45 such
    // days make 216000.
    uint32_t day = coaches < 2 ? FA_DAYTICKS : uint32_t((coaches + 1) / 2) * FA_DAYTICKS;
    FA_setwindow(FA_DAYS * day, day, TIMER_ticks() + day);
}

void FA_end()
{
    if (!state)
        return;
    delete state;
    state = nullptr;
    PIDX_close();
}

void FA_setwindow(uint32_t left, uint32_t length, uint32_t next)
{
    if (!state)
        return;
    state->ticksleft = left;
    state->daylength = length;
    state->windowlength = length;
    state->nextday = next;
}

int FA_placebid(int n, int t, int salary, int years)
{
    if (!state || n < 0 || n >= state->count || !teamok(t) || bit(state->signedbits, n))
        return 0;
    bool human = humanwaiting(t);
    // Only human offers are put to the player. Computer teams build theirs from his asking or from
    // the standing offer.
    if (human && FA_evaluateoffer(state->ids[n], salary, years) >= 4)
        return 0;
    int best = state->offer[n];
    if (salary < best)
        return 0;
    // At equal salary the length decides: a developing player switches only for fewer years,
    // others only for more. Against a standing 4 years, 3 wins over the first and 5 the second.
    if (salary == best && state->bidder[n] != FA_NOTEAM) {
        bool developing = DEV_phase(state->records[n]) == DEVPHASE_DEVELOPING;
        if (developing ? years >= state->offeryears[n] : years <= state->offeryears[n])
            return 0;
    }
    int g = groupof(n);
    int prev = state->bidder[n];
    if (prev != FA_NOTEAM && teamok(prev)) {
        if (humanwaiting(prev))
            state->outbid[n] = uint8_t(prev);
        if (g >= 0) {
            if (state->teamgroups[prev][g] > 0 && state->teamgroups[prev][g] != 255)
                state->teamgroups[prev][g]--;
            // A bid made to fill a need leaves its bidding bit set even after it is lost;
            // FA_daytick sets needmet for that.
            if (!(state->needmet[prev] >> g & 1))
                state->bidding[prev] &= ~(1u << g);
        }
    }
    // The remaining days are left alone, so a higher bid does not restart the wait.
    state->offer[n] = uint16_t(CONTRACT_clampsalary(salary));
    state->offeryears[n] = uint8_t(std::clamp(years, 1, 7));
    state->bidder[n] = uint8_t(t);
    if (g >= 0 && state->teamgroups[t][g] < 254)
        state->teamgroups[t][g]++;
    setbit(state->humanbid, n, human);
    return 1;
}

void FA_clearbid(int n)
{
    if (!state || n < 0 || n >= state->count)
        return;
    int b = state->bidder[n];
    int g = groupof(n);
    if (teamok(b)) {
        if (!humanwaiting(b)) {
            if (g >= 0 && !(state->needmet[b] >> g & 1))
                state->bidding[b] &= ~(1u << g);
        } else {
            setbit(state->humanbid, n, false);
            // When a human bid falls through, the asking rises by 17 % if the offer was above
            // that: asking 100 with an offer of 150 becomes 117, but with an offer of 110 it stays
            // 100.
            int raised = state->asking[n] * 117 / 100;
            if (raised < state->offer[n])
                state->asking[n] = uint16_t(CONTRACT_clampsalary(raised));
        }
        if (g >= 0 && state->teamgroups[b][g] > 0 && state->teamgroups[b][g] != 255)
            state->teamgroups[b][g]--;
    }
    state->days[n] = uint8_t(drawdays());
    state->offer[n] = 0;
    state->offeryears[n] = 0;
    state->bidder[n] = FA_NOTEAM;
    state->how[n] = 0;
}

void FA_sign(int n)
{
    if (!state || n < 0 || n >= state->count)
        return;
    int b = state->bidder[n];
    if (!teamok(b))
        return;
    uint16_t id = state->ids[n];
    // The state changes only after the roster has taken him; a refusal leaves the bid standing.
    if (!FA_signplayer(b, id, state->offer[n], state->offeryears[n]))
        return;
    state->rostercount[b]++;
    state->signedcount[b]++;
    // He is marked rather than taken out, which keeps the state indexes fixed. His bidder stays
    // set too, so loops over open bids must test this bit.
    setbit(state->signedbits, n, true);
    int g = groupof(n);
    if (g >= 0 && state->groupcount[g] > 0)
        state->groupcount[g]--;
    state->payroll[b] += state->offer[n];
    if (FRAN_getneeds()) {
        PlayerEntry p = state->records[n];
        NEEDS_addplayer(b, p, id, FROST_count(b) - 1);
    }
    NEWS_add(NEWS_SIGNED, b, id, 0);
}

static int limitof(int t) { return humanwaiting(t) ? 55 : 3; }

static bool canaffordsign(int n)
{
    int b = state->bidder[n];
    // Checked again at signing time because the payroll leaves out open bids. With a cap of 1000
    // and a payroll of 900, bids of 80 and 60 each fit alone, but after the first is signed the
    // second does not.
    return state->signedcount[b] < limitof(b) && state->rostercount[b] < ROSTER_MAXPLAYERS &&
           int64_t(state->payroll[b]) + state->offer[n] <= FRAN_salarycap();
}

// The order of the steps matters: signings use up room, the second pass drops what no longer fits,
// and only then do computer teams bid, so a dropped player is open to them on the same day.
void FA_daytick()
{
    if (!state)
        return;
    uint32_t day = state->daylength;
    state->ticksleft = state->ticksleft > day ? state->ticksleft - day : 0;
    state->nextday = TIMER_ticks() + day;
    // On the last day all waits run out, so each remaining bid comes up for signing, and no new
    // bids follow below.
    if (state->ticksleft == 0)
        std::fill(std::begin(state->days), std::end(state->days), uint8_t(0));
    for (int n = 0; n < state->count; n++) {
        if (state->bidder[n] == FA_NOTEAM || bit(state->signedbits, n))
            continue;
        if (state->days[n] > 0)
            state->days[n]--;
        // A human bid above 135 % of the asking does not wait out the days: for asking 100, 136 is
        // enough and 135 is not.
        bool early = bit(state->humanbid, n) && int64_t(state->offer[n]) * 100 > int64_t(state->asking[n]) * 135;
        if (state->days[n] > 0 && !early)
            continue;
        if (!canaffordsign(n))
            continue;
        int b = state->bidder[n];
        bool human = humanwaiting(b);
        FA_sign(n);
        if (human)
            FRA_offerresult(b, state->ids[n], FAOFFER_SIGNED);
    }
    for (int n = 0; n < state->count; n++) {
        // Looks at all open bids, also those with days left, since the signings above may have
        // used up their room.
        if (state->bidder[n] == FA_NOTEAM || bit(state->signedbits, n) || canaffordsign(n))
            continue;
        int b = state->bidder[n];
        if (humanwaiting(b) && FRA_screencurrent()) {
            bool full = state->signedcount[b] >= limitof(b) || state->rostercount[b] >= ROSTER_MAXPLAYERS;
            FRA_offerresult(b, state->ids[n], full ? FAOFFER_ROSTERFULL : FAOFFER_NOCAPROOM);
        }
        FA_clearbid(n);
    }
    if (state->ticksleft > 0) {
        bool done[FRAN_TEAMS] = {};
        int left = FRAN_TEAMS;
        while (left > 0) {
            int t = int(RAND_range(1, FRAN_TEAMS, RAND_HERE));
            if (done[t])
                continue;
            done[t] = true;
            left--;
            if (humanwaiting(t) || state->signedcount[t] >= 3 || state->rostercount[t] >= ROSTER_MAXPLAYERS)
                continue;
            int how = 0;
            int g = FA_needgroup(t, &how);
            int n = FA_choose(t, g, how);
            if (n < 0) {
                // The mark of 255 makes the group look full to FA_needgroup from now on, so a
                // shortage that cannot be filled does not hold up the team's other groups.
                if (how == 1 && g >= 0 && g < FA_GROUPS)
                    state->teamgroups[t][g] = 255;
                continue;
            }
            int salary, years;
            if (state->bidder[n] != FA_NOTEAM) {
                salary = state->offer[n] + 1;
                years = state->offeryears[n];
            } else {
                salary = state->asking[n];
                years = FA_desiredyears(state->records[n], nullptr, nullptr);
            }
            if (!FA_placebid(n, t, salary, years))
                continue;
            state->how[n] = uint8_t(how);
            int pg = groupof(n);
            if (pg >= 0) {
                // needmet keeps the bidding bit through a lost or dropped bid. For how 2 and 3 the
                // bit goes with the bid.
                if (how == 0 || how == 1)
                    state->needmet[t] |= 1u << pg;
                state->bidding[t] |= 1u << pg;
            }
        }
    }
    for (int n = 0; n < state->count; n++) {
        int o = state->outbid[n];
        if (o != FA_NOTEAM && humanwaiting(o))
            FRA_offerresult(o, state->ids[n], FAOFFER_OUTBID);
        state->outbid[n] = FA_NOTEAM;
    }
}

// ---------------------------------------------------------------------------------------------
// The computer's choice

int FA_needgroup(int t, int* how)
{
    int h = 3, g = NEEDS_NOGROUP;
    if (state && teamok(t)) {
        uint64_t window = uint64_t(FA_DAYS) * state->daylength;
        int p = window ? int(uint64_t(state->ticksleft) * 100 / window) : 0;
        // The weight floor falls as the window runs out. Of 45 days, 35 left give 77 % and a floor
        // of 75, 34 give 75 % and a floor of 50; 12 left still give 26 %, but at 11 it is 24 % and
        // only shortages count.
        int minweight = p >= 76 ? 75 : p >= 26 ? 50 : 0;
        int counts[FA_GROUPS];
        for (int k = 0; k < FA_GROUPS; k++)
            counts[k] = state->teamgroups[t][k];
        if (p < 26) {
            h = 1;
            g = NEEDS_shortgroup(counts, 0, state->bidding[t]);
        } else if ((g = NEEDS_criteriongroup(t, counts, minweight)) != NEEDS_NOGROUP) {
            h = 0;
        } else if ((g = NEEDS_shortgroup(counts, minweight, state->bidding[t])) != NEEDS_NOGROUP) {
            h = 1;
        } else {
            int cursor = state->cursor[t];
            g = NEEDS_weakestgroup(t, minweight, 21, &cursor, state->bidding[t]);
            // Stored back so that the team's next walk goes on from where this one stopped.
            state->cursor[t] = uint16_t(cursor);
            h = g != NEEDS_NOGROUP ? 2 : 3;
        }
    }
    if (how)
        *how = h;
    return g;
}

// The needs list of t holding players of the class (the first criterion with it), -1 when none.
static int classlist(int t, int cls)
{
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        int k = NEEDS_findslot(c, cls);
        if (k >= 0 && k < NEEDS_SLOTS)
            return NEEDS_list(t, c, k);
    }
    return -1;
}

// How 3: worth 105 % of one of t's listed players of his group (as many as the group's lineup
// slots). How 2: 1 qualifies, 0 ends the choice, -1 tries the next candidate.
static int measure(int t, int n, int how)
{
    const NeedsTables* tables = FRAN_getneeds();
    int g = groupof(n);
    int list = tables ? classlist(t, POS_class(PLAYER_poscode(state->records[n]))) : -1;
    // Without a list to compare him with, either result makes FA_choose go on to the next
    // candidate.
    if (list < 0)
        return how == 3 ? 0 : -1;
    int value = NEEDS_value(state->records[n]);
    int seen = 0, weakest = -1;
    for (int e = 0; e < tables->count[list] && e < NEEDS_LISTSIZE; e++) {
        uint16_t id = tables->ids[list][e];
        if (POS_rostergroup(PLAYER_poscode(*ROST_player(id))) != g)
            continue;
        int v = tables->values[list][e];
        if (how == 3) {
            if (seen++ >= ROSTER_lineupslots(g))
                break;
            if (int64_t(value) * 100 >= int64_t(v) * 105)
                return 1;
        } else if (tables->startermask[list] >> e & 1) {
            if (weakest < 0 || v < weakest)
                weakest = v;
        }
    }
    if (how == 3)
        return 0;
    if (weakest < 0)
        return -1;
    // Candidates come best overall first, so the first who is not worth 105 % of the weakest
    // listed starter ends the search. Against a starter worth 80, 84 qualifies and 83 does not.
    return int64_t(value) * 100 < int64_t(weakest) * 105 ? 0 : 1;
}

int FA_choose(int t, int group, int how)
{
    if (!state || !teamok(t))
        return -1;
    int order[FREEAGENT_COUNT], k = 0;
    // A group outside 0 to 16 opens the choice to all groups.
    for (int n = 0; n < state->count; n++)
        if (!bit(state->signedbits, n) && (group >= FA_GROUPS || group < 0 || groupof(n) == group))
            order[k++] = n;
    std::stable_sort(order, order + k,
                     [](int a, int b) { return DEV_overall(state->records[a]) > DEV_overall(state->records[b]); });
    bool tdelegated = FRAN_coachofteam(t) != FRAN_NOCOACH && FRAN_cpudelegated(t);
    for (int i = 0; i < k; i++) {
        int n = order[i];
        int b = state->bidder[n];
        if (b == t)
            continue;
        int g = groupof(n);
        if (how == 3) {
            if (g < 0 || state->bidding[t] >> g & 1 || measure(t, n, 3) != 1)
                continue;
        } else if (how == 2) {
            int m = measure(t, n, 2);
            if (m == 0)
                return -1;
            if (m < 0)
                continue;
        }
        bool bdelegated = teamok(b) && FRAN_coachofteam(b) != FRAN_NOCOACH && FRAN_cpudelegated(b);
        // A bid by a delegated coach's team is sometimes left standing, but only against a rival
        // that is not delegated itself.
        if (bdelegated && !tdelegated && RAND_range(1, 100, RAND_HERE) <= 29)
            continue;
        int bid = state->asking[n];
        if (b != FA_NOTEAM) {
            bid = state->offer[n] + 1;
            // With asking 100 and flexibility 20 the limit is 120: an offer of 119 can be topped,
            // one of 120 cannot.
            if (int64_t(bid) * 100 > int64_t(state->asking[n]) * (100 + state->flexibility[t]))
                continue;
        }
        if (int64_t(state->payroll[t]) + bid > FRAN_salarycap())
            continue;
        return n;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Before the phase

static void coachtext(char* out, size_t size, const char* text, int c)
{
    const FranchiseRec* r = rec();
    const char* name = r && c >= 0 && c < FRAN_COACHES ? r->coaches[c].name : "";
    std::string s = text;
    size_t at = s.find("~A");
    // The name's length is bounded by its field, so a name that fills it without a terminator is
    // not read past its end.
    if (at != std::string::npos)
        s.replace(at, 2, std::string(name, strnlen(name, COACH_NAMELENGTH)));
    std::snprintf(out, size, "%s", s.c_str());
}

// Returns 1 to go on: at once when no warning was shown, otherwise by the answer to the question.
int FA_capwarning()
{
    FranchiseRec* r = rec();
    if (!r)
        return 1;
    bool shown = false;
    static TeamRecord team;
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++) {
        int t = r->coaches[c].team;
        if (!teamok(t) || FRAN_cpudelegated(t))
            continue;
        FROST_loadteam(t, team);
        char line[160];
        if (int64_t(FRAN_payroll(t, team)) * 100 > int64_t(FRAN_salarycap()) * 90) {
            coachtext(line, sizeof line, "COACH ~A, YOU HAVE LIMITED CAP ROOM FOR SIGNING FREE AGENTS", c);
            FRAN_message(line, nullptr, nullptr);
            shown = true;
        }
        if (FROST_count(t) > 52) {
            coachtext(line, sizeof line, "COACH ~A, YOU HAVE LIMITED ROOM ON YOUR ROSTER FOR SIGNING FREE AGENTS", c);
            FRAN_message(line, nullptr, nullptr);
            shown = true;
        }
    }
    if (!shown)
        return 1;
    return FRAN_yesno("ARE YOU SURE YOU WANT TO", "CONTINUE?", nullptr) ? 1 : 0;
}

// Releases the players of a cut set (ids first, then one by one).
static void releaseset(int t, const TeamRecord& team, uint64_t cuts)
{
    uint16_t ids[ROSTER_SLOTS];
    int k = 0;
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (cuts >> s & 1)
            ids[k++] = team.ids[s];
    for (int i = 0; i < k; i++) {
        if (FRAN_getneeds())
            NEEDS_removeplayer(t, *ROST_player(ids[i]), ids[i]);
        if (ROSTER_release(t, ids[i]))
            NEWS_add(NEWS_RELEASED, t, ids[i], 0);
    }
}

void FA_makecaproom()
{
    static TeamRecord team;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        if (!FRAN_cpurun(t))
            continue;
        FROST_loadteam(t, team);
        DEV_projectrookies(t, team);
        int count = FROST_count(t);
        // Aims at 52 players, so a roster of 55 gives up 3 in one go.
        if (count >= 53)
            releaseset(t, team, ROSTER_choosecuts(t, team, count - 52));
        for (int guard = 0; guard < ROSTER_SLOTS; guard++) {
            FROST_loadteam(t, team);
            // The roster is loaded again each round because the last cut changed it, and the
            // payroll is taken before the rookies are projected into the copy.
            if (int64_t(FRAN_payroll(t, team)) * 100 <= int64_t(FRAN_salarycap()) * 90)
                break;
            DEV_projectrookies(t, team);
            uint64_t cut = ROSTER_choosecuts(t, team, 1);
            int before = FROST_count(t);
            if (!cut)
                break;
            releaseset(t, team, cut);
            // An unchanged count means that the release did not happen, and another round would
            // have nothing new to work with.
            if (FROST_count(t) == before)
                break;
        }
    }
}
