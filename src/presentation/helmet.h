// The flying helmet.
#pragma once

void HELMET_update();
void HELMET_free();
