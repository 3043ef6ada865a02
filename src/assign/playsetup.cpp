#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "engine/archive.h"
#include "league/profiles.h"

// PLACEHOLDER: no pace level is read, and the play adjustment panel shows nothing (no team banner
// either); it only holds the assignment library for the compiler while a match runs and compiles
// the user profiles' custom plays at the start.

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

void PANEL_begingame(uint16_t archive)
{
    PANEL_endgame();
    auto* block = static_cast<const uint8_t*>(ARC_getentry(archive, LIBRARYENTRY));
    if (!block)
        return;
    libraryarchive = archive;
    // A bad library is refused with a message: custom plays then compile to nothing.
    PANEL_setlibrary(block, ARC_entrysize(archive, LIBRARYENTRY));
    PROF_installcustomplays();
}

void PANEL_endgame()
{
    PANEL_setlibrary(nullptr, 0);
    if (libraryarchive != ARC_NONE)
        ARC_releaseentry(libraryarchive, LIBRARYENTRY);
    libraryarchive = ARC_NONE;
}

void PANEL_teambanner(int32_t, int32_t) {}

// PLACEHOLDER: the panel has no pages or actions: it only remembers whether it is open.
static int32_t panelopen;
void PANEL_show(int32_t open, int32_t) { panelopen = open ? 1 : 0; }
int32_t PANEL_isopen() { return panelopen; }
void PANEL_handleinput(uint32_t, int32_t) {}
