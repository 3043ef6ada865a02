#include "ui/popups.h"

// PLACEHOLDER: no pop-ups are ever open.

void POPUP_input() {}
