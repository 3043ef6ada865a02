#include "scene/pending_h12.h"

// PLACEHOLDER: no field-goal net and no situation commentary.

void lowerfgnet() {}
bool isfgnetup() { return false; }
void commentsituation() {}
