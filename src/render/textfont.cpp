#include "render/textfont.h"

// PLACEHOLDER: no picture store; the archive is not opened.
int loadtextfont(int, const char*, uint32_t) { return 0; }
void freetextfont() {}

static uint16_t currentfont;

uint16_t getcurrentfont() { return currentfont; }
void setcurrentfont(uint16_t archive) { currentfont = archive; }
