// Celebrations after a play: the scorer, a ball carrier after a big gain or a defender after a stop
// walks to a spot and plays a celebration chosen by a letter code (the letter is the animation id),
// alone, with a team mate, or with the whole team at the sideline; the other side's player may react.
// A celebration is the assignment step 51 (parameters: the code, the partner's slot + 1, the blend
// byte). Every choice is a draw on stream 0: celebrations move players.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr uint8_t CELEB_TEAM = 255;             // the code of the team celebration
constexpr uint16_t CELEB_TEAMANIM = 110;
constexpr uint8_t CELEB_NOPARTNER = 255;        // p2: no partner and no wait
constexpr int32_t CELEB_MAXTICKS = 241;         // a celebration whose animation never loads ends then

// Code tables (the letter is the animation id).
constexpr char CELEB_SCORERCODES[] = "CEFIJMNOU";
constexpr char CELEB_DEFENCECODES[] = "CABEFIJKMNOUPQRST";
constexpr char CELEB_SPECIALCODES[] = "DLGH";
// The two league players with celebrations of their own: the first plays 'G', the second 'D'.
constexpr char CELEB_NAMEDFIRST[] = "G.HIGHSTEPPE";
constexpr char CELEB_NAMEDSECOND[] = "D.STOMPWELL";
// Their teams: each is its team's starting halfback.
constexpr int CELEB_NAMEDFIRSTTEAM = 5;
constexpr int CELEB_NAMEDSECONDTEAM = 21;

// The match's celebration bit: set while a celebration or dance animation is being readied or the
// between-play preloads run.
extern uint8_t celebrationbit;

// The decision after a play; nonzero when a celebration was given (or an injury blocks them).
int16_t CELEB_start();
// The team celebration's side: 0 none, 1 the scoring side, 2 the other.
int32_t CELEB_teamside();
// 1 when given.
int16_t CELEB_give(PlayerRec* player, uint8_t code);
int16_t CELEB_giveteam(PlayerRec* player);
int16_t CELEB_react(PlayerRec* player);
// False while the player's next queued step is a celebration on the ground ('P', 'Q', 'R').
bool CELEB_caninterrupt(const PlayerRec* player);
void CELEB_endall();
// Celebrations whose animation is being readied.
uint8_t CELEB_count();
// The display's wait for the celebration moves a celebrating player on to a state (2: celebrate now).
void CELEB_setstate(PlayerRec* player, int32_t state);
int32_t CELEB_state(const PlayerRec* player);

// The step's routines.
int16_t CELEB_stepstart(PlayerRec* player);
int16_t CELEB_steptick(PlayerRec* player);
int16_t CELEB_stepinterrupt(PlayerRec* player);
void CELEB_end(PlayerRec* player);
