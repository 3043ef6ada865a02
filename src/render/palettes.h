// The palette registry.
#pragma once

void PIX_initpalettes();
void PIX_killpalettes();
