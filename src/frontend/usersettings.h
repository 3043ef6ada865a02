// The live user settings record "USET" and the practice control value, as the match reads them.
#pragma once
#include <cstdint>

constexpr int USERSETTINGS_SIZE = 6831;
// Bytes the match reads.
enum : int { USET_QUARTERLENGTH = 0, USET_SKILL = 2, USET_INJURIES = 3, USET_FATIGUE = 4, USET_PASSINGMODE = 6, USET_COACHMODE = 7, USET_TUTORIAL = 8, USET_GAMESPEED = 10, USET_PLAYERSIZE = 12, USET_MOMENTUM = 13,
             USET_COACHSCAM = 15,   // the play art: high nibble the offence's, low nibble the defence's
             USET_WEATHER = 16,
             USET_PENALTYLEVELS = 36,   // one level 0..7 a penalty id, 19 bytes
             USET_CAMERA = 56, USET_SALARYCAP = 96, USET_TRADEDEADLINE = 97, USET_AUTOSUBS = 124,
             USET_SIDELINES = 135,
             USET_CUTAWAY = 136 };  // the play-calling screen's sideline cut-aways

extern uint8_t usersettings[USERSETTINGS_SIZE];
// The live salary-cap option (0 off, 1 on), taken from the settings when they are applied.
extern uint16_t SalaryCapSetting;
// Byte n of the record, 0 past its end.
uint8_t USET_byte(int n);
// The little-endian 16-bit word at n (0 past the end), and its store.
uint16_t USET_word(int n);
void USET_setword(int n, uint16_t value);
// The settings record and the settings slot's "USET" block: defaults (stored), load (the defaults
// when no block is stored), apply, store.
void resetusersettings();
// The defaults into the live record, nothing stored.
void USET_setdefaults();
void loadusersettings();
void applyusersettings();
void saveusersettings();
// Switches injuries on or off as the settings say.
void applyinjuryoption();
// The practice control value recorded when the pause session opened.
int32_t getpausedcontrol();
