/*
 * Runs a franchise's draft from prospect to contract. Prospects are not stored: each record is
 * rebuilt from its id and its class's seed word when needed, while a DraftState holds what
 * happened to them. DRAFT_begin creates that state and counts rosters and prospects, the pick
 * functions update it, and DRAFT_finish turns it into roster places and free agents, so DRAFT_end
 * must come last. Computer picks try a team's needs first, then its thinnest group, then the best
 * prospect left. Setting the pick order works on the franchise record alone and needs no draft
 * state.
 */
#include "modes/draft.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/leaguedata.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/offseason.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/standings.h"

// Thirty-two letters for a five-bit index. Letters that appear more than once come up more often.
static const char INITIALS[] = "GAMPDWKRSFOHTJCIDBLNOKPGRAFESCMP";

// Per round 1..4 and undrafted: salary share, years (fewest, most, share), largest discount when
// picked (also the discount a rookie accepts), premium for an unwanted length.
struct RoundRow {
    int share, lo, hi, yearsshare, discount, premium;
};
// Row 4 serves undrafted players. For lengths, rookierange and DRAFT_rookieyears stop at row 3, so
// undrafted players share the last round's range and share of years.
static const RoundRow ROUNDS[5] = {
    {85, 3, 5, 100, 5, 25}, {80, 2, 6, 85, 7, 20}, {75, 1, 7, 70, 9, 15}, {70, 1, 7, 55, 11, 10}, {60, 1, 7, 55, 11, 10}};

static const RoundRow& roundrow(int round) { return ROUNDS[std::clamp(round, 0, 4)]; }

// ---------------------------------------------------------------------------------------------
// Prospect ids and records

uint16_t DRAFT_prospectid(int s, int g)
{
    // Classes are numbered from 1 here: s = 1, g = 0 is the first prospect id and s = 3, g = 5
    // lies 405 above it. The added multiple keeps the remainder from going negative for small s,
    // and numbers past the end wrap round.
    return uint16_t((g + 200 * s - 200 + DRAFT_PROSPECTIDS * 4) % DRAFT_PROSPECTIDS + PLAYERID_PROSPECTFIRST);
}

// Counts classes from 0, one less than the number DRAFT_currentclass and DRAFT_prospectid use.
int DRAFT_classindex(uint16_t id)
{
    if (id < PLAYERID_PROSPECTFIRST || id > PLAYERID_PROSPECTLAST)
        return -1;
    return (id - PLAYERID_PROSPECTFIRST) / DRAFT_CLASSSIZE;
}

int DRAFT_classplace(uint16_t id)
{
    int c = DRAFT_classindex(id);
    return c < 0 ? -1 : id - PLAYERID_PROSPECTFIRST - DRAFT_CLASSSIZE * c;
}

int DRAFT_currentclass()
{
    // One-based, so season 0 drafts class 1. Late seasons stay on the last class.
    const FranchiseRec* rec = FRAN_get();
    return rec ? std::clamp(rec->season + 1, 1, FRAN_DRAFTCLASSES) : 1;
}

static void emptyrecord(PlayerEntry& out)
{
    out = PlayerEntry{};
    out.jersey = JERSEY_EMPTY;
    out.position = 255;
}

// The same id and seed word give the same player each time, so callers can rebuild a prospect
// freely and need not keep his record.
void DRAFT_makeprospect(PlayerEntry& out, uint16_t id)
{
    const FranchiseRec* rec = FRAN_get();
    const ProspectData* data = LDAT_prospects();
    int c = DRAFT_classindex(id);
    // Class 29 (id 7761 alone) has no seed word: the empty record.
    if (!rec || !data || c < 0 || c >= FRAN_DRAFTCLASSES) {
        emptyrecord(out);
        return;
    }
    DRAFT_buildprospect(*data, rec->draftseeds[c], id, out, FRAN_minsalary());
}

