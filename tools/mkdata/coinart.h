// The coin of the coin toss: a thin metal disc with a heads face (a profile in a ring of dots) and a
// tails face (a star over a laurel), written into the match's model archive.
#pragma once
#include "archivewriter.h"

#include <vector>

constexpr uint32_t MKCOIN_MODELENTRY = 7;

struct MkModel;
// The coin model: the disc lies flat, its centre at the origin, tails up (+z) and heads down, so that
// the toss's resting turn of half a turn about y shows heads.
MkModel MKCOIN_model();
// Puts the coin into the entries of "model01.dat" (resized as needed).
void MKCOIN_model01(std::vector<MkEntry>& entries);
