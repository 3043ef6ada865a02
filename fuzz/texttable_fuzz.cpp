// Arbitrary bytes as a text table (every string number decoded, plain and arena copies) and as a
// byte-run stream for unpacklz. The input is copied into a block of its exact size, so a read past
// the table or the stream is caught.
#include "engine/memory.h"
#include "engine/texttables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    TEXT_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x100000) return 0;
    // Byte 0: the key; bytes 1-2: the output capacity of unpacklz; the rest the table or stream.
    const int key = data[0] & 15;
    const uint32_t capacity = uint32_t(data[1]) | uint32_t(data[2]) << 8;
    const uint32_t length = static_cast<uint32_t>(size - 3);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
    if (length) std::memcpy(bytes.get(), data + 3, length);

    if (TEXT_registermemory(bytes.get(), length, key)) {
        for (uint32_t number = 0; number <= 40; number++) {
            const TextRef ref = TEXT_ref(uint32_t(key), number);
            const char* text = TEXT_decode(ref, 1);
            if (std::strlen(text) > TEXT_MAXLENGTH) __builtin_trap();
            char* copy = TEXT_get(ref);
            if (copy) MEM_free(0, copy);
            TEXT_compare("A", ref);
        }
        TEXT_decode(TEXT_ref(uint32_t(key), 0xFFFF), 1);
        TEXT_unregister(key, 0);
    }

    std::unique_ptr<uint8_t[]> output(new uint8_t[capacity ? capacity : 1]);
    int32_t produced = unpacklz(bytes.get(), length, output.get(), capacity);
    if (produced > int32_t(capacity)) __builtin_trap();
    return 0;
}
