/*
 * Runs a re-signing period: works out what each player demands, lets computer-run teams decide
 * whom to keep under the salary cap, and carries out the results. CONTRACT_begin sets up one
 * signing record per team, setoffer, resetplayer and removeslot adjust it, CONTRACT_processteam
 * applies it, and CONTRACT_end discards it. Sets of players are 64-bit masks by roster slot, which
 * must be kept in step with the roster. In mode 1 expired contracts and new hold-outs are handled;
 * in mode 0 only players already holding out are.
 */
#include "modes/resign.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/ratings.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/offseason.h"

// Demand base B, factor F and divisor V, and the let-go chances G (in a criterion) and K (kickers
// and punters), by development phase.
struct DemandRow {
    // discount governs how many per cent CONTRACT_cpusign may take off the demand.
    int base, factor, divisor, criterionchance, kickerchance, discount;
};
static const DemandRow DEMAND[3] = {{75, 65, 1, 2, 4, 5}, {85, 85, 2, 3, 6, 7}, {95, 100, 3, 5, 10, 9}};

// Hold-out positions by ((season mod 4) + (team mod 4)) mod 4.
static const uint32_t HOLDOUTPOSITIONS[4] = {
    1u << POS_QB | 1u << POS_TE | 1u << POS_RG | 1u << POS_DT | 1u << POS_ROLB | 1u << POS_SS,
    1u << POS_HB | 1u << POS_LT | 1u << POS_RT | 1u << POS_LOLB | 1u << POS_LCB,
    1u << POS_FB | 1u << POS_LG | 1u << POS_LE | 1u << POS_LILB | 1u << POS_RCB,
    1u << POS_WR | 1u << POS_C | 1u << POS_RE | 1u << POS_RILB | 1u << POS_FS};

struct SigningBlock {
    uint8_t mode;
    SigningRecord teams[FRAN_TEAMS];
};
// Null outside CONTRACT_begin and CONTRACT_end, which makes the accessors return null and
// CONTRACT_mode -1.
static std::unique_ptr<SigningBlock> block;
// Remembers that the player index was opened here, so a repeated CONTRACT_begin opens it once and
// CONTRACT_end closes it once.
static bool indexopen;

static bool teamok(int t) { return t >= 0 && t < FRAN_TEAMS; }
static bool slotok(int s) { return s >= 0 && s < ROSTER_SLOTS; }
static uint64_t bitof(int s) { return uint64_t(1) << s; }
static const DemandRow& rowof(const PlayerEntry& p) { return DEMAND[std::clamp(DEV_phase(p), 0, 2)]; }

const SigningRecord* FRAN_getsigning(int t) { return block && teamok(t) ? &block->teams[t] : nullptr; }
SigningRecord* CONTRACT_signing(int t) { return block && teamok(t) ? &block->teams[t] : nullptr; }
int CONTRACT_mode() { return block ? block->mode : -1; }

bool CONTRACT_cpuruns(int t) { return FRAN_coachofteam(t) == FRAN_NOCOACH || FRAN_cpudelegated(t); }

// Each set comes round every four seasons for a team: season 5 and team 6 give 1 + 2 = 3, the last
// set.
uint32_t CONTRACT_holdoutpositions(int season, int t) { return HOLDOUTPOSITIONS[(season % 4 + t % 4) % 4]; }

// Team t's roster with every record completed from its contract.
static TeamRecord& loadteam(int t)
{
    // One static record serves all callers, so a reference from an earlier call shows the newest
    // team loaded.
    static TeamRecord team;
    TEAM_loadroster(uint16_t(t), team.ids);
    TEAM_loadplayers(uint16_t(t), team.ids, team.players);
    team.header.teamid = uint8_t(t);
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++)
        FRAN_setcontractinfo(uint8_t(t), uint8_t(s), team.ids[s], team.players[s]);
    return team;
}

