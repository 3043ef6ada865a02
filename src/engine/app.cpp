// PROVISIONAL: replaced by the shell.
#include "engine/app.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
std::atomic<uint32_t> AppState{0};
void fatalerror(const char* format, ...) {
    va_list a; va_start(a, format); vfprintf(stderr, format, a); va_end(a); std::abort();
}
