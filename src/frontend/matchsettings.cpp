#include "frontend/frontend.h"

#include "frontend/usersettings.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "match/coachmode.h"
#include "match/player.h"
#include "match/presnap.h"
#include "match/state.h"
#include "modes/challenges.h"

// PLACEHOLDER: no settings screens or mode records yet: the skill level and the style are the
// settings' defaults (1, "PRO"; the traditional style), and the match reads its other options
// (period length, skill, substitutions, coach mode, volumes) from the settings record as it starts.
// No set-up turns the profile switch on.

uint8_t skilllevelsetting() { return 1; }

uint8_t profileswitchsetting() { return 0; }

uint8_t matchstyle = 0;

bool arcadestylesetting() { return matchstyle == 1; }

// The injury and fatigue switches of the match about to be played: both off in the arcade style and
// in practice, both on in a franchise, else the settings' switches. The match keeps its fatigue
// switch in the game state, which its start does not clear.
static void applyinjuriesandfatigue() {
    bool injuries = USET_byte(USET_INJURIES) != 0, fatigue = USET_byte(USET_FATIGUE) != 0;
    if (arcadestylesetting() || EntryModeWord == ENTRYMODE_PRACTICE)
        injuries = fatigue = false;
    else if (CHAL_gamemode() == GAMEMODE_FRANCHISE)
        injuries = fatigue = true;
    if (injuries)
        INJ_enable();
    else
        INJ_disable();
    gamestate.fatigueoption = fatigue ? 1 : 0;
}

// The injury and fatigue switches; the penalty levels of the settings (offsets 36 + id) go to the
// penalty table; the coach-mode byte sets the flag, and in coach mode the controllers' bindings are
// saved; the coach's cam byte is the play-art option.
void applymatchsettings() {
    applyinjuriesandfatigue();
    for (int id = 0; id < PENALTY_IDS; id++) PEN_setlevel(id, USET_byte(USET_PENALTYLEVELS + id));
    CTRL_setsaved(USET_byte(USET_COACHMODE) != 0);
    CTRL_saveall();
    playartoption = USET_byte(USET_COACHSCAM);
}
