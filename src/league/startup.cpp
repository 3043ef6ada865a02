#include "league/startup.h"

// PLACEHOLDER: no custom-team store yet.
void initcustomteams() {}
void freecustomteams() {}
