// A stored profile "USPR" (the first 5007 bytes) applied to a game team and installed, with its
// saved order and custom plays, into a book made of the remaining bytes.
#include "savefolder_input.h"

#include "engine/devices.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/profiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
uint8_t headers[2][PROF_CUSTOMPLAYS][361];
uint8_t summaries[2][PROF_CUSTOMPLAYS][28];
}  // namespace

// The profile table exists only once the store has looked for stored profiles: an empty scratch
// save folder gives an empty table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 1u << 20, 1024, 8};
    MEM_init(&startup);
    FUZZ_savefolder("tolvar-proffuzz");
    profileservices.compiledplay = [](int, int side, int k) { return headers[side][k]; };
    profileservices.playsummary = [](int, int side, int k) { return summaries[side][k]; };
    LeagueHooks.entrymode = [] { return uint16_t(2); };
    PROF_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PROF_count() == 0 && PROF_create() < 0) return 0;
    UserProfile* p = PROF_record(0);
    size_t head = size < PROF_SIZE ? size : PROF_SIZE;
    std::memset(p->bytes, 0, PROF_SIZE);
    std::memcpy(p->bytes, data, head);
    TeamRecord* team = TEAM_data(0);
    team->flags = 1;
    team->profile = 0;
    team->chosenbook = -1;
    team->header.teamid = p->bytes[PROFO_TEAM];
    PROF_applyrows(*team, 0);
    PROF_applypairs(*team, 0);
    PROF_select(0);
    PROF_storeteam(*team);
    (void)PROF_name(0);
    // An exactly sized copy of the book, so that a write past the entry is one past the allocation.
    std::vector<uint8_t> book(data + head, data + size);
    PLAYBK_setbuffer(book.empty() ? nullptr : book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
    std::memcpy(p->bytes, data, head);
    PROF_installbook(0, 0, true, 0);
    PROF_installbook(0, 0, false, 0);
    PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    return 0;
}
