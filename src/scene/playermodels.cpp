#include "scene/playermodels.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/forcefeedback.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/skeleton.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/putplayer.h"
#include "league/stadiums.h"
#include "match/physics.h"
#include "match/playerrec.h"
#include "modes/codes.h"
#include "net/netstart.h"
#include "presentation/replay.h"
#include "render/lookat.h"
#include "render/model.h"
#include "render/modeldraw.h"
#include "render/ordertable.h"
#include "render/particles.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/breath.h"
#include "scene/groundmarks.h"
#include "scene/teamtextures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include <emmintrin.h>
#include <vector>

namespace {

constexpr int32_t SLOTS = 32;
constexpr int32_t HIDDENCODE = 75;          // the secret code that hides the figures
constexpr uint32_t SNAPSHOTBYTES = 443;     // what the match's snapshots keep of the data
constexpr float FIELDTOVIEW = 4.8f;
constexpr int32_t FOOTRAISED = 0x48000, FOOTSTRIKE = 0x40000;
constexpr int32_t DUSTSPEED = 0xCCCC;

// The fields the match's snapshots keep come first (no pointers among them); the rest is the draw's.
struct PlayerModel {
    AnimState anim;
    uint32_t scaleword;             // the animation layer's model scale, 256 = 1.0
    int32_t scale;                  // 16.16 from the height
    int32_t axisscale[3];
    int32_t build;
    int32_t compared;
    int32_t breathcountdown;
    float shade;
    uint32_t colour;                // constant vertex colour; 0 lit
    int32_t culled;
    uint16_t spare;
    uint16_t blendweight;
    uint8_t flags;
    uint8_t highlight;
    uint8_t tone;
    uint8_t side;
    uint8_t jersey;
    uint8_t level;
    uint8_t lastlevel;
    uint8_t toggle;                 // footstep: which foot strikes next
    int32_t footheight[2];
    uint8_t raised[2];
    uint16_t lastfacing;
    uint16_t lastweight;
    uint32_t lastframes[2];
    uint32_t cacheflags;
    float viewcentre[3];
    uint64_t partmask;
    uint32_t arraysize;             // vertices the work arrays hold
    uint8_t reserve[SNAPSHOTBYTES];   // keeps the pointers past the snapshot bytes
    const ModelMesh* mesh;
    const ModelMesh* skinned;       // the mesh the model-space skin (cache bit 0) was made of
    TexRect* owntexture;
    TexRect* slots[SLOTS];
    void* breathpuff;
    ParticleSet* dust[2];
    LookAt* lookats;
    VertexArray world;              // skinned positions, model space
    VertexArray screen;             // projected x, y, 1/w
    VertexArray normals;            // skinned normals
    float* joints;                  // 27 joint frames, 3 x 4 floats each
    uint32_t* colours;              // lit colour per vertex
    float* shadow;                  // projected shadow vertices
};
static_assert(offsetof(PlayerModel, scaleword) == PLAYERMODEL_SCALEOFFSET, "the scale word where the animation layer reads it");
static_assert(offsetof(PlayerModel, mesh) >= SNAPSHOTBYTES, "no pointer inside the snapshot bytes");
static_assert(sizeof(PlayerModel) <= PLAYERMODEL_DATASIZE, "the model fits its data block");

PlayerModel* modelof(ObjRecord* object) {
    return object && object->type == 7 && object->data ? static_cast<PlayerModel*>(object->data) : nullptr;
}

// ---- settings ----

constexpr uint32_t DEFAULTLEVELS[4][6] = {
    {0x1440000, 0x900000, 0x240000, 0x90000, 0x33D70, 0xCF5C},
    {0x1440000, 0x900000, 0x240000, 0x90000, 0x33D70, 0xCF5C},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x510000, 0x240000, 0x90000, 0xCF5C},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x510000, 0x240000, 0x90000, 0xCF5C},
};
uint32_t levels[4][6] = {
    {0x1440000, 0x900000, 0x240000, 0x90000, 0x33D70, 0xCF5C},
    {0x1440000, 0x900000, 0x240000, 0x90000, 0x33D70, 0xCF5C},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x510000, 0x240000, 0x90000, 0xCF5C},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x510000, 0x240000, 0x90000, 0xCF5C},
};
int32_t detail = 3;
int32_t effectslive = 1;
int32_t fixedlevel = -1;          // the fixed-level override: the level every model takes, -1 off
int32_t lastframe = -1;

// ---- math (double for the match's joints, float for the draw; sines from the fixed table) ----

template <typename T>
struct Mat {
    T m[12];   // row-major 3 x 4: rotation and scale in columns 0-2, translation in column 3
};

template <typename T>
Mat<T> identity() {
    return Mat<T>{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
}

template <typename T>
[[gnu::always_inline]] inline Mat<T> multiply(const Mat<T>& a, const Mat<T>& b) {
    Mat<T> r;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 4; ++c) {
            T v = a.m[4 * row] * b.m[c] + a.m[4 * row + 1] * b.m[4 + c] + a.m[4 * row + 2] * b.m[8 + c];
            if (c == 3) v += a.m[4 * row + 3];
            r.m[4 * row + c] = v;
        }
    }
    return r;
}

template <typename T>
T sine(int32_t angle) { return T(FIX_sin(angle)) / T(65536); }
template <typename T>
T cosine(int32_t angle) { return T(FIX_cos(angle)) / T(65536); }

template <typename T>
Mat<T> rotx(T s, T c) { return Mat<T>{{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}}; }
template <typename T>
Mat<T> roty(T s, T c) { return Mat<T>{{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0}}; }
template <typename T>
Mat<T> rotz(T s, T c) { return Mat<T>{{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}}; }

// The joint rotation: x, then y, then z pre-rotations (12-bit angles).
template <typename T>
Mat<T> jointrotation(const int32_t a[3]) {
    return multiply(multiply(rotx(sine<T>(a[0]), cosine<T>(a[0])), roty(sine<T>(a[1]), cosine<T>(a[1]))),
                    rotz(sine<T>(a[2]), cosine<T>(a[2])));
}
Mat<float> jointrotationf(const float a[3]) {
    return multiply(multiply(rotx(std::sin(a[0]), std::cos(a[0])), roty(std::sin(a[1]), std::cos(a[1]))),
                    rotz(std::sin(a[2]), std::cos(a[2])));
}

template <typename T>
Mat<T> translation(T x, T y, T z) { return Mat<T>{{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z}}; }
template <typename T>
Mat<T> scaling(T x, T y, T z) { return Mat<T>{{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0}}; }

// An angle blended the shorter way round on a circle of `turn` steps.
int32_t blendturn(int32_t a, int32_t b, int32_t w, int32_t turn) {
    a &= turn - 1;
    b &= turn - 1;
    int32_t d = b - a;
    if (d > turn / 2) d -= turn;
    else if (d < -turn / 2) d += turn;
    return (a + d * w / 4096) & (turn - 1);
}

