// Logical controllers: devices mapped to controllers with button maps.
#pragma once
#include <cstdint>

void initcontrollers();
void setcontrollermask(uint32_t mask);
// The main loop's input step, once per frame.
void updatecontrollers();
