// Pre-snap presentation and the practice controls: play art and team banners while the teams line
// up, hints, the two camera looks, the instant replay between plays, and in practice and the play
// editor the re-spot, the play reset and the play adjustment panel.
#pragma once
#include <cstdint>

// Practice request bits, set by the practice menus.
constexpr uint32_t PRACTICEREQ_KEEPCALLS = 0x1;    // keep the calls between downs
constexpr uint32_t PRACTICEREQ_RESPOT = 0x10;
constexpr uint32_t PRACTICEREQ_RECOMPILE = 0x20;   // recompile the edited play
constexpr uint32_t PRACTICEREQ_RESET = 0x40;
constexpr uint32_t PRACTICEREQ_INSTALL = 0x80;     // install the panel's play at the next call

// The largest re-spot: x within +-2.375 yards, y within +-(50 yards - 1/65536 yard).
constexpr int32_t PRACTICE_SPOTXMAX = 0x260000;
constexpr int32_t PRACTICE_SPOTYMAX = (50 << 20) - 16;

extern int32_t practicecamera;       // the practice camera
extern uint32_t practicerequest;     // PRACTICEREQ_*
extern uint8_t practiceuser;         // the controller of the practice user
extern uint8_t practicerespot;       // 1 while a re-spot waits for the marking official
extern uint8_t practicekeep[2];      // the practice keep flags
extern uint8_t practicesavedcontrols;  // the saved-controls flag
extern uint8_t practiceinjuries;     // the practice's injury setting
extern int32_t practicespot[2];      // the ball spot of the last re-spot; -1, -1 = none
// The display options of the play art (high nibble offence, low nibble defence) and the team banners.
extern uint8_t playartoption;
extern uint8_t teambanneroption;

// Once per step: play art and banners and the instant replay, or in practice the practice controls.
void AI_presnappanel();
// Once per dead ball after the reports: the score bar, then a milestone's statistics box, a team
// statistics line, the red-zone box or the down-and-distance box.
void AI_presnapboxes();
// The display time of a milestone's box, in ticks.
constexpr int32_t PRESNAP_MILESTONETICKS = 180;
// Forgets which boxes this match has shown (at the match start).
void AI_resetpresnapboxes();
// Before each snap timing: the pre-snap hints.
void AI_presnaphints();
// The two looks of a user's controller.
void AI_presnapviewa(int controller);
void AI_presnapviewb(int controller);
// The controller asking for the instant replay between plays, -1 when none may.
int AI_replayrequest();
// Opens the interactive replay for the asking controller when a replay is available.
void AI_instantreplay();
// Practice: the ball re-spotted (clamped to the field's middle), and the play reset.
void AI_practicespot();
void AI_practicereset();
