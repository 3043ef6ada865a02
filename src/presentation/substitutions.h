// Visible substitutions: substitutes running on and off the field.
#pragma once

void VISSUB_init();
void VISSUB_free();
// Per step: starts queued substitution runs and finishes those whose players have arrived.
void VISSUB_update();
