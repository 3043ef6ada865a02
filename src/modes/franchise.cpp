#include "modes/modes.h"

#include "league/players.h"

// PLACEHOLDER: no franchise record, contracts, draft or free agency: no franchise is ever active,
// records are left as they are and a draft prospect is an empty record.

const FranchiseRec* FRAN_getactive() { return nullptr; }

int FRAN_phase() { return -1; }

void FRAN_getteamfields(uint16_t, TeamRecord&) {}

void FRAN_setcontractinfo(uint8_t, uint8_t, uint16_t, PlayerEntry&) {}

void FRAN_completerecord(uint16_t, PlayerEntry&) {}

uint8_t FA_getmode() { return 0; }

void DRAFT_makeprospect(PlayerEntry& out, uint16_t)
{
    out = PlayerEntry{};
    out.jersey = JERSEY_EMPTY;
    out.position = 255;
}
