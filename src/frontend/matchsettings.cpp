#include "frontend/frontend.h"

#include "frontend/usersettings.h"
#include "league/penalties.h"
#include "match/coachmode.h"
#include "match/presnap.h"

// PLACEHOLDER: no settings screens or mode records yet: the skill level and the style are the
// settings' defaults (1, "PRO"; the traditional style), and the match reads its other options
// (period length, skill, fatigue, substitutions, coach mode, volumes) from the settings record as
// it starts. No set-up turns the profile switch on.

uint8_t skilllevelsetting() { return 1; }

uint8_t profileswitchsetting() { return 0; }

uint8_t matchstyle = 0;

bool arcadestylesetting() { return matchstyle == 1; }

// The penalty levels of the settings (offsets 36 + id) go to the penalty table; the coach-mode byte
// sets the flag, and in coach mode the controllers' bindings are saved; the coach's cam byte is the
// play-art option.
void applymatchsettings() {
    for (int id = 0; id < 19; id++) PEN_setlevel(id, USET_byte(36 + id));
    CTRL_setsaved(USET_byte(USET_COACHMODE) != 0);
    CTRL_saveall();
    playartoption = USET_byte(USET_COACHSCAM);
}
