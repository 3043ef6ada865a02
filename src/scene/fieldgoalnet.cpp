#include "scene/fieldgoalnet.h"

// PLACEHOLDER: no field-goal net and no situation commentary.

void lowerfgnet() {}
bool isfgnetup() { return false; }
void commentsituation() {}
