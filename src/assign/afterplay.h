// The steps at the edges of a play: the scorer's touchdown celebration, the after-whistle watch for
// a late hit and the quarterback's clock plays.
#pragma once

// The roster name of the one player whose touchdowns get the walk to the back of the end zone
// (celebration kind 20). The data builder gives it to one league player.
constexpr char TDCELEB_NAME[] = "Z.QUILLSTAR";
// The team id of that player: he is its starting halfback.
constexpr int TDCELEB_TEAM = 13;
