// Visible substitutions: substitutes running on and off the field.
#pragma once

void VISSUB_init();
void VISSUB_free();
// Per step: starts queued substitution runs and finishes those whose players have arrived.
void VISSUB_update();
// Puts the side's players for its called play straight onto the field (the team's current play
// slot, from its depth chart); the side's substitutions are done.
void VISSUB_applyplay(int side);
