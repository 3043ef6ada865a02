// Frame transitions: the picture on screen taken apart over the following frames (wipes, slides,
// a fade) when the screen manager switches screens or the loading screen ends.
#pragma once
#include <cstdint>

struct ObjList;

// 1 when started; 0 when one exists already, the start time is not below duration + delay, or a
// network session exists.
int starttransition(int kind, int withtask, uint16_t duration, uint16_t delay, uint16_t starttime, uint8_t columns,
                    uint8_t rows, uint8_t flags, ObjList* list);
void endtransition();
// True once the transition reached its duration or was ended.
bool transitiondone();
// The running flag: set by starttransition, cleared by endtransition.
bool transitionrunning();
