// A render back end that records what reaches it, for the tests of the draw commands, the ordering
// tables and the views: every triangle batch with the states in force, the clears and the flips.
#pragma once
#include "engine/memory.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace recording {

struct Batch {
    std::vector<RenderVertex> vertices;
    uint32_t states[RENDERSTATES];
};

struct Log {
    std::vector<Batch> batches;
    std::vector<std::string> events;  // "clear F C", "draw N", "flip", "fog N"
};
inline Log log;

inline int ok() { return 1; }
inline int okmode(int, int, int) { return 1; }
inline int oksetmode(const RenderMode*) { return 1; }
inline void setstate(uint32_t, uint32_t) {}
inline void clear(uint32_t colour, uint32_t flags) {
    char text[40];
    std::snprintf(text, sizeof text, "clear %u %08X", flags, colour);
    log.events.push_back(text);
}
inline void flip() { log.events.push_back("flip"); }
inline void draw(RenderVertex* v, uint32_t triangles) {
    Batch batch;
    batch.vertices.assign(v, v + 3 * triangles);
    std::memcpy(batch.states, devicestateblock()->values, sizeof batch.states);
    log.batches.push_back(batch);
    log.events.push_back("draw " + std::to_string(triangles));
}
inline const RenderOps ops = {ok, ok, ok, ok, okmode, oksetmode, ok, setstate, clear, flip, nullptr, draw};

// Every triangle's vertices of every batch in order.
inline std::vector<RenderVertex> vertices() {
    std::vector<RenderVertex> all;
    for (const Batch& batch : log.batches) all.insert(all.end(), batch.vertices.begin(), batch.vertices.end());
    return all;
}

}  // namespace recording

// A 4 MB arena (the views' command arena is 1 MB) and a running queue on the recorder, clipping off.
class RecordingTest : public ::testing::Test {
protected:
    const RenderOps* saved = nullptr;
    void SetUp() override {
        static const MemStartup startup = {0, 4 * 1024 * 1024, 1024, 8};
        MEM_init(&startup);
        saved = renderbackends[3];
        renderbackends[3] = &recording::ops;
        ASSERT_EQ(startrender(3), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        setcliprect(0, 0, 640, 480);
        setclipflag(QUEUE_CLIP, 0);
        recording::log = {};
    }
    void TearDown() override {
        stoprender();
        renderbackends[3] = saved;
        MEM_shutdown();
    }
};

// Builds a command's bytes: the 12-byte header, then the payload fields little-endian and packed.
struct CommandBytes {
    std::vector<uint8_t> bytes;
    CommandBytes(uint8_t type, uint32_t flags = 0, uint16_t key = 0) {
        put32(flags);
        bytes.push_back(0);
        bytes.push_back(type);
        put16(key);
        put32(DRAWCMD_END);
    }
    CommandBytes& put16(uint32_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    CommandBytes& put32(uint32_t v) {
        put16(v & 0xFFFF);
        return put16(v >> 16);
    }
    // x, y in pixels, z as 16.16 depth.
    CommandBytes& point(int32_t x, int32_t y, int32_t z) { return put32(uint32_t(x) << 16).put32(uint32_t(y) << 16).put32(uint32_t(z)); }
    CommandBytes& texpoint(int32_t x, int32_t y, int16_t u, int16_t v, int32_t z) {
        return put32(uint32_t(x) << 16).put32(uint32_t(y) << 16).put16(uint16_t(u)).put16(uint16_t(v)).put32(uint32_t(z));
    }
    CommandBytes& colour(uint32_t rgba) {  // 0xRRGGBBAA as written: red first
        bytes.push_back(uint8_t(rgba >> 24));
        bytes.push_back(uint8_t(rgba >> 16));
        bytes.push_back(uint8_t(rgba >> 8));
        bytes.push_back(uint8_t(rgba));
        return *this;
    }
    // Padded to the type's arena size, copied one byte past an aligned start so every field is
    // misaligned, as commands packed in the arena are.
    const DrawCmd* place(std::vector<uint8_t>& store) const {
        store.assign(1 + 128, 0xAA);
        std::memcpy(store.data() + 1, bytes.data(), bytes.size());
        return reinterpret_cast<const DrawCmd*>(store.data() + 1);
    }
    // Into the command arena, queued into the table at depth.
    DrawCmd* queue(OrderTable* table, int32_t depth) const {
        DrawCmd* command = alloccommand(table, bytes[5]);
        std::memcpy(reinterpret_cast<uint8_t*>(command), bytes.data(), std::min<size_t>(bytes.size(), drawcmdsize[bytes[5]]));
        addcommand(table, command, depth);
        return command;
    }
};
