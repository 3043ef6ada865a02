// Arbitrary bytes as a sprite bank: relocated (checked); when it passes, every sequence is selected
// and advanced in steps, the direction table read for every step it reaches, and every frame of the
// range unpacked into a buffer of the bank's size word.
#include "render/sprite.h"
#include "ui/sequences.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const SeqBank* bank = ANIM_relocate(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (bank) {
        for (uint32_t s = 0; s < bank->sequencecount && s < 256; ++s) {
            AnimFields anim{};
            anim.bank = bank;
            uint32_t flags = 0;
            ANIM_selectfields(&anim, &flags, static_cast<int32_t>(s));
            for (int step = 0; step < 16; ++step) {
                ANIM_advancefields(&anim, &flags, 1 + step * 7);
                for (uint32_t d = 0; d < 8; ++d) ANIM_directionframe(bank, anim.step, d);
            }
            // A switch to the next sequence (same group or not) carries or restarts the phase.
            ANIM_selectfields(&anim, &flags, static_cast<int32_t>((s + 1) % bank->sequencecount));
            ANIM_advancefields(&anim, &flags, 3);
        }
        std::vector<uint8_t> buffer(bank->buffersize < (1u << 18) ? bank->buffersize : (1u << 18));
        for (uint32_t f = bank->firstframe; f < uint32_t(bank->firstframe) + bank->framecount; ++f) {
            const uint8_t* record = ANIM_framerecord(bank, f);
            if (!record) continue;
            uint32_t offset;
            std::memcpy(&offset, record + SEQFRAME_PIXELS, 4);
            const uint8_t* pixels = bank->data + bank->pixels + offset;
            uint32_t available = static_cast<uint32_t>(bank->data + bank->size - pixels);
            unpackspriteframe(pixels, available, buffer.data(), static_cast<uint32_t>(buffer.size()));
        }
    }
    ANIM_forgetbanks();
    return 0;
}
