// Season injury lists "SINJ" from arbitrary 500-byte blocks: the list is read, merged with two game
// teams' slots, queried and copied into the teams.
#include "league/injuries.h"
#include "league/players.h"

#include <array>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::array<uint8_t, SINJ_SIZE> block{};
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    SINJ_create(block);
    // The teams' slots take the tail of the input (or the head when short), unchecked types and all.
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side)) {
            std::memcpy(team->injuries, block.data() + 400 + 16 * side, sizeof team->injuries);
            team->header.teamid = block[499 - side];
        }
    SINJ_update();
    for (int i = 0; i < SINJ_count(); i++) {
        uint16_t id = uint16_t(block[2 + 4 * (i % 124)] | block[3 + 4 * (i % 124)] << 8);
        for (int field = 0; field <= INJF_BAND + 1; field++)
            (void)SINJ_get(id, field);
    }
    INJ_toteams();
    for (int side = 0; side < 2; side++)
        for (int n = 0; n < 5; n++)
            for (int field = 0; field <= INJF_BAND; field++)
                (void)INJ_field(side, n, field);
    std::array<uint8_t, SINJ_SIZE> out{};
    SINJ_free(out);
    return 0;
}
