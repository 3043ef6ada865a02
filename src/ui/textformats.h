// Interface helpers that the league's lists and screens call: statistic values by descriptor,
// position groups, and a frame drawn from inside a long operation.
#pragma once
#include <cstdint>

struct PlayerEntry;

// A player's statistic by stat descriptor, as displayed: `flags` 0x80 career totals, else the
// game's; 0x10 his rating instead.
int32_t TEXT_careerstatvalue(const void* descriptor, uint16_t id, const PlayerEntry& record, uint32_t flags);
// A team statistic of a league slot by descriptor: the game statistic with flag 0x2000, else 0.
int32_t STAT_teamstatvalue(const void* descriptor, int slot, uint32_t flags);
// True when the position equals the group code or belongs to that position group.
bool POS_ingroup(int group, int position);
// Updates and draws one frame and runs the due tasks, without reading the controllers.
void UI_frame();
