#include "frontend/frontend.h"

#include "frontend/usersettings.h"
#include "league/penalties.h"

// PLACEHOLDER: no settings screens or mode records yet: the skill level and the style are the
// settings' defaults (1, "PRO"; the traditional style), and the match reads its other options
// (period length, skill, fatigue, substitutions, coach mode, volumes) from the settings record as
// it starts. No set-up turns the profile switch on.

uint8_t skilllevelsetting() { return 1; }

uint8_t profileswitchsetting() { return 0; }

bool arcadestylesetting() { return false; }

// The penalty levels of the settings (offsets 36 + id) go to the penalty table.
void applymatchsettings() {
    for (int id = 0; id < 19; id++) PEN_setlevel(id, USET_byte(36 + id));
}
