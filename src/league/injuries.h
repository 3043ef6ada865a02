// Injuries: the in-match roll when a player is hit, durations, the report and the injured player on
// the field, the quarter and week countdowns, simulated games and the season's injury list "SINJ".
#pragma once
#include <cstdint>
#include <span>

struct PlayerRec;

static constexpr uint8_t INJSTATE_PENDING = 0xE0;
static constexpr uint8_t INJSTATE_HEALED = 0x80;
static constexpr uint8_t INJSTATE_SEASON = 0x60;
static constexpr int INJURY_TYPES = 80;
static constexpr int INJURY_SLOTS = 4;
static constexpr int SINJ_SIZE = 500;
static constexpr int SINJ_ENTRIES = 124;
static constexpr int INJFIELD_NONE = 11;

enum InjuryField : int {
    INJF_BODYPART = 0, INJF_TYPE = 1, INJF_NAME = 2, INJF_PLAYER = 3, INJF_STATE = 4, INJF_BAND = 5,
};

// The type's name ("" for a type with none) and body part (-1 none); the band holding a type (6 none).
const char* INJ_typename(int type);
int INJ_bodypart(int type);
int INJ_band(int type);
// The upper-case name of a body part 0..10 ("" for any other).
const char* INJ_bodypartname(int part);

void INJ_enable();
void INJ_disable();
bool INJ_enabled();

// The in-match roll of a hit player: 1 injured, 0xFFFF not.
uint16_t INJ_rolltackle(PlayerRec* player);
// Rolls the duration of a pending slot (game team side, slot 0..3).
void INJ_setduration(int side, int slot);
void INJ_aftertackle();
void INJ_countdown();
// The injured player's tick (assignment step 76): waits for the dead ball, then lies down.
int16_t INJ_step(PlayerRec* player);
// The lying animation (id + 1, 0 when not loaded) for a type and body flags; makes the draws.
int INJ_lyinganim(int type, uint32_t bodyflags);

int32_t INJ_onfield(const PlayerRec* player);
int INJ_available(int side, int row);
bool INJ_playeravailable(uint16_t id);
// Field of the n-th current injury of game team `side` (name: pointer to its text); 11 none.
intptr_t INJ_field(int side, int n, int field);
int INJ_rollsim(int side, int row);
// The substitute the last simulated injury brought on (-1 none).
int16_t INJ_simsubstitute();
int16_t INJ_replacement(int side, int slot);
void INJ_weekgames();
void INJ_toteams();
void INJ_clearslots();
// Forgets the injury of the last play and the report an earlier match left.
void INJ_clearmatch();

// The season list: read from (and written back to) the save store's 500-byte "SINJ" record.
// Returns false for a block whose count exceeded the room (the rest is dropped).
bool SINJ_create(std::span<const uint8_t> block);
void SINJ_free(std::span<uint8_t, SINJ_SIZE> out);
void SINJ_store(std::span<uint8_t, SINJ_SIZE> out);
void SINJ_clear();
bool SINJ_active();
int SINJ_count();
void SINJ_update();
intptr_t SINJ_get(uint16_t id, int field);
