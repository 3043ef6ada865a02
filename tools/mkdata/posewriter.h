// The skeleton of the player figures and their poses: the joint tree every animation file's header
// record carries, and one frame per pose of each script, made from key poses of the script's action.
#pragma once
#include <cstdint>
#include <vector>

enum MkPoseKind : uint8_t {
    POSE_REST,          // standing upright (scripts no action names)
    POSE_STAND,
    POSE_READY,         // hands on knees, waiting at the line
    POSE_STANCE,        // three-point stance
    POSE_CENTRE,        // the centre over the ball, or the quarterback under him
    POSE_WALK,
    POSE_RUN,
    POSE_BACKPEDAL,
    POSE_SIDESTEP,
    POSE_THROW,         // the key frame releases the ball
    POSE_CATCH,         // arms up in front
    POSE_HANDOFF,
    POSE_BLOCK,         // arms punching forward
    POSE_FALLFORWARD,   // ends face down
    POSE_FALLBACK,      // ends on the back
    POSE_DIVE,          // stretched out forward, ends face down
    POSE_GETUP,         // from the ground back to standing
    POSE_KICK,
    POSE_KNEEL,
    POSE_CHEER,         // arms raised
    POSE_SIGNAL,        // an official's arms up
    POSE_POINT,         // an arm stretched out to the side
    POSE_CARRY,         // standing with the ball tucked
    POSE_ARMSCROSSED,   // standing, the forearms folded across the chest
    POSE_CLAP,          // standing, the hands meeting in front of the chest (i 0 apart, 1 together)
    POSE_DANCE,         // a touchdown dance: bouncing on the beat, the arms pumping in turn
};

// The header record's bytes after its first word: the pad word and the 27 joint records.
std::vector<uint8_t> MKPOSE_tree();
// Pose i of n of a script of that kind (loops: a cycle), key the pose at which its key moment (the
// release of a throw) falls, or -1. The frame bytes, carry record included.
std::vector<uint8_t> MKPOSE_frame(MkPoseKind kind, uint32_t i, uint32_t n, bool loops, int32_t key);
// The joints of pose i of n (not looping) placed in model space, in inches: each joint's position,
// its frame after its own rotation (vertices that bend with it fully) and after half of it (those
// that bend half way), 3 x 3 row-major.
struct MkJointPlace {
    double at[3];
    double full[9];
    double half[9];
};
void MKPOSE_place(MkPoseKind kind, uint32_t i, uint32_t n, MkJointPlace out[27]);
// Model-space position (units) of a joint, or of the carry point (-2), in a frame made here (tests
// and the builder's own checks).
void MKPOSE_jointpos(const std::vector<uint8_t>& frame, int32_t joint, double out[3]);
