// Ruling each play: the walk over the play's event log that finds the spot, the score, touchbacks,
// safeties, turnovers, the next down and measurements, and the hand-over to the result.
#pragma once
#include <cstdint>

// The touchdown celebration choice a scorer is given after the touchdown.
constexpr uint8_t STEP_TDCHOICE = 37;

// Result codes.
enum : int16_t {
    RESULT_NONE = 0, RESULT_TRYKICK = 1, RESULT_TWOPOINT = 2, RESULT_FIELDGOAL = 3, RESULT_TOUCHDOWN = 6,
    RESULT_BIGFIELDGOAL = 7, RESULT_BIGTOUCHDOWN = 10, RESULT_SAFETY = -2,
};
// Secret codes the ruling reads: higher scores, a 20-yard and a 5-yard chain.
constexpr int CODE_HIGHSCORES = 72;
constexpr int CODE_LONGCHAIN = 70;
constexpr int CODE_SHORTCHAIN = 71;

// Set just before the result is applied from the adjudication; the result clears it.
extern uint8_t applynow;

void REF_runadjudicate();
void REF_adjudicate();
// 1 when a measurement starts.
int32_t REF_measure();
// One yard forward along a heading that points forward; then a spot 24.5 yards wide stops the clock.
void REF_spotforward(int32_t spot[2], int32_t aux, int32_t heading);
// Moves the spot by distance along direction byte * 32; the same clock rule.
void REF_shiftspot(int32_t spot[2], uint8_t direction, int32_t distance);
void REF_resultsounds();
// The celebration choice's parameter for the slot flags of the scorer's slot.
uint8_t REF_celebrationkind(uint32_t slotflags);
