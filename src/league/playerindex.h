// Player index: for each player id, the team he plays for and his roster slot. Two byte tables
// built from the current team lists at the first open and shared by nested users through a use
// count; the last close frees them.
#pragma once
#include <cstdint>

static constexpr int PIDX_ENTRIES = 7762;         // ids 0..7761
static constexpr int PIDX_CREATEDBASE = 1833;     // created id 0x8000 + n uses entry 1833 + n
static constexpr uint8_t PIDX_NONE = 255;         // no team, no slot

struct PlayerIndex {
    int16_t uses;        // nested opens
    uint8_t* team;       // team id per entry, 255 = on no team
    uint8_t* slot;       // roster slot (created players: created-player slot), 255 = none
};

// The first open allocates both tables from the arena and fills them (PIDX_fill).
void PIDX_open();
// The last close frees both tables; a close without an open does nothing.
void PIDX_close();
int PIDX_isopen();
// Forgets the index without freeing it, whatever its uses: for when its memory arena goes away.
void PIDX_forget();
// Rebuilds both tables from the current team lists; does nothing while the index is closed.
void PIDX_fill();

// Lookups remap created ids; an id outside the tables, or a closed index, answers 255.
uint8_t PIDX_team(uint16_t id);
uint8_t PIDX_slot(uint16_t id);

// Changes while open; each does nothing while the index is closed or for an id outside the tables.
void PIDX_set(uint16_t id, uint8_t team, uint8_t slot);
void PIDX_clear(uint16_t id);
void PIDX_swap(uint16_t a, uint16_t b);