// ---- the blended pose ----

struct Pose {
    bool valid;                    // the tree is good
    SkelJoint tree[SKEL_JOINTS];
    int32_t root[3];
    int32_t angles[SKEL_JOINTS][3];
    bool carry;                    // frame A has a carry record
    int32_t carryoffset[3];
    int32_t carryangles[3];
    uint32_t frames[2];
    uint16_t weight;
};

// Frames A and B and the weight of the figure's animation state.
void poseframes(const AnimState* state, uint32_t frames[2], uint16_t* weight) {
    frames[0] = ANIMST_blendframe(state);
    const bool blending = state->blenddesc != 0;
    frames[1] = blending ? ANIMST_blendvalue(state) : ANIMST_frame(state);
    *weight = uint16_t(std::min<uint32_t>(blending ? ANIMST_blendweight(state) : ANIMST_frameweight(state), 4096));
}

bool readframe(uint32_t key, SkelFrame* frame) {
    uint32_t size = 0;
    const uint8_t* data = ANIMST_pose(key, &size);
    if (SKEL_readframe(data, size, frame)) return true;
    *frame = SkelFrame{};   // a bad or missing frame poses the rest pose
    return false;
}

// The pose of the state; net: the lockstep rule (root offsets in steps of 64, angles at 10 bits).
Pose makepose(const AnimState* state, bool net) {
    Pose pose{};
    poseframes(state, pose.frames, &pose.weight);
    uint32_t size = 0;
    const uint8_t* header = ANIMST_headerrecord(pose.frames[0], &size);
    if (!header) header = ANIMST_headerrecord(pose.frames[1], &size);
    pose.valid = header && SKEL_readtree(header, size, pose.tree);
    SkelFrame a, b;
    readframe(pose.frames[0], &a);
    if (!readframe(pose.frames[1], &b)) b = a;
    const int32_t w = pose.weight;
    for (int i = 0; i < 3; ++i) {
        int32_t ra = a.root[i], rb = b.root[i];
        if (net) {
            ra &= ~63;
            rb &= ~63;
        }
        pose.root[i] = blendroot(ra, rb, w);
        pose.carryoffset[i] = blendroot(a.carry[i], b.carry[i], w);
        pose.carryangles[i] = blendangle(a.carryangles[i], b.carryangles[i], w) & 0xFFF;
    }
    pose.carry = a.attachments > 0;
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int i = 0; i < 3; ++i) {
            if (net) pose.angles[j][i] = (blendturn((a.angles[j][i] & 0xFFF) >> 2, (b.angles[j][i] & 0xFFF) >> 2, w, 1024) << 2) & 0xFFF;
            else pose.angles[j][i] = blendangle(a.angles[j][i], b.angles[j][i], w) & 0xFFF;
        }
    return pose;
}

// The model matrix of a figure: position, a quarter turn about x, the yaw, the scale, the axis scales.
template <typename T>
Mat<T> modelmatrix(const T position[3], int32_t yaw, T scale, const int32_t axis[3]) {
    Mat<T> m = multiply(translation(position[0], position[1], position[2]), rotx(T(1), T(0)));
    m = multiply(m, roty(sine<T>(yaw), cosine<T>(yaw)));
    return multiply(m, scaling(scale * T(axis[0]) / T(65536), scale * T(axis[1]) / T(65536), scale * T(axis[2]) / T(65536)));
}

int32_t yawof(uint16_t facing, bool mirrored) { return mirrored ? (-int32_t(facing)) & 0xFFF : (-int32_t(facing) - 2048) & 0xFFF; }

// The model-space angle (x toward z) along which a figure's shadow is carried: placed with the yaw,
// it points along the light direction in the drawn frame, as the shadows of the ball and the
// scenery do.
int32_t shadowangle(int32_t yaw, int32_t direction) { return (yaw - direction) & 0xFFF; }

// The twelve-bit angles of a rotation composed as z, then y, then x (the joint order).
void anglesof(const Mat<double>& r, int32_t out[3]) {
    const double sy = std::clamp(r.m[2], -1.0, 1.0);
    const double turn = 4096.0 / (2 * std::numbers::pi);
    out[1] = int32_t(std::lround(std::asin(sy) * turn)) & 0xFFF;
    out[0] = int32_t(std::lround(std::atan2(-r.m[6], r.m[10]) * turn)) & 0xFFF;
    out[2] = int32_t(std::lround(std::atan2(-r.m[1], r.m[0]) * turn)) & 0xFFF;
}

// The joint query (the match's): computed from the animation state alone.
int32_t jointquery(ObjRecord* object, int32_t joint, int32_t position[3], int32_t orientation[3], bool world) {
    const PlayerModel* model = modelof(object);
    for (int i = 0; i < 3; ++i) {
        position[i] = world && object ? object->pos[i] : 0;
        if (orientation) orientation[i] = 0;
    }
    if (!model || (joint != JOINT_CARRY && (joint < 0 || joint >= int32_t(SKEL_JOINTS)))) return 0;
    const Pose pose = makepose(&model->anim, NET_isstate(6) != 0);
    if (!pose.valid) return 0;
    if (joint == JOINT_CARRY && !pose.carry) return 0;
    const double origin[3] = {world ? double(object->pos[0]) : 0.0, world ? double(object->pos[1]) : 0.0,
                              world ? double(object->pos[2]) : 0.0};
    const int32_t scale = model->scale ? model->scale : modelscalefor(74);
    const int32_t axis[3] = {model->axisscale[0] ? model->axisscale[0] : 0x10000, 0x10000,
                             model->axisscale[2] ? model->axisscale[2] : 0x10000};
    Mat<double> m = modelmatrix<double>(origin, yawof(model->anim.heading, false), double((int64_t{scale} * 0x3555) >> 16), axis);
    if (joint == JOINT_CARRY)
        m = multiply(m, translation<double>(pose.carryoffset[0], pose.carryoffset[1], pose.carryoffset[2]));
    m = multiply(m, translation<double>(pose.root[0], pose.root[1], pose.root[2]));
    // The chain from the root down to the joint.
    const int32_t target = joint == JOINT_CARRY ? JOINT_RHAND : joint;
    int32_t chain[SKEL_JOINTS];
    int32_t n = 0;
    for (int32_t j = target; j >= 0 && n < int32_t(SKEL_JOINTS); j = pose.tree[j].parent) chain[n++] = j;
    Mat<double> rotation = identity<double>();
    for (int32_t k = n - 1; k >= 0; --k) {
        const SkelJoint& node = pose.tree[chain[k]];
        m = multiply(m, translation<double>(node.offset[0] / 65536.0, node.offset[1] / 65536.0, node.offset[2] / 65536.0));
        if (k > 0) {
            const Mat<double> r = jointrotation<double>(pose.angles[chain[k]]);
            m = multiply(m, r);
            rotation = multiply(rotation, r);
        }
    }
    for (int i = 0; i < 3; ++i) position[i] = int32_t(std::llround(std::clamp(m.m[4 * i + 3], -2147483648.0, 2147483647.0)));
    if (orientation) {
        if (joint == JOINT_CARRY) {
            for (int i = 0; i < 3; ++i) orientation[i] = pose.carryangles[i];
        } else {
            rotation = multiply(rotation, jointrotation<double>(pose.angles[target]));
            anglesof(rotation, orientation);
        }
    }
    return 1;
}

