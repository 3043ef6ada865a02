// Font entries and texts: a font entry from the input measured and rendered with a text from the
// input, whatever its header, widths and bitmap say. Input: flags byte (slot flags 0x04/0x08/0x10/
// 0x20 and, in bits 6-7, the pen start), text length byte, the text, then the font entry.
#include "engine/memory.h"
#include "render/textslots.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        started = true;
    }
    if (size < 2) return 0;
    uint8_t flags = data[0];
    size_t length = std::min<size_t>(data[1], size - 2);
    std::string text(reinterpret_cast<const char*>(data + 2), length);
    text = text.c_str();  // up to its first zero
    // An exactly sized copy, so that a read past the entry is a read past the allocation.
    std::vector<uint8_t> entry(data + 2 + length, data + size);
    int32_t slot = alloctextslotdata(entry.empty() ? nullptr : entry.data(), uint32_t(entry.size()));
    if (slot < 0) return 0;
    settextslotflags(slot, flags & 0x3C);
    int32_t w = (textwidth(slot, text.c_str()) + 7) & ~7, h = textheight(slot, text.c_str());
    if (text.empty()) w = (textwidth(slot, " ") + 7) & ~7;
    std::vector<uint8_t> bitmap(size_t(w) * size_t(h) / 2 + 1);
    int32_t pen = (flags >> 6) * 5 - 5;
    rendertextbitmap(slot, &pen, text.c_str(), 0, bitmap.data());
    if (uint8_t* block = rendertextbitmap(slot, nullptr, text.c_str(), RENDERTEXT_ALLOCATE, nullptr)) MEM_free(0, block);
    freetextslot(slot);
    return 0;
}
