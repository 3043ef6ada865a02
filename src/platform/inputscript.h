// Holds of the scripted input back end: a script line "AT hold" stops the replay there until the
// program lets it go on (a test screen waits for what it needs, instead of guessing how long a
// start-up or a connection takes); the lines after a hold keep their distances from it, counted
// from the release.
#pragma once

// True while the script waits at a hold.
bool PLAT_inscriptheld();
// Lets a waiting script go on; nothing when it is not waiting.
void PLAT_inscriptrelease();
