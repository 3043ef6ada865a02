/*
 * Builds the figure's poses as joint angles in degrees and a root position in inches, then turns
 * them into animation bytes or placed joints. makepose picks the recipe for a kind of script and
 * works out one pose from its index, while the helpers above it fill or blend a Pose. MKPOSE_frame
 * rounds that pose to whole units and 12-bit angles, and positions walks the bone table to find
 * the hand, so that the ball can be stored relative to it. MKPOSE_place uses the same walk for the
 * joints' frames, and MKPOSE_jointpos runs it on bytes read back. Nothing is kept between calls.
 */
#include "posewriter.h"

#include "engine/skeleton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
using Vec = std::array<double, 3>;
using Mat = std::array<double, 9>;   // row-major 3 x 3

// The rest skeleton in inches: parent, offset from the parent (x to the figure's left, y up, z ahead).
struct Bone {
    // Index into BONES, or -1 for the root. A parent has to stand before its children in the
    // table, because positions reads the parent's finished place and frame while it goes through
    // the joints in order.
    int16_t parent;
    Vec offset;
};
constexpr Bone BONES[SKEL_JOINTS] = {
    {-1, {0, 0, 0}},                                                                   // pelvis
    {0, {4.5, -2, 0}},   {1, {0, -17, 0.5}}, {2, {0, -16, -0.5}}, {3, {0, -3, 5}},   {3, {0, -3, -2}},   // left leg
    {0, {-4.5, -2, 0}},  {6, {0, -17, 0.5}}, {7, {0, -16, -0.5}}, {8, {0, -3, 5}},   {8, {0, -3, -2}},   // right leg
    {0, {0, 4, 0}},      {11, {0, 6, 0}},    {12, {0, 6, 0}},     {13, {0, 7, 0}},   {14, {0, 4, 0.5}},
    {15, {0, 6, 0}},                                                                   // spine to crown
    {13, {-2.5, 5, 0}},  {17, {-7, 0, 0}},   {18, {0, -11.5, 0}}, {19, {0, -11, 0}}, {20, {0, -3, 0}},   // right arm
    {13, {2.5, 5, 0}},   {22, {7, 0, 0}},    {23, {0, -11.5, 0}}, {24, {0, -11, 0}}, {25, {0, -3, 0}},   // left arm
};
// With all angles zero the foot joints hang 2 + 17 + 16 + 3 = 38 inches under the pelvis, so this
// height leaves them half an inch above y = 0.
constexpr double PELVISHEIGHT = 38.5;   // inches, standing

