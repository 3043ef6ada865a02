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
// The run's hole moves to its mirror across the spot (an option's keeper runs the other way).
void ASSIGNO_mirrorhole();
void ASSIGNO_setpassprotection();
void ASSIGNO_addroutecuts();
int32_t ASSIGNO_blockscore(const BlockerEntry& blocker, const DefenderEntry& defender);
// The re-plan's focus point, as used by the scores (set at each re-plan).
extern int32_t offencefocus[2];

// The snap, the quarterback's reads and the throw.
// The centre's snap to the player who takes it: handed over when close, else a flight to him.
void ASSIGNO_snap(PlayerRec* receiver);
// Whether the computer quarterback should run with the ball now.
bool ASSIGNO_shouldscramble(PlayerRec* quarterback);
// The quarterback's pre-snap reading of the zone drops: sets the read adjustments.
void ASSIGNO_readcoverage(PlayerRec* quarterback);
// Throw targets besides a receiver slot 0..10.
constexpr int32_t THROW_NONE = 253;
constexpr int32_t THROW_SPIKE = 254;
constexpr int32_t THROW_AWAY = 255;
// Throws the carried ball: to the receiver in `target` (his slot) or a throw-away or spike; a lead
// point relative to the ball (null = work it out) and a lead heading (-1 = none).
void ASSIGNO_throw(PlayerRec* passer, int32_t target, const int32_t* leadpoint, int32_t leadheading);
// The target relative to the ball (out) with its lead for a pass to the receiver; the flight ticks.
int32_t ASSIGNO_leadtarget(PlayerRec* passer, PlayerRec* receiver, int32_t leadheading, int32_t target[2]);
// The lead of a pass as a 16.16 share of its length (flight ticks, receiver speed, heading weight,
// folded angle between the pass and the lead heading, whether he is beyond the line).
int64_t ASSIGNO_leadfactor(int32_t flight, int64_t g, int32_t h, int32_t angle, bool beyondline);
// The arc (stored in the passer) and the flight ticks of a pass to the target relative to the ball.
int32_t ASSIGNO_flighttime(PlayerRec* passer, PlayerRec* receiver, const int32_t target[2]);
// The heading of the receiver's next route leg when he is about to turn into it, else -1.
int32_t ASSIGNO_routelead(PlayerRec* receiver);
// Adds a pass attempt with its zone to the side's team statistics.
void ASSIGNO_passstat(int side);

// What the last throw leaves for commentary and statistics.
struct PassRecord {
    PlayerRec* passer;
    PlayerRec* receiver;      // null for a throw-away or spike
    uint8_t arc;              // 5..9
    uint8_t longpass;         // a pass of more than 15 yards
};
extern PassRecord passrecord;

// Routes and going for the ball.
// Every player's position by side x 11 + slot (x, y), as the open-space search reads them.
void ASSIGNO_copypositions(int32_t positions[22][2]);
// How crowded a point is for the player of offence slot `ownslot` (negative = crowded).
int16_t ASSIGNO_spotscore(const int32_t point[2], int ownslot, const int32_t positions[22][2]);
// Picks and starts the player's catch attempt of the thrown ball.
void ASSIGNO_goforball(PlayerRec* player, bool mayleap);
// The ball carrier's check in a route leg (run-game steps): 0 keeps running the leg, else out holds
// the step that takes over.
int16_t ASSIGNO_carriercheck(PlayerRec* runner, AssignmentCommand* out);
// The stumble reaction of a hit ball carrier.
void ASSIGNO_stumble(PlayerRec* carrier);

