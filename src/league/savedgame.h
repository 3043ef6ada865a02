// The saved game: a match saved part-way and resumed later.
#pragma once

// True while a saved game is being resumed (the match start then keeps the restored state).
bool SVGM_isresuming();
