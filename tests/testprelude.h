// Headers every test file may use without naming them: the test framework, the standard headers the
// tests share and the build folder. Precompiled for each test program, or, when compiles go through a
// compile cache, read by each test file as it is compiled (a precompiled header holds the path of its
// checkout, so no other checkout could reuse the objects compiled with it).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builddir.h"
