// The build folder: the data set, the game binary and the tests' output files live there. Its path is
// compiled into one file only (builddir.cpp), so the other test objects are the same for any checkout
// and a compile cache serves them all.
#pragma once
#include <string>

const std::string& testbuilddir();
#define TOLVAR_BUILD_DIR testbuilddir()