void DRAFT_buildprospect(const ProspectData& data, uint32_t w, uint16_t id, PlayerEntry& out, int minsalary)
{
    std::memset(&out, 0, sizeof out);
    // Name and template are picked with different bits of the seed word, so the same name does not
    // stay tied to one template from class to class.
    const ProspectName& name = data.names[((w >> 5) ^ id) % PROSPECT_NAMES];
    size_t length = strnlen(name.surname, PROSPECT_SURNAMELENGTH);
    // The name field holds 12 characters and a terminator. An initial and a dot take two, so a
    // surname of up to 10 letters gets them; a longer one stands alone, cut at 12.
    if (length > 10) {
        std::memcpy(out.name, name.surname, std::min<size_t>(length, 12));
    } else {
        // Both parts are below 32, so the result always falls inside INITIALS.
        out.name[0] = INITIALS[((id % 32) ^ (w % 32)) & 31];
        out.name[1] = '.';
        std::memcpy(out.name + 2, name.surname, length);
    }
    out.name[12] = 0;
    out.speech[0] = name.sound[1];
    out.speech[1] = name.sound[0];
    // Template bytes 0 to 4 fill jersey, position, unnamed40, weight and height; the ratings from
    // strength on start at byte 5.
    const uint8_t* m = data.templates[(id ^ (w >> 14)) % PROSPECT_TEMPLATES].bytes;
    out.jersey = m[0];
    out.position = m[1];
    out.ratings[RATING_WEIGHT] = m[3];
    out.ratings[RATING_HEIGHT] = m[4];
    // One percentage for the whole class, as it depends on the seed word alone. With an adjustment
    // of 5 a template rating of 80 becomes 84; the clamp keeps results within a byte.
    int a = FRAN_seedadjustment(w);
    for (int i = 0; i < DEV_RATINGS; i++)
        out.ratings[RATING_STRENGTH + i] = uint8_t(std::clamp((100 + a) * m[5 + i] / 100, 0, 255));
    out.ratings[RATING_HANDEDNESS] = id % 4 == 0 ? 0 : 1;
    out.ratings[RATING_UNNAMED20] = uint8_t(id % 2);
    out.unnamed40 = m[2];
    out.ratings[RATING_SALARY] = uint8_t(std::clamp(minsalary, 0, 255));
    // Ages are 20, 21 or 22, by id.
    out.age = uint8_t(20 + id % 3);
    int group = POS_groupcode(PLAYER_poscode(out));
    int variants = POS_groupvariants(group);
    // Group code plus variant, the form DEV_variant takes apart again by its last digit. A group
    // without variants keeps the plain code, and an unknown group counts as 0.
    out.appearance = uint8_t(std::max(group, 0) + (variants > 1 ? id % variants : 0));
    // Neighbouring ids run through all 20 career profiles in turn.
    out.careercurve = uint8_t(id % 20);
}

// ---------------------------------------------------------------------------------------------
// Salaries, lengths and answers

int DRAFT_rookiesalary(const PlayerEntry& player, int round)
{
    int v = CONTRACT_value(player, 2, 0) * roundrow(round).share / 100;
    // The upper bound is raised to the minimum salary if needed, because std::clamp needs its
    // bounds in order.
    return std::clamp(v, FRAN_minsalary(), std::max(FRAN_minsalary(), FRAN_maxsalary()));
}

static void rookierange(int round, int* lo, int* hi)
{
    const RoundRow& r = roundrow(std::min(round, 3));
    *lo = std::max(r.lo, 1);
    *hi = std::min(r.hi, 7);
}

int DRAFT_rookieyears(const PlayerEntry& player, int round)
{
    int lo, hi;
    rookierange(round, &lo, &hi);
    // A second-round player who wants 6 years asks for 6 * 85 / 100 = 5, inside that round's 2 to
    // 6.
    int y = CONTRACT_desiredyears(player, 2, nullptr, nullptr) * roundrow(std::min(round, 3)).yearsshare / 100;
    return std::clamp(y, lo, hi);
}

// Judges money first and length second. It returns 4 for too little money and 0 for no objection
// to the length. Otherwise a short contract gives 2 if the premium is paid and 6 if not, and a
// long one gives 1 or 7.
int DRAFT_evaluateoffer(uint16_t id, int salary, int years, int pick)
{
    PlayerEntry p;
    DRAFT_makeprospect(p, id);
    // Picks are numbered from 0 through all rounds, so whole multiples of DRAFT_TEAMS give the
    // round.
    int round = std::clamp(pick, 0, DRAFT_PICKS - 1) / DRAFT_TEAMS;
    const RoundRow& row = roundrow(round);
    // Eight fractional bits on both sides keep the percentage limits from being rounded to whole
    // salary units.
    int64_t s = int64_t(DRAFT_rookiesalary(p, round)) << 8;
    int y0 = DRAFT_rookieyears(p, round), lo, hi;
    rookierange(round, &lo, &hi);
    int64_t o = int64_t(salary) << 8;
    // A first-round player worth 100 accepts 95 and refuses 94, his discount being 5.
    if (o < s * (100 - row.discount) / 100)
        return 4;
    // Too short is measured against the length he wants, too long against the round's upper limit,
    // so lengths in between raise no objection.
    int a = years < y0 ? 9 : years > hi ? 10 : 0;
    int cls = POS_class(PLAYER_poscode(p));
    // Classes of weight 50 or less take whatever length is offered once the salary passes.
    if (cls >= 0 && POS_classweight(cls) <= 50)
        return 0;
    if (a == 0)
        return 0;
    // An unwanted length costs the team the premium on top: 125 for a first-round player worth
    // 100.
    bool enough = o >= s * (100 + row.premium) / 100;
    if (a == 9)
        return enough ? 2 : 6;
    return enough ? 1 : 7;
}

