#include "ui/grid.h"

// PLACEHOLDER: no scrolling grid: a grid keeps no cells or state, draws nothing and consumes no code.

void GRID_create(Control*, const void*) {}
void GRID_destroy(Control*) {}
int16_t GRID_handler(Control*, int16_t code) { return code; }
