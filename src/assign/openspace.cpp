// The open-space map: how crowded each of the eight directions around a player is, from where the
// other players stand within a few yards of him, and which directions a player lying on the ground
// blocks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assign/offence.h"
#include "engine/objects.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"

namespace {

// What another player counts for: his distance class n (whole yards, 100 when out of reach), raised
// or lowered by what he is doing.
int32_t weight(const PlayerRec* self, const PlayerRec* other, int32_t n, int32_t dy)
{
    if (other == self)
        return 11;
    if (other->side != self->side) {
        if (dy <= 0)
            return n * 4;
        if (other->engaged != 0)
            return n < 5 ? n - 1 : n + 2;
        return n;
    }
    if (n < 3 && other->engagetimer != 0)
        return n + 7;
    return 11;
}

void addoctant(OpenSpaceMap* map, int32_t k, int32_t s)
{
    int16_t& score = map->score[k & 7];
    score = int16_t(std::clamp<int32_t>(score + s, INT16_MIN, INT16_MAX));
}

}  // namespace

int ASSIGNO_openspace(PlayerRec* player, OpenSpaceMap* map)
{
    std::memset(map, 0, sizeof(*map));
    int perside = std::min<int>(gamestate.playercount / 2, MATCH_TABLESLOTS);
    if (!player || !player->body)
        return perside;
    const int32_t* at = player->body->pos;
    map->score[at[0] < 0 ? 1 : 7] = -1;
    int own = player->side < MATCH_SIDES ? player->side : 0;
    // Opponents first, then team-mates: a team-mate beside a fallen player frees that direction.
    const int order[2] = {1 - own, own};
    for (int side : order) {
        for (int slot = 0; slot < perside; slot++) {
            const PlayerRec* other = PLAYER_get(side, slot);
            if (!other || !other->body)
                continue;
            int64_t ddx = int64_t(other->body->pos[0]) - at[0];
            int64_t ddy = int64_t(other->body->pos[1]) - at[1];
            int32_t dx = int32_t((ddx >> 16) >> 4);
            int32_t dy = int32_t((ddy >> 16) >> 4);
            int32_t n = 100;
            if (dx >= -7 && dx <= 7 && dy >= -7 && dy <= 10) {
                int32_t ax = std::abs(dx), ay = std::abs(dy);
                n = std::max(ax, ay) + std::min(ax, ay) / 2;
            }
            int32_t s = weight(player, other, n, dy) - 10;
            if (s >= 0)
                continue;
            int32_t v[2] = {int32_t(std::clamp<int64_t>(ddx, INT32_MIN, INT32_MAX)),
                            int32_t(std::clamp<int64_t>(ddy, INT32_MIN, INT32_MAX))};
            int32_t k = PHYS_octant(v);
            if (other->body->flags & BODY_WET) {
                // Down on the ground.
                if (s <= -8)
                    map->blocked |= uint16_t((1u << ((k - 1) & 7)) | (1u << k) | (1u << ((k + 1) & 7)));
                continue;
            }
            addoctant(map, k, s);
            if (other->side == player->side)
                map->blocked &= uint16_t(~(1u << k));
            if (s + 3 < 0) {
                addoctant(map, k + 1, s);
                addoctant(map, k - 1, s);
            }
        }
    }
    return perside;
}
