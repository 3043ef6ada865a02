// The match's two snapshot descriptors: the first (150 regions) holds the match state the players,
// the assignment machinery, the ball and the collisions register; the second (50) the down and game
// phase. The match start makes them; null before, and a region added to a null descriptor is dropped.
#pragma once

#include "match/snapshot.h"

extern SnapDesc* matchsnapdesc[2];
