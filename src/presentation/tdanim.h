// The touchdown dances: after a touchdown the scorer plays one of twenty dances in turn (the first
// of a game drawn at random), as his action 59, with the isolated camera on him and the ball in his
// hand. The scorer's touchdown-celebration step (37) starts it; the per-tick update plays it out.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// The dance table: the rotation uses the first 20; 20..22 only when the celebration step names them.
constexpr int TDANIM_DANCES = 23;
constexpr int TDANIM_ROTATION = 20;
inline constexpr uint16_t TDANIM_dances[TDANIM_DANCES] = {87, 88, 89, 90, 91, 92, 93, 94, 95, 52, 53, 54,
                                                         55, 56, 57, 58, 59, 60, 61, 63, 86, 96, 62};

// The next dance index (the celebration step may set it to 20..22 before the start).
extern uint8_t TDANIM_nextindex;

void TDANIM_init();
void TDANIM_setplayer(PlayerRec* player);
PlayerRec* TDANIM_getplayer();
void TDANIM_start(PlayerRec* player);
void TDANIM_update();
void TDANIM_end();
void TDANIM_stop();
// 1 while a dance runs.
int32_t TDANIM_getstate();
// The index of the dance shown last.
uint8_t TDANIM_shownindex();
void TDANIM_ballinhand(ObjRecord* body);
void TDANIM_lookat(ObjRecord* body);
