#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "assign/playpanel.h"
#include "engine/archive.h"
#include "engine/memory.h"
#include "frontend/frontend.h"
#include "league/profiles.h"
#include "match/gamestart.h"
#include "match/player.h"

#include <cstring>

// The pace level of the next snap (0 normal, 1 hurry, 2 urgent), set by the match between plays and
// at its start; nothing in the match reads it back.
static uint8_t pacelevel;

// The match archive's entry holding the assignment library, and the archive it came from.
static constexpr uint32_t LIBRARYENTRY = 95;
static uint16_t libraryarchive = ARC_NONE;

void ASSIGN_setpace(uint8_t level) { pacelevel = level; }

void ASSIGN_clearmatch()
{
    pacelevel = 0;
    offencestate = OffencePlayState{};
    offencedata = OffencePlayData{};
    offencefocus[0] = offencefocus[1] = 0;
    passrecord = PassRecord{};
    defenceorders = DefenceOrders{};
    defencestate = DefenceState{};
    for (ZoneBox& box : zoneboxes)
        box = ZoneBox{};
    ASSIGN_clearshared();
    ASSIGNO_forgetcelebration();
}

static bool editorpractice() { return EntryModeWord == ENTRYMODE_PRACTICE && practicesubmode == 1; }

void PANEL_begingame(uint16_t archive)
{
    PANEL_endgame();
    PANEL_forgetchanges();
    auto* block = static_cast<const uint8_t*>(ARC_getentry(archive, LIBRARYENTRY));
    if (!block)
        return;
    if (editorpractice()) {
        // The panel changes the library in place: it works on a copy that lasts for the game.
        editorrecord.panel = static_cast<PanelState*>(MEM_alloc(0, sizeof(PanelState)));
        if (editorrecord.panel)
            std::memset(editorrecord.panel, 0, sizeof(PanelState));
        PANEL_show(0, 0);
        PANEL_uselibrarycopy(block, ARC_entrysize(archive, LIBRARYENTRY));
        ARC_releaseentry(archive, LIBRARYENTRY);
        PANEL_setplay(&editorrecord);
        return;
    }
    libraryarchive = archive;
    // A bad library is refused with a message: custom plays then compile to nothing.
    PANEL_setlibrary(block, ARC_entrysize(archive, LIBRARYENTRY));
    PROF_installcustomplays();
}

void PANEL_endgame()
{
    PANEL_show(0, 0);
    PANEL_teambanner(0, 0);
    PANEL_forgetchanges();
    PANEL_droplibrarycopy();
    if (editorrecord.panel)
        MEM_free(0, editorrecord.panel);
    editorrecord.panel = nullptr;
    PANEL_setplay(nullptr);
    PANEL_setlibrary(nullptr, 0);
    if (libraryarchive != ARC_NONE)
        ARC_releaseentry(libraryarchive, LIBRARYENTRY);
    libraryarchive = ARC_NONE;
}
