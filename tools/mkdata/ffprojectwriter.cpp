/*
 * Flattens effect sets into little-endian bytes: a tag and the set count, then for each set a
 * 16-byte name, its effect count and five 32-bit words per effect.
 */
#include "ffprojectwriter.h"

static void putword(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> MKFF_build(const std::vector<MkEffectSet>& sets) {
    std::vector<uint8_t> out = {'T', 'V', 'F', 'P'};
    putword(out, static_cast<uint32_t>(sets.size()));
    for (const MkEffectSet& set : sets) {
        // One bad name gives up the whole project, not just its set. The 15-character limit leaves
        // a zero at the end of the field.
        if (set.name.empty() || set.name.size() > 15) return {};
        uint8_t name[16] = {};
        set.name.copy(reinterpret_cast<char*>(name), 15);
        out.insert(out.end(), name, name + 16);
        putword(out, static_cast<uint32_t>(set.effects.size()));
        for (const MkEffect& effect : set.effects) {
            putword(out, effect.type);
            putword(out, effect.duration);
            putword(out, effect.gain);
            putword(out, effect.period);
            putword(out, static_cast<uint32_t>(effect.magnitude));
        }
    }
    return out;
}
