// Retirements and releases: each off-season the players whose careers end by injury, years or age
// leave their teams (and aged free agents leave the list); a released player goes to the free-agent
// list with his development code and an asking salary.
#pragma once
#include <cstdint>

#include "league/players.h"

struct RetireList {
    uint8_t team;
    uint16_t ids[ROSTER_SLOTS];
    uint8_t count;
};

// Career-ending injury severity and the most years pro a player keeps playing.
static constexpr int RETIRE_INJURYSEVERITY = 78;
static constexpr int RETIRE_MAXYEARS = 18;

void RETIRE_build();
RetireList* const* RETIRE_getlists();
void RETIRE_free();
void RETIRE_listteam(RetireList& list);
void RETIRE_applyall();
void RETIRE_apply(RetireList& list);
void RETIRE_removeplayer(RetireList& list, int t, uint16_t id);
void RETIRE_freeagents();
// Whether the age rule retires a player of this record (age and years pro as in this season).
bool RETIRE_byage(const PlayerEntry& player);

// Releases a player to the free-agent list; 0 (and he stays on the roster) when the list can make
// no room for him.
int ROSTER_release(int t, uint16_t id);
// Releases every player whose slot bit is set.
void ROSTER_releaseflagged(int t, uint64_t slots);
