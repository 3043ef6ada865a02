/*
 * Passes debug text to one replaceable sink held in an atomic pointer; with none installed, text
 * is dropped.
 */
#include "engine/debug.h"

#include <atomic>
#include <cstdio>

static std::atomic<DebugSink> debugsink{nullptr};

void dprint(const char* text) {
    DebugSink sink = debugsink.load(std::memory_order_acquire);
    if (sink && text) sink(text);
}

void format_message(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    dprint(buffer);
}

void DBG_setsink(DebugSink sink) { debugsink.store(sink, std::memory_order_release); }

void DBG_stderrsink(const char* text) { std::fputs(text, stderr); }
