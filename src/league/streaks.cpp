/*
 * Before a match this picks zero to five different depth positions of a team and scales fifteen
 * ratings of the player at each, up for a hot streak and down for a cold one. The chance of hot
 * comes from the team's season record, so without a season record each pick is cold. The new
 * ratings are written straight into the TeamRecord passed in, and a second call on the same record
 * would compound them.
 */
#include "league/streaks.h"

#include "engine/random.h"
#include "league/depthchart.h"
#include "league/players.h"
#include "league/stadiums.h"

#include <algorithm>

static constexpr uint32_t SEAS_TEAMLIST = 8;     // 31 team ids
static constexpr uint32_t SEAS_STANDINGS = 2182; // 31 records of 15 bytes
static constexpr uint32_t STANDING_SIZE = 15;
static constexpr int STREAK_MAXPLAYERS = 6;      // 0..5 players
static constexpr int STREAK_SLOTS = 21;          // depth positions QB .. SS

static const uint8_t STREAKRATINGS[] = {
    RATING_STRENGTH,  RATING_AGILITY,      RATING_TOPSPEED,   RATING_ACCELERATION, RATING_AWARENESS,
    RATING_CATCHING,  RATING_CARRYING,     RATING_THROWPOWER, RATING_THROWACCURACY, RATING_KICKPOWER,
    RATING_KICKACCURACY, RATING_BREAKTACKLE, RATING_TACKLE,    RATING_PASSBLOCK,    RATING_RUNBLOCK,
};

// The hot chance from byte 9 of the team's season record (the last listing of the team, else the
// first record); no season record gives 0.
static uint32_t hotchance(uint8_t teamid) {
    uint32_t size = 0;
    const uint8_t* season = SeasonHooks.seasonchunk ? SeasonHooks.seasonchunk(&size) : nullptr;
    // The size has to cover the whole standings table, because the position found below may index
    // its last record.
    if (!season || size < SEAS_STANDINGS + LEAGUE_SLOTS * STANDING_SIZE) return 0;
    int position = 0;
    for (int i = 0; i < LEAGUE_SLOTS; i++)
        if (season[SEAS_TEAMLIST + i] == teamid) position = i;
    uint8_t byte = season[SEAS_STANDINGS + position * STANDING_SIZE + 9];
    // The result is a percentage for the draw below 100 in STREAK_assign: 60 makes draws 0..59
    // hot, 0 makes none hot.
    return byte == 1 ? 60 : byte >= 2 && byte <= 4 ? 80 : 0;
}

void STREAK_assign(TeamRecord& team) {
    uint32_t chance = hotchance(team.header.teamid);
    int n = int(RAND_next(0, "streak line 206") % STREAK_MAXPLAYERS);
    uint32_t slots[STREAK_MAXPLAYERS];
    for (bool distinct = false; !distinct;) {
        // A single duplicate redraws the whole set, so the number of draws taken from stream 0
        // varies from call to call.
        for (int i = 0; i < n; i++) slots[i] = RAND_next(0, "streak line 216") % STREAK_SLOTS;
        distinct = true;
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) distinct = distinct && slots[i] != slots[j];
    }
    for (int i = 0; i < n; i++) {
        bool hot = RAND_next(0, "streak line 243") % 100 < chance;
        uint8_t row = DEPTH_player(team, int(slots[i]), 0);
        if (row >= ROSTER_SLOTS) continue;   // an empty depth slot changes nobody
        PlayerEntry& player = team.players[row];
        for (uint8_t rating : STREAKRATINGS) {
            // Integer division truncates: a rating of 75 becomes 82 when hot and 67 when cold.
            int value = player.ratings[rating] * (hot ? 110 : 90) / 100;
            // The clamp comes before the narrowing to a byte: 250 raised is 275, which is stored
            // as 255 instead of wrapping to 19.
            player.ratings[rating] = uint8_t(std::clamp(value, 0, 255));
        }
    }
}
