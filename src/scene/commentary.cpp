#include "scene/commentary.h"

// PLACEHOLDER: no commentary is queued and no stadium music follows a result.

void commentgameevent(int32_t, intptr_t, intptr_t) {}
void commentplayerevent(int32_t, int32_t, intptr_t) {}
int32_t pickcommentvariant(int32_t) { return 1; }
bool teamhasnameclip(int32_t) { return false; }
void playresultcue16() {}
void playresultcue() {}
