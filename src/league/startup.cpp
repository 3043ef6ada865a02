#include "league/startup.h"

// PLACEHOLDER: no custom-team store or profiles yet.
void initcustomteams() {}
void freecustomteams() {}
void PROF_init() {}
void PROF_shutdown() {}
