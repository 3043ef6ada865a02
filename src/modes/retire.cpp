/*
 * Decides which players' careers end, takes them off the rosters, the free-agent list and the
 * player index, and moves released players from a roster to the free-agent list. RETIRE_build
 * fills one heap-allocated list per team and posts the news; the rosters stay as they are until
 * RETIRE_applyall works through those lists, so the build has to come first. RETIRE_freeagents
 * needs no lists and removes as it scans. Removing a player shifts the slots behind him, so the
 * code carries ids and looks up the slot just before a removal.
 */
#include "modes/retire.h"

#include <algorithm>
#include <iterator>

#include "engine/random.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/freeagency.h"
#include "modes/franchisephases.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/rosterrules.h"

// Age from which a class retires and its yearly decay percent, by position class.
struct AgeRule {
    uint8_t age, decay;
};
static const AgeRule AGERULE[POS_CLASSES] = {{35, 10}, {33, 8}, {33, 8}, {33, 8},  {33, 8}, {36, 12},
                                              {35, 10}, {34, 9}, {33, 8}, {37, 13}, {37, 13}};
static constexpr int RETIRE_RATING = 113;

static RetireList* lists[FRAN_TEAMS];
static bool built;

bool RETIRE_byage(const PlayerEntry& player)
{
    int cls = POS_class(PLAYER_poscode(player));
    if (cls < 0)
        return false;
    int a = player.age, A = AGERULE[cls].age;
    if (a < A)
        return false;
    // The rating loses the class's decay for each year from the retiring age on, that year
    // included. Under rule {35, 10} a 35-year-old rated 126 gives 126 * 90 / 100 = 113 and
    // retires, while one rated 127 gives 114 and plays on; at 37 the factor is 70 and 127 drops to
    // 88.
    int64_t decayed = int64_t(DEV_overall(player)) * (100 - AGERULE[cls].decay * (a - A + 1)) / 100;
    return decayed <= RETIRE_RATING;
}

void RETIRE_listteam(RetireList& list)
{
    int t = list.team;
    list.count = 0;
    static TeamRecord team;
    FROST_loadteam(t, team);
    for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
        uint16_t id = team.ids[s];
        const PlayerEntry& p = team.players[s];
        // Every career-ending injury retires its player, however many a team has.
        bool injury = false;
        if (SINJ_active()) {
            intptr_t kind = SINJ_get(id, INJF_TYPE);
            intptr_t state = SINJ_get(id, INJF_STATE);
            injury = state != INJFIELD_NONE && kind >= RETIRE_INJURYSEVERITY;
        }
        if (!injury && p.ratings[RATING_YEARSPRO] <= RETIRE_MAXYEARS && !RETIRE_byage(p))
            continue;
        list.ids[list.count++] = id;
        // The news word holds the low 13 bits of the id from bit 16 up and the cause in bit 0: id
        // 5 retiring by injury gives 0x50001.
        NEWS_add(NEWS_RETIRED, t, uint32_t(id & 0x1FFF) << 16 | (injury ? 1u : 0u), 0);
    }
}

void RETIRE_build()
{
    RETIRE_free();
    for (int t = 0; t < FRAN_TEAMS; t++) {
        lists[t] = new RetireList{};
        lists[t]->team = uint8_t(t);
        RETIRE_listteam(*lists[t]);
    }
    built = true;
}

RetireList* const* RETIRE_getlists() { return built ? lists : nullptr; }

void RETIRE_free()
{
    for (RetireList*& l : lists) {
        delete l;
        l = nullptr;
    }
    built = false;
}

void RETIRE_removeplayer(RetireList&, int t, uint16_t id)
{
    const uint16_t* ids = FROST_ids(t);
    if (!ids)
        return;
    int s = PLIST_find(ids, id);
    if (s >= ROSTER_SLOTS)
        return;
    FROST_removeslot(t, s);
    PIDX_open();
    PIDX_set(id, PIDX_NONE, PIDX_NONE);
    PIDX_close();
}

void RETIRE_apply(RetireList& list)
{
    for (int i = 0; i < list.count && i < ROSTER_SLOTS; i++) {
        uint16_t id = list.ids[i];
        if (FRAN_getneeds())
            NEEDS_removeplayer(list.team, *ROST_player(id), id);
        RETIRE_removeplayer(list, list.team, id);
    }
}

void RETIRE_applyall()
{
    if (!built)
        return;
    for (RetireList* l : lists)
        if (l && l->count > 0) {
            RETIRE_apply(*l);
            FRAN_waitstep();
        }
    if (FRAN_getneeds())
        NEEDS_sortteams();
}

void RETIRE_freeagents()
{
    if (!FRAN_get())
        return;
    for (int n = 0; n < FREEAGENT_COUNT;) {
        uint16_t id = ROST_freeagentid(n);
        if (id == PLAYERID_NONE)
            break;
        PlayerEntry p = *ROST_player(id);
        FRAN_initfarecord(n, id, p);
        if (p.ratings[RATING_YEARSPRO] > RETIRE_MAXYEARS || RETIRE_byage(p)) {
            FA_remove(id);
            PIDX_open();
            PIDX_set(id, PIDX_NONE, PIDX_NONE);
            PIDX_close();
            // n stays where it is, because the next free agent is expected to have moved up into
            // this position.
            continue;
        }
        n++;
    }
}

int ROSTER_release(int t, uint16_t id)
{
    const uint16_t* ids = FROST_ids(t);
    FranchiseRec* r = FRAN_get();
    if (!ids || !r)
        return 0;
    int s = PLIST_find(ids, id);
    if (s >= ROSTER_SLOTS)
        return 0;
    PlayerEntry p = *ROST_player(id);
    FRAN_setcontractinfo(uint8_t(t), uint8_t(s), id, p);
    ContractWord w = FRAN_contract(t, s);
    uint8_t devbyte = FROST_devbyte(t, s);
    // He joins the list before he leaves the roster, so a failure here leaves him on the team. His
    // contract word and development byte are read beforehand because both are kept by roster slot.
    int n = FA_addplayer(id);
    if (n < 0)
        return 0;
    FRAN_setfacode(n, CONTRACT_code(w));
    FRAN_setfasalary(n, CONTRACT_releasesalary(t, id, p, CONTRACT_salary(w)));
    FROST_setdevbyte(255, n, devbyte);
    // The add may have evicted someone: find his slot again before it goes.
    s = PLIST_find(FROST_ids(t), id);
    if (s < ROSTER_SLOTS) {
        FROST_removeslot(t, s);
        PIDX_open();
        PIDX_set(id, PIDX_NONE, uint8_t(ROST_freeagentfind(id)));
        PIDX_close();
    }
    return 1;
}

void ROSTER_releaseflagged(int t, uint64_t slots)
{
    const uint16_t* ids = FROST_ids(t);
    if (!ids)
        return;
    // The ids are collected first because each release shifts the later slots: with bits 3 and 5
    // set, releasing slot 3 moves the second player to slot 4.
    uint16_t chosen[ROSTER_SLOTS];
    int k = 0;
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (slots >> s & 1 && ids[s] != PLAYERID_NONE)
            chosen[k++] = ids[s];
    for (int i = 0; i < k; i++)
        ROSTER_release(t, chosen[i]);
}
