// The computer coach's play-calling scripts on arbitrary bytes: the interpreter must stay inside the
// block and end every run, whatever the scripts and the situation variables say. Input: 8 bytes of
// match state (down, period, play flags, scores and time-outs, the user sides, the offence's last
// play word), the 29 situation variables (little-endian), then the script block.
#include "engine/memory.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/cpuscripts.h"
#include "match/matchinput.h"
#include "match/state.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t STATEBYTES = 8;
constexpr size_t VARBYTES = 2 * SITUATION_VARS;

int16_t word(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 1u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 1);
        RAND_init(4);
        started = true;
    }
    if (size < STATEBYTES + VARBYTES) return 0;
    const uint8_t* state = data;
    int16_t vars[SITUATION_VARS];
    for (int i = 0; i < SITUATION_VARS; ++i) vars[i] = word(data + STATEBYTES + 2 * i);
    // An exactly sized copy, so that a read past the block is a read past the allocation.
    std::vector<uint8_t> block(data + STATEBYTES + VARBYTES, data + size);

    gamestate.down = int16_t(int8_t(state[0]) % 6);
    gamestate.gamephase = int16_t(state[1] % 6);
    gamestate.secondsleft = int16_t(state[1] * 3);
    gamestate.periodlength = 180;
    PlayFlags = uint32_t(state[2] | state[3] << 8);
    TEAM_game0()->score = int16_t(state[4] & 0x3F);
    TEAM_game1()->score = int16_t(state[4] >> 2);
    TEAM_game0()->timeouts = TEAM_game1()->timeouts = int16_t(state[4] & 3);
    offenceside = state[5] & 1;
    defenceside = offenceside ^ 1;
    ctrlactive[0] = state[5] >> 4;
    ctrlactive[1] = CTRLLIST_END;
    ctrlside[state[5] >> 4] = uint8_t(state[5] >> 1 & 1);
    pcalllastplay = word(state + 6);
    PCALL_setskill(state[5] >> 2 & 3);

    PCALL_setscripts(block.empty() ? nullptr : block.data(), uint32_t(block.size()));
    PCALL_loadscripts();
    // Every entry with the input's variables, then every call type of both sides with the
    // variables the match fills.
    for (uint32_t entry = 0; entry < 14 && block.size() >= 4 * (entry + 1); ++entry) {
        std::memcpy(gamestate.situation, vars, sizeof vars);
        const uint8_t* p = block.data() + 4 * entry;
        PCALL_interpret(uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24);
    }
    for (int type = PCALLTYPE_CALL; type <= PCALLTYPE_PENALTY; ++type) {
        PCALL_runoffense(type);
        PCALL_rundefense(type);
        PCALL_remember(uint16_t(type));
    }
    PCALL_recognitionlevel();
    PCALL_setscripts(nullptr, 0);
    return 0;
}