// Counts the steps up to the pelvis: joint 4 goes by 3, 2 and 1 to 0 and so has depth 4. The
// recursion ends because every chain of parents leads to the pelvis and its -1.
uint16_t depthof(int j) { return BONES[j].parent < 0 ? 0 : uint16_t(depthof(BONES[j].parent) + 1); }

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// With column vectors the product applies b first and then a, which is why a child's rotation is
// multiplied on the right of its parent's frame.
Mat mul(const Mat& a, const Mat& b) {
    Mat m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    return m;
}
Vec apply(const Mat& m, const Vec& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}
// The joint rotation the game uses: x, then y, then z pre-rotations (a point turns about z first).
Mat rotation(const double a[3]) {
    const double cx = std::cos(a[0]), sx = std::sin(a[0]), cy = std::cos(a[1]), sy = std::sin(a[1]);
    const double cz = std::cos(a[2]), sz = std::sin(a[2]);
    // Signs to know when editing poses: a negative x angle swings a hanging limb forward, while a
    // positive one tips the spine, which points up, forward. A positive z angle moves a hanging
    // limb to the figure's left, so the two arms need opposite signs to spread.
    const Mat rx{1, 0, 0, 0, cx, -sx, 0, sx, cx}, ry{cy, 0, sy, 0, 1, 0, -sy, 0, cy}, rz{cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    return mul(mul(rx, ry), rz);
}

// A pose being made, in degrees and inches.
struct Pose {
    double angles[SKEL_JOINTS][3]{};
    Vec root{0, PELVISHEIGHT, 0};
    bool carry = true;
    Vec ball{};         // carry target in inches (model space)
    bool ballset = false;
    // Replaces all three angles, so an argument left out clears what base or an earlier call had
    // put there: set(JOINT_LUPPERARM, -8) after base would also drop the 14 degree spread.
    void set(int j, double x, double y = 0, double z = 0) {
        angles[j][0] = x;
        angles[j][1] = y;
        angles[j][2] = z;
    }
};

// Joint positions (inches, model space) of a pose, and when asked the joints' frames after their own
// rotations.
std::array<Vec, SKEL_JOINTS> positions(const Pose& p, std::array<Mat, SKEL_JOINTS>* frames = nullptr) {
    std::array<Vec, SKEL_JOINTS> at{};
    std::array<Mat, SKEL_JOINTS> own{};
    std::array<Mat, SKEL_JOINTS>& frame = frames ? *frames : own;
    for (int j = 0; j < int(SKEL_JOINTS); ++j) {
        const int parent = BONES[j].parent;
        const Mat base = parent < 0 ? Mat{1, 0, 0, 0, 1, 0, 0, 0, 1} : frame[parent];
        const Vec origin = parent < 0 ? p.root : at[parent];
        // The offset is turned by the parent's frame only, so a joint's own rotation moves its
        // descendants and not the joint itself.
        const Vec step = apply(base, BONES[j].offset);
        at[j] = {origin[0] + step[0], origin[1] + step[1], origin[2] + step[2]};
        double radians[3];
        for (int i = 0; i < 3; ++i) radians[i] = p.angles[j][i] * PI / 180.0;
        frame[j] = mul(base, rotation(radians));
    }
    return at;
}

// Arms and legs of a relaxed athlete: knees a little bent, arms out over the pads.
void base(Pose& p) {
    p.set(JOINT_LHIP, -10);
    p.set(JOINT_RHIP, -10);
    p.set(JOINT_LKNEE, 18);
    p.set(JOINT_RKNEE, 18);
    p.set(JOINT_LANKLE, -8);
    p.set(JOINT_RANKLE, -8);
    p.set(JOINT_LOWERSPINE, 4);
    p.set(JOINT_CHEST, 3);
    p.set(JOINT_HEAD, -6);
    p.set(JOINT_LUPPERARM, -8, 0, 14);
    p.set(JOINT_RUPPERARM, -8, 0, -14);
    p.set(JOINT_LFOREARM, -25);
    p.set(JOINT_RFOREARM, -25);
    p.root[1] = PELVISHEIGHT - 1.0;
}

// One stride cycle for phase 0 to 1. At phase 0.25 with stride 45 the left hip is at -65 and the
// right at 25, with the left arm back at 40.5 against its leg. Sine and cosine return to their
// first values at 1, so a looping script closes without a jump.
void run(Pose& p, double phase, double stride, double lean) {
    const double s = std::sin(2 * PI * phase), c = std::cos(2 * PI * phase);
    p.set(JOINT_LHIP, -20 - stride * s);
    p.set(JOINT_RHIP, -20 + stride * s);
    // The cosine is positive while the left hip swings forward, so that knee folds as its leg
    // comes through, up to 30 + 45 * 1.4 = 93 degrees when running. The right knee gets the other
    // half of the cycle.
    p.set(JOINT_LKNEE, 30 + stride * std::max(0.0, c) * 1.4);
    p.set(JOINT_RKNEE, 30 + stride * std::max(0.0, -c) * 1.4);
    p.set(JOINT_LANKLE, -5);
    p.set(JOINT_RANKLE, -5);
    p.set(JOINT_LOWERSPINE, lean, 6 * s);
    p.set(JOINT_HEAD, -lean);
    p.set(JOINT_LUPPERARM, stride * 0.9 * s, 0, 14);
    p.set(JOINT_RUPPERARM, -stride * 0.9 * s, 0, -14);
    p.set(JOINT_LFOREARM, -80);
    p.set(JOINT_RFOREARM, -80);
    p.root[1] = PELVISHEIGHT - 2.5 + 1.5 * std::abs(c);
}

void crouch(Pose& p, bool handdown) {
    p.set(JOINT_LHIP, -80, 0, -8);
    p.set(JOINT_RHIP, -70, 0, 8);
    p.set(JOINT_LKNEE, 100);
    p.set(JOINT_RKNEE, 90);
    p.set(JOINT_LANKLE, -20);
    p.set(JOINT_RANKLE, -20);
    p.set(JOINT_LOWERSPINE, 50);
    p.set(JOINT_UPPERSPINE, 15);
    p.set(JOINT_HEAD, -55);
    p.set(JOINT_LUPPERARM, -20, 0, 10);
    p.set(JOINT_LFOREARM, -40);
    p.set(JOINT_RUPPERARM, handdown ? -55 : -30, 0, -10);
    p.set(JOINT_RFOREARM, handdown ? -5 : -50);
    // The pelvis is placed by hand, since nothing here works out where the feet end up: a change
    // to the leg angles needs a new root with it.
    p.root = {0, 22, -6};
}

void lying(Pose& p, bool face) {
    base(p);
    // Turning the pelvis carries the whole body along: 90 about x points the figure's front down,
    // -90 points it up.
    p.set(JOINT_PELVIS, face ? 90 : -90);
    p.set(JOINT_LUPPERARM, face ? -150 : -30, 0, 30);
    p.set(JOINT_RUPPERARM, face ? -150 : -30, 0, -30);
    p.set(JOINT_LFOREARM, -20);
    p.set(JOINT_RFOREARM, -20);
    p.set(JOINT_HEAD, face ? -30 : 20);
    p.root = {0, 7, face ? 8.0 : -8.0};
}

double ease(double t) { return t * t * (3 - 2 * t); }

// Blends two poses (angles and root) by t.
Pose mix(const Pose& a, const Pose& b, double t) {
    // The copy keeps a's carry and ball fields. Only angles and root are blended, each number
    // along a straight line and without wrapping at a full turn.
    Pose p = a;
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int i = 0; i < 3; ++i) p.angles[j][i] = a.angles[j][i] + (b.angles[j][i] - a.angles[j][i]) * t;
    for (int i = 0; i < 3; ++i) p.root[i] = a.root[i] + (b.root[i] - a.root[i]) * t;
    return p;
}

