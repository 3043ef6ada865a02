// The menu list control (control type 0): the routines the control manager calls.
#pragma once
#include <cstdint>

struct Control;

void MENU_create(Control* control, const void* declaration);
void MENU_destroy(Control* control);
int16_t MENU_handler(Control* control, int16_t code);
void MENU_refresh(Control* control, const void* declaration);
// The inner grid control a list shows its rows through (null for none).
Control* MENU_innergrid(Control* control);
