#include "match/pending_h11.h"

// PLACEHOLDER: no model uniforms and no play scripts yet: models stay undressed and no script holds
// any step.

void setmodeluniform(ObjRecord*, const ModelDescription&) {}
bool PLAY_anyassign(int, uint8_t) { return false; }
