// What the play-week screen does with a season, for the tests, benchmarks and fuzzers while no
// screen reaches it: start a season in the season slot from the roster file, then week by week
// clear the people's marks, have the computer's games simulated and end the week.
#pragma once
#include <cstdint>

// A new season of kind 2 (SEAS_new) or 0 (SEAS_savestate) in the season slot, the season's
// services connected. The roster database, save store, archives and random streams are the
// caller's.
void SEASDRV_start(int kind);
// One week: nobody plays, every game of the week is simulated and counted, the week ends.
void SEASDRV_week();
// Weeks until the week byte reaches `week` or stops moving; the number of weeks run.
int SEASDRV_runto(int week);

// The franchise and league services connected, as the hub does before it starts or loads a
// franchise.
void FRANDRV_connect();
// What the franchise hub does to start a franchise in its slot: the services connected (contracts
// and development apply to filled records while the franchise is active, draft prospects' records
// are built from their class), a new franchise started (FRAN_loadslot, phase 7) and one human coach
// (invented names) put on each team of `teams` (255 ends the list, at most two).
void FRANDRV_start(const uint8_t* teams, int count);
// The hub's "play the season": the off-season is left (FRAN_beginseason, phase 5).
void FRANDRV_beginseason();
// Forgets the franchise and the services connected.
void FRANDRV_stop();
// What the phase screens of the off-season do for the computer-run and delegated teams before the
// phase is advanced: in free agency one day after another until the window closes; in the draft the
// 124 picks in pick-table order, each owner's by the computer, a human coach's who kept the draft
// passed over as the screen's advance to the end does. Other phases have nothing to wait for.
void FRANDRV_phasework();