Pose makepose(MkPoseKind kind, uint32_t i, uint32_t n, bool loops, int32_t key) {
    // A cycle divides by n, so that pose n would be pose 0 again; a single run divides by n - 1,
    // so that its last pose reaches 1. With n = 5 the last phase is 0.8 or 1.0. A single run of
    // one pose, or none, gets 0 instead of a division by zero.
    const double phase = loops ? double(i) / std::max<uint32_t>(n, 1) : n > 1 ? double(i) / (n - 1) : 0.0;
    Pose p;
    switch (kind) {
        case POSE_REST: break;
        case POSE_STAND:
        case POSE_CARRY:
            base(p);
            p.root[1] += 0.4 * std::sin(2 * PI * phase);   // breathing
            p.set(JOINT_CHEST, 3 + 2 * std::sin(2 * PI * phase));
            if (kind == POSE_CARRY) {
                p.set(JOINT_RUPPERARM, 10, 0, -10);
                p.set(JOINT_RFOREARM, -100, 0, 20);
            }
            break;
        case POSE_READY:
            base(p);
            p.set(JOINT_LHIP, -45);
            p.set(JOINT_RHIP, -45);
            p.set(JOINT_LKNEE, 55);
            p.set(JOINT_RKNEE, 55);
            p.set(JOINT_LOWERSPINE, 35);
            p.set(JOINT_HEAD, -35);
            p.set(JOINT_LUPPERARM, -35, 0, 8);
            p.set(JOINT_RUPPERARM, -35, 0, -8);
            p.set(JOINT_LFOREARM, -10);
            p.set(JOINT_RFOREARM, -10);
            p.root = {0, 31 + 0.3 * std::sin(2 * PI * phase), -2};
            break;
        case POSE_STANCE:
        case POSE_CENTRE: {
            Pose standing;
            base(standing);
            Pose low;
            crouch(low, kind == POSE_STANCE);
            if (kind == POSE_CENTRE) {
                low.set(JOINT_LUPPERARM, -60, 0, 5);
                low.set(JOINT_RUPPERARM, -60, 0, -5);
            }
            // The full crouch is reached at two thirds of the script and then held: with n = 7,
            // not looping, poses 4 to 6 are alike.
            p = mix(standing, low, ease(std::min(1.0, phase * 1.5)));
            break;
        }
        case POSE_WALK: run(p, phase, 22, 4); p.root[1] += 1.5; break;
        case POSE_RUN: run(p, phase, 45, 14); break;
        case POSE_BACKPEDAL:
            run(p, 1.0 - phase, 25, 20);
            p.root[1] -= 3;
            break;
        case POSE_SIDESTEP: {
            base(p);
            const double s = std::sin(2 * PI * phase);
            // Both hips swing the same way, so the legs stay 24 degrees apart while they sway: 22
            // and -2 at one end, 2 and -22 at the other.
            p.set(JOINT_LHIP, -30, 0, 12 + 10 * s);
            p.set(JOINT_RHIP, -30, 0, -12 + 10 * s);
            p.set(JOINT_LKNEE, 45);
            p.set(JOINT_RKNEE, 45);
            p.set(JOINT_LOWERSPINE, 20);
            p.root[1] = PELVISHEIGHT - 5;
            break;
        }
        case POSE_THROW: {
            base(p);
            // Wind up, cock the arm, release at the key frame, follow through.
            const double k = key > 0 ? double(key) / std::max<uint32_t>(n - 1, 1) : 0.6;
            // In a script that does not loop, k is the phase of the key pose, so t reaches 1 at
            // the release: key 6 of 11 poses gives 0.6. The pose after it is the first with a
            // phase above k and takes the follow-through.
            const double t = phase < k ? phase / k : 1.0;
            p.set(JOINT_LOWERSPINE, 5, -30 + 50 * t);
            p.set(JOINT_RUPPERARM, -90 - 80 * t, 0, -70 + 40 * t);
            p.set(JOINT_RFOREARM, -90 + 60 * t);
            p.set(JOINT_LUPPERARM, -70 + 40 * t, 0, 20);
            p.set(JOINT_LHIP, -25 * t);
            p.set(JOINT_RHIP, 10 * t);
            if (phase > k) {
                p.set(JOINT_RUPPERARM, -60, 0, -20);
                p.set(JOINT_LOWERSPINE, 20, 15);
            }
            if (key >= 0 && (int32_t(i) == key || int32_t(i) + 1 == key)) {
                // Above the head and a yard ahead for a player of 74 inches, whose model inch is
                // 0.9857 inches on the field; a little over, so the ball clears a standing reach.
                constexpr double FIELDINCH = 0.9857;
                // The key pose and the one before it get this fixed place instead of the tuck at
                // the chest. In model inches it is 84.05 / 0.9857 = 85.3 up and 36.5 ahead.
                p.ball = {-2, (37.0 / 16.0 * 36.0 + 0.8) / FIELDINCH, 36.0 / FIELDINCH};
                p.ballset = true;
            }
            break;
        }
        case POSE_CATCH: {
            base(p);
            const double t = ease(std::min(1.0, phase * 2));
            p.set(JOINT_LUPPERARM, -120 * t, 0, 10);
            p.set(JOINT_RUPPERARM, -120 * t, 0, -10);
            p.set(JOINT_LFOREARM, -20);
            p.set(JOINT_RFOREARM, -20);
            p.set(JOINT_HEAD, -6 - 20 * t);
            break;
        }
        case POSE_HANDOFF:
        case POSE_BLOCK: {
            base(p);
            const double t = std::sin(PI * phase);
            p.set(JOINT_LHIP, -40);
            p.set(JOINT_RHIP, -20, 0, 0);
            p.set(JOINT_LKNEE, 45);
            p.set(JOINT_RKNEE, 35);
            p.set(JOINT_LOWERSPINE, 25);
            p.set(JOINT_LUPPERARM, -70 - 15 * t, 0, 10);
            p.set(JOINT_RUPPERARM, -70 - 15 * t, 0, -10);
            p.set(JOINT_LFOREARM, -50 + 40 * t);
            p.set(JOINT_RFOREARM, -50 + 40 * t);
            p.root[1] = PELVISHEIGHT - 5;
            break;
        }
        case POSE_FALLFORWARD:
        case POSE_FALLBACK:
        case POSE_DIVE: {
            Pose up;
            run(up, 0.25, 30, 15);
            Pose down;
            lying(down, kind != POSE_FALLBACK);
            // The comma joins both calls into one statement, so the if governs the two arms
            // together.
            if (kind == POSE_DIVE) down.set(JOINT_LUPPERARM, -170, 0, 10), down.set(JOINT_RUPPERARM, -170, 0, -10);
            p = mix(up, down, ease(phase));
            break;
        }
        case POSE_GETUP: {
            Pose down;
            lying(down, true);
            Pose kneel;
            base(kneel);
            kneel.set(JOINT_LHIP, -90);
            kneel.set(JOINT_LKNEE, 90);
            kneel.set(JOINT_RHIP, 0);
            kneel.set(JOINT_RKNEE, 90);
            kneel.root[1] = 22;
            Pose standing;
            base(standing);
            // At phase 0.5 both blends give the kneeling pose, as ease(1) ends the first and
            // ease(0) starts the second, so the change of pair makes no jump.
            p = phase < 0.5 ? mix(down, kneel, ease(phase * 2)) : mix(kneel, standing, ease(phase * 2 - 1));
            break;
        }
        case POSE_KICK: {
            base(p);
            const double t = std::sin(PI * phase);
            // The hip turns evenly from 60 degrees back to 90 forward, while the knee is straight
            // only at phase 0.5, when the thigh is 15 degrees forward.
            p.set(JOINT_RHIP, 60 - 150 * phase);
            p.set(JOINT_RKNEE, 60 * (1 - t));
            p.set(JOINT_LUPPERARM, -40 * t, 0, 40);
            p.set(JOINT_RUPPERARM, 20 * t, 0, -40);
            p.set(JOINT_LOWERSPINE, -10 * t);
            break;
        }
        case POSE_KNEEL:
            base(p);
            p.set(JOINT_LHIP, -90);
            p.set(JOINT_LKNEE, 90);
            p.set(JOINT_RHIP, 0);
            p.set(JOINT_RKNEE, 95);
            p.set(JOINT_RANKLE, 40);
            // The right thigh hangs straight down here, which puts that knee at 21 - 2 - 17 = 2
            // inches above y = 0.
            p.root[1] = 21;
            break;
        case POSE_CHEER:
        case POSE_SIGNAL: {
            base(p);
            const double t = ease(std::min(1.0, phase * 2.5));
            p.set(JOINT_LUPPERARM, -10 * t, 0, 20 + 150 * t);
            p.set(JOINT_RUPPERARM, -10 * t, 0, -20 - 150 * t);
            p.set(JOINT_LFOREARM, kind == POSE_CHEER ? -30 * t : 0);
            p.set(JOINT_RFOREARM, kind == POSE_CHEER ? -30 * t : 0);
            if (kind == POSE_CHEER) p.root[1] += 3 * std::sin(PI * phase);
            break;
        }
        case POSE_ARMSCROSSED:
            base(p);
            // Upper arms a little forward and in, the forearms turned in across the chest.
            p.set(JOINT_LUPPERARM, -30, -60, 4);
            p.set(JOINT_RUPPERARM, -30, 60, -4);
            p.set(JOINT_LFOREARM, -105);
            p.set(JOINT_RFOREARM, -100);
            break;
        case POSE_CLAP: {
            base(p);
            const double apart = n > 1 && i % 2 == 0 ? 1.0 : 0.0;
            p.set(JOINT_LUPPERARM, -40, -50, 4 + 12 * apart);
            p.set(JOINT_RUPPERARM, -40, 50, -4 - 12 * apart);
            p.set(JOINT_LFOREARM, -95 + 10 * apart);
            p.set(JOINT_RFOREARM, -95 + 10 * apart);
            break;
        }
        case POSE_DANCE: {
            // One beat every four poses: the body bounces on each, the arms pump up in turn and the
            // hips sway; the routine opens and closes standing.
            base(p);
            const double beats = std::max(1.0, std::floor(double(n) / 4.0));
            const double b = phase * beats;
            const double swing = std::sin(PI * b);
            const double pump = std::sin(2 * PI * b);
            // Stays at 1 from phase 1/8 to 7/8 and falls to 0 at both ends; the dance movements
            // below are all scaled by it.
            const double in = ease(std::min(1.0, std::min(phase, 1.0 - phase) * 8.0));
            p.set(JOINT_LUPPERARM, -20 * in, 0, 20 + in * (90 + 60 * pump));
            p.set(JOINT_RUPPERARM, -20 * in, 0, -20 - in * (90 - 60 * pump));
            p.set(JOINT_LFOREARM, -30 - 40 * in * std::max(0.0, -pump));
            p.set(JOINT_RFOREARM, -30 - 40 * in * std::max(0.0, pump));
            p.set(JOINT_LOWERSPINE, 4 + 6 * in, 0, 8 * in * pump);
            p.set(JOINT_LHIP, -10 - 14 * in * std::fabs(swing));
            p.set(JOINT_RHIP, -10 - 14 * in * std::fabs(swing));
            p.set(JOINT_LKNEE, 18 + 24 * in * std::fabs(swing));
            p.set(JOINT_RKNEE, 18 + 24 * in * std::fabs(swing));
            p.set(JOINT_HEAD, -6 + 10 * in * pump);
            p.root[1] -= 3 * in * std::fabs(swing);
            break;
        }
        case POSE_POINT: {
            base(p);
            const double t = ease(std::min(1.0, phase * 2.5));
            p.set(JOINT_RUPPERARM, 0, 0, -20 - 70 * t);
            p.set(JOINT_RFOREARM, 0);
            break;
        }
    }
    return p;
}

