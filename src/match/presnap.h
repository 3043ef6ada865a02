// Pre-snap presentation and the practice controls: play art and banners, the instant-replay button,
// the practice user, his requests, the re-spot and the keep flags.
#pragma once
#include <cstdint>

// Once per step.
void AI_presnappanel();

extern int32_t practicecamera;       // the practice camera
extern uint32_t practicerequest;     // the practice request bits
extern uint8_t practiceuser;         // the controller of the practice user
extern uint8_t practicerespot;       // the re-spot byte
extern uint8_t practicekeep[2];      // the practice keep flags
extern uint8_t practicesavedcontrols;  // the saved-controls flag
extern uint8_t practiceinjuries;     // the practice's injury setting
// Before each snap timing: the pre-snap hints.
void AI_presnaphints();
// The two looks of a user's controller.
void AI_presnapviewa(int controller);
void AI_presnapviewb(int controller);
