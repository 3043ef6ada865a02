// The on-field player record and the small records that travel with it: the assignment step
// command, the controller input record and the play event.
//
// None of these is saved or sent as it stands, so they keep native pointers and alignment. The field
// order is fixed all the same: snapshot regions are byte ranges over them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "league/fieldratings.h"

struct ObjRecord;
struct PlayerRec;

// ---------------------------------------------------------------------------------------------
// Assignment steps

// One step: a code 0..76 (0 = idle, and the end of a queue) and up to three parameter bytes.
struct AssignmentCommand {
    uint8_t code;
    uint8_t param[3];
};
static_assert(sizeof(AssignmentCommand) == 4);

// A step routine; 1 means yes (done, finished, may be interrupted).
using AssignFn = int16_t (*)(PlayerRec* player);

// The five routines of a step, in table order.
struct AssignRow {
    AssignFn start;          // the step becomes current; 1 = done at once
    AssignFn tick;           // once per update; 1 = finished
    AssignFn usercontrol;    // before tick, while a user's controller holds the figure
    AssignFn caninterrupt;   // 1 = another step may replace it at once
    AssignFn restart;        // after the field is mirrored
};

constexpr int ASSIGN_QUEUESIZE = 10;
constexpr int ASSIGN_WORKWORDS = 8;

// ---------------------------------------------------------------------------------------------
// Controller input

// What the match sees of one controller: 8 bytes, the layout of an input frame's record.
struct CtrlInput {
    uint32_t buttons;        // raw button word (in a frame record the 16-bit halves are swapped)
    uint8_t x;               // stick 0..32, 16 = centre
    uint8_t y;               // stick 0..32, 16 = centre, smaller = up
    uint8_t analog;          // 1 for an analog device
    uint8_t spare;           // 0 when written
};
static_assert(sizeof(CtrlInput) == 8);
static_assert(offsetof(CtrlInput, x) == 4 && offsetof(CtrlInput, spare) == 7);

constexpr int MATCH_CONTROLLERS = 8;

// ---------------------------------------------------------------------------------------------
// Play events

// Event ops; 1 and 27 are never written.
enum EventOp : uint8_t {
    EVENT_NONE = 0,            // the slot's value before a writer decides; never logged
    EVENT_PLAYOVER = 2,        // the dead-ball delay ran out
    EVENT_SNAP = 3,
    EVENT_SNAPRECEIVED = 4,
    EVENT_PASSTHROWN = 5,
    EVENT_PASSCAUGHT = 6,
    EVENT_PITCHTHROWN = 7,
    EVENT_PITCHCAUGHT = 8,     // also a backward pass caught
    EVENT_PUNTKICKED = 9,
    EVENT_PUNTCAUGHT = 10,
    EVENT_KICKDOWNED = 11,     // also a carrier who stays in his own end zone after a punt
    EVENT_KICKOFFDEAD = 12,    // also a carrier who stays in his own end zone after a kickoff
    EVENT_KICKOFFKICKED = 13,
    EVENT_KICKOFFCAUGHT = 14,
    EVENT_GOALKICK = 15,
    EVENT_GOALGOOD = 16,
    EVENT_GOALMISSED = 17,
    EVENT_KICKBLOCKED = 18,
    EVENT_FUMBLE = 19,
    EVENT_RECOVERED = 20,
    EVENT_INTERCEPTION = 21,
    EVENT_FAIRCATCH = 22,
    EVENT_INCOMPLETE = 23,
    EVENT_OUTOFBOUNDS = 24,
    EVENT_TOUCHDOWN = 25,
    EVENT_PASTSCRIMMAGE = 26,
    EVENT_CLOCKSTARTED = 28,
    EVENT_WHISTLE = 29,
    EVENT_CARRIERDOWN = 30,
    EVENT_TOUCHED = 31,
    EVENT_MIRRORED = 32,
    EVENT_CARRIERENDED = 33,
};

constexpr uint8_t EVENTAUX_PROGRESS = 37;   // aux of an out-of-bounds spot at the forward-progress line
constexpr uint8_t EVENTAUX_NOPLAYER = 255;

// One thing that happened to the ball. Positions in sixteenths of a yard, y in the frame of the side
// in possession when logged (goal lines at +-800).
struct PlayEvent {
    uint8_t op;              // EventOp
    uint8_t aux;             // a side, a direction byte (angle / 32), 37, or 255 when no player
    int16_t x;
    int16_t y;
    int16_t clock;           // seconds left in the period when logged
    int32_t value;           // a heading, a distance in field units, or the ball state
    PlayerRec* player;       // the player the event is about, or null
};

// ---------------------------------------------------------------------------------------------
// The on-field player record

