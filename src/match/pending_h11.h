// Services of the play calls and the player models that the officials call before those land.
#pragma once
#include <cstdint>

struct ObjRecord;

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

// Dresses a player model: side, name, jersey, position, appearance, build and state byte.
void setmodeluniform(ObjRecord* model, const ModelDescription& description);
// Whether a player of the side has a step of the code in his play script.
bool PLAY_anyassign(int side, uint8_t code);
