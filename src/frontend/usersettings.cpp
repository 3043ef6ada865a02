#include "frontend/usersettings.h"

#include "engine/savestore.h"

#include <cstring>

// PLACEHOLDER: no default, loaded or saved settings record: every byte reads 0 until the settings
// screens and the "USET" load exist; no pause session records a practice control value.

uint8_t usersettings[USERSETTINGS_SIZE];

uint8_t USET_byte(int n) { return n >= 0 && n < USERSETTINGS_SIZE ? usersettings[n] : 0; }

int32_t getpausedcontrol() { return 0; }

// PLACEHOLDER: no default settings values and nothing applied: the defaults are all zero, and
// loading and saving only move the record between the settings slot's "USET" block and memory.
static constexpr uint32_t USETBLOCK_SIZE = 6832;

void resetusersettings() {
    std::memset(usersettings, 0, sizeof usersettings);
    saveusersettings();
}

void loadusersettings() {
    uint8_t block[USETBLOCK_SIZE] = {};
    if (SAVE_settingsslot >= 0 && SAVE_readblock(block, SAVE_settingsslot, "USET"))
        std::memcpy(usersettings, block, sizeof usersettings);
}

void applyusersettings() {}

void saveusersettings() {
    uint8_t block[USETBLOCK_SIZE] = {};
    std::memcpy(block, usersettings, sizeof usersettings);
    if (SAVE_settingsslot >= 0) SAVE_writeblock(block, SAVE_settingsslot, "USET");
}
