// Arbitrary "FRAN" items (the first 10,502 bytes; then a 53-byte player record and a team and slot
// byte) in the franchise slot: the item is taken or refused; a taken one answers every accessor
// within its tables, its money stays positive and bounded, and the player record is filled and
// developed with the item's codes without leaving 0..255.
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/players.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

static bool started()
{
    static bool ready = [] {
        static const MemStartup startup = {0, 8u << 20, 256, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        FRAN_formatslot();
        return SAVE_seasonslot >= 0;
    }();
    return ready;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < FRANREC_SIZE || size > FRANREC_SIZE + PLAYER_ENTRYSIZE + 2 || !started())
        return 0;
    uint8_t item[FRANREC_SIZE + 2] = {};
    std::memcpy(item, data, FRANREC_SIZE);
    SAVE_writeblock(item, SAVE_seasonslot, "FRAN");
    FranchiseRec* rec = FRAN_attachstored();
    if (!rec)
        return 0;
    RAND_fixseed(true, 5);
    RAND_init(2);
    if (rec->season < 0 || rec->season >= FRAN_SEASONS || rec->coachcount > FRAN_COACHES)
        __builtin_trap();
    for (int t = 0; t < FRAN_TEAMS; t++) {
        int c = FRAN_coachofteam(t);
        if (c != FRAN_NOCOACH && c >= rec->coachcount)
            __builtin_trap();
        if (FRAN_countpicks(t) > FRAN_PICKS)
            __builtin_trap();
    }
    static TeamRecord team;
    int t = size > FRANREC_SIZE + PLAYER_ENTRYSIZE ? data[FRANREC_SIZE + PLAYER_ENTRYSIZE] % FRAN_TEAMS : 0;
    for (int s = 0; s < ROSTER_SLOTS; s++)
        team.ids[s] = uint16_t(s);
    if (FRAN_payroll(t, team) > ROSTER_SLOTS * SALARY_LIMIT)
        __builtin_trap();
    int cap = FRAN_salarycap(), maximum = FRAN_maxsalary();
    if (cap < 1150 || FRAN_inflate(1023) < 0 || maximum < 0 || maximum > SALARY_LIMIT || FRAN_minsalary() < 0)
        __builtin_trap();
    // A player record from the input, filled and developed as a roster player of the item.
    PlayerEntry player{};
    if (size >= FRANREC_SIZE + PLAYER_ENTRYSIZE)
        std::memcpy(&player, data + FRANREC_SIZE, PLAYER_ENTRYSIZE);
    int slot = size > FRANREC_SIZE + PLAYER_ENTRYSIZE + 1 ? data[FRANREC_SIZE + PLAYER_ENTRYSIZE + 1] % ROSTER_SLOTS : 0;
    uint16_t ids[] = {uint16_t(t * ROSTER_SLOTS + slot), PLAYERID_PROSPECTFIRST + 900, PLAYERID_CREATEDFIRST + 3};
    for (uint16_t id : ids) {
        PlayerEntry p = player;
        FRAN_setcontractinfo(uint8_t(t), uint8_t(slot), id, p);
        DEV_projectyears(p, CONTRACT_code(FRAN_contract(t, slot)), 5);
        CONTRACT_value(p, 0, CONTRACT_salary(FRAN_contract(t, slot)));
        CONTRACT_desiredyears(p, 1, nullptr, nullptr);
        FRAN_initfarecord(slot, id, p);
    }
    // Accessors over the item's own indices.
    FRAN_setownercomment(rec->curcoach, rec->coaches[0].commentrow, 0x80);
    FRAN_removecoach(rec->curcoach);
    FRAN_addcoach("FUZZ COACH NAME");
    FRAN_setteamvalue65(t, 40);
    FRAN_openplayerbytes();
    FRAN_setplayerbyte(t, slot, 9);
    FRAN_closeplayerbytes();
    RAND_shutdown();
    return 0;
}
