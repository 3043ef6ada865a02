// The match's controller lists: the controllers in play and the side each plays for.
#pragma once
#include <cstdint>

constexpr uint8_t CTRLLIST_END = 0xFF;
// Controller numbers in play order, ended by CTRLLIST_END (room for 11 and the end mark).
extern uint8_t ctrlactive[12];
// The side (0 or 1) each controller plays for.
extern uint8_t ctrlside[16];
