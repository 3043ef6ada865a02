// The named save-record store: six slots, each an image of named blocks with byte sums.
#pragma once
#include <cstdint>

enum SaveLayoutId { SAVELAYOUT_SEASON, SAVELAYOUT_SETTINGS, SAVELAYOUT_SAVEDGAME, SAVELAYOUT_REPLAY, SAVELAYOUT_CUSTOMTEAM };

// The slot each standard layout was formatted into at start-up, by layout.
extern int SAVE_layoutslot[5];

void SAVE_init(const uint8_t* startup);
void SAVE_shutdown();
// Formats the first free slot for a layout; result the slot number, -1 when all six are in use.
int SAVE_format(SaveLayoutId layout);
