// "holding.dat": the intro's fly-over shots (entries 84-92) and line-ups (93, 94, 96), the assignment
// library of custom plays (entry 95), the force-feedback project (entry 98) and the screen kit's image
// sets (73, 74, 76; screenkit.cpp); the match's pictures join it later. The playbooks have an archive
// of their own ("playbook.dat", playbooks.cpp).
#include "archivewriter.h"
#include "ffprojectwriter.h"
#include "mkdata.h"
#include "playbookcontent.h"
#include "scenery.h"
#include "screenkit.h"

#include "engine/inputdevices.h"
#include "match/introdata.h"

static constexpr uint32_t HOLDINGENTRIES = HOLDINGTABLESIZE / 12;
static constexpr uint32_t ASSIGNLIBRARYENTRY = 95;

// Our own feel: short knocks for contact, a pulse for jumps and spins, and the conditions the
// profiles scale.
static std::vector<MkEffectSet> forceproject() {
    const MkEffect knock = {FFTYPE_CONSTANT, 120, 10000, 0, 10000};
    auto wave = [](uint32_t type, uint32_t duration, uint32_t period) {
        return MkEffect{type, duration, 10000, period, 8000};
    };
    auto condition = [](uint32_t type) { return MkEffect{type, 0, 10000, 0, 10000}; };
    return {
        {"Jump", {wave(FFTYPE_SINE, 250, 60)}},
        {"Spin1", {wave(FFTYPE_SINE, 300, 40)}},
        {"Spin2", {wave(FFTYPE_SINE, 300, 40)}},
        {"Burst", {{FFTYPE_CONSTANT, 400, 10000, 0, 10000}}},
        {"Centering", {condition(FFTYPE_SPRING)}},
        {"Damper LR", {condition(FFTYPE_DAMPER)}},
        {"Damper FB", {condition(FFTYPE_DAMPER)}},
        {"Inertia", {condition(FFTYPE_INERTIA)}},
        {"Instability", {condition(FFTYPE_INERTIA)}},
        {"Step", {{FFTYPE_CONSTANT, 60, 10000, 0, 4000}}},
        {"Smack1", {knock, wave(FFTYPE_SQUARE, 150, 30)}},
        {"Smack2", {knock, wave(FFTYPE_TRIANGLE, 150, 30)}},
        {"Smack3", {knock, wave(FFTYPE_SINE, 150, 30)}},
        {"Wham1", {knock, wave(FFTYPE_SINE, 200, 50)}},
        {"Wham2", {knock, wave(FFTYPE_SINE, 250, 70)}},
        {"Wham3", {knock, wave(FFTYPE_SINE, 300, 90)}},
        {"Wham4", {knock, wave(FFTYPE_SINE, 350, 110)}},
    };
}

// ---------------------------------------------------------------------------------------------
// Fly-over shots: where the camera starts and how its script moves it.

static constexpr int32_t YARDUNITS = 1 << 20;
static constexpr int32_t STEPYARD = YARDUNITS >> 8;   // a step's value that moves one yard

struct MkShotStep {
    uint8_t time;
    uint8_t op;
    int16_t value;
};
struct MkShot {
    int32_t x, y, z;          // yards
    int16_t pitch, roll, yaw; // 12-bit
    std::vector<MkShotStep> steps;
};

static void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}
static void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

static std::vector<uint8_t> shotbytes(const MkShot& shot) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(shot.x * YARDUNITS));
    put32(out, uint32_t(shot.y * YARDUNITS));
    put32(out, uint32_t(shot.z * YARDUNITS));
    put32(out, 0);
    put16(out, uint16_t(shot.pitch & 0xFFF));
    put16(out, uint16_t(shot.roll & 0xFFF));
    put16(out, uint16_t(shot.yaw & 0xFFF));
    put16(out, 0);
    for (const MkShotStep& step : shot.steps) {
        out.push_back(step.time);
        out.push_back(step.op);
        put16(out, uint16_t(step.value));
    }
    out.push_back(0);
    out.push_back(SHOTOP_END);
    put16(out, 0);
    return out;
}