// ---- the draw ----

struct DrawContext {
    float camera[12];      // world to eye (the layout mapfloat reads: column-major 3 x 4)
    float focal, cx, cy;
};

[[gnu::always_inline]] inline void toeye(const DrawContext& d, const float in[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = in[0] * d.camera[i] + in[1] * d.camera[3 + i] + in[2] * d.camera[6 + i] + d.camera[9 + i];
}

// Screen x, y and 1/z of an eye point (z > 0).
[[gnu::always_inline]] inline void project(const DrawContext& d, const float e[3], float out[3]) {
    const float q = 1.0f / e[2];
    out[0] = d.cx + d.focal * e[0] * q;
    out[1] = d.cy + d.focal * e[1] * q;
    out[2] = q;
}

// A 3 x 4 transform by columns, the rows side by side in lanes 0-2: a point's three rows at once,
// each lane ((m0 x + m1 y) + m2 z) + m3 in floats, the row's sum in its written order.
struct Columns {
    __m128 c[4];
};
Columns columnsof(const Mat<float>& a) {
    Columns m;
    for (int k = 0; k < 4; ++k) m.c[k] = _mm_setr_ps(a.m[k], a.m[4 + k], a.m[8 + k], 0.0f);
    return m;
}
Columns columnsof(const DrawContext& d) {
    Columns m;
    for (int k = 0; k < 4; ++k) m.c[k] = _mm_setr_ps(d.camera[3 * k], d.camera[3 * k + 1], d.camera[3 * k + 2], 0.0f);
    return m;
}
[[gnu::always_inline]] inline __m128 transform(const Columns& m, __m128 x, __m128 y, __m128 z) {
    __m128 t = _mm_mul_ps(m.c[0], x);
    t = _mm_add_ps(t, _mm_mul_ps(m.c[1], y));
    t = _mm_add_ps(t, _mm_mul_ps(m.c[2], z));
    return _mm_add_ps(t, m.c[3]);
}
[[gnu::always_inline]] inline __m128 transform(const Columns& m, const float in[3]) {
    return transform(m, _mm_set1_ps(in[0]), _mm_set1_ps(in[1]), _mm_set1_ps(in[2]));
}
[[gnu::always_inline]] inline __m128 transform(const Columns& m, __m128 in) {
    return transform(m, _mm_shuffle_ps(in, in, 0x00), _mm_shuffle_ps(in, in, 0x55), _mm_shuffle_ps(in, in, 0xAA));
}
[[gnu::always_inline]] inline void store3(__m128 v, float out[3]) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
}

// The camera (world to eye) as a matrix.
Mat<float> cameramatrix(const DrawContext& d) {
    Mat<float> m;
    for (int i = 0; i < 3; ++i) {
        m.m[4 * i] = d.camera[i];
        m.m[4 * i + 1] = d.camera[3 + i];
        m.m[4 * i + 2] = d.camera[6 + i];
        m.m[4 * i + 3] = d.camera[9 + i];
    }
    return m;
}

uint8_t shadowsetting() { return USET_byte(128); }

// Skins the mesh on the pose: into the model-space array, or with `eye` (camera and placement)
// straight into the screen array, projected there. Normals stay in model space for the lighting.
void skin(PlayerModel* model, const ModelMesh* mesh, const Pose& pose, const DrawContext& d, const Mat<float>* eye) {
    // Joint frames in model space: before each joint's own rotation.
    Mat<float> stack[SKEL_JOINTS + 1];
    Mat<float> frames[SKEL_JOINTS];
    stack[0] = translation<float>(float(pose.root[0]), float(pose.root[1]), float(pose.root[2]));
    float blended[SKEL_JOINTS][3];
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j) {
        const SkelJoint& node = pose.tree[j];
        const uint32_t depth = std::min<uint32_t>(node.depth, SKEL_JOINTS - 1);
        frames[j] = multiply(stack[depth], translation<float>(node.offset[0] / 65536.0f, node.offset[1] / 65536.0f, node.offset[2] / 65536.0f));
        for (int i = 0; i < 3; ++i) blended[j][i] = float(pose.angles[j][i]) * float(2 * std::numbers::pi / 4096.0);
        stack[depth + 1] = multiply(frames[j], jointrotationf(blended[j]));
    }
    if (model->joints) std::memcpy(model->joints, frames, sizeof frames);
    float* out = eye ? model->screen.data : model->world.data;
    float* normals = model->normals.data;
    const float* in = mesh->positions.data;
    const float* nin = mesh->normals.data;
    if (!out || !normals || !in || !nin) return;
    int32_t joint = 0;
    Mat<float> current = frames[0];
    for (uint32_t c = 0; c < mesh->commandcount; ++c) {
        const SkinCommand& command = mesh->commands[c];
        const uint8_t op = command.code & 0xF0;
        if (op == SKIN_END) break;
        if (op == SKIN_SELECT) {
            joint = std::min<int32_t>(command.count, SKEL_JOINTS - 1);
            current = frames[joint];
        } else if (op == SKIN_BEND) {
            const float v = float(command.value) / float(MESH_FULLBEND);
            float angles[3];
            for (int i = 0; i < 3; ++i) angles[i] = mesh->restangles[joint][i] + (blended[joint][i] - mesh->restangles[joint][i]) * v;
            current = multiply(frames[joint], jointrotationf(angles));
        } else if (op == SKIN_TRANSFORM) {
            const uint32_t end = std::min<uint32_t>(uint32_t{command.value} + command.count, mesh->vertices);
            Mat<float> rotation = current;
            rotation.m[3] = rotation.m[7] = rotation.m[11] = 0;
            const Columns to = columnsof(eye ? multiply(*eye, current) : current), turn = columnsof(rotation);
            for (uint32_t v = command.value; v < end; ++v) {
                float e[3];
                store3(transform(to, in + 3 * v), e);
                store3(transform(turn, nin + 3 * v), normals + 3 * v);
                if (!eye || !(e[2] < 10.0f)) {
                    if (eye) project(d, e, out + 3 * v);
                    else std::memcpy(out + 3 * v, e, sizeof e);
                } else {
                    out[3 * v] = e[0];
                    out[3 * v + 1] = e[1];
                    out[3 * v + 2] = -1.0f;
                }
            }
        }
    }
}

