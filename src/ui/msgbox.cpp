#include "ui/msgbox.h"

// PLACEHOLDER: no screens or message boxes: a question is answered YES, and no screen shows the
// retry prompt.

int MSGBOX_yesno(const char*, const char*, const char*) { return 0; }

int SCR_retryprompt(const char*) { return 0; }
