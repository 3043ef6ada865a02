// The playbook reader on arbitrary bytes: every offset a book holds comes from the file, so every
// reader must stay inside the entry whatever the bytes say. Every set the cursor opens is also drawn
// as the play-calling screen draws it: its page of diagrams and its formation preview.
#include "engine/memory.h"
#include "league/playbook.h"
#include "presentation/playcalling.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 1u << 20, 1024, 8};
        MEM_init(&startup);
        started = true;
    }
    // An exactly sized copy, so that a read past the entry is a read past the allocation.
    std::vector<uint8_t> book(data, data + size);
    PLAYBK_setbuffer(book.empty() ? nullptr : book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
    volatile uint32_t sink = 0;
    uint32_t slots = PLAYBK_slotcount(0);
    for (uint32_t i = 0; i < slots && i < 64; ++i) {
        sink = sink + PLAYBK_formationname(0, i)[0] + PLAYBK_slotsetname(0, i)[0] + PLAYBK_slotusable(0, i);
        if (const uint8_t* spots = PLAYBK_slotdata(0, i)) sink = sink + spots[24];
    }
    uint32_t plays = PLAYBK_playcount(0);
    for (uint32_t i = 0; i < plays && i < 256; ++i) {
        if (const uint8_t* header = PLAYBK_playhdr(0, i)) sink = sink + header[8];
        if (const uint8_t* playdata = PLAYBK_playdata(0, i)) sink = sink + playdata[11];
    }
    for (uint32_t i = 0; i < PLAYBK_formationcount(0) && i < 64; ++i) sink = sink + PLAYBK_formation(0, i)[0];
    for (uint32_t i = 0; i < PLAYBK_namecount(0) && i < 256; ++i)
        if (const char* name = PLAYBK_name(0, i)) sink = sink + static_cast<uint32_t>(std::strlen(name));
    for (uint32_t i = 0; i < 4; ++i) sink = sink + PLAYBK_audible(0, i);
    PlaybookTree tree = PLAYBK_info(0);
    for (uint32_t i = 0; i < 18; ++i)
        if (const uint8_t* option = PLAYBK_treeoption(tree, i)) sink = sink + option[2];
    for (int16_t root = 0; root < 3; ++root) {
        PlaybookCursor cursor;
        PLAYBK_cursorinit(&cursor, root, 0);
        for (int16_t a = 0; a < PLAYBK_cursorcount(&cursor, 0) && a < 16; ++a) {
            PLAYBK_cursorset(&cursor, 0, a);
            sink = sink + PLAYBK_cursorname(&cursor, 0)[0];
            for (int16_t b = 0; b < PLAYBK_cursorcount(&cursor, 1) && b < 16; ++b) {
                PLAYBK_cursorset(&cursor, 1, b);
                sink = sink + PLAYBK_cursorname(&cursor, 1)[0];
                pcallsides[PCALL_OFFENCE].cursor = cursor;
                PCALL_drawdiagrams(PCALL_OFFENCE);
                PCALL_formationpreview(PCALL_OFFENCE);
                sink = sink + pcallsides[PCALL_OFFENCE].diagramsum[0] + pcall.spots[PCALL_OFFENCE][0].x;
                for (int16_t c = 0; c < PLAYBK_cursorcount(&cursor, 2) && c < 16; ++c) {
                    PLAYBK_cursorset(&cursor, 2, c);
                    sink = sink + PLAYBK_cursorname(&cursor, 2)[0];
                }
            }
        }
    }
    sink = sink + PLAYBK_iscustom(0);
    // Draw the diagram of slot 0 with the play of index 0.
    if (slots) {
        DiagramPicture picture = {96, 64};
        std::vector<uint8_t> pixels(48 * 64, 0);
        PLAYDIAG_draw(&picture, pixels.data(), PLAYBK_slotdata(0, 0), PLAYBK_playdata(0, 0), 0);
        PLAYDIAG_drawalt(&picture, pixels.data(), PLAYBK_slotdata(0, 0), PLAYBK_playdata(0, 0), 0);
    }
    PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    return 0;
}
