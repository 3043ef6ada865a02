// The scrolling grid control (control type 1): the routines the control manager calls.
#pragma once
#include <cstdint>

struct Control;

void GRID_create(Control* control, const void* declaration);
void GRID_destroy(Control* control);
int16_t GRID_handler(Control* control, int16_t code);