void CONTRACT_begin(int mode)
{
    if (!indexopen) {
        PIDX_open();
        indexopen = true;
    }
    block = std::make_unique<SigningBlock>();
    std::memset(block.get(), 0, sizeof(SigningBlock));
    block->mode = uint8_t(mode == 1 ? 1 : 0);
    for (int t = 0; t < FRAN_TEAMS; t++)
        CONTRACT_buildteam(t);
}

void CONTRACT_end()
{
    block.reset();
    if (indexopen) {
        PIDX_close();
        indexopen = false;
    }
}

void CONTRACT_buildteam(int t)
{
    SigningRecord* r = CONTRACT_signing(t);
    const FranchiseRec* rec = FRAN_get();
    if (!r || !rec)
        return;
    std::memset(r, 0, sizeof *r);
    r->team = uint8_t(t);
    // Has to be set before the loop, since CONTRACT_demand reads meanrank; in mode 0 it stays 0.
    if (block->mode == 1)
        r->meanrank = uint8_t(std::clamp(NEEDS_averagerank(t), 0, 255));
    TeamRecord& team = loadteam(t);
    r->budget = FRAN_payroll(t, team);
    uint32_t positions = CONTRACT_holdoutpositions(rec->season, t);
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
        r->count++;
        const PlayerEntry& p = team.players[s];
        ContractWord w = rec->contracts[t][s];
        int y = CONTRACT_years(w);
        // Years below -1 mark a player already holding out and exactly -1 an expired contract. An
        // expired salary leaves the budget until the player is signed again.
        if (y < -1) {
            r->holdout |= bitof(s);
        } else if (block->mode == 1 && y == -1) {
            r->expired |= bitof(s);
            r->expiredcount++;
            r->budget -= CONTRACT_salary(w);
        } else if (block->mode == 1 && y + 1 <= 2 && DEV_phase(p) != DEVPHASE_DECLINING) {
            int draw = int(RAND_range(1, 100, RAND_HERE));
            // A new hold-out needs a lucky draw, more than four years as a pro, a position in this
            // season's set and one of the first 25 slots. The test for 32 keeps the shift within
            // the mask.
            if (draw < 25 && p.ratings[RATING_YEARSPRO] > 4 && PLAYER_poscode(p) < 32 && (positions >> PLAYER_poscode(p) & 1) && s < 25)
                r->holdout |= bitof(s);
        }
        CONTRACT_demand(t, p, s);
    }
}

void CONTRACT_demand(int t, const PlayerEntry& player, int s)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r || !slotok(s))
        return;
    r->years[s] = uint8_t(CONTRACT_desiredyears(player, 0, nullptr, nullptr));
    int64_t g = CONTRACT_value(player, 0, CONTRACT_salary(FRAN_contract(t, s)));
    const DemandRow& row = rowof(player);
    // A better (lower) mean rank raises m and shrinks the surcharge; from 100 on there is none.
    // With base 75, factor 65 and rank 10, m = 75 + 13 = 88, so a value of 400 grows by 12 per
    // cent: 12288 + 128 >> 8 = 48, making 448.
    int m = row.base + (31 - r->meanrank) * row.factor / 100;
    if (m < 100)
        g += ((((100 - m) / row.divisor) * g * 256) / 100 + 128) >> 8;
    r->salary[s] = uint16_t(CONTRACT_clampsalary(int(g)));
}

void CONTRACT_setoffer(int t, int s, int salary, int years)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r || !slotok(s))
        return;
    r->salary[s] = uint16_t(CONTRACT_clampsalary(salary));
    r->years[s] = uint8_t(std::clamp(years, 1, 7));
    if (r->expired & bitof(s)) {
        r->budget += salary;
        // Only the first offer lowers the count, as the signed bit is set below and later offers
        // find it.
        if (!(r->signedbits & bitof(s)) && r->expiredcount)
            r->expiredcount--;
    } else {
        r->budget += salary - CONTRACT_salary(FRAN_contract(t, s));
    }
    r->signedbits |= bitof(s);
}

