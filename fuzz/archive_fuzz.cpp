// Archive tables and packed entries from arbitrary bytes: the checks the archive manager makes
// before it sizes anything, and the decompressor on whatever blocks get through them.
#include "engine/archive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The first byte picks the test: odd, one block straight into unpackbits; even, an archive file.
void unpackblock(const uint8_t* data, size_t size) {
    if (size < 4) return;
    uint32_t position = (data[0] | data[1] << 8) * 3u;  // up to beyond the window
    uint32_t outsize = position + (data[2] | data[3] << 8);
    data += 4;
    size -= 4;
    std::vector<uint8_t> out(outsize + 64, 0xA5);
    for (uint32_t i = 0; i < position; ++i) out[i] = static_cast<uint8_t>(i * 31);
    int64_t result =
        unpackbits(out.data(), data, position, ARC_WINDOW, static_cast<uint32_t>(size * 8), outsize);
    if (result != -1 && (result < position || result > outsize)) std::abort();
    for (size_t i = outsize; i < out.size(); ++i)
        if (out[i] != 0xA5) std::abort();  // written past the output
}

void readarchive(const uint8_t* file, size_t size) {
    if (size < 1) return;
    uint32_t tablesize = (file[0] % 16 + 1) * 12;
    ++file;
    --size;
    if (tablesize > size) return;  // the manager reports the archive corrupt
    for (uint32_t index = 0; index < tablesize / 12; ++index) {
        ArchiveEntry entry = ARC_tableentry(file, index);
        if (!ARC_checkentry(entry, size)) continue;
        std::vector<uint8_t> out(entry.size + 1);
        if (!ARC_ispacked(entry)) {
            std::memcpy(out.data(), file + entry.offset, entry.size);
            continue;
        }
        ARC_unpackmemory(out.data(), entry.size, file + entry.offset, entry.packedsize & 0x7FFFFFFFu);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        unpackblock(data + 1, size - 1);
    else
        readarchive(data + 1, size - 1);
    return 0;
}