// The carry record: x, y, z in sixteenths of the model's units (signed 12 bits), angles in 8 bits.
void putcarry(std::vector<uint8_t>& out, const Vec& offset) {
    int32_t v[3];
    // Held to the 12-bit range after rounding, because a larger number would lose its top bits in
    // the packing below and could change sign.
    for (int i = 0; i < 3; ++i) v[i] = std::clamp<int32_t>(int32_t(std::lround(offset[i] * SKEL_UNITSPERINCH / 16.0)), -2048, 2047);
    // For example x = -3 and y = 5 pack to 0x5FFD. The bits left over, those of the angles among
    // them, are written as zero.
    put32(out, uint32_t(v[0] & 0xFFF) | uint32_t(v[1] & 0xFFF) << 12);
    put32(out, uint32_t(v[2] & 0xFFF));
}

// A full turn is 4096 steps: 90 degrees gives 1024 and -10 gives -114.
int16_t angle12(double degrees) { return int16_t(std::lround(degrees * 4096.0 / 360.0)); }

}  // namespace

std::vector<uint8_t> MKPOSE_tree() {
    std::vector<uint8_t> out;
    put16(out, 0);
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j) {
        put16(out, depthof(int(j)));
        put16(out, uint16_t(BONES[j].parent));
        // 16.16 fixed point in model units, the int32_t step keeping the two's complement form of
        // a negative offset. With 16 bytes a joint the result is 2 + 27 * 16 = 434 bytes.
        for (double v : BONES[j].offset) put32(out, uint32_t(int32_t(std::lround(v * SKEL_UNITSPERINCH * 65536.0))));
    }
    return out;
}

