// PLACEHOLDER: the computer play calling by script is not here yet: no script runs, every call type
// answers "no call" (the check gives the team's current slot), nothing is remembered and the
// scripts' load, skill and per-period reset do nothing.
#include "league/players.h"
#include "match/cpuscripts.h"

int16_t pcalllastplay = -1;
int16_t pcallscreenplay = -1;

void PCALL_loadscripts() {}
void PCALL_reset() {}
void PCALL_setskill(int32_t) {}

uint16_t PCALL_runoffense(int type)
{
    if (type == PCALLTYPE_AUDIBLE)
        return 0;
    if (type == PCALLTYPE_CHECK) {
        const TeamRecord* team = TEAM_data(offenceside);
        return team ? uint16_t(team->playslot) : 0;
    }
    return PCALL_NOCALL;
}

uint16_t PCALL_rundefense(int type) { return type == PCALLTYPE_AUDIBLE ? 0 : PCALL_NOCALL; }

void PCALL_remember(uint16_t) {}
