// A small arena for tests of modules that allocate from the memory manager.
#pragma once
#include "engine/memory.h"

#include <gtest/gtest.h>

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 1024 * 1024, 1024, 8};
        MEM_init(&startup);
    }
    void TearDown() override { MEM_shutdown(); }
};
