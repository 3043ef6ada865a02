// The teams' logos of "igt.dat" (entries 1-31 the league's teams, 32-48 the shared classic entries):
// a shield in the team's colour with its abbreviation, drawn here.
#pragma once
#include "archivewriter.h"

#include <vector>

void MKLOGO_addlogos(std::vector<MkEntry>& entries);
// The team pictures (a pennant per team) and the team images (a helmet per image index) that the
// match makes its team art from.
void MKLOGO_addteampictures(std::vector<MkEntry>& entries);