// A group's texture rectangle in floats: u = x + width × s, v = (y + height) − height × t.
struct Mapping {
    bool on;
    float x, width, bottom, height;
};
Mapping mappingof(const TexRect* texture) {
    if (!texture) return Mapping{false, 0, 0, 0, 0};
    return Mapping{true, float(texture->x), float(texture->width), float(texture->y + texture->height), float(texture->height)};
}

// A screen triangle facing away (or edge on), or colouring no pixel centre.
bool drawsnothing(const float* const p[3]) {
    const float cross = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
    return !(cross < 0.0f) || trianglemissespixels(p[0], p[1], p[2]);
}

void emit(const float* screen, const uint32_t* colours, const MeshTriangle& t, const Mapping& texture, uint32_t colourword) {
    const float* p[3] = {screen + 3 * t.v[0], screen + 3 * t.v[1], screen + 3 * t.v[2]};
    for (const float* v : p)
        if (v[2] <= 0.0f) return;
    if (drawsnothing(p)) return;
    begindraw(PRIM_TRIANGLE);
    if (!vertexptr) return;
    for (int k = 0; k < 3; ++k) {
        float u = 0, v = 0;
        if (texture.on) {
            u = texture.x + texture.width * t.uv[k][0];
            v = texture.bottom - texture.height * t.uv[k][1];
        }
        const uint32_t colour = colourword ? colourword : colours[t.v[k]];
        vertexptr[k] = RenderVertex{p[k][0], p[k][1], p[k][2], colour, u, v, p[k][2]};
    }
    commitdraw();
}

void drawshadow(ObjRecord* object, PlayerModel* model, const ModelMesh* mesh, const DrawContext& d, const Mat<float>& place,
                int32_t yaw) {
    if (!mesh->shadowcount || !mesh->shadowmap || !model->shadow || (object->flags & (0x8 | 0x80))) return;
    const EnvLight* env = ENV_get();
    const int32_t angle = shadowangle(yaw, FIX_atan2(env->lightcos, env->lightsin));
    const float lc = cosine<float>(angle), ls = sine<float>(angle), slope = float(env->lightword) / 65536.0f;
    const float scale = float(model->scale ? model->scale : 0x10000) / 65536.0f;
    // The skinned vertices carry the root offset, so the ground lies at model y = -(the object's
    // height above it); the shadow is flattened onto that plane, each vertex carried along the light
    // by its height over it.
    const float ground = -float(object->pos[2]) / 65536.0f * FIELDTOVIEW / scale;
    const Columns toworld = columnsof(place), tocamera = columnsof(d);
    for (uint32_t i = 0; i < mesh->shadowvertices; ++i) {
        const float* v = model->world.data + 3 * mesh->shadowmap[i];
        const float length = std::max(0.0f, v[1] - ground) * slope;
        const float flat[3] = {v[0] + length * lc, ground, v[2] + length * ls};
        float e[3];
        store3(transform(tocamera, transform(toworld, flat)), e);
        float* s = model->shadow + 3 * i;
        if (e[2] < 10.0f) {
            s[0] = s[1] = 0;
            s[2] = -1.0f;
        } else {
            project(d, e, s);
        }
    }
    // Only the triangles that colour a pixel are passed on: a far figure's flattened body is mostly
    // slivers between pixel centres, a third of them. Of a closed body flattened along the light, the
    // faces turned to the light cover the whole shadow once, as the faces turned away cover it again:
    // those are left out (the shadow is one colour at one depth, written once a pixel).
    static std::vector<uint16_t> kept;
    kept.clear();
    for (uint32_t t = 0; t < mesh->shadowcount; ++t) {
        const uint16_t* tri = mesh->shadowtriangles + 3 * t;
        if (tri[0] < mesh->shadowvertices && tri[1] < mesh->shadowvertices && tri[2] < mesh->shadowvertices) {
            const float* p[3] = {model->shadow + 3 * tri[0], model->shadow + 3 * tri[1], model->shadow + 3 * tri[2]};
            if (drawsnothing(p)) continue;
        }
        kept.insert(kept.end(), tri, tri + 3);
    }
    uint32_t flags = currentview ? currentview->flags : 0;
    FlatShadowMesh flatmesh{kept.data(), uint32_t(kept.size() / 3), mesh->shadowvertices};
    drawmodelflat(&flags, flatmesh, model->shadow);
}

void footstep(ObjRecord* object, PlayerModel* model, int32_t yaw);
void breathstep(ObjRecord* object, PlayerModel* model, bool drawn);

// The work arrays of a model for n vertices: made when the model was created before the meshes it
// now draws were loaded. False when the memory cannot be had (nothing is drawn).
bool fitarrays(PlayerModel* model, uint32_t n) {
    if (model->arraysize >= n && model->world.data && model->screen.data && model->normals.data && model->colours && model->shadow)
        return true;
    for (VertexArray* array : {&model->world, &model->screen, &model->normals}) {
        freearray(array);
        initarray(array, 0, n);
        if (!array->data) return false;
    }
    for (void** block : {reinterpret_cast<void**>(&model->colours), reinterpret_cast<void**>(&model->shadow)}) {
        if (*block) MEM_free(0, *block);
        *block = nullptr;
    }
    model->colours = static_cast<uint32_t*>(MEM_alloc(0, 4 * n));
    model->shadow = static_cast<float*>(MEM_alloc(0, 12 * n));
    model->cacheflags = 0;
    model->arraysize = model->colours && model->shadow ? n : 0;
    return model->arraysize != 0;
}

