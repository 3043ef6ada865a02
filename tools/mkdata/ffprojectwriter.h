// Writes force-feedback projects: named sets of effects, in the layout the input layer reads
// (see IFLoadProjectPointer in src/engine/inputdevices.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkEffect {
    uint32_t type;  // FFTYPE_* of src/engine/inputdevices.h
    uint32_t duration;
    uint32_t gain;
    uint32_t period;
    int32_t magnitude;
};
struct MkEffectSet {
    std::string name;  // at most 15 characters
    std::vector<MkEffect> effects;
};

// Empty when a set's name is empty or longer than 15 characters.
std::vector<uint8_t> MKFF_build(const std::vector<MkEffectSet>& sets);
