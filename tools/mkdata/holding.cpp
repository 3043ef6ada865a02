// "holding.dat": the intro's fly-over shots (entries 84-92) and line-ups (93, 94, 96), the assignment
// library of custom plays (entry 95), the force-feedback project (entry 98), the screen kit's image
// sets (73, 74, 76; screenkit.cpp) and the play-calling screen's declaration and diagram colours (80,
// 82; displayart.cpp); the match's pictures join it later. The playbooks have an archive
// of their own ("playbook.dat", playbooks.cpp).
#include "displayart.h"
#include "effectartwriter.h"
#include "archivewriter.h"
#include "challengetexts.h"
#include "ffprojectwriter.h"
#include "mkdata.h"
#include "playbookcontent.h"
#include "scenery.h"
#include "screenkit.h"

#include "engine/inputdevices.h"
#include "match/introdata.h"
#include "presentation/pcalldraw.h"
#include "modes/challenges.h"
#include "textwriter.h"
#include "winnerart.h"
#include "presentation/winner.h"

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

struct MkShotStep {
    uint8_t time;             // the tick's low byte: the camera adds the high part block by block
    uint8_t op;
    int16_t value;
};
// A shot glides from its start by (dx, dy, dz) yards over `ticks`, turning its pitch and yaw from the
// start angles to the end angles on the way.
struct MkShot {
    double x, y, z;           // yards
    int16_t pitch, yaw;       // 12-bit, at the start
    int32_t ticks;
    double dx, dy, dz;
    int16_t endpitch, endyaw;
};

static void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}
static void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The glide as steps every two ticks: position steps add value << 8 (the running total is rounded, so
// the camera ends exactly where the shot says), angle steps set the angle when it changed; the end
// step follows the last move.
static std::vector<MkShotStep> glidesteps(const MkShot& shot) {
    std::vector<MkShotStep> steps;
    int64_t done[3] = {0, 0, 0};
    const double total[3] = {shot.dx * YARDUNITS / 256.0, shot.dy * YARDUNITS / 256.0, shot.dz * YARDUNITS / 256.0};
    int16_t pitch = shot.pitch, yaw = shot.yaw;
    int32_t tick = 0;
    for (tick = 2; tick <= shot.ticks; tick += 2) {
        double f = double(tick) / shot.ticks;
        uint8_t time = uint8_t(tick & 0xFF);
        for (uint8_t axis = 0; axis < 3; axis++) {
            int64_t want = int64_t(total[axis] * f + (total[axis] < 0 ? -0.5 : 0.5));
            if (want != done[axis]) {
                steps.push_back({time, uint8_t(SHOTOP_ADDX + axis), int16_t(want - done[axis])});
                done[axis] = want;
            }
        }
        int16_t p = int16_t(shot.pitch + (shot.endpitch - shot.pitch) * f);
        int16_t y = int16_t((shot.yaw + int32_t((shot.endyaw - shot.yaw) * f)) & 0xFFF);
        if (p != pitch) steps.push_back({time, SHOTOP_PITCH, p}), pitch = p;
        if (y != yaw) steps.push_back({time, SHOTOP_YAW, y}), yaw = y;
    }
    steps.push_back({uint8_t(tick & 0xFF), SHOTOP_END, 0});
    return steps;
}

static std::vector<uint8_t> shotbytes(const MkShot& shot) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(int32_t(shot.x * YARDUNITS)));
    put32(out, uint32_t(int32_t(shot.y * YARDUNITS)));
    put32(out, uint32_t(int32_t(shot.z * YARDUNITS)));
    put32(out, 0);
    put16(out, uint16_t(shot.pitch & 0xFFF));
    put16(out, 0);
    put16(out, uint16_t(shot.yaw & 0xFFF));
    put16(out, 0);
    for (const MkShotStep& step : glidesteps(shot)) {
        out.push_back(step.time);
        out.push_back(step.op);
        put16(out, uint16_t(step.value));
    }
    return out;
}

// Three sets of three, each shot inside the stadium and looking at the field where the teams line up
// (pitch 1024 is level, larger looks down; yaw 0 looks up the field, 1024 across towards +x): a high
// sweep from an end, along a touchline and from the other end; low from behind the goalposts and from
// the east stand; low along the west touchline both ways and high over midfield.
static std::vector<MkShot> flyovershots() {
    return {
        {0, -74, 30, 1270, 0, 180, 0, 28, -10, 1250, 0},
        {-42, -24, 16, 1262, 1024, 180, 0, 40, 0, 1262, 1024},
        {0, 74, 26, 1250, 2048, 180, 0, -26, -8, 1230, 2048},
        {0, -66, 5, 1090, 0, 160, 0, 6, 10, 1160, 0},
        {0, 66, 5, 1090, 2048, 160, 0, -6, 10, 1160, 2048},
        {40, -14, 12, 1214, 3072, 180, 0, 26, 0, 1214, 3200},
        {-38, -36, 6, 1126, 1024, 200, 0, 60, 0, 1126, 1024},
        {-38, 36, 6, 1126, 1024, 200, 0, -60, 0, 1126, 960},
        {0, -32, 45, 1500, 0, 180, 0, 30, -6, 1520, 0},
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
    entries[PCALLDECL_ENTRY] = {MKDISP_pcalldeclaration(), false};
    entries[PCALLCOLOURS_ENTRY] = {MKDISP_pcallcolours(), false};
    MKSCENE_holding(entries);
    MKEFFECT_holding(entries);
    if (entries.size() <= CHAL_TEXTENTRY) entries.resize(CHAL_TEXTENTRY + 1);
    if (!entries[CHAL_TEXTENTRY].data.empty()) MK_fail("holding.dat: the challenge texts' entry is taken");
    std::vector<uint8_t> challenges = MKTEXT_compressed(MKCHAL_texts(), false);
    if (challenges.empty()) MK_fail("holding.dat: a challenge text is too long");
    entries[CHAL_TEXTENTRY] = {challenges, true};
    if (entries.size() <= WINNER_CAPTIONENTRY) entries.resize(WINNER_CAPTIONENTRY + 1);
    if (!entries[WINNER_CAPTIONENTRY].data.empty()) MK_fail("holding.dat: the milestone captions' entry is taken");
    std::vector<uint8_t> captions = MKTEXT_compressed(MKWIN_captions(), false);
    if (captions.empty()) MK_fail("holding.dat: a milestone caption is too long");
    entries[WINNER_CAPTIONENTRY] = {captions, true};
    MK_writefile(context.programdir + "holding.dat", MKARC_build(entries, HOLDINGENTRIES));
}
