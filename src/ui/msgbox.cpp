#include "ui/msgbox.h"

// PLACEHOLDER: no screens or message boxes: a question is answered YES, an OK box shows nothing,
// and no screen shows the retry prompt.

int MSGBOX_yesno(const char*, const char*, const char*) { return 0; }

void MSGBOX_ok(const char*, const char*, const char*) {}

int SCR_retryprompt(const char*) { return 0; }
