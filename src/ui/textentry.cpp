#include "ui/textentry.h"

// PLACEHOLDER: no text entry: an entry keeps no text or state, draws nothing and consumes no code.

void EDIT_create(Control*, const void*) {}
void EDIT_destroy(Control*) {}
int16_t EDIT_handler(Control*, int16_t code) { return code; }
