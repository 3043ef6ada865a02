#include "presentation/substitutions.h"

#include "league/depthchart.h"
#include "match/fieldmarks.h"

// PLACEHOLDER: no visible substitutions: no runs are planned or driven, so the players of a new
// call only come on through VISSUB_applyplay when the side gets set.
void VISSUB_init() {}
void VISSUB_free() {}
void VISSUB_update() {}

void VISSUB_applyplay(int side)
{
    if (side != 0 && side != 1)
        return;
    SUB_placeplayers(side);
    JOY_clearnamelabels();
}
