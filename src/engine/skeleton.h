// The skeleton of the player figures and the pose frames the animation files carry for it.
//
// A frame (one pose of an animation file, ANIMST_pose): u16 n, n attachment records of 8 bytes (the
// first is the ball-carry record), the root offset (3 x s16) and 27 joint angles (3 x s16 each,
// 12-bit angles, order x, y, z). The header record of a file holds its first word, a pad word and
// the joint tree: 27 records of 16 bytes {u16 depth, s16 parent, 3 x s32 offset (16.16)}, joints in
// depth-first order. Lengths are in the model's units (1/16 inch x 16.1).
#pragma once
#include <cstdint>

constexpr uint32_t SKEL_JOINTS = 27;
constexpr uint32_t SKEL_TREERECORD = 16;
constexpr uint32_t SKEL_TREEOFFSET = 4;   // the tree's start in the header record
constexpr uint32_t SKEL_TREEBYTES = SKEL_TREEOFFSET + SKEL_JOINTS * SKEL_TREERECORD;
constexpr uint32_t SKEL_ATTACHBYTES = 8;
constexpr uint32_t SKEL_FRAMEFIXED = 2 + 6 + SKEL_JOINTS * 6;   // a frame without attachments
// Model units per inch: positions are stored in sixteenths of an inch and scaled by 16.1 at load.
constexpr double SKEL_UNITSPERINCH = 16.0 * 16.1;

// The joints, depth-first.
enum : int32_t {
    JOINT_PELVIS = 0,
    JOINT_LHIP = 1, JOINT_LKNEE = 2, JOINT_LANKLE = 3, JOINT_LTOE = 4, JOINT_LHEEL = 5,
    JOINT_RHIP = 6, JOINT_RKNEE = 7, JOINT_RANKLE = 8, JOINT_RTOE = 9, JOINT_RHEEL = 10,
    JOINT_LOWERSPINE = 11, JOINT_UPPERSPINE = 12, JOINT_CHEST = 13, JOINT_NECK = 14, JOINT_HEAD = 15,
    JOINT_CROWN = 16,
    JOINT_RCLAVICLE = 17, JOINT_RUPPERARM = 18, JOINT_RFOREARM = 19, JOINT_RHAND = 20, JOINT_RFINGERS = 21,
    JOINT_LCLAVICLE = 22, JOINT_LUPPERARM = 23, JOINT_LFOREARM = 24, JOINT_LHAND = 25, JOINT_LFINGERS = 26,
    JOINT_CARRY = -2,   // the ball-carry point: the hand joint plus the carry record's offset
};
constexpr int32_t JOINT_FOOTA = JOINT_RANKLE;
constexpr int32_t JOINT_FOOTB = JOINT_LANKLE;

struct SkelJoint {
    uint16_t depth;
    int16_t parent;
    int32_t offset[3];   // 16.16
};

// A decoded frame. The carry record's position is sign-extended and x 16, its angles x 16.
struct SkelFrame {
    uint16_t attachments;
    int32_t carry[3];
    int16_t carryangles[3];
    int16_t root[3];
    int16_t angles[SKEL_JOINTS][3];
};

// Decodes a frame of `size` bytes: false when it does not fit (the frame's size follows its
// attachment count).
bool SKEL_readframe(const uint8_t* data, uint32_t size, SkelFrame* frame);
// Decodes the joint tree of a header record: false unless the record holds all 27 joints, the first
// is at depth 0, each depth is at most one below the one before and each parent is the last joint
// one level up.
bool SKEL_readtree(const uint8_t* data, uint32_t size, SkelJoint tree[SKEL_JOINTS]);
