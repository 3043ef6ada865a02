// The text entry control (control type 2): the routines the control manager calls.
#pragma once
#include <cstdint>

struct Control;

void EDIT_create(Control* control, const void* declaration);
void EDIT_destroy(Control* control);
int16_t EDIT_handler(Control* control, int16_t code);
