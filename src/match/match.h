// The match engine's services to the other game subsystems: its state records and the routines
// they call by name.
#pragma once

#include "match/ball.h"
#include "match/events.h"
#include "match/frametimers.h"
#include "match/gameframe.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/inputframes.h"
#include "match/intro.h"
#include "match/matchweather.h"
#include "match/hits.h"
#include "match/matchsnap.h"
#include "match/player.h"
#include "match/playerrec.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/running.h"
