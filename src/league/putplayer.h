// Putting a roster player into one of a game team's 11 on-field slots: the on-field record gets the
// roster player's ratings adjusted for position, difficulty, arcade catch-up, fatigue, the computer-AI
// sliders and a little noise, and his model gets his name, number and build.
#pragma once
#include <cstdint>

#include "league/fieldratings.h"

// What the player's model is dressed with.
struct ModelDescription {
    const char* name;        // the surname alone for "J.SMITH"
    uint8_t jersey;
    uint8_t side;
    uint8_t position;        // position code
    uint8_t appearance;      // byte 35 of the player record
    uint8_t state;           // the second game-state byte
    uint8_t height;          // build values after the size rules
    uint8_t weight;          // pounds minus 145
};

// Services of the match and the settings; an empty slot answers: no on-field record (nothing is
// written but the slot map), depth position 255, no arcade style, neutral sliders and normal size,
// no secret code, no step queued, nothing to do.
struct PutPlayerServices {
    // The ratings block of the on-field record of (side, place).
    FieldRatings* (*ratings)(int side, int place);
    // The depth position that on-field slot is filled for.
    int (*fieldposition)(int side, int place);
    bool (*arcadestyle)();
    // Byte `offset` of the settings record.
    uint8_t (*setting)(int offset);
    bool (*codeactive)(int code);
    void (*setmodel)(int side, int place, const ModelDescription& description);
    // True when the on-field player has a step of that code queued.
    bool (*stepqueued)(int side, int place, uint8_t code);
    // The lineman collision-volume placement.
    void (*linemanvolume)(int side, int place);
    void (*boostratings)(int side, int place);
};
extern PutPlayerServices putplayerservices;

// Settings bytes read here.
enum : int { SETTING_PLAYERSIZE = 12, SLIDER_RBABILITY = 24, SLIDER_AWARENESS = 26, SLIDER_TACKLING = 30 };

// True when a player of position code `position` is in position at depth position `depth`.
bool SUB_inposition(int position, int depth);
// Adjusted rating n (2..18) of roster slot `rosterslot` of `side` for on-field slot `place`.
int SUB_adjustedrating(int side, int place, int rosterslot, int n);
// Puts roster slot `rosterslot` (0..54) of game team `side` into on-field slot `place` (0..10).
void SUB_putplayer(int side, int place, int rosterslot);