// ---------------------------------------------------------------------------------------------
// The draft state

static std::unique_ptr<DraftState> state;
// Remembers that the player index was opened here, so a repeated DRAFT_begin does not open it
// twice and DRAFT_end closes it only once.
static bool indexopen;

// Null outside a draft. The state stays owned here, and DRAFT_end or another DRAFT_begin makes an
// earlier pointer invalid.
DraftState* DRAFT_getstate() { return state.get(); }

// Bit n lies in byte n / 8, lowest bit first: 10 is bit 2 of byte 1. There is no range check, so
// callers must make one.
static bool bit(const uint8_t* bits, int n) { return bits[n >> 3] >> (n & 7) & 1; }
static void setbit(uint8_t* bits, int n) { bits[n >> 3] = uint8_t(bits[n >> 3] | 1 << (n & 7)); }
static void clearbit(uint8_t* bits, int n) { bits[n >> 3] = uint8_t(bits[n >> 3] & ~(1 << (n & 7))); }

bool DRAFT_isdrafted(const DraftState& s, int g) { return g >= 0 && g < DRAFT_CLASSSIZE && bit(s.drafted, g); }
bool DRAFT_isagreed(const DraftState& s, int g) { return g >= 0 && g < DRAFT_CLASSSIZE && bit(s.agreed, g); }
bool DRAFT_needmet(const DraftState& s, int t, int group)
{
    return t >= 0 && t < DRAFT_TEAMS && group >= 0 && group < 17 && bit(s.needmet[t], group);
}
static uint32_t needmask(const DraftState& s, int t)
{
    // Seventeen groups need three bytes; group 16 is bit 0 of the last one.
    return uint32_t(s.needmet[t][0]) | uint32_t(s.needmet[t][1]) << 8 | uint32_t(s.needmet[t][2]) << 16;
}

// Builds prospect g of the class being drafted; g is his place within the class.
static PlayerEntry prospect(int g)
{
    PlayerEntry p;
    DRAFT_makeprospect(p, DRAFT_prospectid(DRAFT_currentclass(), g));
    return p;
}

static int groupof(const PlayerEntry& p) { return POS_rostergroup(PLAYER_poscode(p)); }

void DRAFT_begin()
{
    if (!indexopen) {
        PIDX_open();
        indexopen = true;
    }
    state = std::make_unique<DraftState>();
    std::memset(state.get(), 0, sizeof(DraftState));
    // Zero is a real team, so the team bytes need their own mark for a prospect nobody has picked.
    std::memset(state->team, DRAFT_NOTEAM, sizeof state->team);
    // Counts the undrafted prospects per group. DRAFT_recordpick takes them off, and DRAFT_cpupick
    // passes over groups that have run out.
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        int group = groupof(prospect(g));
        if (group >= 0 && group < 17)
            state->left[group]++;
    }
    static TeamRecord team;
    for (int t = 0; t < DRAFT_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), team.ids);
        TEAM_loadplayers(uint16_t(t), team.ids, team.players);
        // Roster counts are taken once. From here on picks and trades keep them up to date,
        // without another look at the rosters.
        for (int group = 0; group < 17; group++)
            state->counts[t][group] = uint8_t(std::min(255, ROSTER_countgroup(t, team, group, 0)));
        state->cursor[t] = NEEDS_WALKEND;
    }
}

void DRAFT_end()
{
    state.reset();
    if (indexopen) {
        PIDX_close();
        indexopen = false;
    }
}

// Must be called before the pick is made, as DRAFT_recordpick stores this number with the
// prospect.
void DRAFT_setcurrentpick(int n)
{
    if (state)
        state->current = uint8_t(std::clamp(n, 0, 255));
}

// ---------------------------------------------------------------------------------------------
// Picks

int DRAFT_projectedvalue(int g)
{
    PlayerEntry p = prospect(g);
    // Prospects are compared as they would be at the end of their growth years with the middle
    // code 31, not by their ratings on draft day.
    DEV_projectyears(p, 31, DEV_growthyears(p.careercurve));
    return NEEDS_value(p);
}

