// The offence's play-wide state: the reads, the run hole, the defence's orderings the offence keys
// on, the re-plan that pairs free blockers with defenders, and the preparations at the snap.
//
// Positions are body positions (one yard = 0x100000), the offence attacking towards +y; angles are
// 12-bit with 0 along +y and 1024 along +x.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct OffencePlayState {
    int16_t replan;           // ticks until the next re-plan
    int16_t sincesnap;        // ticks since the snap
    int16_t surge;            // 0 none, 1 the line fires out, 2 the line is slow
    int16_t readadjust[5];    // added to the read weights
    uint8_t pressure;         // 145 at a reset, down to 10
    uint8_t passkind;         // the throw's pass kind 0..2
    int16_t throwvalues[3];   // -1 after a reset
};

// The offensive play data beside the ball's record.
struct OffencePlayData {
    uint8_t readslots[5];     // offence slots in read order
    uint8_t readweights[5];   // 0..126
    uint8_t firstslot;        // the defence's first ordering: first, nine middle and last slot
    uint8_t middle[9];
    uint8_t lastslot;
    uint8_t second[11];       // the defence's distance ordering; 4..6 are the key defenders
    uint8_t keylist[11];      // the offence's key list
    uint8_t motionallowed;
    uint8_t motioncounter;    // motion steps still being set up
    uint8_t motiondirection;  // set for a motion man whose path ends toward -x (+x when flipped)
    uint8_t motionstarted;    // the others' motion has started (once per play)
    uint8_t jukecounter;
    int16_t motionslot;
    int16_t readcount;        // 5 with reads, else 0
    uint8_t hole;             // 0..9 a designed run, 10 none
    int32_t holex;
};

extern OffencePlayState offencestate;
extern OffencePlayData offencedata;

// One blocker and one defender of the re-plan.
struct BlockerEntry {
    PlayerRec* player;
    int32_t lateral;          // |x - reference x|
    int32_t distance;         // from the focus point
    uint16_t angle;           // from the focus point to him
    uint8_t mayreachback;
};
struct DefenderEntry {
    PlayerRec* player;
    int32_t threat;           // -1 none
    int32_t distance;
    uint16_t angle;
    uint8_t movingaway;
};

void ASSIGNO_registerstate();
void ASSIGNO_resetall();
void ASSIGNO_updateblocks();
void ASSIGNO_update();
void ASSIGNO_preparereads();
void ASSIGNO_setrunhole();
void ASSIGNO_setholex();
void ASSIGNO_setpassprotection();
void ASSIGNO_addroutecuts();
int32_t ASSIGNO_blockscore(const BlockerEntry& blocker, const DefenderEntry& defender);
// The re-plan's focus point, as used by the scores (set at each re-plan).
extern int32_t offencefocus[2];

// Services of the blocking and route steps (built with them).
void ASSIGNO_blockcontest(PlayerRec* blocker);
bool ASSIGNO_canengage(PlayerRec* blocker);
bool ASSIGNO_linemanangle(PlayerRec* blocker, PlayerRec* defender);
void ASSIGNO_setupmotion(PlayerRec* player);
// Pre-snap motion: the user's stick on the motion man of the slot, one step left or right along
// his path, and the start of the other players' motion.
void ASSIGNO_steermotion(PlayerRec* player, int slot);
void ASSIGNO_motionleft(PlayerRec* player);
void ASSIGNO_motionright(PlayerRec* player);
void ASSIGNO_motionstart();
// Up to `max` route points of the player's queued legs from his position (x, y pairs); the count.
int ASSIGNO_routepoints(PlayerRec* player, int32_t points[][2], int max);
