// Services of modules that other branches are building at this moment (the live-ball rules and
// clocks, the result of a play and the officials' signals); until they are merged
// they stand here, each doing the least the ball needs. This file goes when they land.
#pragma once
#include <cstdint>

#include "assign/compiler.h"
#include "match/playscripts.h"
#include "match/result.h"
#include "match/signals.h"

void REF_incomplete();
void REF_logevent28();
