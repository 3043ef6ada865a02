// Hot routes: per-receiver route changes a user makes before the snap.
#pragma once

void HOTRTE_reset();
// Once per step before the snap: the hot-route mode's buttons and display.
void HOTRTE_update();
// Non-zero while the hot-route mode is on or its buttons are still held.
int HOTRTE_busy();