std::vector<uint8_t> MKPOSE_frame(MkPoseKind kind, uint32_t i, uint32_t n, bool loops, int32_t key) {
    const Pose p = makepose(kind, i, n, loops, key);
    std::vector<uint8_t> out;
    // With its carry record a frame is 2 + 8 + 6 + 27 * 6 = 178 bytes.
    put16(out, p.carry ? 1 : 0);
    if (p.carry) {
        const auto at = positions(p);
        const Vec& hand = at[JOINT_RHAND];
        Vec target;
        if (p.ballset) {
            target = p.ball;
        } else {
            // Tucked at the chest on the right side, ahead of the pads.
            const Vec& chest = at[JOINT_CHEST];
            target = {chest[0] - 5, chest[1] - 2, chest[2] + 9};
        }
        // The difference is taken in model space and not turned into the hand's own frame;
        // MKPOSE_jointpos relies on that when it adds the offset straight to the hand.
        putcarry(out, {target[0] - hand[0], target[1] - hand[1], target[2] - hand[2]});
    }
    for (int c = 0; c < 3; ++c) put16(out, uint16_t(int16_t(std::lround(p.root[c] * SKEL_UNITSPERINCH))));
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int c = 0; c < 3; ++c) put16(out, uint16_t(angle12(p.angles[j][c])));
    return out;
}

