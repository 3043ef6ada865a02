// Fills the league's routine table for its per-play accounting from the running match.
#pragma once

void MATCH_fillleaguelink();
