#include "ui/helpline.h"

#include <cstring>

#include "engine/texttables.h"
#include "ui/textlib.h"

static char helpline[HELPLINE_SIZE] = "GLOBAL HELP STRING";
static const char defaultline[16] = "TOLVAR PGX 2000";

void HELP_setline(char* buffer, int section, int index)
{
    if (!buffer)
        return;
    if (index == HELPLINE_DEFAULT || section < 0 || section >= TEXTLIB_SECTIONS || index < 0) {
        std::memcpy(buffer, defaultline, sizeof defaultline);
        return;
    }
    TEXT_getcopy(buffer, TEXTLIB_ref(section, uint32_t(index)), HELPLINE_SIZE);
}

void HELP_set(int section, int index) { HELP_setline(helpline, section, index); }

const char* HELP_getstring() { return helpline; }

// PLACEHOLDER: no help box: nothing is shown, and the help button reads as released at once.

void HELP_showbox(ScreenRec*, const char*) {}
void HELP_showformatted(ScreenRec*, const char*, int) {}
int16_t HELP_holdkey(ScreenRec*) { return 20; }
void HELP_hidebox(ScreenRec*) {}
