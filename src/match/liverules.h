// The live-ball rules: once per fixed step while the ball is live, the ball and its carrier are
// watched against the line of scrimmage, the sidelines, the end lines and the goal line; what is
// seen is logged, and the play ends with the whistle whose level decides when the clock runs again.
// Close calls late in a half may be held for a review.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

// Review kinds of the game state's review record.
enum : uint8_t { REVIEW_NONE = 0, REVIEW_SIDELINE = 1, REVIEW_GOALLINE = 2, REVIEW_TACKLE = 3, REVIEW_SHOWN = 4 };
// Frames a review holds the play open.
constexpr uint32_t REVIEW_FRAMES = 30;

void REF_liveball();
// A forward pass falls incomplete.
void REF_incomplete();
// The ball carrier is down, brought down by the tackler (or null).
void REF_carrierdown(PlayerRec* tackler);

// Where the rules read a carrier's foot joints: the player models' joint positions (a test puts its
// own skeleton here).
using JointPosFn = void (*)(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3]);
extern JointPosFn REF_jointpos;