int DRAFT_listgroup(int group, int* out, int capacity)
{
    if (!state)
        return 0;
    struct Entry {
        int g, value;
    };
    Entry list[DRAFT_CLASSSIZE];
    int n = 0;
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        if (bit(state->drafted, g))
            continue;
        if (group != DRAFT_ANYGROUP && groupof(prospect(g)) != group)
            continue;
        list[n++] = {g, DRAFT_projectedvalue(g)};
    }
    // Equal values keep their order within the class, so the same state always gives the same
    // list.
    std::stable_sort(list, list + n, [](const Entry& a, const Entry& b) { return a.value > b.value; });
    // Cut only after sorting, so a capacity of 1 yields the best prospect and not the first one
    // found.
    n = std::min(n, capacity);
    for (int k = 0; k < n; k++)
        out[k] = list[k].g;
    return n;
}

// Level is the round counted from 1. Round 1 looks only at the team's criteria and round 4 only at
// short groups; the rounds between try criteria, then short groups, then the weakest group. The
// value in how tells DRAFT_choose how strict to be.
int DRAFT_needgroup(int t, int level, int* how)
{
    int minweight = level < 2 ? 75 : 50;
    int counts[17];
    for (int g = 0; g < 17; g++)
        counts[g] = state ? state->counts[t][g] : 0;
    int group = NEEDS_NOGROUP;
    *how = 3;
    if (level == 1) {
        group = NEEDS_criteriongroup(t, counts, minweight);
        *how = 0;
    } else if (level == 4) {
        group = NEEDS_shortgroup(counts, 50, 0);
        *how = 1;
    } else {
        group = NEEDS_criteriongroup(t, counts, minweight);
        *how = 0;
        if (group == NEEDS_NOGROUP) {
            group = NEEDS_shortgroup(counts, minweight, 0);
            *how = 1;
        }
        // The walk over weak groups resumes at the team's saved cursor and gets the mask of needs
        // already met. The cursor must be written back, or the next pick would begin at the same
        // point again.
        if (group == NEEDS_NOGROUP && state) {
            int cursor = state->cursor[t];
            group = NEEDS_weakestgroup(t, minweight, 21, &cursor, needmask(*state, t));
            state->cursor[t] = uint16_t(cursor);
            *how = 2;
        }
    }
    // No need was found, so the whole class is open and DRAFT_choose passes over groups whose need
    // is met.
    if (group == NEEDS_NOGROUP) {
        *how = 3;
        return DRAFT_ANYGROUP;
    }
    return group;
}

// How 2: the candidate's value against t's weakest listed starter of his group in the first
// criterion of his class. 1 take, 0 stop, -1 try the next.
static int comparestarter(int t, const PlayerEntry& candidate, int value)
{
    const NeedsTables* needs = FRAN_getneeds();
    int cls = POS_class(PLAYER_poscode(candidate));
    if (!needs)
        return -1;
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        // 255 means the criterion has no slot for this class, so the next criterion is tried.
        int k = NEEDS_findslot(c, cls);
        if (k == 255)
            continue;
        int list = NEEDS_list(t, c, k);
        // Starts at the end of the list and moves up, so the first starter of the same group met
        // is the lowest one listed.
        for (int e = std::min<int>(needs->count[list], NEEDS_LISTSIZE) - 1; e >= 0; e--) {
            if (!(needs->startermask[list] >> e & 1))
                continue;
            if (groupof(*ROST_player(needs->ids[list][e])) != groupof(candidate))
                continue;
            // The candidate must be worth at least a tenth more: against a starter of 60 he needs
            // 66.
            return value * 100 >= needs->values[list][e] * 110 ? 1 : 0;
        }
        // Only the first criterion that knows the class counts, even if it lists no starter of the
        // group.
        return -1;
    }
    return -1;
}

// Returns the prospect's place in the class, or -1 if none suits; DRAFT_cpupick then falls back on
// other rules. Nothing is recorded here.
int DRAFT_choose(int t, int group, int how, int round)
{
    if (!state)
        return -1;
    int list[DRAFT_CLASSSIZE];
    int n = DRAFT_listgroup(group, list, DRAFT_CLASSSIZE);
    int threshold = round < 2 ? 75 : 50;
    for (int k = 0; k < n; k++) {
        int g = list[k];
        // The group was already chosen as a need, so the best prospect on the list is taken
        // without a further test.
        if (how == 0 || how == 1 || how == 4)
            return g;
        PlayerEntry p = prospect(g);
        DEV_projectyears(p, 31, DEV_growthyears(p.careercurve));
        int pg = groupof(p);
        if (how == 2) {
            int verdict = comparestarter(t, p, NEEDS_value(p));
            if (verdict == 1)
                return g;
            // The list runs from best to worst, so once a candidate is not good enough the search
            // ends instead of trying lesser ones.
            if (verdict == 0)
                return -1;
            continue;
        }
        // How 3: a group at or above the threshold whose need is met is passed over.
        if (POS_valueweight(pg) < threshold || !DRAFT_needmet(*state, t, pg))
            return g;
    }
    return -1;
}

