// The archive manager over the file layer and the device manager, started the way tests of archive
// users need it, and a way to keep a drive's file worker busy so that background loads stay in flight.
#pragma once
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace testworker {
inline std::atomic<bool> release{true};
inline std::atomic<bool> entered{false};
inline std::string path;  // the holding operation's argument; it must outlive the operation

inline void holding(uint32_t id, uint32_t, uintptr_t) {
    FILE_completeop(id);
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace testworker

// Lets a held worker go on.
inline void TEST_releaseworker() { testworker::release = true; }

// Holds the file worker of the drive that path lies on inside a callback until TEST_releaseworker,
// so every later operation on that drive, and with it every archive load, stays pending. The holding
// operation carries its callback from the start, so the worker always runs it.
inline void TEST_holdworker(const std::string& path) {
    uint32_t probe = FILE_queueexists(path.c_str(), 0, 0);  // finds the drive's device
    ASSERT_NE(probe, 0u);
    FILE_waitop(probe);
    FILE_completeop(probe);
    testworker::path = path;
    testworker::release = false;
    testworker::entered = false;
    FileOp* op = FILE_allocateop(FILEOP_EXISTS, 0, 0, probe & (FILE_DEVICES - 1));
    ASSERT_NE(op, nullptr);
    op->argC = testworker::path.data();
    op->callback = testworker::holding;
    op->flags |= FILEOPF_CALLBACK;
    ASSERT_NE(FILE_queueop(op), 0u);
    while (!testworker::entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Starts the file layer, the device manager (which reads launchoptions) and the archive manager
// over an arena that is already up.
inline void TEST_startarchives() {
    ASSERT_EQ(FILE_init(0, 0), 1);
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    ARC_init(32);
}

// Lets a held worker go, closes every archive and stops the three again.
inline void TEST_stoparchives() {
    TEST_releaseworker();
    ARC_init(0);
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
}

// An arena of the given size with the archive layer over it.
class ArchiveLayerTest : public ::testing::Test {
protected:
    explicit ArchiveLayerTest(uint32_t arenasize) : arena{0, arenasize, 4096, 8} {}
    void SetUp() override {
        MEM_init(&arena);
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
    }
    void TearDown() override {
        TEST_stoparchives();
        MEM_shutdown();
    }
    MemStartup arena;
};
