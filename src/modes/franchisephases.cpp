#include "modes/franchise.h"

// PLACEHOLDER: no off-season phases: starting them only clears the coach entries' season records,
// and ending the off-season writes nothing back.
void FRAN_startphases(int)
{
    const FranchiseRec* rec = FRAN_get();
    if (!rec)
        return;
    for (int c = 0; c < FRAN_COACHES; c++)
        FRAN_setcoachseason(c, 0, 0, 0);
}

void FRAN_endoffseason() {}