void DRAFT_recordpick(int t, int g, int round)
{
    // A prospect already drafted is refused, so a repeated call cannot count him twice or change
    // his team.
    if (!state || t < 0 || t >= DRAFT_TEAMS || g < 0 || g >= DRAFT_CLASSSIZE || bit(state->drafted, g))
        return;
    PlayerEntry p = prospect(g);
    int group = groupof(p);
    if (group >= 0 && group < 17) {
        state->counts[t][group] = uint8_t(std::min(255, state->counts[t][group] + 1));
        // The count is unsigned, so it must not be lowered from 0.
        if (state->left[group])
            state->left[group]--;
    }
    state->team[g] = uint8_t(t);
    state->pick[g] = state->current;
    const RoundRow& row = roundrow(std::min(round, 3));
    // The salary offered is his rookie salary less a random percentage: 200 with a draw of 4
    // becomes 192.
    int d = int(RAND_range(1, uint32_t(row.discount + 1), RAND_HERE));
    state->salary[g] = uint16_t(DRAFT_rookiesalary(p, round) * (100 - d) / 100);
    state->years[g] = uint8_t(DRAFT_rookieyears(p, round));
    setbit(state->drafted, g);
    // Salary and years are terms only at this point. The pick becomes binding when his agreed bit
    // is set, by DRAFT_setcontract or DRAFT_finish.
    state->picks[t]++;
}

int DRAFT_cpupick(int round, int t)
{
    if (!state || t < 0 || t >= DRAFT_TEAMS)
        return -1;
    int how = 3;
    int group = DRAFT_needgroup(t, round + 1, &how);
    int g = DRAFT_choose(t, group, how, round);
    // The need led to nobody, so the team turns to the group it is thinnest in. Rounds 1 and 2
    // look only at groups of weight 75 or more, later ones from 50.
    if (g < 0) {
        int minweight = round < 2 ? 75 : 50;
        int best = -1;
        int64_t bestshare = 0;
        for (int k = 0; k < 17; k++) {
            int cls = POS_groupclass(k);
            // Classes 9 and 10 are never chosen by this rule, and a group without prospects left
            // would yield nothing.
            if (cls == 9 || cls == 10 || !state->left[k] || POS_valueweight(k) < minweight)
                continue;
            // Compares each count with the group's minimum as a percentage: 2 of 4 gives 50 and
            // loses to 1 of 3 at 33. On equal shares the lower group number stays, and a minimum
            // of 0 counts as 1.
            int64_t share = int64_t(state->counts[t][k]) * 100 / std::max(1, ROSTER_mincount(k));
            if (best < 0 || share < bestshare) {
                best = k;
                bestshare = share;
            }
        }
        if (best >= 0)
            g = DRAFT_choose(t, best, 4, round);
        // The value 4 marks a late fallback pick; DRAFT_finish signs no more than two of these per
        // team.
        how = round < 2 ? 1 : 4;
    }
    if (g < 0) {
        // Every group of weight is used up: the best prospect left.
        int list[1];
        // An empty list means the whole class is drafted, the one case in which a valid team gets
        // no player.
        if (DRAFT_listgroup(DRAFT_ANYGROUP, list, 1) == 0)
            return -1;
        g = list[0];
    }
    DRAFT_recordpick(t, g, round);
    int pg = groupof(prospect(g));
    // From now on the group counts as served: the weakest-group walk sees it in its mask and how 3
    // passes over it where its weight reaches the threshold.
    if (pg >= 0 && pg < 17)
        setbit(state->needmet[t], pg);
    state->how[g] = uint8_t(how);
    return g;
}

// Sets the terms reached with a pick and marks him as agreed, which is what DRAFT_finish goes by.
// The class index counts from 0 and the current class from 1, hence the difference in the test.
void DRAFT_setcontract(uint16_t id, int salary, int years)
{
    int g = DRAFT_classplace(id);
    if (!state || g < 0 || DRAFT_classindex(id) != DRAFT_currentclass() - 1)
        return;
    state->salary[g] = uint16_t(CONTRACT_clampsalary(salary));
    state->years[g] = uint8_t(std::clamp(years, 1, 7));
    setbit(state->agreed, g);
}

// ---------------------------------------------------------------------------------------------
// Rosters

