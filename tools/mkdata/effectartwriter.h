// The pictures of the small on-field effects: the indicator arrows and the breath cloud of
// "model01.dat", the footprint and the net's three weaves of "holding.dat".
#pragma once
#include <cstdint>
#include <vector>

#include "archivewriter.h"

void MKEFFECT_model01(std::vector<MkEntry>& entries);
void MKEFFECT_holding(std::vector<MkEntry>& entries);

// The pictures themselves (tests and the seed corpus).
std::vector<uint8_t> MKEFFECT_arrows();
std::vector<uint8_t> MKEFFECT_breath();
std::vector<uint8_t> MKEFFECT_footprint();
std::vector<uint8_t> MKEFFECT_weave(int distance);
