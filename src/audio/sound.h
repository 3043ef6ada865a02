// The game's sound interface.
#pragma once

void SND_init();
void SND_stop();
