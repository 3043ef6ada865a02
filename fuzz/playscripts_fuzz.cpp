// A play's scripts on arbitrary bytes: the script reader, the code test, the mirroring of a script
// and the loading of both sides' queues must stay inside the bytes given, whatever the scripts say.
#include "assign/assign.h"
#include "assign/compiler.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/playcalls.h"
#include "league/players.h"
#include "match/collide.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 1);
        RAND_init(8);
        ObjList* list = OBJ_init(matchobjtypes);
        COLLIDE_init(42);
        matchsnapdesc[0] = SNAP_createdesc(150);
        PLAYER_createall(MATCH_PLAYERS, list);
        frameticks = 2;
        started = true;
    }
    // An exactly sized copy, so that a read past the play is a read past the allocation.
    std::vector<uint8_t> play(data, data + size);
    const uint8_t* bytes = play.empty() ? nullptr : play.data();
    uint32_t length = static_cast<uint32_t>(play.size());
    volatile uint32_t sink = 0;
    ScriptReader reader;
    ASSIGN_beginscripts(reader, bytes, length);
    AssignmentCommand step;
    for (int n = 0; n < 11 * 9; ++n) {
        int r = ASSIGN_readcmd(reader, step);
        sink = sink + step.code;
        if (r == SCRIPT_BAD) break;
    }
    for (uint8_t code = 0; code < 80; code += 7) sink = sink + ASSIGN_playhascode(bytes, length, code);
    if (length > PLAY_HEADERSIZE) PLAY_mirrorscript(0, play.data() + PLAY_HEADERSIZE, length - PLAY_HEADERSIZE);
    gamestate.down = size && (data[0] & 1) ? DOWN_KICKOFF : 1;
    playcallwords.screenoptions = size && (data[0] & 2) ? PLAYOPTION_FLIP : 0;
    PLAY_loadscripts(0, bytes, length);
    PLAY_loadscripts(1, bytes, length);
    return 0;
}
