// Arbitrary bytes as input frames received from the peer: the input is cut into pieces (a leading
// byte gives each piece's length, so pieces of the wrong size come too), each piece is taken into
// the ring as a received frame, and the waiting frames are applied in lockstep order to all eight
// controllers. The ring must never hold more than 15 frames and no applied stick value may leave
// 0..32.
#include "engine/memory.h"
#include "match/inputframes.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static bool insession() { return true; }
static uint32_t nothingreceived(uint8_t*, uint32_t) { return 0; }
static void sendnowhere(const uint8_t*, uint32_t) {}
static int32_t nowait(uint32_t, uint32_t, uint32_t, int32_t) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 1u << 20, 256, 8};
    MEM_init(&startup);
    lockstep = GAME_sessionops();
    lockstep.session = insession;
    lockstep.recvinput = nothingreceived;
    lockstep.sendinput = sendnowhere;
    lockstep.pace = nowait;
    for (uint8_t c = 0; c < MATCH_CONTROLLERS; c++) ctrlactive[c] = c;
    ctrlactive[MATCH_CONTROLLERS] = CTRLLIST_END;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    GAME_inputcontrol(INPUTTAG_CLEAR);
    size_t at = 0;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at) length = size - at;
        std::vector<uint8_t> piece(data + at, data + at + length);   // exact size: a read past it is caught
        at += length;
        INPUT_receive(piece.data(), piece.size());
        if (inputring.available < 0 || inputring.available > INPUTRING_FRAMES) __builtin_trap();
        if (at % 3 == 0) GAME_applyinput(0);
    }
    while (GAME_applyinput(0)) {
        for (const CtrlInput& input : gamestate.inputs)
            if (input.x > 32 || input.y > 32 || input.analog > 1) __builtin_trap();
    }
    return 0;
}
