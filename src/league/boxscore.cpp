/*
 * Copies the two game teams into and out of a fixed place in the season save. Storing and loading
 * both find the save block, turn week and game into an offset, and walk the same side layout of
 * roster ids, compact player records and team totals. A change to one direction needs the same
 * change in the other.
 */
#include "league/boxscore.h"

#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"

#include <cstring>

static int boxslot() { return StatisticsHooks.modeslot ? StatisticsHooks.modeslot() : SAVE_seasonslot; }

static uint8_t* boxblock() {
    int slot = boxslot();
    // A negative slot means there is no save to look in. The size word 8 bytes before the data
    // must reach 1193996, the block plus 12 bytes, or the block counts as absent.
    uint8_t* data = slot < 0 ? nullptr : SAVE_findchunk("GSTT", slot);
    return data && LE_get32(data - 8) >= GSTT_SIZE + 12 ? data : nullptr;
}

uint32_t GSTT_offset(int week, int game) {
    // game 16 means "no game": it must not reach the next week's game 0
    if (week < 0 || week >= GSTT_WEEKS || game < 0 || game >= GSTT_GAMES) return 0xFFFFFFFF;
    // Week 1, game 2 is entry 18, at byte 61056. The last entry, 351, ends exactly at GSTT_SIZE.
    return uint32_t(week * GSTT_GAMES + game) * GSTT_GAMESIZE;
}

// One player's game line packed into a cleared compact record.
static void packplayer(uint8_t* record, const TeamRecord& team, int row) {
    // Clearing has to come before the kind is set, or it would wipe the kind again.
    std::memset(record, 0, STATREC_SIZE);
    STATREC_setkind(record, PLAYER_poscode(team.players[row]));
    STAT_recordadd(record, team.stats[row]);
}

static void unpackplayer(const uint8_t* record, TeamRecord& team, int row) {
    for (int c = 0; c < STAT_CATEGORIES; c++) team.stats[row][c] = int16_t(STAT_recordget(record, c));
}

void GSTT_store(int week, int game) {
    uint32_t offset = GSTT_offset(week, game);
    uint8_t* block = boxblock();
    if (!block || offset == 0xFFFFFFFF) return;
    for (int side = 0; side < 2; side++) {
        const TeamRecord& team = *TEAM_data(side);
        uint8_t* p = block + offset + side * GSTT_SIDESIZE;
        for (int row = 0; row < ROSTER_SLOTS; row++) {
            LE_put16(p + row * 2, team.ids[row]);
            packplayer(p + GSTT_RECORDS + row * STATREC_SIZE, team, row);
        }
        // A negative total survives the trip: -5 is stored as 65531 and GSTT_load's int16_t cast
        // turns it back into -5.
        for (int c = 0; c < TEAMSTAT_CATEGORIES; c++) LE_put16(p + GSTT_TOTALS + c * 2, uint16_t(team.teamtotals[c]));
    }
    SAVE_touchblock(boxslot(), "GSTT");
}

bool GSTT_load(int week, int game) {
    uint32_t offset = GSTT_offset(week, game);
    const uint8_t* block = boxblock();
    if (!block || offset == 0xFFFFFFFF) return false;
    for (int side = 0; side < 2; side++) {
        TeamRecord& team = *TEAM_data(side);
        const uint8_t* p = block + offset + side * GSTT_SIDESIZE;
        for (int row = 0; row < ROSTER_SLOTS; row++) team.ids[row] = LE_get16(p + row * 2);
        // Takes the ids just read and the team id the caller has set, so it cannot move above the
        // loop before it.
        TEAM_loadplayers(team.header.teamid, team.ids, team.players);
        for (int row = 0; row < ROSTER_SLOTS; row++) unpackplayer(p + GSTT_RECORDS + row * STATREC_SIZE, team, row);
        for (int c = 0; c < TEAMSTAT_CATEGORIES; c++) team.teamtotals[c] = int16_t(LE_get16(p + GSTT_TOTALS + c * 2));
    }
    return true;
}