void drawmodel(ObjRecord* object) {
    PlayerModel* model = modelof(object);
    if (!model || !teamtexturesready()) return;
    const bool mirrored = currentview && (currentview->flags & VIEW_MIRRORED);
    DrawContext d{};
    pushmatrix();
    matrixtofloat();
    getmatrix(d.camera);
    popmatrix();
    d.focal = currentview ? float(currentview->focal) : 1.0f;
    d.cx = currentview ? currentview->width * 0.5f : 0.0f;
    d.cy = currentview ? currentview->height * 0.5f : 0.0f;
    const float width = currentview ? float(currentview->width) : 640.0f, height = currentview ? float(currentview->height) : 480.0f;
    float world[3];
    for (int i = 0; i < 3; ++i) world[i] = float(object->pos[i]) / 65536.0f * FIELDTOVIEW;
    if (mirrored) {
        world[0] = -world[0];
        world[1] = -world[1];
    }
    const int32_t yaw = yawof(model->anim.heading, mirrored);
    // Level of detail from the raised centre's distance.
    const float centre[3] = {world[0], world[1], world[2] + 115.2f};
    toeye(d, centre, model->viewcentre);
    const float* e = model->viewcentre;
    int32_t level = -1;
    if (e[2] > 96.0f) {
        const double distance2 = double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2];
        level = fixedlevel >= 0 ? fixedlevel : choosemodellevel(model->side, uint32_t(std::min(distance2, 4294967295.0)));
    }
    model->culled = level < 0;
    if (level < 0) {
        breathstep(object, model, false);
        return;
    }
    model->level = uint8_t(level);
    const ModelMesh* mesh = teammesh(model->side, model->build, level);
    model->mesh = mesh;
    if (!mesh || !fitarrays(model, mesh->vertices)) return;
    // The box round the figure against the screen: culled when its corners in front of the eye all
    // lie past one edge (a near figure whose corners lie past opposite edges spans the screen).
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; ++k) {
        const float corner[3] = {world[0] + ((k & 1) ? 76.8f : -76.8f), world[1] + ((k & 2) ? 57.6f : -57.6f), world[2] + 96.0f + ((k & 4) ? 96.0f : -96.0f)};
        float ce[3], s[3];
        toeye(d, corner, ce);
        if (ce[2] <= 1.0f) continue;
        project(d, ce, s);
        x0 = std::min(x0, s[0]);
        y0 = std::min(y0, s[1]);
        x1 = std::max(x1, s[0]);
        y1 = std::max(y1, s[1]);
    }
    if (x1 < -1 || x0 > width + 1 || y1 < -1 || y0 > height + 1) {
        model->culled = 1;
        return;
    }
    setclipbox(std::max(x0, -1.0f), std::max(y0, -1.0f), std::min(x1, width + 1), std::min(y1, height + 1));
    Pose pose = makepose(&model->anim, false);
    if (!pose.valid) return;
    // The head turned toward what the figure looks at.
    int16_t head[3] = {int16_t(pose.angles[JOINT_HEAD][0]), int16_t(pose.angles[JOINT_HEAD][1]), int16_t(pose.angles[JOINT_HEAD][2])};
    updatelookats(object, model->lookats, head);
    for (int i = 0; i < 3; ++i) pose.angles[JOINT_HEAD][i] = head[i] & 0xFFF;
    // The part mask of the mesh's first variant record.
    model->partmask = modelpartmask(mesh->variant[0], mesh->variant[1], mesh->variantcount > 0, model->highlight, CODE_isactive(HIDDENCODE));
    // The pose cache: skin again only when the pose changed.
    const bool same = pose.frames[0] == model->lastframes[0] && pose.frames[1] == model->lastframes[1] && pose.weight == model->lastweight &&
                      model->anim.heading == model->lastfacing && level == model->lastlevel && model->anim.switchword == 0 &&
                      !model->lookats;   // a turning head poses anew every frame
    if (!same) {
        model->lastframes[0] = pose.frames[0];
        model->lastframes[1] = pose.frames[1];
        model->lastweight = pose.weight;
        model->lastfacing = model->anim.heading;
        model->lastlevel = uint8_t(level);
        model->cacheflags &= ~1u;
    }
    model->cacheflags &= ~2u;
    const float scale = float(model->scale ? model->scale : modelscalefor(74)) / 65536.0f;
    const int32_t axis[3] = {model->axisscale[0] ? model->axisscale[0] : 0x10000, 0x10000, model->axisscale[2] ? model->axisscale[2] : 0x10000};
    const Mat<float> place = modelmatrix<float>(world, yaw, scale, axis);
    float* screen = model->screen.data;
    const float* skinned = model->world.data;
    uint32_t* colours = model->colours;
    if (!screen || !skinned || !colours) return;
    // Skin in model space when the pose holds (the next frames only project it again) or the shadow
    // needs it; a pose seen for the first time goes straight to the screen in one pass. A held pose
    // already skinned is not skinned again for the shadow: the same pose gives the same vertices.
    // A skin of another mesh (a build copied from another figure at the same level) is no skin.
    if (model->skinned != mesh) model->cacheflags &= ~1u;
    const bool shadows = shadowsetting() != 0;
    const bool held = same && (model->cacheflags & 1u);
    if ((same && !(model->cacheflags & 1u)) || (shadows && !held)) {
        skin(model, mesh, pose, d, nullptr);
        model->cacheflags |= 1u;
        model->skinned = mesh;
    } else if (!(model->cacheflags & 1u)) {
        const Mat<float> eye = multiply(cameramatrix(d), place);
        skin(model, mesh, pose, d, &eye);
        model->cacheflags |= 2u;
    }
    if (!(model->cacheflags & 2u)) {
        const Columns toworld = columnsof(place), tocamera = columnsof(d);
        for (uint32_t v = 0; v < mesh->vertices; ++v) {
            float ev[3];
            store3(transform(tocamera, transform(toworld, skinned + 3 * v)), ev);
            if (ev[2] < 10.0f) screen[3 * v + 2] = -1.0f;
            else project(d, ev, screen + 3 * v);
        }
        model->cacheflags |= 2u;
    }
    const float dirt = std::clamp(model->shade, 0.0f, 1.0f) * 0.4f;
    const bool lit = !(model->flags & 2);
    const float* normals = model->normals.data;
    for (uint32_t v = 0; v < mesh->vertices; ++v) {
        uint32_t grey = 255;
        if (lit) {
            // Clamped to 225..255, then rounded half away from zero (the same as clamping the rounded
            // value): there the sum with 0.5 is exact and truncation rounds. A NaN gives 225.
            const float level = 225.0f + 150.0f * normals[3 * v + 2];
            grey = uint32_t((level > 225.0f ? (level < 255.0f ? level : 255.0f) : 225.0f) + 0.5f);
        }
        const uint32_t r = uint32_t(grey * (1 - dirt) + 96 * dirt), g = uint32_t(grey * (1 - dirt) + 72 * dirt),
                       b = uint32_t(grey * (1 - dirt) + 48 * dirt);
        colours[v] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    setrenderstate(RS_ADDRESSU, 1);
    setrenderstate(RS_ADDRESSV, 1);
    setrenderstate(RS_FILTER, 1);
    setrenderstate(RS_ALPHATEST, 1);   // the uniform art is opaque: its palettes carry no alpha
    for (uint32_t g = 0; g < mesh->groupcount && g < 64; ++g) {
        if (!(model->partmask >> g & 1)) continue;
        const RenderGroup& group = mesh->groups[g];
        const TexRect* texture = group.slot >= 0 && group.slot < SLOTS ? model->slots[group.slot] : nullptr;
        setrenderstate(RS_TEXTURE, texture ? texture->page : 0xFFFFFFFFu);
        setrenderstate(RS_COLOUROP, texture ? 1 : 0);   // a group without its texture in the lit colour
        const Mapping mapping = mappingof(texture);
        for (uint32_t t = group.first; t < group.first + group.count && t < mesh->trianglecount; ++t)
            emit(screen, colours, mesh->triangles[t], mapping, model->colour);
    }
    if (shadows) drawshadow(object, model, mesh, d, place, yaw);
    breathstep(object, model, true);
    for (ParticleSet* set : model->dust)
        if (set && set->starttime > 0) {
            updateparticles(set, float(clockframes) / 60.0f);
            if (!set->visiblecount) set->starttime = -1.0f;
        }
}

}  // namespace

