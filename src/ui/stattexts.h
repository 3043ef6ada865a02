// Statistics by display descriptor (kind, statistic, second statistic), as values and as the texts
// the statistics screens show: a player's game or career figures, a team's game figures.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlayerEntry;

// Descriptor kinds.
enum : uint8_t {
    STATKIND_COUNT = 0,
    STATKIND_PERCENT = 1,
    STATKIND_TENTHS = 2,
    STATKIND_TIME = 3,
    STATKIND_CONSTANT = 4,
    STATKIND_DECIMALS = 5,
    STATKIND_INVERSE = 6,   // per cent shown as 100 minus the value
};
// Flags of the player readers.
enum : uint32_t { STATF_BYID = 0x1, STATF_RATING = 0x10, STATF_CAREER = 0x80, STATF_GAME = 0x2000 };

// A player's statistic by descriptor: the game's figures, the career totals with STATF_CAREER, or his
// rating with STATF_RATING (the descriptor's statistic id names the rating).
int32_t TEXT_careerstatvalue(const void* descriptor, uint16_t id, const PlayerEntry& record, uint32_t flags);
// Its text (counts, "%" per cents, packed decimals as "whole.digits").
void TEXT_careerstat(const void* descriptor, uint16_t id, const PlayerEntry& record, char* buffer, size_t size,
                     uint32_t flags);
// A team's game statistic by descriptor with STATF_GAME, else 0; STAT_teamvalue without the flag.
int32_t STAT_teamstatvalue(const void* descriptor, int team, uint32_t flags);
int32_t STAT_teamvalue(const void* descriptor, int team);
// Its text; while a statistics mode is set the league slot's season figures are shown.
void TEXT_teamstat(const void* descriptor, int team, char* buffer, size_t size);
