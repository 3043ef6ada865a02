#include "league/savedgame.h"

// PLACEHOLDER: no saved games: none is ever being resumed.
bool SVGM_isresuming() { return false; }
