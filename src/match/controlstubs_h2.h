// Services of the controller set-up, human control, coach mode and the cameras that the marks, hot
// routes and pre-snap controls call before those modules offer them.
#pragma once
#include <cstdint>

struct PlayerRec;
struct ViewRec;

// The coach-mode flag is set (hot routes clear it while their display is up and put it back).
void CTRL_setsaved(uint8_t flag);
// The controller's control-state bytes (the first is its simple-mode byte); two bytes long.
uint8_t* JOY_ctrlstate(int controller);
// The 12-bit heading along which the camera view of the controller's user looks.
uint16_t CAM_teamfacing(ViewRec* view, int controller);
// Each frame while aiming: the kick meter's speed by its value.
void JOY_kickmeterpace();
// The player who aims the pass or kick, null when none.
PlayerRec* JOY_aimplayer();
