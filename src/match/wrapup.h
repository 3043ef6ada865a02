// Wrap-up tackles: two- and three-player tackle moves chosen from the tackle animation set, the
// steps of the tackler (52), the carrier (53) and a joining player (65), and the break-free roll.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr int WRAP_MAXMOVES = 30;
constexpr uint8_t WRAPKIND_PAIR = 5;       // a two-player wrap-up; kinds 0..3 join a third player
constexpr int32_t WRAP_ANGLE1TOLERANCE = 853;
constexpr int32_t WRAP_ANGLE2TOLERANCE = 568;

// One move of the table, measured on the scratch model.
struct WrapMove {
    uint16_t animation;       // the transition's first word: the script
    uint8_t slot;             // the animation slot it was measured in
    uint8_t extra;
    uint8_t variant;          // the transition's second word, byte by byte
    uint8_t hold;             // picks the end countdown (0 or 60 ticks)
    uint8_t finishing;        // 1: WRAP_isactive reports the move
    uint8_t kind;             // WRAPKIND_PAIR or a joining kind 0..3
    int32_t distance;         // between the reference joints, field units
    int16_t angle1;           // partner to joint relative to the mover's facing, first frame
    int16_t angle2;           // the same one frame later: the partner's relative facing
    int16_t frames;
    int32_t distancetolerance;
    int16_t angle1tolerance;
    int16_t angle2tolerance;
    uint8_t inuse;            // a joining move taken this play
};

// The module's state: the move table and the break-free counters (a snapshot region).
struct WrapState {
    WrapMove moves[WRAP_MAXMOVES];
    uint8_t count;
    uint16_t presses[4];      // per button group
    uint32_t prevbuttons;     // the carrier's controller at the last count
    uint8_t breakfrees;       // this play
    int32_t push[4];          // tackler vx, vy, carrier vx, vy; each within -1.0..1.0
};
extern WrapState wrapstate;

// Makes the scratch model and clears the counters (match start); WRAP_free releases them.
void WRAP_init();
void WRAP_free();
// At every snap: the moves of the tackle set, each measured.
void WRAP_loadtable();
void WRAP_measure(WrapMove* move);
void WRAP_clearcounts();
bool WRAP_fits(int32_t a, int32_t b, int32_t distance, const WrapMove* move);
// Index of a fitting two-player move, or -1.
int32_t WRAP_findmove(PlayerRec* carrier, PlayerRec* tackler);
// Gives both players their wrap-up steps; 1 when done.
int32_t WRAP_pairplayers(PlayerRec* carrier, PlayerRec* tackler, int32_t move);
// Lets a newcomer join a wrapped player (step 65); 1 when done.
int32_t WRAP_trymove(PlayerRec* wrapped, PlayerRec* newcomer);
int32_t WRAP_join(PlayerRec* wrapped, PlayerRec* newcomer, int32_t move);
void WRAP_countpresses(PlayerRec* carrier, uint32_t presses);
int32_t WRAP_breakfree(PlayerRec* carrier, PlayerRec* tackler);
bool WRAP_isactive(const PlayerRec* carrier);
// Break-frees this play.
int32_t WRAP_getflag();
// The carrier's variant for the tackler's: searched in the pair table in order.
uint8_t WRAP_pairvariant(uint8_t variant);

// Step routines.
int16_t WRAP_tacklerstart(PlayerRec* player);
int16_t WRAP_tacklertick(PlayerRec* player);
int16_t WRAP_carrierstart(PlayerRec* player);
int16_t WRAP_carriertick(PlayerRec* player);
int16_t WRAP_joinstart(PlayerRec* player);
int16_t WRAP_jointick(PlayerRec* player);
// Interrupt of the three steps: unlocks and puts him back in play; 1.
int16_t WRAP_release(PlayerRec* player);
// The low end pose by the facing's octant, then the get-up step.
void WRAP_endpose(PlayerRec* player);
void WRAP_setgetupslot(PlayerRec* player, uint8_t slot);

// Work words of the steps.
enum : int { WRAPWORK_PARTNER = 0, WRAPWORK_STATE = 1, WRAPWORK_COUNTDOWN = 2 };          // tackler, joiner
enum : int { WRAPCWORK_COUNTDOWN = 0, WRAPCWORK_PARTNER = 1, WRAPCWORK_STATE = 2, WRAPCWORK_FRAMEMARK = 3 };  // carrier
