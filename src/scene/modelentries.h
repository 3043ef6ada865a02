// The scenery's entries in the match's model archive ("model01.dat") and picture archive
// ("holding.dat"), and the stadium model's joints, shared by the scene, the sideline scenery and the
// data builder.
#pragma once
#include <cstdint>

// Stadium models: entry 8 + 3 x base stadium (the practice ground its own, base 55); +1 and +2 the
// two painted sub-image sets of the field markings; +218 the lighter second model.
constexpr uint32_t MODEL_STADIUMFIRST = 8;
constexpr uint32_t MODEL_STADIUMSTEP = 3;
constexpr uint32_t MODEL_STADIUMPAINT = 1;
constexpr uint32_t MODEL_STADIUMLIGHT = 218;
constexpr uint32_t MODEL_STADIUMBASES = 56;
constexpr uint32_t stadiummodelentry(uint32_t base) { return MODEL_STADIUMFIRST + MODEL_STADIUMSTEP * base; }

// Field surfaces (three variants each) and their companion marking layers.
constexpr uint32_t MODEL_GRASS = 565, MODEL_GRASSLAYER = 568;
constexpr uint32_t MODEL_SNOWGRASS = 569, MODEL_SNOWGRASSLAYER = 572;
constexpr uint32_t MODEL_WETGRASS = 573, MODEL_WETGRASSLAYER = 576;
constexpr uint32_t MODEL_TURF = 577, MODEL_TURFLAYER = 580;
constexpr uint32_t MODEL_SNOWTURF = 581, MODEL_SNOWTURFLAYER = 584;
// The themed grounds of stadiums 41-51: surface 586 + 2 (id - 41), its layer one after.
constexpr uint32_t MODEL_FANTASYFIRST = 586;
constexpr uint32_t MODEL_SURFACEVARIANTS = 3;
// The field dressing: a team bench (drawn at 64 times its stored size), a drinks cooler on a table
// (16 times), the goalpost, the end-zone pylon and the down-box pole (half their stored size), and
// the flying helmet (90 times).
constexpr uint32_t MODEL_BENCH = 609, MODEL_DRINKSTABLE = 610;
constexpr uint32_t MODEL_GOALPOST = 612, MODEL_PYLON = 613, MODEL_SIDELINEPOLE = 614, MODEL_HELMET = 615;
// The placement model whose joints 0-5 give the shared placement table.
constexpr uint32_t MODEL_PLACEMENT = 667;
// The ball, drawn at 8.5 times the size it is stored at.
constexpr uint32_t MODEL_BALL = 611;
constexpr int32_t BALL_SCALE = 0x88000;
constexpr float BALL_MODELSCALE = 8.5f;

// The sideline figures in the sprite archive ("spritelib.dat"): sequences 768-775 are those of set
// 141 (768 + n), 776 and 777 those of set 142. The team figures (768-774) are 8-bit pictures on a
// 256-entry palette whose template is set 141's first sixteen palettes: each team's figure set takes
// its uniform palette's entries 1-111 and skin tone 0's 224-255; the chain crew and officials
// (775-777) have 16 colours of their own.
constexpr uint32_t SPRITEBANK_SIDELINE = 141, SPRITEBANK_SIDEOFFICIALS = 142;
constexpr uint32_t SPRITESEQ_SIDELINEFIRST = 768, SPRITESEQ_SIDELINELAST = 775, SPRITESEQ_SIDEOFFICIALSLAST = 777;
constexpr uint32_t FIGPALETTE_COUNT = 256, FIGPALETTE_TEAMEND = 112;

// "holding.dat": turf-wear kinds 45-52, skies 53-58, the rain and snow layers, the default sponsor
// board.
constexpr uint32_t HOLDING_WEARFIRST = 45;
constexpr uint32_t HOLDING_SKYFIRST = 53;   // clear, rain, overcast, snow, night, stormy night
constexpr uint32_t HOLDING_RAIN = 59;
constexpr uint32_t HOLDING_SNOW = 70;
constexpr uint32_t HOLDING_SPONSORBOARD = 115;

// The stadium model's joints: each two points (an eye and the point it looks at; a spot and the
// direction it faces). 0 and 1 the two sides' group spots beside the sidelines, 2-5 the sideline
// camera points, 6 and 7 the second and first team's bench lines, 8 the sideline point. The sideline
// camera's kinds 0 and 1 (behind the play-calling screen) look from the group spots too, so those
// eyes stand 3 yards up (the group placement reads only their x and y). A bench line's second point
// is the way its bench faces (towards the field): the bench group stands in a line a quarter turn
// from it.
enum StadiumJoint : uint32_t {
    STADJOINT_GROUP0 = 0,
    STADJOINT_GROUP1 = 1,
    STADJOINT_CAMERAFIRST = 2,
    STADJOINT_BENCH1 = 6,
    STADJOINT_BENCH0 = 7,
    STADJOINT_SIDELINE = 8,
    STADJOINT_COUNT = 9,
};
constexpr int STADIUM_PLACEMENTS = 6;

// Joint points in yards (x across the field, y along it, z up).
struct StadiumJointSpot {
    float first[3];
    float second[3];
};
constexpr StadiumJointSpot STADIUM_JOINTS[STADJOINT_COUNT] = {
    {{-22, -5, 3}, {0, 0, 0}},
    {{22, 5, 3}, {0, 0, 0}},
    {{-45, 0, 14}, {0, 0, 0}},
    {{-40, -30, 10}, {0, -10, 0}},
    {{-40, 30, 10}, {0, 10, 0}},
    {{45, 0, 14}, {0, 0, 0}},
    {{33, -20, 0}, {0, -20, 0}},
    {{-33, 20, 0}, {0, 20, 0}},
    {{31, 0, 0}, {31, 0, 0}},
};
// The scale the stadium and placement models are drawn at: their joints and vertices are stored at
// 1/8 of the world's size.
constexpr int32_t STADIUM_SCALE = 0x80000;
constexpr float STADIUM_MODELSCALE = 8.0f;
