/*
 * Returns the compiled-in build folder path as one string, created on first use.
 */
#include "builddir.h"

const std::string& testbuilddir() {
    static const std::string folder = TOLVAR_BUILD_PATH;
    return folder;
}
