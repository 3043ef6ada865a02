// Arcade extras: under arcade rules most penalties and all injuries are off, skill players' ratings
// are raised, glowing effect figures follow players after special moves and one defender who closes
// in on the ball carrier is highlighted. The effect figures are extra player models that copy a
// player's pose and position with a colour and a fade.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

constexpr int ARCADE_SLOTS = 4;
constexpr uint8_t ARCADEFIG_STEADY = 0x80;   // steady glow; clear for a pulsing echo
constexpr uint32_t ARCADE_HIGHLIGHTCOLOUR = 0xA02060FF;
constexpr int32_t ARCADE_HIGHLIGHTSOUND = 45;

// One effect figure: its model object and the values its model keeps.
struct ArcadeSlot {
    uint8_t inuse;
    ObjRecord* effect;       // player-model object
    PlayerRec* player;       // the player it follows
    uint32_t start;          // frame-clock units
    uint32_t end;            // 0 = until removed
    uint32_t period;         // 0 for a steady figure
    ObjRecord* follows;      // the followed player's body
    uint32_t colour;         // alpha in the top byte
    uint32_t shown;          // the colour as drawn (faded)
    uint32_t lookvalue;      // the model value at the look's colour position
    uint8_t flags;           // ARCADEFIG_*
};
extern ArcadeSlot arcadeslots[ARCADE_SLOTS];

// Match start under arcade rules: the slots with their figures, the penalty levels, no injuries.
void ARCADE_init();
// Match end: the highlight goes, the slots are released and freed.
void ARCADE_free();
// Every match step: the slots under arcade rules, then the highlight trigger (its draw is made in
// every match so that networked machines stay in step).
void ARCADE_frame();
// Two effect figures on a player: pulsing with a period, else steady; duration 0 = no end.
void ARCADE_attach(PlayerRec* player, uint32_t duration, uint32_t period, uint32_t colour);
// Removes the highlight and releases every slot in use.
void ARCADE_update();
// The player's figures go.
void ARCADE_release(PlayerRec* player);
// The nearest of the other side's players, null when none.
PlayerRec* ARCADE_nearestopponent(PlayerRec* player);
// Raises the ratings of a player put on the field under arcade rules.
void ARCADE_boostratings(int side, int slot);
// 0 for a step the arcade rules drop from play scripts (code 62, parked off the field), else 1.
int ARCADE_stepallowed(const AssignmentCommand& step);
void ARCADE_sethighlight(PlayerRec* player);
PlayerRec* ARCADE_gethighlight();
