// Fills the league's routine table for its per-play accounting from the running match.
#pragma once

void MATCH_fillleaguelink();
// Fills the saved game's match slots: the live match's part of a record, put back, the controller
// lists and the match start (also done by MATCH_fillleaguelink).
void MATCH_fillsavedgame();
// Fills the profiles' match slots: the side a controller plays, the practice kind, the compiled
// custom-play buffers of the game teams and the compiler.
void MATCH_fillprofiles();
