// Arbitrary online-lobby settings files through the line reader, the key table and the application
// of the settings. Whatever the file says, the team, stadium, weather and controller words stay
// within what the data has, and every text is freed again.
#include "engine/controllers.h"
#include "engine/memory.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "net/lobby.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 1u << 20, 512, 8};
    MEM_init(&startup);
    controllercount = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    lobbystate = LobbyState{};
    lobbystate.homecontrol = lobbystate.awaycontrol = -1;
    hometeam = 3;
    awayteam = 13;
    matchstadium = 0;
    lobbysavesettings();
    std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : nullptr;
    if (file) {
        readlobbyfile(file);
        std::fclose(file);
    }
    lobbyapplysettings();
    if (hometeam < 0 || awayteam < 0 || matchweather > 3 || matchstadium >= STADIUM_COUNT) std::abort();
    if (lobbystate.homecontrol >= controllercount || lobbystate.awaycontrol >= controllercount) std::abort();
    if (lobbystate.labelmode < 0 || lobbystate.labelmode > 3) std::abort();
    lobbyfree();
    if (MEM_largestfree(0) <= 0) std::abort();
    return 0;
}
