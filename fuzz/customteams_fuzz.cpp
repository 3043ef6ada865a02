// Custom-team files ("CTEM") loaded by the store from a scratch save folder, then every reader of
// the loaded teams and the routines of the edited record on the last file's bytes.
#include "customteams_input.h"
#include "savefolder_input.h"

#include "engine/devices.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
// File names are appended to this directly, so it has to end with its own separator.
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 8u << 20, 1024, 8};
    MEM_init(&startup);
    folder = FUZZ_savefolder("tolvar-custfuzz");
    SAVE_customteamslot = SAVE_format(&savelayout_customteam);
    RosterState.teamcount = 223;
    initcustomteams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Rounds up, so one byte more than a whole record makes two files, and an empty input makes
    // none.
    size_t files = (size + CUSTOMTEAM_SIZE - 1) / CUSTOMTEAM_SIZE;
    if (files > FUZZCUST_FILES) files = FUZZCUST_FILES;
    for (size_t i = 0; i < FUZZCUST_FILES; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "F%zu.TEM0", i);
        // The folder persists between runs: files left by a longer input are removed, or the load
        // would pick them up too.
        if (i >= files) {
            std::remove((folder + name).c_str());
            continue;
        }
        // Zeroed first, so a short last piece leaves the rest of its record as zeros.
        CustomTeam record{};
        size_t offset = i * CUSTOMTEAM_SIZE;
        size_t length = size - offset < CUSTOMTEAM_SIZE ? size - offset : CUSTOMTEAM_SIZE;
        std::memcpy(&record, data + offset, length);
        // The one slot is reused for each file: the block is written there, then packed under this
        // file's name before the next record replaces it.
        SAVE_writeblock(&record, SAVE_customteamslot, "CTEM");
        SaveFileHeader header;
        initsaveheader(&header, name, uint16_t(SAVE_customteamslot));
        SAVE_pack(&header, &savelayout_customteam);
    }
    loadcustomteams();

    CustomTeamParts parts;
    PlayerEntry records[ROSTER_SLOTS];
    // Runs one past the last team on purpose, so the readers also meet an id just beyond the list;
    // with 2 teams, k takes 0, 1 and 2.
    for (int k = 0; k <= countcustomteams(); k++) {
        uint16_t id = uint16_t(ROST_teamcount() + k);
        getcustomteamentry(id);
        getcustomteamparts(id, parts);
        readcustomteamplayers(id, records);
        getuniformteam(id);
        getcustomteamuniform(id, k & 1);
        checkcustomteambyid(id, true);
        // A null result is accepted here, and only a team that is returned must carry the id it
        // was asked for.
        if (CustomTeam* team = getcustomteam(id)) {
            if (team->header.teamid != id) std::abort();
            const auto* bytes = reinterpret_cast<const uint8_t*>(team);
            findcustomteam(bytes + offsetof(CustomTeam, uniformteam), nullptr, nullptr, bytes + offsetof(CustomTeam, order));
        }
    }
    if (lastcustomteamid() > 255) std::abort();

    // The edited record: the slot now holds the last file read.
    loadcustomteam();
    CustomTeam* edited = getcurrentcustomteam();
    char name[32];
    getcustomteamname(name, sizeof name);
    cansavecustomteam();
    getcustomteamplayer(edited, 1, 0xFFFF);
    removecustomteamplayer(edited, 0, 0xFFFF);
    buildcustomteamdepth(edited);
    // Copied out, because the add changes the same record the player comes from.
    PlayerEntry player = edited->players[0];
    addcustomteamplayer(edited, &player);
    // Comes last, since the calls above all work on this record.
    freecustomteamrecord(edited);
    return 0;
}
