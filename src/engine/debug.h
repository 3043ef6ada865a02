// The debug print of the library modules. Messages begin with the reporting call's name and " - "
// (for example "addsystemtask - LIST FULL\n"). The game discards them; with --verbose they go to
// standard error, and tests can collect them.
#pragma once
#include <cstdarg>

void dprint(const char* text);
// Formats into a bounded buffer and hands the text to dprint.
void format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where debug texts go: none (discard), standard error, or a test's collector.
using DebugSink = void (*)(const char* text);
void DBG_setsink(DebugSink sink);
void DBG_stderrsink(const char* text);
