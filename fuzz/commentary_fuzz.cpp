// The commentary's tables and phrase scripts: an entry 0 (its 16-bit length first), then phrase
// scripts run against arbitrary arguments, variant picks of arbitrary groups and team and fact
// lookups of arbitrary values.
#include "engine/memory.h"
#include "engine/random.h"
#include "scene/phrases.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    RAND_fixseed(true, 3);
    RAND_init(10);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t length = size_t(data[0] | data[1] << 8);
    if (length > size - 2) length = size - 2;
    PHRASE_loadtables({data + 2, length});
    PHRASE_initvariants();
    const uint8_t* rest = data + 2 + length;
    const size_t left = size - 2 - length;
    std::vector<uint16_t> words(left / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(rest[2 * i] | rest[2 * i + 1] << 8);
    // The words as one script, then each suffix that starts at an opcode as its own.
    PhraseArgs args{nullptr, nullptr, int16_t(words.empty() ? 0 : words[0]), 5};
    playphrase(words, args);
    for (size_t i = 0; i < words.size() && i < 64; ++i) {
        if (words[i] < 0x8000) continue;
        playphrase(std::span<const uint16_t>(words).subspan(i), args);
        const int32_t v = pickcommentvariant(int32_t(words[i] & 0x1FF));
        if (v < 0 || v >= 127) std::abort();
    }
    for (size_t i = 0; i < words.size() && i < 64; ++i) {
        const int32_t t = int32_t(int16_t(words[i]));
        for (int32_t clip : {teamnickclip(t, 0), teamcityclip(t, 0), teamclip(t)})
            if (clip < -1 || clip > COMMENT_LASTCLIP) std::abort();
        if (factkind(t) < -1) std::abort();
    }
    PHRASE_freevariants();
    return 0;
}
