// A small software renderer of the player model for the sprite writers: the body mesh of the player
// art skinned on a pose of the pose writer, its uniform images sampled without filtering and lit by
// shifting each texel along its palette ramp, drawn in orthographic projection from one of the five
// sprite views into an 8-bit picture of palette indices (the team palette's layout), outlined.
#pragma once
#include "posewriter.h"

#include <cstdint>
#include <vector>

// Ramps the figures use beyond the art's own: khaki trousers, the dark grey of a headset, the brown
// of a clipboard's board, hair. The game keeps them when it puts a team's colours in.
enum : uint8_t { FIGRAMP_KHAKI = 112, FIGRAMP_HEADSET = 120, FIGRAMP_BOARD = 128, FIGRAMP_HAIR = 136, FIGRAMP_END = 144 };

struct MkFigureLook {
    int build = 1;              // 0 slim, 1 medium, 2 large (players); officials use their own
    bool official = false;      // the officials' mesh and striped uniform
    bool helmet = true;         // the helmet on, else bare-headed
    bool cap = false;           // a cap in the team colour (bare-headed only)
    bool headset = false;       // a headset over the cap
    bool clipboard = false;     // a board in the left hand
    bool helmetinhand = false;  // a helmet held in the right hand
    bool khaki = false;         // khaki trousers instead of the uniform's
    bool darkskin = false;      // the lower half of the skin ramp
    bool pole = false;          // a chain-crew pole held upright in the right hand
};

struct MkFigurePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // row by row, 0 clear
};

// Figure pictures: width x height pixels covering height x inches per pixel of height from the
// ground up; view 0 back, 1 back-right, 2 right side, 3 front-right, 4 front.
constexpr int MKFIG_WIDTH = 40, MKFIG_HEIGHT = 64;
constexpr double MKFIG_INCHES = 1.3;

MkFigurePicture MKFIG_render(const MkFigureLook& look, MkPoseKind pose, uint32_t step, uint32_t steps, int view);
// The figures' 256-entry palette in the art's A1R5G5B5 layout (red high): the team palette of art
// index a (the officials' for a look of officials), skin tone 0 and the figure ramps.
std::vector<uint16_t> MKFIG_palette(uint32_t a, bool official);
