// Services of the off-season phases that the re-signing, draft and trade code call: delegation,
// releases and cuts, the free-agent list and the phase handlers of a player joining or leaving.
#pragma once
#include <cstdint>

struct PlayerEntry;
struct TeamRecord;

// 1 when team t has a human coach who has handed the current phase to the computer.
int FRAN_cpudelegated(int t);
// A 55-bit set of n of the team's players to cut; 0 when none can be chosen.
uint64_t ROSTER_choosecuts(int t, const TeamRecord& team, int n);
// Releases player id of team t (its loaded roster `team`) to the free-agent list.
void ROSTER_release(int t, TeamRecord& team, uint16_t id);
// Releases every player whose slot bit is set.
void ROSTER_releaseflagged(int t, TeamRecord& team, uint64_t slots);
// Signs for t the best affordable free agent of a group worth at least `minimum`; his id or 0xFFFF.
uint16_t ROSTER_signfreeagent(int t, TeamRecord& team, int group, int minimum);
// Adds a player to the free-agent list; his index, 255 when it cannot.
int FA_addplayer(uint16_t id);
// The phase handlers of a player leaving (joining) team t at a roster slot.
void CONTRACT_dispatch(int t, const PlayerEntry& player, int slot, uint16_t id);
void FRAN_playerjoined(int t, const PlayerEntry& player, int slot, uint16_t id);
