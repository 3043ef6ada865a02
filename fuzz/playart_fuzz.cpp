// The play art builder on arbitrary plays and spot tables: a flags byte (side, flipped, mirrored
// view, turned legs, mirrored coverage, grey slot), a spot count and 11 packed spots, then the play.
// Every read stays inside the play and the spot table; every quad stays within the field's range.
#include "match/playscripts.h"
#include "presentation/playart.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t PREFIX = 2 + 4 * PLAYART_PLAYERS;
constexpr uint8_t PAIRS[6][2] = {{1, 5}, {3, 6}, {7, 10}, {8, 9}, {0, 255}, {4, 255}};

bool checkquad(int slot, const ArtQuad& quad, uint32_t colour, void* user)
{
    if (slot < 0 || slot >= PLAYART_PLAYERS || colour > 0xFFFFFF)
        std::abort();
    for (const auto& corner : quad.corners)
        for (int32_t v : corner)
            if (v < -0x48000000 || v > 0x48000000)
                std::abort();
    int* counts = static_cast<int*>(user);
    if (++counts[slot] > PLAYART_QUADS)
        std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < PREFIX)
        return 0;
    uint8_t flags = data[0];
    uint32_t spots[PLAYART_PLAYERS];
    std::memcpy(spots, data + 2, sizeof spots);
    // An exactly sized copy, so that a read past the play is a read past the allocation.
    std::vector<uint8_t> play(data + PREFIX, data + size);
    ArtInput input{};
    input.play = play.empty() ? nullptr : play.data();
    input.size = static_cast<uint32_t>(play.size());
    input.spots = spots;
    input.spotcount = data[1] % (PLAYART_PLAYERS + 1);
    input.ballx = int32_t(flags & 0x80 ? 0x1900000 : -0x1900000);
    input.bally = int32_t(data[1]) << 18;
    input.offence = flags & 1;
    input.flipped = flags & 2;
    input.coverpairs = flags & 4 ? PAIRS : nullptr;
    input.receivers[0] = 3;
    input.receivers[1] = flags & 8 ? 4 : 11;
    for (int i = 0; i < PLAYART_PLAYERS; i++) {
        input.positions[i] = uint8_t(i * 7 + flags);
        if (flags & 0x10)
            input.hotroutes[i][0] = AssignmentCommand{10, {uint8_t(i * 9), uint8_t(i * 13), 0}};
    }
    input.leg = ArtLegContext{(flags & 0x20) != 0, (flags & 2) != 0, (flags & 0x40) != 0, input.ballx, input.bally};
    input.grey = data[1] % 13;
    AssignmentCommand work[PLAYART_PLAYERS * PLAYART_STEPS];
    int counts[PLAYART_PLAYERS] = {};
    PLAYART_draw(input, work, checkquad, counts);
    return 0;
}
