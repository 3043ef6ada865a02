// How savedgame_fuzz reads its input, shared with the seed-corpus tool: the first SAVEDGAME_SIZE
// bytes (zero-filled when short) are the "SVGM" block of a saved-game file; any bytes after them
// (at most CUSTOMTEAM_SIZE, zero-filled) are one custom-team file loaded before it.
#pragma once
#include "league/customteams.h"
#include "league/savedgame.h"

#include <cstddef>

inline constexpr size_t FUZZSVGM_CUSTOMAT = SAVEDGAME_SIZE;
inline constexpr size_t FUZZSVGM_MAXSIZE = SAVEDGAME_SIZE + CUSTOMTEAM_SIZE;
// The roster file's team count the target assumes: the custom team's id is one past it.
inline constexpr uint16_t FUZZSVGM_FILETEAMS = 223;
