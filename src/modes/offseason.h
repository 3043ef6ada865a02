// Services of the off-season phases that the re-signing, draft and trade code call: delegation,
// releases and cuts, the free-agent list and the phase handlers of a player joining or leaving.
#pragma once
#include "modes/franchisephases.h"
#include "modes/freeagency.h"
#include "modes/retire.h"
#include "modes/rosterrules.h"
