#include "engine/controllers.h"

// PLACEHOLDER: no devices, controller records or button maps yet.
static uint32_t buttonmask;

void initcontrollers() {}
void setcontrollermask(uint32_t mask) { buttonmask = mask; }
void updatecontrollers() {}
