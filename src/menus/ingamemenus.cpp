#include "menus/ingamemenus.h"

// PLACEHOLDER: no in-game menus: the pause is refused and no session runs.

int32_t ingamemenukind;
int16_t halftimeshown;
uint8_t ingameoption;
uint8_t MenuOpenFlag;
int32_t DriveCamHeight;

bool pausegame(int32_t) { return false; }
void pausesession(int32_t) {}
void halftimesession() {}
void requesthalftime() {}
void openendgamemenu() {}
bool MENU_practiceplayon() { return false; }
uint8_t practiceplayinfo;
bool MENU_practicedisplay() { return practiceplayinfo != 0; }
void clearmenutexts() {}

// PLACEHOLDER: no pre-play menu: the pointer's right click opens nothing and no in-game menu runs.
uint8_t ingamemenuflag;
void openpreplaymenu(int32_t) {}
