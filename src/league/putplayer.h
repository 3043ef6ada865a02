// Putting a roster player into one of a game team's 11 on-field slots.
#pragma once

// Puts roster slot `rosterslot` (0..54) of game team `side` into on-field slot `place` (0..10).
void SUB_putplayer(int side, int place, int rosterslot);