// Development byte n (roster bytes, then free agents'), in the working copy while it is open.
static void setdevbyte(int n, int v)
{
    // The bytes in the franchise record are written only when no working copy is open.
    if (uint8_t* bytes = FRAN_getplayerbytes())
        bytes[n] = uint8_t(v);
    else if (FranchiseRec* rec = FRAN_get())
        rec->devcodes[n] = uint8_t(v);
}

bool FRAN_addtoroster(int t, uint16_t id, int salary, int years, int code)
{
    FranchiseRec* rec = FRAN_get();
    if (!rec || t < 0 || t >= FRAN_TEAMS)
        return false;
    static TeamRecord team;
    TEAM_loadroster(uint16_t(t), team.ids);
    TEAM_loadplayers(uint16_t(t), team.ids, team.players);
    team.header.teamid = uint8_t(t);
    int s = 0;
    // The new player takes the first empty slot; the contract below is written for that slot
    // before he is added to it.
    while (s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE)
        s++;
    if (s == ROSTER_SLOTS)
        return false;
    // The contract word first: the record the add completes reads it.
    rec->contracts[t][s] = 0;
    FRAN_setcontractcode(t, s, code);
    CONTRACT_setterms(t, s, salary, std::clamp(years, 1, 7));
    // If the add fails, the contract word is cleared again so that no terms stay behind on an
    // empty slot.
    if (!ROST_addplayer(team, id, false)) {
        rec->contracts[t][s] = 0;
        return false;
    }
    // Keeps the player index in step with the roster; DRAFT_finish looks up the new slot there
    // straight afterwards.
    PIDX_set(id, uint8_t(t), uint8_t(s));
    setdevbyte(t * ROSTER_SLOTS + s, 0);
    return true;
}

// Whether id is one of t's listed starters in the needs tables.
static bool liststarter(int t, uint16_t id)
{
    const NeedsTables* needs = FRAN_getneeds();
    if (!needs)
        return false;
    // The same player may be listed under several criteria, so one starter mark in any list is
    // enough.
    for (int c = 0; c < NEEDS_CRITERIA; c++)
        for (int k = 0; k < NEEDS_SLOTS; k++) {
            int e = NEEDS_findplayer(t, id, c, k);
            if (e >= 0 && needs->startermask[NEEDS_list(t, c, k)] >> e & 1)
                return true;
        }
    return false;
}

// Keeps the draft's own roster counts right when a trade is made between picks. A starter coming
// in also settles his group's need; the needs tables must already list him under t.
void DRAFT_tradein(int t, const PlayerEntry& player, uint16_t id)
{
    int group = groupof(player);
    if (!state || t < 0 || t >= DRAFT_TEAMS || group < 0 || group >= 17)
        return;
    state->counts[t][group] = uint8_t(std::min(255, state->counts[t][group] + 1));
    if (liststarter(t, id))
        setbit(state->needmet[t], group);
}

void DRAFT_tradeout(int t, const PlayerEntry& player, uint16_t id)
{
    int group = groupof(player);
    if (!state || t < 0 || t >= DRAFT_TEAMS || group < 0 || group >= 17)
        return;
    // A count of 0 stays 0, as the byte would otherwise wrap to 255.
    if (state->counts[t][group])
        state->counts[t][group]--;
    // Losing a starter reopens the need. The tables must still list him under t at this moment, or
    // the bit stays set.
    if (liststarter(t, id))
        clearbit(state->needmet[t], group);
}

// ---------------------------------------------------------------------------------------------
// Order

void DRAFT_applyorder(const int* order)
{
    FranchiseRec* rec = FRAN_get();
    if (!rec)
        return;
    int place[FRAN_TEAMS];
    std::fill(std::begin(place), std::end(place), -1);
    // Turns the order round, from place to team into team to place. The first mention of a team
    // counts, and numbers out of range are ignored.
    for (int k = 0; k < FRAN_TEAMS; k++)
        if (order[k] >= 0 && order[k] < FRAN_TEAMS && place[order[k]] < 0)
            place[order[k]] = k;
    uint8_t picks[FRAN_PICKS][2];
    // The sort reads from a copy, because the record is overwritten while its old entries are
    // still needed.
    std::memcpy(picks, rec->picks, sizeof picks);
    for (int round = 0; round < DRAFT_ROUNDS; round++) {
        // Within the round, each pick moves to its original team's place; a team named twice (or
        // not at all) keeps its picks in their old order after the ordered ones.
        int list[FRAN_TEAMS];
        for (int k = 0; k < FRAN_TEAMS; k++)
            list[k] = round * FRAN_TEAMS + k;
        std::stable_sort(list, list + FRAN_TEAMS, [&](int a, int b) {
            auto placeof = [&](int p) {
                // The low five bits of the first byte name the original team. A traded pick
                // therefore moves with the team it came from, not with its holder.
                int o = picks[p][0] & 0x1F;
                return o < FRAN_TEAMS && place[o] >= 0 ? place[o] : FRAN_TEAMS;
            };
            return placeof(a) < placeof(b);
        });
        for (int k = 0; k < FRAN_TEAMS; k++) {
            // Both bytes of a pick move together, so whatever else they hold stays with it.
            rec->picks[round * FRAN_TEAMS + k][0] = picks[list[k]][0];
            rec->picks[round * FRAN_TEAMS + k][1] = picks[list[k]][1];
        }
    }
}

