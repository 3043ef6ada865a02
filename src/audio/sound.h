// The game's sound interface.
#pragma once

void SND_init();
void SND_stop();
// Once per frame: queues the music file again when its stream has finished.
void loopmusicfile();
