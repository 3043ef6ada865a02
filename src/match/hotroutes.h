// Hot routes: per-receiver route changes a user makes before the snap.
#pragma once

void HOTRTE_reset();
