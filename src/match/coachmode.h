// Coach mode: the users call the plays but do not steer players during them. At the snap every
// binding of the users' controllers except the two menu buttons is switched off; the saved bindings
// come back when the play is over.
#pragma once
#include <cstdint>

#include "engine/controllers.h"

constexpr int COACH_SAVEDMAPS = 16;
// The two buttons that still reach the game during a play in coach mode.
constexpr uint32_t COACH_KEPTBUTTONS[2] = {BTN_SYSTEMB, BTN_SYSTEMA};

// The coach-mode flag.
bool CTRL_issaved();
void CTRL_setsaved(bool on);
// In coach mode: each local active controller's play map into the next saved block.
void CTRL_saveall();
// In coach mode: every play-map entry of the active local controllers that does not produce one of
// the two kept buttons becomes unused; then play flags 0x2 and 0x4 are cleared.
void CTRL_unmarkbindings();
// In coach mode: the saved blocks back into the local active controllers' play maps, in the same
// order, then the play flags are set again.
void CTRL_restoreall();

// The saved blocks and how many of them hold a copy.
extern ButtonMap coachmaps[COACH_SAVEDMAPS];
extern int coachmapcount;
