// The defence's play-wide orders and state: man-coverage pairings, roles, the three orderings of the
// defenders, the zone boxes, the hold and release of the alignment steps and the shared decisions
// the defensive steps call.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct DefenceOrders {
    int8_t kicker;            // the figure that kicks this play: side x 11 + slot, -1 none
    uint8_t xorder[11];       // defender slots by body x, largest first
    uint8_t yorder[11];       // by body y, deepest first
    uint8_t distorder[11];    // by distance to the ball, nearest first
    uint8_t man[6];           // man-coverage table, entries 1..5 (0 unused)
    uint8_t hold;
    uint8_t returnscheme;
    uint8_t fullsort;
    uint8_t strongflip;
    uint8_t spare;
    int8_t returner;          // the kick returner: side x 11 + slot, -1 none
};

#pragma pack(push, 1)
struct DefenceState {
    uint8_t roles[11];
    uint8_t kickflag;
    uint8_t ballside;
    int16_t reevaluate;
    uint8_t mancopy[5];
    int16_t timer150;
    int16_t timer40;
    int16_t zonecountdown;
    uint8_t marks[5];
    uint8_t readbias;
    uint8_t inzone[5];
};
#pragma pack(pop)
static_assert(sizeof(DefenceState) == 37);

// Zone boxes: y high, y low, x low, x high.
constexpr int ZONE_BOXES = 13;
struct ZoneBox {
    int32_t yhigh, ylow, xlow, xhigh;
};

extern DefenceOrders defenceorders;
extern DefenceState defencestate;
extern ZoneBox zoneboxes[ZONE_BOXES];

// The work word of a man-coverage step (code 25) that holds the offence slot it covers.
constexpr int MANWORK_COVERED = 0;

enum : uint8_t {
    ROLE_NONE = 0, ROLE_PURSUE1 = 1, ROLE_PURSUE2 = 2, ROLE_PURSUE3 = 3, ROLE_CONTAIN4 = 4, ROLE_CONTAIN5 = 5,
    ROLE_CHASE = 6, ROLE_TRAIL = 7, ROLE_LANE = 8, ROLE_HOLDBACK = 9,
};

void ASSIGND_registerstate();
void ASSIGND_resetplay();
void ASSIGND_buildzones();
void ASSIGND_snapreset();
void ASSIGND_update();
void ASSIGND_rankbydistance();
void ASSIGND_setupcoverage();
void ASSIGND_setstep30(int slot, int b);
void ASSIGND_holdstep30();
void ASSIGND_releasestep30();
void ASSIGND_nextvariant();
bool ASSIGND_allready();
void ASSIGND_markpastline(PlayerRec* defender);
void ASSIGND_clearflag80();
int ASSIGND_readthreat(PlayerRec* defender);
void ASSIGND_reacttocarrier(PlayerRec* defender);
int ASSIGND_jamdecision(PlayerRec* defender, int covered, int chance, int side);
int32_t ASSIGND_timetoreach(const PlayerRec* player, const int32_t vector[2]);
int32_t ASSIGND_balltimetotarget();
// The count of differing fields of two DefenceState images.
int32_t ASSIGND_difference(const void* a, const void* b);
PlayerRec* ASSIGND_playkicker();

// The shared routines of the defensive steps (pursuit.cpp).
// The common prologue of the defensive ticks: true when the step must return at once with *result: 0 for a
// user-controlled figure, 1 when the figure celebrates, 0 after the timed bite ran in its place.
bool ASSIGND_prologue(PlayerRec* defender, int16_t* result);
// The bite check of the pursuit's re-aim, with the distance to the carrier in field units.
void ASSIGND_bite(PlayerRec* defender, int32_t distance);
// The timed bite the bite flag asks for, run from the bite record (PlayerRec::bite).
void ASSIGND_timedbite(PlayerRec* defender);
// Starts a timed bite of a kind (0..10 an offence slot, 11 the juking carrier, 12 hold the facing).
void ASSIGND_setbite(PlayerRec* defender, int kind, int32_t ticks);
// 1 when the defender stands on his pre-snap spot.
int16_t ASSIGND_alignplace(PlayerRec* defender);
// Walks towards the spot at vector v: 1 when there.
int16_t ASSIGND_walktospot(PlayerRec* defender, const int32_t v[2], bool keepcolliding, bool aim);
// No defender short of this one stands less than 1 yard from him sideways.
bool ASSIGND_clearlane(const PlayerRec* defender);
// The early jump of a defender in his stance.
void ASSIGND_rushreact(PlayerRec* defender);
// Every alignment step queued for the defender takes first parameter 0xFF (he is placed).
void ASSIGND_resetstep30(PlayerRec* defender);
// After a kick: the return scheme of the receiving side (1 or 2); scheme 1 exchanges and mirrors
// the return blockers' steps pair by pair.
void ASSIGND_setreturnscheme(int side);
// A return blocker's step mirrored: direction negated, a target entry below 10 counted from the
// other end.
void ASSIGND_mirrorreturnstep(AssignmentCommand* step);