// Three sets of three: a high sweep over midfield, the end zones, the sideline.
static std::vector<MkShot> flyovershots() {
    auto glide = [](uint8_t op, int16_t yards) { return MkShotStep{30, op, int16_t(yards * STEPYARD)}; };
    return {
        {0, -70, 30, 1200, 0, 0, {glide(SHOTOP_ADDY, 10), glide(SHOTOP_ADDZ, -5), {60, SHOTOP_PITCH, 1100}}},
        {-40, 0, 20, 1100, 0, 1024, {glide(SHOTOP_ADDX, 8), {40, SHOTOP_YAW, 900}}},
        {0, 70, 25, 1150, 0, 2048, {glide(SHOTOP_ADDY, -12), glide(SHOTOP_ADDZ, -4)}},
        {0, -60, 8, 1024, 0, 0, {glide(SHOTOP_ADDZ, 6), {40, SHOTOP_TIMEBASE, 8}}},
        {0, 60, 8, 1024, 0, 2048, {glide(SHOTOP_ADDZ, 6)}},
        {35, 0, 12, 1060, 0, 3072, {glide(SHOTOP_ADDY, 15), {50, SHOTOP_YAW, 3200}}},
        {-35, -30, 6, 1000, 0, 1024, {glide(SHOTOP_ADDY, 30)}},
        {-35, 30, 6, 1000, 0, 1024, {glide(SHOTOP_ADDY, -30), {30, SHOTOP_ROLL, 40}, {30, SHOTOP_ROLL, 0}}},
        {0, 0, 40, 1300, 0, 0, {glide(SHOTOP_ADDZ, -10), {60, SHOTOP_YAW, 512}}},
    };
}

// ---------------------------------------------------------------------------------------------
// Line-ups: each side's 11 spots (yards) and facings.

struct MkLineup {
    int32_t spots[2][LINEUP_PLAYERS][2];
    int32_t facings[2][LINEUP_PLAYERS];
};

static std::vector<uint8_t> lineupbytes(const MkLineup& lineup) {
    std::vector<uint8_t> out;
    for (int side = 0; side < 2; side++) {
        for (int slot = 0; slot < LINEUP_PLAYERS; slot++)
            put32(out, LINEUP_packspot(lineup.spots[side][slot][0] * 16, lineup.spots[side][slot][1] * 16));
        for (int slot = 0; slot < LINEUP_PLAYERS; slot++) put16(out, uint16_t(lineup.facings[side][slot] & 0xFFF));
    }
    return out;
}

// Side 0 takes the lower half of the field (it faces +y, heading 0), side 1 the upper half.
// Seven in a front row and four behind, rows `depth` yards apart per side, columns `width` apart.
static MkLineup makelineup(int32_t y0, int32_t y1, int32_t depth0, int32_t depth1, int32_t width) {
    MkLineup lineup{};
    for (int side = 0; side < 2; side++) {
        for (int slot = 0; slot < LINEUP_PLAYERS; slot++) {
            int32_t row = slot < 7 ? 0 : 1;
            int32_t column = slot < 7 ? slot - 3 : slot - 9;
            int32_t x = column * width;
            int32_t y = (side == 0 ? y0 - row * depth0 : y1 + row * depth1);
            lineup.spots[side][slot][0] = x;
            lineup.spots[side][slot][1] = y;
            lineup.facings[side][slot] = side == 0 ? 0 : 2048;
        }
    }
    return lineup;
}

void MK_holding(const MkContext& context) {
    std::vector<MkEntry> entries(FFPROJECTENTRY + 1);
    std::vector<MkShot> shots = flyovershots();
    for (uint32_t i = 0; i < shots.size(); i++) entries[HOLDING_SHOTFIRST + i] = {shotbytes(shots[i]), false};
    entries[HOLDING_LINEUPARRIVAL] = {lineupbytes(makelineup(-12, 12, 3, 3, 2)), false};
    entries[HOLDING_LINEUPSECOND] = {lineupbytes(makelineup(-20, 20, 4, 4, 4)), false};
    entries[HOLDING_LINEUPKICKOFF] = {lineupbytes(makelineup(-35, 10, 5, 25, 6)), false};
    std::vector<uint8_t> project = MKFF_build(forceproject());
    if (project.empty()) MK_fail("a force-feedback set name does not fit");
    entries[FFPROJECTENTRY] = {project, true};
    entries[ASSIGNLIBRARYENTRY] = {MKPB_buildlibrary(MKPB_library()), true};
    // The image sets are read in place (their tables hold offsets): stored unpacked.
    entries[KIT_FRONTENDSET] = {MKKIT_currentset(true), false};
    entries[KIT_MATCHSET] = {MKKIT_currentset(false), false};
    entries[KIT_COMMONSET] = {MKKIT_commonset(), false};
    MKSCENE_holding(entries);
    MK_writefile(context.programdir + "holding.dat", MKARC_build(entries, HOLDINGENTRIES));
}
