// A saved-game file ("SVGM") of a scratch save folder loaded by the save-file manager (kind 8, with
// its custom-team check against an optional custom-team file), then restored over the game teams,
// asked about by the load screen and taken back with its controllers. A loaded record must come
// back to the same bytes but for the gaps and the renumbered team ids.
#include "savedgame_input.h"
#include "savefolder_input.h"

#include "engine/devices.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/savefiles.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
std::string folder;
SavedGame live;

void writefile(const char* name, const void* block, const char* tag, int slot, const SaveLayout* layout) {
    SAVE_writeblock(block, slot, tag);
    SaveFileHeader header;
    initsaveheader(&header, name, uint16_t(slot));
    SAVE_pack(&header, layout);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 16u << 20, 1024, 8};
    MEM_init(&startup);
    folder = FUZZ_savefolder("tolvar-svgmfuzz");
    SAVE_savedgameslot = SAVE_format(&savelayout_savedgame);
    SAVE_customteamslot = SAVE_format(&savelayout_customteam);
    RosterState.teamcount = FUZZSVGM_FILETEAMS;
    initcustomteams();
    PROF_init();
    if (PROF_create() == 0) PROF_setname("FUZZ");
    savedgameservices.getmatch = [](SavedGame& r) { std::memcpy(r.controllers, live.controllers, sizeof r.controllers); };
    savedgameservices.setmatch = [](const SavedGame& r) { live = r; };
    savedgameservices.setcontrollers = [](const uint8_t* list, const uint8_t*) {
        for (int i = 0; list[i] != 0xFF; i++)
            if (i >= SAVEDGAME_CONTROLLERS) std::abort();
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > FUZZSVGM_MAXSIZE) return 0;
    static std::array<uint8_t, SAVEDGAME_SIZE> block;
    block.fill(0);
    std::memcpy(block.data(), data, size < SAVEDGAME_SIZE ? size : SAVEDGAME_SIZE);
    if (size > FUZZSVGM_CUSTOMAT) {
        CustomTeam team{};
        std::memcpy(&team, data + FUZZSVGM_CUSTOMAT, size - FUZZSVGM_CUSTOMAT);
        writefile("T.TEM0", &team, "CTEM", SAVE_customteamslot, &savelayout_customteam);
    } else {
        std::remove((folder + "T.TEM0").c_str());
    }
    loadcustomteams();
    writefile("G.SAV0", block.data(), "SVGM", SAVE_savedgameslot, &savelayout_savedgame);

    SVGM_clear();
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    int file = SAVE_findname(&cursor, SAVEKIND_SAVEDGAME, "G.SAV0");
    int result = file >= 0 ? SAVE_load(&cursor, file, false) : 4;
    SAVE_end(&cursor);
    if (result != 0 && SVGM_isloaded()) std::abort();   // a refused game is forgotten
    if (!SVGM_isloaded()) return 0;

    static std::array<uint8_t, SAVEDGAME_SIZE> back;
    SVGM_tobytes(SVGM_record(), back);
    for (uint32_t gap : {uint32_t(SVGO_GAP1), uint32_t(SVGO_GAP2), uint32_t(SVGO_GAP3)}) block[gap] = block[gap + 1] = 0;
    for (uint32_t id : {uint32_t(SVGO_TEAMS), SVGO_TEAMS + TEAM_RECORDSIZE}) block[id] = back[id];
    if (back != block) std::abort();

    SavedGame record = SVGM_record();
    SVGM_restore(record);
    SVGM_loadprompt(6, SAVEKIND_SAVEDGAME, nullptr, 0);
    SVGM_applyprofiles();
    for (int t = 0; t < 2; t++)
        if (TEAM_data(t)->playblock || TEAM_data(t)->playrecord || TEAM_data(t)->art[0]) std::abort();
    SVGM_build(record);
    if (!SVGM_acceptable(record)) std::abort();
    return 0;
}
