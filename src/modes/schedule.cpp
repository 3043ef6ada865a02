#include "modes/schedule.h"

#include "modes/seasonrec.h"

// PLACEHOLDER: no schedule generator: every parameter gives the league's fixed schedule.
void SCHD_generate(SeasonRec& record, int) { SEAS_copyfixedschedule(record); }
