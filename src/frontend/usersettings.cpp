#include "frontend/usersettings.h"

// PLACEHOLDER: no default, loaded or saved settings record: every byte reads 0 until the settings
// screens and the "USET" load exist; no pause session records a practice control value.

// Until then the player size reads normal (1) and the computer-AI sliders (bytes 21..30) neutral (5).
uint8_t usersettings[USERSETTINGS_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                           0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

uint8_t USET_byte(int n) { return n >= 0 && n < USERSETTINGS_SIZE ? usersettings[n] : 0; }

int32_t getpausedcontrol() { return 0; }
