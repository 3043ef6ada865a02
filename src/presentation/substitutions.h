// Visible substitutions: when a side's called play needs other players, the ones not needed run off
// to the sideline, their substitutes run on, and players who stay but change place walk to their new
// spots, all before the side lines up. The delays are draws on stream 0: they move players.
#pragma once
#include <cstdint>

struct VisSubSlot {
    uint8_t moving;       // 1 while the slot is being handled
    int16_t before;       // roster slot standing there before
    int16_t after;        // roster slot that must stand there after
    uint8_t newslot;      // the formation place the player goes to; 255 none
    int32_t timer;        // ticks; -1 = at once
    uint8_t step;         // VISSTEP_*
};

enum : uint8_t { VISSTEP_WAIT = 0, VISSTEP_RUNOFF = 1, VISSTEP_TOSPOT = 2 };
enum : uint8_t { VISSUB_IDLE = 0, VISSUB_PLANNED = 1, VISSUB_RUNNING = 2, VISSUB_DONE = 3 };

struct VisSubSide {
    uint8_t state;        // VISSUB_IDLE .. VISSUB_DONE
    uint8_t formation;    // the formation row of the side's called play
    uint8_t flag;         // the flag the side was started with
    VisSubSlot slots[11];
};

// The settings byte that switches visible substitutions on (1).
constexpr int USET_VISIBLESUBS = 129;

void VISSUB_init();
void VISSUB_free();
// After every play and at a new series: nothing runs, every slot keeps its player.
void VISSUB_reset();
void VISSUB_pickrunner();
// A side has a new called play.
void VISSUB_start(int side, int flag);
// Puts the side's players for its called play straight onto the field; the side is done.
void VISSUB_applyplay(int side);
// On first downs: both sides' default plays start their substitutions when the offence or an
// audible changed.
void VISSUB_forplay();
// Per step: plans requested sides and runs planned ones.
void VISSUB_update();
// True while a side's substitutes are still planned or running.
bool VISSUB_busy(int side);
const VisSubSide* VISSUB_side(int side);
