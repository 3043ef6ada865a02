// Arcade extras: the effect slots of arcade rules and their per-step run.
#pragma once

void ARCADE_init();
void ARCADE_free();
// Every match step under arcade rules.
void ARCADE_frame();