void modeldrawcallback(ObjRecord* object) {
    if (clockframes != lastframe) {
        lastframe = clockframes;
        flatshadowdepth = 0x3FFA0000;
    }
    PlayerModel* model = modelof(object);
    if (model && object->owner) footstep(object, model, yawof(model->anim.heading, false));
    drawmodel(object);
}

namespace {

constexpr int32_t HEADJOINT = 16;
constexpr int32_t MOUTHREACH = 0x40000, BREATHPUSH = 64;
constexpr int32_t COLDEST = 38;

// The mouth: a little ahead of the head along the facing, breathing out along it.
void mouth(ObjRecord* object, const PlayerModel* model, int32_t position[3], int16_t direction[3]) {
    int32_t angles[3];
    getjointpos(object, HEADJOINT, position, angles);
    int32_t ahead[2], push[2];
    PHYS_polartovec(model->anim.heading & 0xFFF, ahead, MOUTHREACH);
    PHYS_polartovec(model->anim.heading & 0xFFF, push, BREATHPUSH);
    position[0] += ahead[0];
    position[1] += ahead[1];
    direction[0] = int16_t(push[0]);
    direction[1] = int16_t(push[1]);
    direction[2] = 0;
}

// Breath in the cold: the live puff follows the mouth and is drawn; a new one may start after a
// completed draw of a figure standing nearly still. Cosmetic draws only (stream 2).
void breathstep(ObjRecord* object, PlayerModel* model, bool drawn) {
    if (model->breathcountdown > 0) model->breathcountdown--;
    auto* puff = static_cast<BreathPuff*>(model->breathpuff);
    if (puff) {
        int32_t position[3];
        int16_t direction[3];
        mouth(object, model, position, direction);
        if (!stepbreath(puff, position, direction, model->anim.heading & 0xFFF)) {
            endbreath(puff);
            model->breathpuff = nullptr;
        } else if (effectslive == 1 && currentview) {
            drawbreath(puff, currentview->table, object);
        }
        return;
    }
    const int32_t temperature = envconditions.temperature;
    if (temperature > COLDEST || !drawn || model->breathcountdown != 0) return;
    const int64_t vx = object->vel[0], vy = object->vel[1];
    if (vx * vx + vy * vy >= (int64_t(1) << 32)) return;
    BreathStart start{{0, 0, 0x500000}, {32, 0, 0}, 0, 10, 2, 128, 223, 210};
    mouth(object, model, start.pos, start.dir);
    start.facing = int16_t(model->anim.heading & 0xFFF);
    start.alpha = BREATH_density(temperature);
    model->breathpuff = startbreath(&start);
    model->breathcountdown = 70 + int32_t(RAND_range(2, 20, RAND_HERE));
}

void emitdust(ObjRecord* object, PlayerModel* model, int foot, const int32_t offset[3]) {
    ParticleSet* set = model->dust[foot];
    if (!set) return;
    set->starttime = float(clockframes) / 60.0f;
    set->laststep = -1.0f;
    for (int i = 0; i < 3; ++i) set->position[i] = (float(object->pos[i]) + float(offset[i])) / 65536.0f * FIELDTOVIEW;
    float* velocity = set->velocity.data;
    if (!velocity) return;
    for (uint32_t p = 0; p < set->count; ++p) {
        int32_t vx, vy;
        do {
            vx = int32_t(RAND_range(2, 20, RAND_HERE)) - 10;
            vy = int32_t(RAND_range(2, 20, RAND_HERE)) - 10;
        } while (vx == 0 || vy == 0);
        velocity[3 * p] = float(vx);
        velocity[3 * p + 1] = float(vy);
        velocity[3 * p + 2] = float(RAND_range(2, 10, RAND_HERE) + 10);
    }
}

void footstep(ObjRecord* object, PlayerModel* model, int32_t yaw) {
    const auto* player = static_cast<const PlayerRec*>(object->owner);
    uint8_t wetness = 0;
    ENV_getbyte(&wetness);
    const bool dust = wetness >= 6 && !REPLAY_isplaying() && (std::abs(object->vel[0]) > DUSTSPEED || std::abs(object->vel[1]) > DUSTSPEED);
    const int32_t device = player->controller & 0x3F;
    const bool force = (player->controller & 0x40) && INPUT_hasforce(device);
    if (!dust && !force) return;
    const int32_t feet[2] = {JOINT_FOOTA, JOINT_FOOTB};
    for (int foot = 0; foot < 2; ++foot) {
        int32_t at[3];
        getjointworldpos(object, feet[foot], at);
        const int32_t height = at[2];
        if (height > FOOTRAISED) model->raised[foot] = 1;
        if (height < model->footheight[foot] && model->raised[foot] && model->toggle == foot) {
            model->toggle = uint8_t(1 - foot);
            model->raised[foot] = 0;
            if (model->footheight[foot] < FOOTSTRIKE) {
                const int32_t angle = foot == 0 ? yaw + 512 : yaw - 2560;
                if (force) FF_playstep(device, float(angle * 2 * std::numbers::pi / 4096.0), 1.0f);
                if (dust) emitdust(object, model, foot, at);
                if (ENV_weather == WEATHER_RAINY || ENV_weather == WEATHER_SNOWY)
                    addgroundmark(float(object->pos[0] + at[0]) / 65536.0f * FIELDTOVIEW,
                                  float(object->pos[1] + at[1]) / 65536.0f * FIELDTOVIEW, yaw);
            }
        }
        model->footheight[foot] = height;
    }
}

}  // namespace

// ---- pieces ----

const uint32_t* modelleveltable(int32_t side) { return levels[std::clamp(side, 0, 3)]; }