void MKPOSE_place(MkPoseKind kind, uint32_t i, uint32_t n, MkJointPlace out[SKEL_JOINTS]) {
    const Pose p = makepose(kind, i, n, false, -1);
    std::array<Mat, SKEL_JOINTS> frame{};
    const auto at = positions(p, &frame);
    for (int j = 0; j < int(SKEL_JOINTS); ++j) {
        const int parent = BONES[j].parent;
        const Mat base = parent < 0 ? Mat{1, 0, 0, 0, 1, 0, 0, 0, 1} : frame[parent];
        double halfway[3];
        for (int c = 0; c < 3; ++c) halfway[c] = p.angles[j][c] * PI / 180.0 / 2;
        // Halves the joint's own angles but keeps the parent's frame whole, so this joint's bend
        // is halved and not that of the chain above it.
        const Mat half = mul(base, rotation(halfway));
        for (int c = 0; c < 3; ++c) out[j].at[c] = at[j][c];
        std::copy(frame[j].begin(), frame[j].end(), out[j].full);
        std::copy(half.begin(), half.end(), out[j].half);
    }
}

void MKPOSE_jointpos(const std::vector<uint8_t>& bytes, int32_t joint, double out[3]) {
    SkelFrame frame;
    out[0] = out[1] = out[2] = 0;
    if (!SKEL_readframe(bytes.data(), uint32_t(bytes.size()), &frame)) return;
    Pose p;
    for (int c = 0; c < 3; ++c) p.root[c] = frame.root[c] / SKEL_UNITSPERINCH;
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int c = 0; c < 3; ++c) p.angles[j][c] = frame.angles[j][c] * 360.0 / 4096.0;
    const auto at = positions(p);
    // JOINT_CARRY is not an index into the table, so the right hand stands in and the stored
    // offset is added below. The result is in model units, unlike the inches of MKPOSE_place.
    const Vec& v = at[joint == JOINT_CARRY ? JOINT_RHAND : joint];
    for (int c = 0; c < 3; ++c) out[c] = v[c] * SKEL_UNITSPERINCH + (joint == JOINT_CARRY ? frame.carry[c] : 0);
}
