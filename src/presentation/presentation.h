// The match presentation's services to the rest of the game.
#pragma once
#include <cstdint>

// Requests the sprite overlay animations named by flag bits 1, 2 and 4 and starts the overlay
// state machine when it is not running; the machine's state byte.
uint8_t ANIM_startoverlay(uint32_t flags);
