// Feeds arbitrary bytes to a chunk stream as two chunk lists in memory and drains its taps,
// checking every chunk against a plain walk of the same bytes: each valid chunk arrives once, in
// order, whole, at the tap its filter names, and a stream whose chunks are all released never stalls.
#include "engine/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr uint32_t RING = 0x6000;
constexpr uint32_t REQUESTS = 4, FILTERS = 3, TAPS = 2;

struct Expected {
    const uint8_t* bytes;
    uint32_t size;
};

struct Filter {
    uint32_t mask, value;
    int32_t tap;
};

// The chunks of one request that reach each tap.
void walk(const uint8_t* data, uint32_t length, uint32_t endtag, uint32_t maxchunk, const Filter* filters,
          std::deque<Expected>* taps) {
    uint32_t pos = 0;
    while (length - pos >= 8) {
        uint32_t tag, size;
        std::memcpy(&tag, data + pos, 4);
        std::memcpy(&size, data + pos + 4, 4);
        if (size < 8 || size > maxchunk || size > length - pos) return;
        int32_t target = -1;
        for (uint32_t i = 0; i < FILTERS; i++)
            if ((tag & filters[i].mask) == filters[i].value) {
                target = filters[i].tap;
                break;
            }
        if (tag == CHUNK_WRAP || tag == CHUNK_RELEASED) target = -1;
        if (target >= 1) taps[target - 1].push_back({data + pos, size});
        pos += size;
        if (endtag && tag == endtag) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    // Byte 0: filters and end tag; bytes 1-2: where the second request begins; the rest: chunks.
    uint8_t control = data[0];
    uint32_t length = static_cast<uint32_t>(size - 3);
    const uint8_t* list = data + 3;
    uint32_t split = (data[1] | data[2] << 8) % (length + 1);

    static std::vector<uint8_t> buffer;
    uint32_t total = STREAM_controlsize(REQUESTS, FILTERS, TAPS) + RING;
    buffer.assign(total, 0);
    StreamTap* tap1 = STREAM_create(buffer.data(), total, REQUESTS, FILTERS, TAPS);
    if (!tap1) abort();
    StreamTap* taps[TAPS] = {tap1, STREAM_taphandle(tap1, 2)};
    const Filter filters[FILTERS] = {{0xFF, static_cast<uint32_t>('A' + (control & 7)), 1},
                                     {0xFF00, static_cast<uint32_t>(control & 0x30) << 4 | 0x4100,
                                      control & 0x40 ? -2 : -1},
                                     {0, 0, 2}};
    for (uint32_t i = 0; i < FILTERS; i++) STREAM_setfilter(tap1, i + 1, filters[i].mask, filters[i].value, filters[i].tap);
    uint32_t endtag = control & 0x80 ? CHUNK_TAG("ENDS") : 0;
    uint32_t maxchunk = reinterpret_cast<StreamCtl*>(buffer.data())->maxchunk;

    // A length of 0 would mean "walk to the end tag", which trusts the memory: never asked here.
    std::deque<Expected> expected[TAPS];
    const uint32_t parts[2][2] = {{0, split}, {split, length - split}};
    for (const auto& part : parts) {
        if (!part[1]) continue;
        walk(list + part[0], part[1], endtag, maxchunk, filters, expected);
        if (!STREAM_queuemem(tap1, list + part[0], part[1], endtag)) abort();
    }

    // Holds the last chunk taken until nothing else moves.
    ChunkHeader* held = nullptr;
    for (;;) {
        bool moved = false;
        for (uint32_t t = 0; t < TAPS; t++)
            while (ChunkHeader* chunk = STREAM_get(taps[t])) {
                moved = true;
                if (expected[t].empty()) abort();
                Expected want = expected[t].front();
                expected[t].pop_front();
                uint32_t wanttag;
                std::memcpy(&wanttag, want.bytes, 4);
                if (chunk->tag != wanttag || chunk->size != want.size ||
                    std::memcmp(reinterpret_cast<uint8_t*>(chunk) + 8, want.bytes + 8, want.size - 8) != 0)
                    abort();
                if (held) STREAM_release(tap1, held);
                held = chunk;
            }
        if (moved) continue;
        if (held) {
            STREAM_release(tap1, held);
            held = nullptr;
            continue;
        }
        if (STREAM_state(tap1) != STREAM_IDLE) abort();  // stalled with nothing held
        break;
    }
    for (uint32_t t = 0; t < TAPS; t++)
        if (!expected[t].empty() || !STREAM_isendofstream(taps[t])) abort();
    STREAM_destroy(tap1);
    return 0;
}
