// The play adjustment panel's choice rules on arbitrary bytes: the first 38 bytes are the edited
// custom play, the rest the assignment library block (the customplay_fuzz layout, whose seeds it
// shares). The play's unused byte 2 picks the panel's mode, and the name bytes drive a run of
// steps: player, page and direction. Every group, list, script and name index comes from the bytes;
// the library is changed in place in the panel's own copy only.
#include "assign/compiler.h"
#include "assign/playpanel.h"
#include "frontend/frontend.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CUSTOMPLAY_RECORDSIZE) return 0;
    std::vector<uint8_t> library(data + CUSTOMPLAY_RECORDSIZE, data + size);
    if (!PANEL_uselibrarycopy(library.empty() ? nullptr : library.data(), static_cast<uint32_t>(library.size()))) return 0;
    EditorRecord editor{};
    std::memcpy(editor.custom, data, CUSTOMPLAY_RECORDSIZE);
    editor.mode = uint8_t(data[2] % 3);
    PanelState panel{};
    PANEL_setplay(&editor);
    for (int i = 0; i < 11; i++) {
        const uint8_t op = data[4 + i];
        panel.selected = uint8_t((op >> 3) % 11);
        const int step = (op & 1) ? 1 : -1;
        if (op & 2) PANEL_nextvariant(&panel, &editor, step);
        else PANEL_nextalternative(&panel, &editor, step);
        const int s = panel.selected;
        PANEL_showchoice(s, int8_t(editor.custom[CUSTOM_ALTERNATIVE + s]), int8_t(editor.custom[CUSTOM_VARIANT + s]), &panel);
        std::vector<uint8_t> out(PLAY_MAXSIZE, 0);
        PANEL_compileplay(editor.custom, out.data(), true);
    }
    // The archive's bytes are never written.
    if (size > CUSTOMPLAY_RECORDSIZE && std::memcmp(library.data(), data + CUSTOMPLAY_RECORDSIZE, library.size()) != 0)
        __builtin_trap();
    PANEL_setplay(nullptr);
    PANEL_droplibrarycopy();
    return 0;
}
