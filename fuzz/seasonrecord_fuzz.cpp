// Arbitrary "SEAS" and "PSEA" blocks (the first 3156 bytes the season record, the rest the start
// of the league's player block) in the season slot, over the builder's roster file: the record is
// loaded or refused; a loaded season resumes, plays one week of the flow (the computer's games
// simulated and counted, the week ended) and its standings are ordered, seeded and ranked. The
// week byte never passes 21 and every seed is a league slot or none. A loaded tournament plays up to
// three games of its bracket as the tree screen simulates them; its current game never passes the
// final and every filled game slot is one of its teams. A loaded fantasy league has 8 or 16 teams;
// each week of its calendar has at least one game and at most half its teams, and each slot is named.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "menus/fantasy.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/seasonhooks.h"
#include "modes/standings.h"
#include "modes/tournament.h"
#include "../tests/modes/seasondriver.h"
#include "../tests/modes/tournamentdriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#ifndef TOLVAR_BUILDDIR
#define TOLVAR_BUILDDIR "."
#endif

static bool started()
{
    static bool ready = [] {
        static const MemStartup startup = {0, 32u << 20, 2048, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_settingsslot = SAVE_format(&savelayout_settings);
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        FILE_init(0, 0);
        DEV_init(30, 1, 12, 12);
        ARC_init(32);
        ROST_setdatafolder(TOLVAR_BUILDDIR);
        for (int slot = 0; slot < 31; slot++)
            TEAM_setleagueteam(slot, uint16_t(slot));
        ROST_setleaguecount(31);
        SEAS_connect();
        return ROST_open("ROSTDATA.DAT") && SAVE_seasonslot >= 0;
    }();
    return ready;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < SEASREC_SIZE || size > SEASREC_SIZE + PSEA_SIZE || !started())
        return 0;
    RAND_fixseed(true, 5);
    RAND_init(2);
    std::vector<uint8_t> players(PSEA_SIZE, 0);
    std::memcpy(players.data(), data + SEASREC_SIZE, size - SEASREC_SIZE);
    SAVE_writeblock(data, SAVE_seasonslot, "SEAS");
    SAVE_writeblock(players.data(), SAVE_seasonslot, "PSEA");
    if (SEAS_load() && SEAS_active()) {
        SEAS_begin(true);
        SEASDRV_week();
        int16_t list[SEASON_SLOTS];
        for (int s = 0; s < SEASON_SLOTS; s++)
            list[s] = int16_t(s);
        SEAS_sortteams(list, SEASON_SLOTS);
        SEAS_seeddivwinners(SeasonRecord);
        SEAS_seedwildcards(SeasonRecord);
        SEAS_seeddivwinners2(SeasonRecord);
        SEAS_seedwildcards2(SeasonRecord);
        for (int s = 0; s < SEASON_SLOTS; s++)
            SEAS_divisionrank(s);
        if (SeasonRecord.week > WEEK_ALLSTARS)
            __builtin_trap();
        for (const SeedRec& seed : SeasonRecord.seeds)
            if (seed.slot >= SEASON_SLOTS && seed.slot != SLOT_NONE)
                __builtin_trap();
        SEAS_flushplayers();
    }
    if (TOURN_active()) {
        TOURNDRV_run(3);
        const TournamentRec& r = TOURN_record();
        if (r.current >= r.teamcount - 1)
            __builtin_trap();
        for (int g = 0; g < r.teamcount - 1; g++)
            for (uint8_t slot : {r.games[g].team1, r.games[g].team2})
                if (slot != SLOT_NONE && slot >= r.teamcount)
                    __builtin_trap();
        TOURN_finish();
    }
    if (FAN_active()) {
        const int teams = FAN_teamcount();
        if (teams != 8 && teams != 16)
            __builtin_trap();
        STAT_attachseason(STATMODE_FANTASY);
        for (int w = 0; w < SEASON_WEEKS; w++) {
            const int games = FAN_playoffslot(w);
            if (games < 1 || games > teams / 2 || SEAS_gamesinweek(w) > games)
                __builtin_trap();
        }
        for (int slot = 0; slot <= FAN_MAXTEAMS; slot++)
            if (!TEAM_slotname(slot))
                __builtin_trap();
        STAT_detachseason();
    }
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
    std::memset(TournamentRecord, 0, sizeof TournamentRecord);
    std::memset(FantasyRecord, 0, sizeof FantasyRecord);
    RAND_shutdown();
    return 0;
}