// Services of the blocking and route steps (built with them).
void ASSIGNO_blockcontest(PlayerRec* blocker);
bool ASSIGNO_canengage(PlayerRec* blocker);
bool ASSIGNO_linemanangle(PlayerRec* blocker, PlayerRec* defender);
// Blocking: the bout length a blocker would win against his partner now (0 = he cannot engage, else 2..6),
// the start and end of a bout, the double-team tick, the headings toward a partner and without one, the
// defender a guard or centre may help against (null for none), and the shed check (true: the step ends).
int32_t ASSIGNO_engagestrength(PlayerRec* blocker);
void ASSIGNO_engage(PlayerRec* blocker, int32_t bout);
void ASSIGNO_disengage(PlayerRec* blocker);
void ASSIGNO_doubleteam(PlayerRec* blocker);
void ASSIGNO_interceptheading(PlayerRec* blocker);
void ASSIGNO_escortheading(PlayerRec* blocker);
PlayerRec* ASSIGNO_findhelpblock(PlayerRec* blocker);
bool ASSIGNO_shedblock(PlayerRec* blocker);
// Hand-off, pitch and fakes: the exchange action toward the vector v (37 hand-off, 43 pitch), the pitch's
// launch, the fake entry point (kind 0 pump fake, 1 play-action; pushes step 54), the check of a carrier
// running a route leg (0 keep running, else the step to give is in *out), and a defender's bite on a fake.
int32_t ASSIGNO_handoffaction(PlayerRec* giver, const int32_t v[2], ActionParams* params, int32_t mode);
void ASSIGNO_pitchball(PlayerRec* giver, PlayerRec* receiver);
void ASSIGNO_fake(PlayerRec* player, int32_t kind, int32_t slot);
// A pitch or lateral to the team-mate in the slot (kind 1): the exchange step (11) in front of the
// current one, which pitches the ball or hands it over by his distance. Other kinds do nothing.
void ASSIGNO_pitch(PlayerRec* carrier, int32_t kind, int32_t slot);
int16_t ASSIGNO_carriercheck(PlayerRec* runner, AssignmentCommand* out);
void ASSIGNO_bitefake(PlayerRec* defender, PlayerRec* faker);
void ASSIGNO_setupmotion(PlayerRec* player);
// Pre-snap motion: the user's stick on the motion man of the slot, one step left or right along
// his path, and the start of the other players' motion.
void ASSIGNO_steermotion(PlayerRec* player, int slot);
void ASSIGNO_motionleft(PlayerRec* player);
void ASSIGNO_motionright(PlayerRec* player);
void ASSIGNO_motionstart();
// Up to `max` route points of the player's queued legs from his position (x, y pairs); the count.
int ASSIGNO_routepoints(PlayerRec* player, int32_t points[][2], int max);

// How crowded the eight directions around a player are (octant k = heading 512k).
struct OpenSpaceMap {
    uint16_t blocked;         // bit k: octant k is blocked by a player lying on the ground
    int16_t score[8];         // 0 free, negative crowded
};
// Builds the player's open-space map; the number of players per side.
int ASSIGNO_openspace(PlayerRec* player, OpenSpaceMap* map);

// The ball carrier's moves, each pushed in front of his current step.
void ASSIGNO_spin(PlayerRec* carrier);
void ASSIGNO_dive(PlayerRec* player);
void ASSIGNO_hurdle(PlayerRec* player);
void ASSIGNO_speedburst(PlayerRec* player);
void ASSIGNO_sprint(PlayerRec* player);
// 1 when he dived for the goal line.
int ASSIGNO_goallinedive(PlayerRec* carrier);
// Side 0 decides by the open space, 1 and 2 name it.
void ASSIGNO_straightarm(PlayerRec* player, int side);
void ASSIGNO_juke(PlayerRec* player, int side);
void ASSIGNO_leap(PlayerRec* player);
// A hit carrier stumbles, at once or at the next update.
void ASSIGNO_stumble(PlayerRec* carrier);

// The kick returner signals a fair catch.
void ASSIGNO_faircatch(PlayerRec* returner);
// Turns the player's facing a quarter of the way toward the ball.
void ASSIGNO_faceball(PlayerRec* player);
// Pre-snap motion: the user's stick on the motion man of the slot, one step left or right along
// his path, and the start of the other players' motion.
void ASSIGNO_steermotion(PlayerRec* player, int slot);
