// What the officials show: the signals, the penalty flag, the field markers and the injury cart.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjList;

// Sets the signal to show with its key; 1 when it was set or cleared.
int32_t REF_showsignal(int32_t signal, int32_t key);
// Every standing official takes the action at once (a kick good or missed).
void REF_allofficialsaction(int32_t action);
// The markers' targets, their positions on them, and the markers turned to the field.
void REF_placemarkers();
void REF_putmarkers();
void REF_turnofficials();
// Makes the penalty flag object in the officials' list.
void REF_createflag(ObjList* list);
// Start of the flag pick-up, signal, marker and announcement steps (69, 71, 72, 73).
int16_t REF_stepstart(PlayerRec* player);
