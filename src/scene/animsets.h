// The scene's side of the sprite library: the sprite archive's handle, the sequence sets the sprite
// sequences reach through getanimset, and the routine table of scene services the display layers call.
#pragma once
#include <cstdint>

struct SeqBank;

// The handle of the open sprite archive (ARC_NONE when closed).
extern uint16_t spritearchive;

// The loaded sprite bank holding a sequence id: 256..511 the first set, 512..767 the second; null
// for other ids and while the sets are not loaded.
const SeqBank* getanimset(int32_t id);
// Loads the two animation sets from the open sprite archive (a set it lacks stays null).
void loadanimsets();
// Forgets both sets; the match end calls it before the sprite archive closes.
void freeanimsets();
// Opens the sprite archive for a match scene (killsprites closes it).
void opensprites();
// Fills the display layers' table of scene services and installs the figures' transform for root motion.
void initsceneservices();
