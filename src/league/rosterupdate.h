// Season roster update and franchise roster validity: a franchise needs enough players at every
// position group (else the default roster is loaded), and a continued season may take the players
// of a roster file loaded since, keeping the season statistics of players found in both.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr int POSITION_GROUPS = 17;
static constexpr int FRANCHISE_MINPLAYERS = 44;

// Services of the game modes and the interface, set at start-up. A null routine answers as
// stated.
struct RosterUpdateServices {
    // A box of lines and buttons; the index of the button chosen. Null: the first button.
    int (*messagebox)(const char* const* lines, int linecount, const char* const* buttons, int buttoncount);
    // A franchise record exists (FRAN_get); null: none.
    bool (*franchiseexists)();
    // The season record's kind byte; null: 0.
    int (*seasonkind)();
    // A season is active (isseasonactive); null: no.
    bool (*seasonactive)();
    // Clears the season injury list (SINJ_clear); null: nothing.
    void (*clearinjuries)();
    // Roster rules: a position code's group, a group's minimum, its short name, and a team's
    // count of a group (POS_rostergroup, ROSTER_mincount, POS_groupname, ROSTER_countgroup).
    int (*rostergroup)(int position);
    int (*mincount)(int group);
    const char* (*groupname)(int group);
    int (*countgroup)(int t, const TeamRecord& team, int group, int flags);
};
extern RosterUpdateServices RosterUpdateHooks;

// 1 when the loaded roster can be used in a franchise, else 0 (the first failure shown when asked).
int ROST_franchisevalid(bool showreasons);
// Replaces a roster that fails the franchise rules by the default roster; true when it did.
bool checkfranchiseroster();
// Offers to update the season in the slot to the roster file loaded since; true when updated.
bool updateseasonrosters(int saveslot);
