// The game thread's main function: brings every subsystem up in one fixed order, runs the main loop
// while a mode is set, then takes every subsystem down in a fixed order. It starts and stops all of
// them, so it sits above every subsystem folder.
#pragma once
#include "engine/mainloop.h"

#include <cstdint>

void programmain();
// Fills every table of routines through which the lower layers reach the higher ones, and installs
// the routines they take by a setter. The first thing programmain does.
void fillservices();
// The arena for a machine: 24 MB with at least 24 MB of physical memory, else 9 MB.
uint32_t arenasizefor(uint64_t physicalmemory);
void waitwhileinactive();
void initfiledevices();
void initsavestore();
void choosefirststate();
void showstartpicture(int firstpicture, int unused1, int unused2);
// The mode the main loop starts with in place of the front end (a test program's screen); null
// restores the front end.
void setfirstmode(ModeFunction mode);
