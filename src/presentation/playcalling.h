// The play-calling screen as the match drives it.
#pragma once
#include <cstdint>

struct ObjList;

void PCALL_init(ObjList* list, uint16_t archive);
// One step of the screen's state machine with the step's ticks.
void PCALL_handler(int32_t ticks);
void PCALL_resetstate();
void PCALL_shutdown();