bool trianglemissespixels(const float* a, const float* b, const float* c) {
    // The rasterizer rounds corners to the nearest 1/16 pixel: a box widened by 1/16 holds every
    // snapped corner. Whatever clipping makes of the triangle stays inside the box. Far off corners
    // (and NaNs, which fail every comparison) are left to the rasterizer.
    // x and y side by side: the box's ends in floats (exact in double), then in double
    // floor(hi + 1/16 − 1/2) < −floor(1/2 + 1/16 − lo) when no centre k + 0.5 lies within
    // [lo − 1/16, hi + 1/16]; the bounds keep every value within 32 bits.
    constexpr float FAR = 1 << 30;
    auto pair = [](const float* v) {
        double d;
        std::memcpy(&d, v, 8);
        return _mm_castpd_ps(_mm_set_sd(d));
    };
    const __m128 pa = pair(a), pb = pair(b), pc = pair(c);
    const __m128 far = _mm_set1_ps(FAR), nearfar = _mm_set1_ps(-FAR);
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_and_ps(_mm_cmplt_ps(pa, far), _mm_cmpgt_ps(pa, nearfar)),
                                                _mm_and_ps(_mm_cmplt_ps(pb, far), _mm_cmpgt_ps(pb, nearfar))),
                                     _mm_and_ps(_mm_cmplt_ps(pc, far), _mm_cmpgt_ps(pc, nearfar)));
    if ((_mm_movemask_ps(inside) & 3) != 3) return false;
    const __m128d lo = _mm_cvtps_pd(_mm_min_ps(_mm_min_ps(pa, pb), pc));
    const __m128d hi = _mm_cvtps_pd(_mm_max_ps(_mm_max_ps(pa, pb), pc));
    constexpr double SNAP = 1.0 / 16;
    const __m128d up = _mm_sub_pd(_mm_add_pd(hi, _mm_set1_pd(SNAP)), _mm_set1_pd(0.5));
    const __m128d down = _mm_sub_pd(_mm_set1_pd(0.5 + SNAP), lo);
    // Two floors in lanes 0 and 1: truncated, and one down where that rose (the compare's 64-bit
    // masks packed to 32 bits).
    auto floors = [](__m128d v) {
        const __m128i t = _mm_cvttpd_epi32(v);
        const __m128i rose = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(v, _mm_cvtepi32_pd(t))), _MM_SHUFFLE(3, 3, 2, 0));
        return _mm_add_epi32(t, rose);
    };
    // Each floor lies within ±(2^30 − 63): their sum has the sign of the comparison.
    const __m128i sum = _mm_add_epi32(floors(up), floors(down));
    return (_mm_movemask_ps(_mm_castsi128_ps(sum)) & 3) != 0;
}

int32_t choosemodellevel(int32_t side, uint32_t distance2) {
    const uint32_t* row = levels[std::clamp(side, 0, 3)];
    for (int32_t level = 0; level < 6; ++level)
        if (row[level] < distance2) return level;
    return -1;
}

int32_t modelbuildfor(int32_t side, uint16_t teamid, uint8_t position) {
    if (side >= 2) return 0;
    if (teamid >= 179 && teamid <= 189) return side + 3;
    const int32_t code = position & 0x3F;
    if (code == 3 || (code >= 17 && code <= 22)) return 0;
    if (code >= 5 && code <= 12) return 2;
    return 1;
}

int32_t modelscalefor(int32_t height) { return int32_t((int64_t{3} * (height - 78) + 235) * 0x26666 >> 16); }
int32_t modelaxisscalefor(int32_t weight) { return (weight - 55) * 128 + 0x10000; }

int32_t blendangle(int32_t a, int32_t b, int32_t w) { return blendturn(a, b, w, 4096); }

int32_t blendroot(int32_t a, int32_t b, int32_t w) { return int32_t((int64_t{b - a} * w + int64_t{a} * 4096) >> 12); }

uint64_t modelpartmask(uint64_t maska, uint64_t maskb, bool hasvariant, int32_t highlight, bool hidden) {
    uint64_t mask = hidden ? 0 : ~uint64_t{0};
    if (!hasvariant) return mask;
    return highlight ? (mask | maskb) & ~maska : (mask | maska) & ~maskb;
}

PlayerModelView modelview(ObjRecord* object) {
    PlayerModelView view{};
    if (const PlayerModel* m = modelof(object)) {
        view = PlayerModelView{m->side, m->tone, m->build, m->jersey, m->highlight, m->level, m->culled, m->scale,
                               {m->axisscale[0], m->axisscale[1], m->axisscale[2]}, m->shade, m->cacheflags};
    }
    return view;
}

uint32_t playermodeldatasize() { return sizeof(PlayerModel); }

// ---- the interfaces ----

void getjointpos(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3]) {
    jointquery(body, joint, position, orientation, true);
}

void getjointworldpos(ObjRecord* model, int32_t joint, int32_t position[3]) { jointquery(model, joint, position, nullptr, false); }

void getposeroot(ObjRecord* object, bool net, int32_t root[3]) {
    const PlayerModel* model = modelof(object);
    const Pose pose = model ? makepose(&model->anim, net) : Pose{};
    for (int i = 0; i < 3; ++i) root[i] = pose.root[i];
}

int32_t findjoint(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3], bool world) {
    return jointquery(body, joint, position, orientation, world);
}

void setmodeltint(ObjRecord* object, int32_t tint) {
    if (PlayerModel* model = modelof(object)) model->shade = std::clamp(float(tint) / 65536.0f, 0.0f, 1.0f);
}

void copymodellook(ObjRecord* target, ObjRecord* source) {
    PlayerModel* to = modelof(target);
    const PlayerModel* from = modelof(source);
    if (!to || !from) return;
    to->highlight = from->highlight;
    to->build = from->build;
    to->scale = from->scale;
    std::memcpy(to->axisscale, from->axisscale, sizeof to->axisscale);
    to->tone = from->tone;
    to->side = from->side;
    to->jersey = from->jersey;
    to->level = from->level;
    to->shade = from->shade;
    std::memcpy(to->slots, from->slots, sizeof to->slots);
    const int32_t own = from->side >= 2 ? 0 : 6;
    if (from->owntexture) to->slots[own] = from->owntexture;
    if (to->owntexture && !(to->flags & 1)) freetexture(to->owntexture);
    to->owntexture = nullptr;
}

int32_t modelnetcompare(const void* a, const void* b) {
    const auto* x = static_cast<const PlayerModel*>(a);
    const auto* y = static_cast<const PlayerModel*>(b);
    int32_t differ = (x->scale != y->scale) + (x->spare != y->spare) + (x->jersey != y->jersey) + (x->side != y->side) +
                     (x->tone != y->tone) + (x->compared != y->compared) + (x->breathcountdown != y->breathcountdown) +
                     (x->shade != y->shade) + (x->build != y->build);
    return differ;
}

void createmodel(ObjRecord* object, const void* argument) {
    auto* model = static_cast<PlayerModel*>(object->data);
    std::memset(static_cast<void*>(model), 0, sizeof(PlayerModel));
    if (argument) {
        struct Descriptor {
            int32_t position[3];
            uint8_t flags;
        };
        Descriptor descriptor;
        std::memcpy(&descriptor, argument, sizeof descriptor);
        for (int i = 0; i < 3; ++i) object->pos[i] = descriptor.position[i];
        model->flags = descriptor.flags;
    }
    model->compared = -1;
    model->scaleword = ANIMST_SCALEONE;
    model->scale = modelscalefor(74);
    model->axisscale[0] = model->axisscale[1] = model->axisscale[2] = 0x10000;
    ANIMST_reset(object);
    clearlookats(&model->lookats);
    const uint32_t count = std::max<uint32_t>(teammaxvertices(), 1);
    initarray(&model->world, 0, count);
    initarray(&model->screen, 0, count);
    initarray(&model->normals, 0, count);
    model->joints = static_cast<float*>(MEM_alloc(0, SKEL_JOINTS * 12 * sizeof(float)));
    model->colours = static_cast<uint32_t*>(MEM_alloc(0, 4 * count));
    model->shadow = static_cast<float*>(MEM_alloc(0, 12 * count));
    model->arraysize = model->colours && model->shadow && model->world.data && model->screen.data && model->normals.data ? count : 0;
    uint8_t wetness = 0;
    ENV_getbyte(&wetness);
    if (wetness)
        for (ParticleSet*& set : model->dust) set = createparticles(16, 0x3F800000, 0);
}

