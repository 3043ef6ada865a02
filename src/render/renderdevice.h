// The render device around losing and regaining the screen, and texture upkeep.
#pragma once

int suspendrender();
int resumerender();
int flushtextures();
