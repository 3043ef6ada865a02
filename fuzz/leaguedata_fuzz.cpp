// Arbitrary bytes as a whole "league.dat": the schedule is read or refused, never read in part;
// a read one names only league slots, each at most once a week, with kick-off slots 0-15. The
// prospect entries are read or refused the same way; read ones are the league's prospect data for
// DRAFT_makeprospect in a franchise whose 29 seed words and season come from the input's last
// bytes: every prospect of every class gets a name of at most 12 characters, a known position and
// the record built from his class's seed word, and id 7761 (no seed word) the empty record.
#include "engine/memory.h"
#include "engine/savestore.h"
#include "modes/contracts.h"
#include "modes/draft.h"
#include "modes/franchise.h"
#include "modes/leaguedata.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A franchise item in the season slot, all zeros but what each input sets.
static FranchiseRec* franchise()
{
    static FranchiseRec* rec = [] {
        static const MemStartup startup = {0, 16u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        FRAN_formatslot();
        return FRAN_attach();
    }();
    return rec;
}

static void makeclasses(const ProspectData& prospects, const uint8_t* data, size_t size)
{
    FranchiseRec* rec = franchise();
    if (!rec)
        __builtin_trap();
    for (int c = 0; c < FRAN_DRAFTCLASSES; c++) {
        uint32_t w = 0;
        for (int k = 0; k < 4; k++)
            w = w << 8 | (size ? data[(size - 1 - size_t(4 * c + k) % size)] : 0);
        rec->draftseeds[c] = w;
    }
    rec->season = int8_t(size ? data[0] % FRAN_SEASONS : 0);
    LDAT_setprospects(&prospects);
    for (int s = 1; s <= FRAN_DRAFTCLASSES; s++)
        for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
            uint16_t id = DRAFT_prospectid(s, g);
            PlayerEntry p, q;
            DRAFT_makeprospect(p, id);
            DRAFT_buildprospect(prospects, rec->draftseeds[s - 1], id, q, FRAN_minsalary());
            if (std::memcmp(&p, &q, sizeof p) != 0 || std::memchr(p.name, 0, sizeof p.name) == nullptr ||
                PLAYER_poscode(p) >= 23 || p.jersey < 1 || p.jersey > 99 || p.age < 20 || p.age > 22)
                __builtin_trap();
        }
    PlayerEntry last;
    DRAFT_makeprospect(last, PLAYERID_PROSPECTLAST);
    if (last.jersey != JERSEY_EMPTY || last.position != 255 || last.name[0] != 0)
        __builtin_trap();
    LDAT_setprospects(nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(file.get(), data, size);
    static ProspectData prospects;
    const char* why = nullptr;
    if (LDAT_parseprospectsfile(file.get(), uint32_t(size), prospects, &why))
        makeclasses(prospects, data, size);
    else if (!why)
        __builtin_trap();
    FixedSchedule schedule;
    why = nullptr;
    if (!LDAT_parsefile(file.get(), uint32_t(size), schedule, &why)) {
        if (!why)
            __builtin_trap();
        return 0;
    }
    for (const auto& week : schedule.games) {
        bool seen[31] = {};
        for (const FixedGame& game : week) {
            if (game.home == 255 && game.visitors == 255)
                continue;
            if (game.home > 30 || game.visitors > 30 || game.slot > 15 || seen[game.home] || seen[game.visitors])
                __builtin_trap();
            seen[game.home] = seen[game.visitors] = true;
        }
    }
    return 0;
}
