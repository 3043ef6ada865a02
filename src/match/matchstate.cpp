/*
 * Holds the storage for match-wide state that other match code reads and writes directly; plain
 * integers without an initialiser start at zero.
 */
#include "match/state.h"

GameState gamestate;
uint32_t PlayFlags;

uint8_t sidestate[MATCH_SIDES];
int16_t snapat;
int16_t setat;
int16_t betweenplaysdelay;
// Zero stops the dead-ball flow; a positive value is counted down by frameticks.
int16_t deadballtimer;
int16_t hurryup;
int16_t audiblepending[MATCH_SIDES];
int16_t audibletimer[MATCH_SIDES];
uint32_t audiblebuttons[MATCH_SIDES];
int16_t qbidletimer;
int16_t cputimeoutclock;
int32_t presnapticks[MATCH_SIDES];
int16_t falsestartwindow;
uint32_t framecounter;
int32_t steptickmax = STEPTICKS_MAX;
int8_t pauseowner = PAUSE_NONE;
uint8_t stopintro;
uint8_t arcademode;
uint8_t restarting;
uint8_t MatchModeFlag;
uint8_t MatchNoCelebration;
int16_t pcallscreen;
int16_t penaltyallowance = 1;
uint8_t earlyjumpoption;
uint8_t jumpshift;
