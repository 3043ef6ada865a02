#include "ui/uisounds.h"

// PLACEHOLDER: no interface sounds: the select sound plays nothing.

void UI_soundnext() {}