void DRAFT_setorder()
{
    if (!FRAN_get())
        return;
    int16_t list[FRAN_TEAMS];
    for (int t = 0; t < FRAN_TEAMS; t++)
        list[t] = int16_t(t);
    SEAS_sortteams(list, FRAN_TEAMS);
    // The standings sort is reversed to put the worst team first, as that team picks first.
    std::reverse(list, list + FRAN_TEAMS);
    // Play-off teams by elimination: each round's losers worst first, the champion last. A game
    // without a final result leaves its teams where the standings put them.
    int moved[12], count = 0;
    // At most 4 + 4 + 2 + 1 losers and one champion are collected, which exactly fills the 12
    // places of moved.
    static const int WEEKS[4] = {WEEK_WILDCARD, WEEK_DIVISIONAL, WEEK_CONFFINALS, WEEK_FINAL};
    static const int GAMES[4] = {4, 4, 2, 1};
    int champion = -1;
    for (int r = 0; r < 4; r++) {
        int16_t losers[4];
        int n = 0;
        for (int k = 0; k < GAMES[r]; k++) {
            const ScheduleEntry& e = SeasonRecord.schedule[WEEKS[r]][k];
            int status = e.status & 0x0F;
            // Skips games whose teams are not set yet as well as unfinished ones, so the order can
            // be made before the play-offs are over.
            if (e.team1 >= FRAN_TEAMS || e.team2 >= FRAN_TEAMS || (status != GAME_FINAL && status != GAME_COUNTED))
                continue;
            int winner = SEAS_winner(e);
            int loser = winner == e.team1 ? e.team2 : e.team1;
            losers[n++] = int16_t(loser);
            if (r == 3)
                champion = winner;
        }
        SEAS_sortteams(losers, n);
        std::reverse(losers, losers + n);
        for (int k = 0; k < n; k++)
            moved[count++] = losers[k];
    }
    if (champion >= 0)
        moved[count++] = champion;
    int order[FRAN_TEAMS], n = 0;
    // Teams not knocked out in the play-offs keep their standings order at the front; the
    // collected ones follow behind.
    for (int t : list) {
        bool later = std::find(moved, moved + count, t) != moved + count;
        if (!later)
            order[n++] = t;
    }
    // A team must appear once only, or order would run past its end, so a repeated loser is
    // dropped at his second mention.
    for (int k = 0; k < count; k++)
        if (std::find(order, order + n, moved[k]) == order + n)
            order[n++] = moved[k];
    DRAFT_applyorder(order);
}

// ---------------------------------------------------------------------------------------------
// End of the draft

static bool cpuruns(int t) { return FRAN_coachofteam(t) == FRAN_NOCOACH || FRAN_cpudelegated(t); }

