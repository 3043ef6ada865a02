#include "frontend/situationscreens.h"

// PLACEHOLDER: no situation hub, SITUATION SETUP or GREAT GAMES screens: opening them does
// nothing; the unlocked great game is only remembered.

static int pendinggreatgame = 255;

void opensituation() {}
void opengreatgames() {}
void setgreatgame(int index) { pendinggreatgame = index; }
int greatgamepending() { return pendinggreatgame; }
