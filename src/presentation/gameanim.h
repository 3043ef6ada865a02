// The match's animation set: the player and official animations the figures' actions play.
#pragma once

// Opens the animation archive and loads the sets the match plays; frees them again.
void ANIM_loadsprites();
void ANIM_freesprites();