// Enters a player newly placed in slot s, whose contract must already be in the franchise record
// because the budget and the demand read it.
void CONTRACT_resetplayer(int t, const PlayerEntry& player, int s)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r || !slotok(s))
        return;
    r->budget += CONTRACT_salary(FRAN_contract(t, s));
    r->count++;
    uint64_t keep = ~bitof(s);
    r->expired &= keep;
    r->holdout &= keep;
    r->released &= keep;
    r->signedbits &= keep;
    CONTRACT_demand(t, player, s);
}

// Removes bit s from a set, moving the later bits down one place.
static uint64_t removebit(uint64_t bits, int s)
{
    // Bits below s stay and those above drop by one: slots 1, 2 and 4 without slot 1 become 1 and
    // 3. Shifting by 64 would be undefined, hence the test.
    uint64_t low = bits & (bitof(s) - 1);
    uint64_t high = s + 1 < 64 ? bits >> (s + 1) << s : 0;
    return (low | high) & ((uint64_t(1) << ROSTER_SLOTS) - 1);
}

// Must run while the franchise contract in slot s is still the leaving player's, before the
// contracts shift down.
void CONTRACT_removeslot(int t, const PlayerEntry&, int s)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r || !slotok(s))
        return;
    if (r->expired & bitof(s)) {
        if (r->expiredcount)
            r->expiredcount--;
    } else {
        r->budget -= CONTRACT_salary(FRAN_contract(t, s));
    }
    if (r->count)
        r->count--;
    r->expired = removebit(r->expired, s);
    r->holdout = removebit(r->holdout, s);
    r->released = removebit(r->released, s);
    r->signedbits = removebit(r->signedbits, s);
    for (int k = s; k + 1 < ROSTER_SLOTS; k++) {
        r->salary[k] = r->salary[k + 1];
        r->years[k] = r->years[k + 1];
    }
    r->salary[ROSTER_SLOTS - 1] = 0;
    r->years[ROSTER_SLOTS - 1] = 0;
}

// Keeps slot s when the cost fits under the cap; true when kept.
static bool keep(SigningRecord& r, int t, int s)
{
    bool expired = r.expired & bitof(s);
    // An expired salary is already out of the budget, so only a running one is replaced. With a
    // cap of 1000 and a budget of 950, a demand of 80 passes for a running salary of 60 (970) but
    // fails for an expired one (1030).
    int64_t cost = int64_t(r.budget) + r.salary[s] - (expired ? 0 : CONTRACT_salary(FRAN_contract(t, s)));
    if (cost > FRAN_salarycap())
        return false;
    r.budget = int32_t(cost);
    if (expired && r.expiredcount)
        r.expiredcount--;
    r.signedbits |= bitof(s);
    return true;
}

// The first criterion whose classes include cls, -1 none.
static int criterionof(int cls)
{
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        if (NEEDS_findslot(c, cls) != 255)
            return c;
    return -1;
}

void CONTRACT_cpudecide(int t)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r)
        return;
    TeamRecord& team = loadteam(t);
    const NeedsTables* needs = FRAN_getneeds();
    // Slots are handled in order, so earlier players claim cap room first. Only the signing record
    // changes here; CONTRACT_cpusign writes the contracts.
    for (int s = 0; s < r->count && s < ROSTER_SLOTS; s++) {
        bool expired = r->expired & bitof(s), holding = r->holdout & bitof(s);
        if (block->mode == 0) {
            if (holding)
                keep(*r, t, s);
            continue;
        }
        if (!expired && !holding)
            continue;
        const PlayerEntry& p = team.players[s];
        const DemandRow& row = rowof(p);
        int cls = POS_class(PLAYER_poscode(p));
        int c = criterionof(cls);
        int phase = DEV_phase(p);
        // Classes outside the four criteria have no needs list to compare with, so chance, or
        // decline together with a contract code below 32, decides.
        if (c < 0) {
            int draw = int(RAND_range(1, 100, RAND_HERE));
            if (draw < row.kickerchance || (phase == DEVPHASE_DECLINING && CONTRACT_code(FRAN_contract(t, s)) < 32))
                continue;
            keep(*r, t, s);
            continue;
        }
        // These players escape the random let-go, but not the comparison with the needs list that
        // follows.
        bool exempt = p.ratings[RATING_YEARSPRO] < 2 || p.ratings[RATING_IMPORTANCE] > 244 || holding ||
                      FRAN_cpudelegated(t);
        if (!exempt && int(RAND_range(1, 100, RAND_HERE)) < row.criterionchance)
            continue;
        if ((NEEDS_classrank(t, cls) >= 20 && phase != DEVPHASE_DEVELOPING) || phase == DEVPHASE_DECLINING) {
            if (needs) {
                int list = NEEDS_list(t, c, NEEDS_findslot(c, cls));
                int n = std::min<int>(needs->count[list], NEEDS_LISTSIZE), better = 0;
                int value = NEEDS_value(p);
                // Counts entries at least as good, ties included. Of ten, seven give 700 > 650 and
                // he goes; six give 600 and he may stay if the cap allows.
                for (int e = 0; e < n; e++)
                    better += needs->values[list][e] >= value;
                if (n > 0 && better * 100 > n * 65)
                    continue;
            }
        }
        keep(*r, t, s);
    }
}