// Works in three passes: computer-run teams make room and agree to their picks, agreed picks of
// all teams join the rosters, and everyone else in the class goes to free agency. The agreed bit
// carries the result from one pass to the next.
void DRAFT_finish()
{
    FranchiseRec* rec = FRAN_get();
    if (!state || !rec)
        return;
    static TeamRecord team;
    for (int t = 0; t < DRAFT_TEAMS; t++) {
        // Teams run by a coach keep only what he agreed through DRAFT_setcontract; no player of
        // theirs is cut here.
        if (!cpuruns(t))
            continue;
        auto load = [&] {
            TEAM_loadroster(uint16_t(t), team.ids);
            TEAM_loadplayers(uint16_t(t), team.ids, team.players);
            team.header.teamid = uint8_t(t);
        };
        load();
        auto rostercount = [&] {
            int n = 0;
            while (n < ROSTER_SLOTS && team.ids[n] != PLAYERID_NONE)
                n++;
            return n;
        };
        int j = 0, latefallback = 0;
        int64_t e = 0;
        for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
            if (state->team[g] != t)
                continue;
            // Late fallback picks beyond the second are not counted, so no room is made for
            // players who will not be signed.
            if (state->how[g] == 4 && latefallback++ >= 2)
                continue;
            j++;
            e += state->salary[g];
        }
        // Cuts for room, then one at a time for the cap; each release is news and leaves the needs.
        auto release = [&](uint64_t cuts) {
            // The ids are collected before the first release, since the cuts are given as slot
            // numbers of the roster as it was loaded.
            uint16_t ids[ROSTER_SLOTS];
            int k = 0;
            for (int s = 0; s < ROSTER_SLOTS; s++)
                if (cuts >> s & 1 && team.ids[s] != PLAYERID_NONE)
                    ids[k++] = team.ids[s];
            for (int c = 0; c < k; c++) {
                int s = 0;
                while (s < ROSTER_SLOTS && team.ids[s] != ids[c])
                    s++;
                if (s == ROSTER_SLOTS)
                    continue;
                // The needs tables and the news are told while his record is still at hand; the
                // roster is loaded again only after the last release.
                NEEDS_removeplayer(t, team.players[s], ids[c]);
                NEWS_add(NEWS_RELEASED, t, ids[c], 0);
                ROSTER_release(t, ids[c]);
            }
            load();
            return k;
        };
        int n = rostercount();
        // With j picks on n players, just the surplus over the slots is cut: three too many means
        // three cuts.
        if (n + j > ROSTER_SLOTS)
            release(ROSTER_choosecuts(t, team, n + j - ROSTER_SLOTS));
        int cap = FRAN_salarycap();
        // The payroll is worked out again after each cut. If the chooser names nobody the loop
        // must stop, as the sum would no longer change.
        while (FRAN_payroll(t, team) + e > cap && rostercount() > 0)
            if (release(ROSTER_choosecuts(t, team, 1)) == 0)
                break;
        int64_t payroll = FRAN_payroll(t, team);
        n = rostercount();
        int agreedlate = 0;
        for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
            if (state->team[g] != t)
                continue;
            // Counts late fallbacks actually agreed, not those seen, so one that fails on the cap
            // leaves its place to the next.
            if (state->how[g] == 4 && agreedlate >= 2)
                continue;
            // Checked again per pick, because the cuts may have ended before everyone fitted. A
            // dear pick is passed over and a cheaper one after it can still agree.
            if (payroll + state->salary[g] > cap || n > ROSTER_SLOTS - 1)
                continue;
            setbit(state->agreed, g);
            agreedlate += state->how[g] == 4;
            payroll += state->salary[g];
            n++;
        }
    }
    // Agreed picks join their rosters; a full roster sends the pick to free agency instead.
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        int t = state->team[g];
        // Also skips a prospect marked as agreed whom no team has drafted.
        if (!bit(state->agreed, g) || t >= DRAFT_TEAMS)
            continue;
        uint16_t id = DRAFT_prospectid(DRAFT_currentclass(), g);
        PlayerEntry p = prospect(g);
        // Clearing the bit after a failed add is what lets the last pass pick him up as a free
        // agent.
        if (!FRAN_addtoroster(t, id, state->salary[g], state->years[g], DEV_initialcode(p))) {
            clearbit(state->agreed, g);
            continue;
        }
        int s = PIDX_slot(id);
        if (FRAN_getneeds())
            NEEDS_addplayer(t, p, id, s);
        NEWS_add(NEWS_SIGNED, t, id, 0);
    }
    // Sorted once after all additions, so the needs tables are in order before the leftovers are
    // handled.
    if (FRAN_getneeds())
        NEEDS_sortteams();
    // Takes in undrafted prospects as well as picks without an agreement, from the end of the
    // class to its start.
    for (int g = DRAFT_CLASSSIZE - 1; g >= 0; g--) {
        if (bit(state->agreed, g))
            continue;
        uint16_t id = DRAFT_prospectid(DRAFT_currentclass(), g);
        PlayerEntry p = prospect(g);
        int n = FA_addplayer(id);
        // Without a place among the free agents the prospect is left out, and no code or salary is
        // written for him.
        if (n < 0 || n >= FREEAGENT_COUNT)
            continue;
        FRAN_setfacode(n, DEV_initialfacode(p));
        // Round 4 selects the undrafted row, so even a former first-round pick now asks for 60
        // percent of his value.
        FRAN_setfasalary(n, DRAFT_rookiesalary(p, 4));
        // Free agents' development bytes follow those of all roster slots, hence the offset.
        setdevbyte(FRAN_TEAMS * ROSTER_SLOTS + n, 0);
    }
}
