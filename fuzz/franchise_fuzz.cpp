// Arbitrary "FRAN" items (the first 10,502 bytes; then a 53-byte player record and a team and slot
// byte) in the franchise slot: the item is taken or refused; a taken one answers every accessor
// within its tables, its money stays positive and bounded, and the player record is filled and
// developed with the item's codes without leaving 0..255. A taken item stored in an off-season phase
// (8..19) is then opened over the builder's league as the hub opens it: its phase's entry actions run
// (retirement lists, signing records, trade proposals, free-agency state, draft state), the phase
// screen's computer work is done and the franchise advances through two phase exits (re-signing,
// trades settled, the draft signed, the fill); every roster then holds at most 55 players and the
// free-agent list at most 128.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/freeagency.h"
#include "modes/modes.h"
#include "modes/rosterrules.h"
#include "modes/seasonrec.h"
#include "../tests/modes/seasondriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef TOLVAR_BUILDDIR
#define TOLVAR_BUILDDIR "."
#endif

static bool league;   // the builder's roster file is open

static bool started()
{
    static bool ready = [] {
        static const MemStartup startup = {0, 48u << 20, 4096, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_settingsslot = SAVE_format(&savelayout_settings);
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        FRAN_formatslot();
        FILE_init(0, 0);
        DEV_init(30, 1, 12, 12);
        ARC_init(32);
        ROST_setdatafolder(TOLVAR_BUILDDIR);
        for (int slot = 0; slot < FRAN_TEAMS; slot++)
            TEAM_setleagueteam(slot, uint16_t(slot));
        ROST_setleaguecount(FRAN_TEAMS);
        league = ROST_open("ROSTDATA.DAT");
        return SAVE_seasonslot >= 0;
    }();
    return ready;
}

static bool offseason(int p) { return p >= FRANPHASE_PROGRESSION && p <= FRANPHASE_DEPTHCHART; }

// The item opened over a new franchise of the built league in its stored phase, then driven on.
static void runoffseason(const uint8_t* item, int phase)
{
    FRANDRV_start(nullptr, 0);
    SAVE_writeblock(item, SAVE_seasonslot, "FRAN");
    FRAN_open(1);
    if (FRAN_get() && !offseason(FRAN_phase()))
        FRAN_setphase(phase);
    if (FRAN_get() && offseason(FRAN_phase())) {
        FRAN_enteroffseason();
        for (int step = 0; step < 2 && offseason(FRAN_phase()); step++) {
            FRANDRV_phasework();
            if (FRAN_phase() == FRANPHASE_DEPTHCHART) {
                FRAN_newseason();
                break;
            }
            FRAN_advancephase();
        }
        for (int t = 0; t < FRAN_TEAMS; t++)
            if (FROST_ids(t) && FROST_count(t) > ROSTER_SLOTS)
                __builtin_trap();
        if (FA_count() > FREEAGENT_COUNT)
            __builtin_trap();
    }
    FRANDRV_stop();
    SEAS_flushplayers();
    // The next input finds a franchise slot again.
    FRAN_formatslot();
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
    int stored = offseason(item[0]) ? item[0] : item[1];
    if (league && offseason(stored))
        runoffseason(item, stored);
    RAND_shutdown();
    return 0;
}
