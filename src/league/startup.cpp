#include "league/startup.h"

// PLACEHOLDER: no custom-team store, profiles, settings file or roster file yet.
void initcustomteams() {}
void freecustomteams() {}
void PROF_init() {}
void PROF_shutdown() {}
void SAVE_loadsettings() {}
void SAVE_savesettings() {}
void ROST_close() {}
