// The ratings an on-field player carries: the roster player's ratings as adjusted when he takes an
// on-field slot. The match's player record embeds this block, so the league fills it without
// knowing the rest of that record.
#pragma once
#include <cstdint>

struct FieldRatings {
    uint8_t weight;          // pounds minus 145
    uint8_t height;          // inches
    uint8_t strength;
    uint8_t agility;
    int16_t speed;           // top speed; may pass 255 or go negative once adjusted
    int16_t acceleration;
    uint8_t awareness;
    uint8_t catching;
    uint8_t carrying;
    uint8_t throwpower;
    uint8_t throwaccuracy;
    uint8_t kickpower;
    uint8_t kickaccuracy;
    uint8_t breaktackle;
    uint8_t tackle;
    uint8_t importance;
    uint8_t passblock;
    uint8_t runblock;
    uint8_t toughness;       // the injury rating; lowered by hits, 255 never changes
    uint8_t handedness;      // 0 = left
    uint8_t position;        // roster position code in the low 6 bits; bits 6 and 7 mark returners
};
