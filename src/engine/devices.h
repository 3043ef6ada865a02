// The device manager: root paths, search lists, the program folder, the data disc and the save folder.
#pragma once
#include <cstdint>

void DEV_init(uint32_t paths, uint32_t searchlists, uint32_t openfiles, uint32_t drives);
void DEV_shutdown();
// Adds a root path; result its number, -1 when the table is full.
int DEV_addpath(const char* path);
// A new search list of the given length; result its number, -1 when none is free.
int DEV_newsearchlist(uint32_t length);
// Appends a path number to a search list.
bool DEV_addtosearchlist(int list, int path);
// The program folder, with its trailing separator.
const char* getdatapath();