void freemodel(ObjRecord* object) {
    PlayerModel* model = modelof(object);
    if (!model) return;
    if (model->owntexture && !(model->flags & 1)) freetexture(model->owntexture);
    model->owntexture = nullptr;
    endbreath(static_cast<BreathPuff*>(model->breathpuff));
    model->breathpuff = nullptr;
    for (ParticleSet*& set : model->dust) {
        freeparticles(set);
        set = nullptr;
    }
    for (void** block : {reinterpret_cast<void**>(&model->joints), reinterpret_cast<void**>(&model->colours),
                         reinterpret_cast<void**>(&model->shadow)}) {
        if (*block) MEM_free(0, *block);
        *block = nullptr;
    }
    freearray(&model->world);
    freearray(&model->screen);
    freearray(&model->normals);
}

int32_t modeldrawhook(ObjRecord* object, void* context) {
    if (!context) return 0;
    if (object->flags & 1) adddraw(static_cast<OrderTable*>(context), modeldrawcallback, object, 23);
    else if (object->flags & 8) adddraw(static_cast<OrderTable*>(context), modeldrawcallback, object, 20);
    return 0;
}

void setmodelbuild(ObjRecord* object, int32_t height, int32_t weight) {
    PlayerModel* model = modelof(object);
    if (!model) return;
    model->scale = modelscalefor(height);
    model->axisscale[1] = 0x10000;
    model->axisscale[0] = model->axisscale[2] = modelaxisscalefor(weight);
}

void setmodeluniform(ObjRecord* object, const ModelDescription& dress) {
    PlayerModel* model = modelof(object);
    if (!model) return;
    ANIMST_settable(object, dress.side >= 2 ? ANIMTABLE_OFFICIAL : ANIMTABLE_PLAYER);
    const int32_t side = std::min<int32_t>(dress.side, 3);
    model->side = uint8_t(side);
    model->tone = uint8_t(side >= 2 ? dress.appearance % 2 : dress.appearance % 3);
    for (int32_t i = 0; i < SLOTS; ++i) model->slots[i] = i < int32_t(TEAMIMAGES) ? teamslottexture(side, i, model->tone) : nullptr;
    const TeamRecord* team = side < 2 ? TEAM_data(side) : nullptr;
    const uint16_t teamid = team ? team->header.teamid : 0;
    model->build = modelbuildfor(side, teamid, dress.position);
    setmodelbuild(object, side >= 2 ? 72 : dress.height, side >= 2 ? 55 : dress.weight);
    model->jersey = dress.jersey;
    if (model->owntexture && !(model->flags & 1)) freetexture(model->owntexture);
    model->flags &= uint8_t(~1u);
    model->owntexture = maketeamowntexture(side, teamid, dress.jersey, dress.name);
    model->slots[side >= 2 ? 0 : 6] = model->owntexture;
    model->shade = std::min(1.0f, float(dress.state) / 255.0f);
    model->cacheflags = 0;
}

void setmodelhighlight(ObjRecord* object, int32_t on) {
    if (PlayerModel* model = modelof(object)) model->highlight = on ? 0 : 1;
}

int32_t ismodelculled(ObjRecord* object) {
    const PlayerModel* model = modelof(object);
    return model ? model->culled : 1;
}

void setmodeldetaillevel(int32_t level) {
    std::memcpy(levels, DEFAULTLEVELS, sizeof levels);
    detail = level;
    // A zeroed entry is always taken: teams never past level 2, 3 or 4 at details 0, 1, 2 (and never
    // culled for nearness); officials never past level 4 at details 0 and 1.
    if (level >= 0 && level <= 2)
        for (int side = 0; side < 2; ++side) levels[side][level + 2] = 0;
    if (level >= 0 && level <= 1)
        for (int side = 2; side < 4; ++side) levels[side][4] = 0;
}

void setmodelpause(int32_t live) { effectslive = live; }
void settexturereload() { lastframe = -1; }

// A point of the figure's model space (x 4096; x to its left, y up, z ahead, as the meshes are made)
// in world space: scaled by the animation scale word, turned by the drawing's yaw about y, a quarter
// turn about x, moved by the position. The yaw is -facing - 2048, so its sine is the facing's and
// its cosine the negated cosine. In a lockstep game of differing builds the point is the figure's
// own position: root motion does not move it there.
void attachtomodel(ObjRecord* object, int32_t point[3]) {
    PlayerModel* model = modelof(object);
    if (!model) return;
    if (NET_isstate(6)) {
        for (int i = 0; i < 3; ++i) point[i] = object->pos[i];
        return;
    }
    int64_t local[3];
    for (int i = 0; i < 3; ++i) local[i] = int64_t{point[i]} * model->scaleword / ANIMST_SCALEONE;
    const int64_t s = FIX_sin(model->anim.heading), c = -int64_t{FIX_cos(model->anim.heading)};
    const int64_t yawed[3] = {(c * local[0] + s * local[2]) / FIX_ONE, local[1], (c * local[2] - s * local[0]) / FIX_ONE};
    const int64_t world[3] = {yawed[0], -yawed[2], yawed[1]};
    for (int i = 0; i < 3; ++i) point[i] = int32_t(uint32_t(object->pos[i]) + uint32_t(int32_t(world[i])));
}

void posemodel(ObjRecord* object, ObjRecord* player, const int32_t position[3], const int16_t angles[3]) {
    if (!object || object->type != MODEL_OBJTYPE || !object->data) return;
    auto* instance = static_cast<ModelInstance*>(object->data);
    for (int i = 0; i < 3; ++i) {
        instance->rotation[i] = float(angles[i] * 2.0 * std::numbers::pi / 4096.0);
        instance->position[i] = float(position[i]);
    }
    const PlayerModel* model = modelof(player);
    const int32_t facing = model ? model->anim.heading : 0;
    instance->heading = float(((-facing - 2048) & 0xFFF) * 2.0 * std::numbers::pi / 4096.0);
    instance->flags |= MODEL_POSED;
}

void clearmodelflag(ObjRecord* object) {
    if (object && object->type == MODEL_OBJTYPE && object->data) static_cast<ModelInstance*>(object->data)->flags &= ~MODEL_POSED;
}

LookAt** modellookats(ObjRecord* object) {
    PlayerModel* model = modelof(object);
    return model ? &model->lookats : nullptr;
}
