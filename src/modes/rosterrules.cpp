#include "modes/modes.h"

#include "modes/franchise.h"

#include "league/players.h"

#include <iterator>

// Position groups: QB HB FB WR TE T G C DE DT OLB ILB CB FS SS K P.
static const uint8_t ROSTERGROUP[POSITION_CODES] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 8, 8,
                                                    9, 10, 11, 11, 10, 12, 12, 13, 14, 15, 16};
static const uint8_t GROUPMINIMUM[] = {2, 2, 1, 4, 2, 3, 3, 1, 3, 2, 3, 2, 3, 2, 1, 1, 1};
static const char* const GROUPNAME[] = {"QB", "HB", "FB", "WR", "TE", "T",   "G",  "C",  "DE",
                                        "DT", "OLB", "ILB", "CB", "FS", "SS", "K", "P"};
static_assert(std::size(GROUPMINIMUM) == std::size(GROUPNAME));

int POS_rostergroup(int position) {
    return position >= 0 && position < POSITION_CODES ? ROSTERGROUP[position] : -1;
}

int ROSTER_mincount(int group) {
    return group >= 0 && group < int(std::size(GROUPMINIMUM)) ? GROUPMINIMUM[group] : 0;
}

const char* POS_groupname(int group) {
    return group >= 0 && group < int(std::size(GROUPNAME)) ? GROUPNAME[group] : "";
}

// Value weights of the position classes.
static const uint8_t CLASSWEIGHT[POS_CLASSES] = {100, 95, 75, 84, 72, 78, 92, 84, 86, 48, 40};

int POS_classweight(int cls) { return cls >= 0 && cls < POS_CLASSES ? CLASSWEIGHT[cls] : 0; }

int POS_valueweight(int group) { return POS_classweight(POS_groupclass(group)); }

// PLACEHOLDER: no season injury list or franchise hold-outs: the exclusion flags leave everyone in.
int ROSTER_countgroup(int, const TeamRecord& team, int group, int) {
    int count = 0;
    for (int row = 0; row < ROSTER_SLOTS && team.ids[row] != PLAYERID_NONE; row++)
        count += POS_rostergroup(PLAYER_poscode(team.players[row])) == group;
    return count;
}
