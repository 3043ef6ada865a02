// Arbitrary help templates through the text library's expansion, the template formatter in both
// modes with any width and text slot, and character wrapping. The template is copied into a block
// of its exact size (with its terminator), so a read past it is caught.
#include "engine/memory.h"
#include "engine/texttables.h"
#include "ui/textformats.h"
#include "ui/textlib.h"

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
    if (size < 4 || size > 4096) return 0;
    // Byte 0: the alternative; byte 1: the width; byte 2: mode (bit 7) and text slot (low 3 bits,
    // slots are free here so pixel widths are 0); byte 3: the line count; the rest the template.
    const uint8_t alternative = data[0];
    const int32_t width = data[1];
    const int mode = data[2] >> 7;
    const int32_t slot = data[2] & 7;
    const int32_t maxlines = data[3] & 31;
    const size_t length = size - 4;
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data + 4, length);
    text[length] = 0;

    char expanded[500];
    TEXTLIB_expand(expanded, sizeof expanded, text.get(), alternative);
    if (std::strlen(expanded) >= sizeof expanded) __builtin_trap();

    const char* names[] = {"RIVERS", nullptr, "PORT"};
    TextArgs args{3, names};
    char* storage[31] = {};
    TextLines lines{maxlines, storage};
    int count = TEXT_formatflags(expanded, &args, &lines, width, slot, mode);
    if (count < 0 || count > maxlines) __builtin_trap();
    for (int i = 0; i < count; i++)
        if (!lines.lines[i]) __builtin_trap();
    TEXT_freelines(&lines);

    int wrapped = TEXT_wrapcount(expanded, width);
    if (wrapped < 1 || size_t(wrapped) > std::strlen(expanded) + 1) __builtin_trap();
    char line[64];
    for (int i = 0; i <= wrapped && i < 64; i++) TEXT_wrapline(line, sizeof line, expanded, width, i);
    return 0;
}
