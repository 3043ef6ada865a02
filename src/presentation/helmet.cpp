#include "presentation/helmet.h"

// PLACEHOLDER: no flying helmet.

void HELMET_update() {}
void HELMET_free() {}
void HELMET_pop(PlayerRec*, PlayerRec*) {}
