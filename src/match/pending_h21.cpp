#include "match/pending_h21.h"

// PLACEHOLDER: the user's kick meter is not drawn or read: it reads 0.
void JOY_kickmeterstart(PlayerRec*) {}
// PLACEHOLDER: the user's kick meter is not drawn or read.
void JOY_kickmeterstop() {}
// PLACEHOLDER: the user's kick meter reads 0.
int32_t JOY_kickmetervalue() { return 0; }
// PLACEHOLDER: the stick is never read: it reads centred.
uint16_t JOY_stickheading(PlayerRec*) { return 0xFFFF; }
// PLACEHOLDER: the offence's readiness is not counted: everybody reads as set.
int32_t AI_countready() { return 0; }
