// The assignment library and the play compiler on arbitrary bytes: the first 38 bytes are a custom
// play, the rest the library block. Every offset, count and index comes from the bytes; the
// compiled play must fit its 361-byte slot.
#include "assign/compiler.h"
#include "engine/memory.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CUSTOMPLAY_RECORDSIZE) return 0;
    const std::vector<uint8_t> custom(data, data + CUSTOMPLAY_RECORDSIZE);
    // Exactly sized copies, so that a read past either is a read past its allocation.
    std::vector<uint8_t> library(data + CUSTOMPLAY_RECORDSIZE, data + size);
    PANEL_setlibrary(library.empty() ? nullptr : library.data(), static_cast<uint32_t>(library.size()));
    std::vector<uint8_t> out(PLAY_MAXSIZE, 0);
    std::vector<uint8_t> summary(PLAYSUMMARY_SIZE, 0);
    for (bool header : {false, true}) {
        if (PANEL_compileplay(custom.data(), out.data(), header)) {
            PANEL_defaultscript(out.data(), summary.data());
            volatile bool found = ASSIGN_playhascode(out.data(), static_cast<uint32_t>(out.size()), 27);
            (void)found;
        }
    }
    PANEL_summarise(custom.data(), summary.data());
    PANEL_setlibrary(nullptr, 0);
    return 0;
}
