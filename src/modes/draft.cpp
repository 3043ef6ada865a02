#include "modes/modes.h"

#include "league/players.h"

// PLACEHOLDER: no draft: a draft prospect is an empty record.
void DRAFT_makeprospect(PlayerEntry& out, uint16_t)
{
    out = PlayerEntry{};
    out.jersey = JERSEY_EMPTY;
    out.position = 255;
}
