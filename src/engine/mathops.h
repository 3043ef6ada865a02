// The math back end: kernel tables, the sine table and the float matrix stacks.
#pragma once

void initmathops();
void killmathops();
