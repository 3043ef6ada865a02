// The play-calling screen as the match drives it.
#pragma once
#include <cstdint>

struct ObjList;

void PCALL_init(ObjList* list, uint16_t archive);
// One step of the screen's state machine with the step's ticks.
void PCALL_handler(int32_t ticks);
void PCALL_resetstate();
void PCALL_shutdown();
// Clears the time-out request word and the hold word of the play-calling screen.
void PCALL_cleartimeoutrequest();
void PCALL_clearhold();
