// PLACEHOLDER: the off-season phases' roster services are built with the phases; until then these
// do the least their callers need: no delegation, cuts of the weakest players of the groups most
// above their minimums, releases straight to the free-agent list, no free-agent signing and no
// phase handlers.
#include "modes/offseason.h"

#include <algorithm>

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"

// With 0 here, CONTRACT_cpuruns depends only on whether the team has a coach.
int FRAN_cpudelegated(int) { return 0; }

// Picks one player per round from the group with the highest count relative to its minimum, and
// returns the slots as bits without changing the team. Six players against a minimum of 4 give
// 150, three against 1 give 300, so the second group is cut first. Fewer than n bits come back
// when no group is above its minimum.
uint64_t ROSTER_choosecuts(int t, const TeamRecord& team, int n)
{
    uint64_t chosen = 0;
    int counts[17] = {};
    for (int g = 0; g < 17; g++)
        counts[g] = ROSTER_countgroup(t, team, g, 0);
    for (int k = 0; k < n; k++) {
        int best = -1, bestshare = -1;
        for (int g = 0; g < 17; g++) {
            // A minimum of 0 is treated as 1 to avoid dividing by zero.
            int share = counts[g] * 100 / std::max(1, ROSTER_mincount(g));
            if (counts[g] > ROSTER_mincount(g) && share > bestshare) {
                best = g;
                bestshare = share;
            }
        }
        if (best < 0)
            break;
        int weakest = -1;
        // Slots already chosen are passed over, and among equals the later slot is taken.
        for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++)
            if (!(chosen >> s & 1) && POS_rostergroup(PLAYER_poscode(team.players[s])) == best &&
                (weakest < 0 || DEV_overall(team.players[s]) <= DEV_overall(team.players[weakest])))
                weakest = s;
        if (weakest < 0)
            break;
        chosen |= uint64_t(1) << weakest;
        counts[best]--;
    }
    return chosen;
}

// Results at or above FREEAGENT_COUNT become the single value 255.
int FA_addplayer(uint16_t id)
{
    int n = ROST_freeagentadd(id);
    return n >= FREEAGENT_COUNT ? 255 : n;
}

void ROSTER_release(int t, TeamRecord& team, uint16_t id)
{
    FranchiseRec* rec = FRAN_get();
    int s = 0;
    while (s < ROSTER_SLOTS && team.ids[s] != id)
        s++;
    if (!rec || t < 0 || t >= FRAN_TEAMS || s == ROSTER_SLOTS)
        return;
    // Player and contract are copied now, because the removal below shifts both the roster and the
    // contract table.
    PlayerEntry p = team.players[s];
    FRAN_setcontractinfo(uint8_t(t), uint8_t(s), id, p);
    ContractWord w = rec->contracts[t][s];
    int n = FA_addplayer(id);
    if (n < FREEAGENT_COUNT) {
        FRAN_setfacode(n, CONTRACT_code(w));
        FRAN_setfasalary(n, CONTRACT_releasesalary(t, id, p, CONTRACT_salary(w)));
        // The player bytes hold every team's roster slots first and the free agents after them.
        if (uint8_t* bytes = FRAN_getplayerbytes())
            bytes[FRAN_TEAMS * ROSTER_SLOTS + n] = bytes[t * ROSTER_SLOTS + s];
    }
    ROST_removeplayer(team, s);
    PIDX_set(id, PIDX_NONE, n < FREEAGENT_COUNT ? uint8_t(n) : PIDX_NONE);
    // Contracts and player bytes run parallel to the roster, so they move down with it: after slot
    // 3 is released, slot 4's contract belongs in slot 3. Each moved player's index entry is
    // renewed too.
    for (int r = s; r + 1 < ROSTER_SLOTS; r++) {
        rec->contracts[t][r] = rec->contracts[t][r + 1];
        if (uint8_t* bytes = FRAN_getplayerbytes())
            bytes[t * ROSTER_SLOTS + r] = bytes[t * ROSTER_SLOTS + r + 1];
        if (team.ids[r] != PLAYERID_NONE)
            PIDX_set(team.ids[r], uint8_t(t), uint8_t(r));
    }
    rec->contracts[t][ROSTER_SLOTS - 1] = 0;
    if (uint8_t* bytes = FRAN_getplayerbytes())
        bytes[t * ROSTER_SLOTS + ROSTER_SLOTS - 1] = 0;
}

void ROSTER_releaseflagged(int t, TeamRecord& team, uint64_t slots)
{
    // The ids are collected first, since each release moves later players down and would make the
    // remaining slot bits point at the wrong men.
    uint16_t ids[ROSTER_SLOTS];
    int n = 0;
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (slots >> s & 1 && team.ids[s] != PLAYERID_NONE)
            ids[n++] = team.ids[s];
    for (int k = 0; k < n; k++)
        ROSTER_release(t, team, ids[k]);
}

uint16_t ROSTER_signfreeagent(int, TeamRecord&, int, int) { return PLAYERID_NONE; }

void CONTRACT_dispatch(int, const PlayerEntry&, int, uint16_t) {}
void FRAN_playerjoined(int, const PlayerEntry&, int, uint16_t) {}