void CONTRACT_cpusign(int t)
{
    SigningRecord* r = CONTRACT_signing(t);
    if (!r)
        return;
    TeamRecord& team = loadteam(t);
    for (int s = 0; s < r->count && s < ROSTER_SLOTS; s++) {
        if (!(r->signedbits & bitof(s)))
            continue;
        int d = int(RAND_range(1, uint32_t(rowof(team.players[s]).discount + 1), RAND_HERE));
        int salary = r->salary[s] * (100 - d) / 100;
        // The budget was charged the full demand, so the discount is given back: 500 at 3 per cent
        // off becomes 485 and frees 15.
        r->budget -= r->salary[s] - salary;
        r->salary[s] = uint16_t(salary);
        // The terms are written before the news item, which reads the contract as soon as it is
        // formatted.
        CONTRACT_setterms(t, s, salary, r->years[s]);
        NEWS_add(NEWS_RESIGNED, t, team.ids[s], 0);
    }
}

void CONTRACT_processteam(uint32_t teams)
{
    if (!block)
        return;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        SigningRecord* r = CONTRACT_signing(t);
        if (!(teams >> t & 1) || !r)
            continue;
        bool cpu = CONTRACT_cpuruns(t);
        if (cpu) {
            CONTRACT_cpudecide(t);
            CONTRACT_cpusign(t);
        }
        // Loaded again because the signings above have changed contracts that the player records
        // carry.
        TeamRecord& team = loadteam(t);
        if (block->mode == 1) {
            for (int s = 0; s < r->count && s < ROSTER_SLOTS; s++) {
                if (!(r->holdout & bitof(s)) || (r->signedbits & bitof(s)))
                    continue;
                NEWS_add(NEWS_HOLDOUT, t, team.ids[s], 0);
                // A player already holding out keeps holding out: only a new one is marked.
                int y = CONTRACT_years(FRAN_contract(t, s));
                if (y >= 0)
                    FRAN_setyears(t, s, -y - 2 + 1);
            }
        }
        for (int s = 0; s < r->count && s < ROSTER_SLOTS; s++) {
            // Unsigned expired players leave any team, unsigned hold-outs only a computer-run one.
            bool go = !(r->signedbits & bitof(s)) && ((r->expired & bitof(s)) || (cpu && (r->holdout & bitof(s))));
            if (!go)
                continue;
            // Releases are only marked here and carried out together after the loop, because each
            // one would shift the slots still to be visited.
            r->released |= bitof(s);
            NEWS_add(NEWS_RELEASED, t, team.ids[s], 0);
            NEEDS_removeplayer(t, team.players[s], team.ids[s]);
        }
        if (r->released)
            ROSTER_releaseflagged(t, r->released);
    }
    // The removals changed the needs lists, so the teams are ranked again once, after all of them
    // are done.
    if (FRAN_getneeds())
        NEEDS_sortteams();
}
