#include "match/resultservices.h"

// PLACEHOLDER: no controller bindings are kept, so none are restored; the called-play word is only
// stored.
uint32_t calledplay = 0xFFFF;
void CTRL_restoreall() {}
