// Collects the engine's debug texts in tests, from any thread.
#pragma once
#include "engine/debug.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace testmessages {
inline std::mutex mutex;
inline std::vector<std::string> texts;
inline void collect(const char* text) {
    std::lock_guard<std::mutex> hold(mutex);
    texts.emplace_back(text);
}
}  // namespace testmessages

// Routes the debug print into the collector.
inline void TEST_collectmessages() { DBG_setsink(testmessages::collect); }

inline void TEST_clearmessages() {
    std::lock_guard<std::mutex> hold(testmessages::mutex);
    testmessages::texts.clear();
}

// How many collected texts equal text exactly.
inline size_t TEST_countmessages(const std::string& text) {
    std::lock_guard<std::mutex> hold(testmessages::mutex);
    return static_cast<size_t>(std::count(testmessages::texts.begin(), testmessages::texts.end(), text));
}

// True when nothing was collected.
inline bool TEST_nomessages() {
    std::lock_guard<std::mutex> hold(testmessages::mutex);
    return testmessages::texts.empty();
}