// Flag bits of `PlayerRec::flags`.
constexpr uint16_t PLAYERFLAG_USERTAKEN = 0x1;      // the holding user took over from the computer
constexpr uint16_t PLAYERFLAG_JUSTSTARTED = 0x2;    // a step was started in this update
constexpr uint16_t PLAYERFLAG_EXERTED = 0x4;        // exerted himself this play; cleared at the snap
constexpr uint16_t PLAYERFLAG_OFFENCE = 0x8;        // on the side that had the ball at the snap
constexpr uint16_t PLAYERFLAG_OUTOFPLAY = 0x10;     // steps queue behind the current one
constexpr uint16_t PLAYERFLAG_FLAGTHROWN = 0x20;    // official records: threw the penalty flag
constexpr uint16_t PLAYERFLAG_ACTIONCHOSEN = 0x40;  // running chose this tick's action
constexpr uint16_t PLAYERFLAG_CARRIERDOWN = 0x200;  // the hit ball carrier goes down
constexpr uint16_t PLAYERFLAG_BEYONDLINE = 0x800;   // offence: past the line or 5 yards wide while live
constexpr uint16_t PLAYERFLAG_PERPLAY = 0x0F00;     // cleared before every play
constexpr uint16_t PLAYERFLAG_RECENTLYHIT = 0x1000;

// Controller byte: bits 7-6 = 01 while a local user's controller holds the player.
constexpr uint8_t PLAYERCTRL_USER = 0x40;
constexpr uint8_t PLAYERCTRL_KINDMASK = 0xC0;
constexpr uint8_t PLAYERCTRL_NUMBERMASK = 0x3F;

constexpr uint8_t PLAYERSIDE_OFFICIAL = 2;          // side of an official or field-marker record
constexpr int32_t PLAYER_NOCROSSING = INT32_MIN;    // scrimmage crossing x: none recorded

// The block handed to an action change.
struct ActionParams {
    PlayerRec* self;
    int32_t value;
    int16_t values[4];       // -1 after every request
};

// One body on the field that thinks and runs: the 22 players and, with the same layout, the 8
// official and field-marker records at the start of the game state.
struct PlayerRec {
    PlayerRec* next;               // next in the game state's player list, null at the end
    PlayerRec* prev;
    FieldRatings ratings;          // weight .. roster position, copied from the roster
    uint8_t lookatkind;            // head look-at state
    int16_t lookattimer;           // ticks left; 0x7FFF = without end
    ObjRecord* lookattarget;
    void* lookatcontroller;        // the model-joint controller in use
    uint8_t reserved[25];
    uint8_t switchstate;           // control switch state; cleared when a controller takes him
    int8_t hitflagtimer;           // below 0 clears PLAYERFLAG_RECENTLYHIT and restarts at 25
    uint8_t side;                  // 0 or 1; PLAYERSIDE_OFFICIAL for officials and markers
    uint8_t slot;                  // 0..10 within the side (0..7 for the official records)
    uint8_t formationpos;          // depth position his slot is filled for; 0 = quarterback
    uint8_t controller;            // PLAYERCTRL_USER + controller number while a user holds him
    ObjRecord* body;               // type 7 object; its owner points back here
    uint16_t flags;                // PLAYERFLAG_*
    uint16_t effort;               // running effort of the current play, up to 0x4000
    int32_t action;                // action id the body's animation shows
    int32_t requestedaction;       // action asked for this tick
    ActionParams params;
    int16_t actionticks;           // ticks in the current action, up to 0x7FFF; 0 when one starts
    uint8_t transition[4];         // the animation transition's data word: variant, hold kind, ...
    int16_t hitmeter;              // 0..80
    int16_t hitscratch;            // cleared every tick
    uint8_t recoverytimer;         // while non-zero he cannot tackle the carrier
    int16_t catchhigh;             // upper catch height, sixteenths above the body (37 standing)
    int16_t catchlow;              // lower catch height (8 upright, 0 while down)
    PlayerRec* attacker;           // the last player who hit him
    uint16_t wantedheading;        // heading last passed to the running code
    uint16_t engageheading;        // heading latched while blocking (0xFFFF = none this update)
    PlayerRec* engagedwith;        // block partner
    uint8_t blockdata[4];
    int16_t engagetimer;
    int16_t idlecounter;           // ticks since his last block or hit, up to 0x7000
    int16_t engaged;               // non-zero while locked in a block
    int16_t knockback;             // 1 asks for a knock-back this tick
    int32_t crossingx;             // x where he last crossed the line; PLAYER_NOCROSSING = none
    uint8_t stepscratch[5];        // the assignment steps'; the last byte is cleared before a play
    uint8_t reactiontimer;
    AssignRow routines;            // the current step's copy of its row
    AssignmentCommand queue[ASSIGN_QUEUESIZE];   // entry 0 is the current step
    int32_t work[ASSIGN_WORKWORDS];              // the running step's work words
    int32_t prevx;                 // body position before this tick's move
    int32_t prevy;
    int32_t bite;                  // bite record: ticks in the signed low half, kind (a slot) in bits 16..23
    uint8_t runrequest;            // kind of movement asked for this tick, 0 = none
    uint16_t runheading;
    uint16_t runfacing;
    int32_t runfactor;             // speed factor or impulse of the request
    uint16_t facing;               // 12-bit
};
