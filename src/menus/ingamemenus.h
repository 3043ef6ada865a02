// The in-game menus as the match opens them: pause, half time, the end of the game, practice and
// the play editor.
#pragma once
#include <cstdint>

// The menu kind of the next session.
extern int32_t ingamemenukind;
enum : int32_t { MENUKIND_ENDGAME = 2, MENUKIND_PLAYEDITOR = 4 };
// The half-time-shown word.
extern int16_t halftimeshown;
// The in-game menus' option byte cleared in network play.
extern uint8_t ingameoption;
// Set while an in-game menu is open (the cameras hold their decisions).
extern uint8_t MenuOpenFlag;
// The height (field units) the drive summary screen gives the raised camera; 0 = 32 yards.
extern int32_t DriveCamHeight;

// Offers the pause: true when the game was paused (the session ran) and has resumed.
bool pausegame(int32_t owner);
void pausesession(int32_t controller);
void halftimesession();
// Asks for the half-time menu at the next frame.
void requesthalftime();
void openendgamemenu();
// The practice play-on byte.
bool MENU_practiceplayon();
// The practice display option: the practised side's play art and team banner show between plays.
bool MENU_practicedisplay();
// Its byte, the practice's PLAY INFO (0 off, 1 on), kept for the match; the practice set-up
// screens set it.
extern uint8_t practiceplayinfo;
void clearmenutexts();
// Opens the pre-play menu for a controller (its number | 0x40), as the pointer's right click asks.
void openpreplaymenu(int32_t controller);
// Set while an in-game menu runs.
extern uint8_t ingamemenuflag;
