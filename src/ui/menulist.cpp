#include "ui/menulist.h"

// PLACEHOLDER: no menu list: a list keeps no rows or state, draws nothing and consumes no code.

void MENU_create(Control*, const void*) {}
void MENU_destroy(Control*) {}
int16_t MENU_handler(Control*, int16_t code) { return code; }
void MENU_refresh(Control*, const void*) {}
Control* MENU_innergrid(Control*) { return nullptr; }
