// Replay playback: the decoder that turns a replay playclock into a pair of recorded frames and the
// figures' poses between them, and the three ways a recording is shown again (the automatic slow
// replay, the highlight replay and the interactive replay screen). Playback freezes the live game:
// everything it moves is saved before and put back after, and it draws only random stream 4.
#include "presentation/replay.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/putplayer.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/fieldmarks.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/matchinput.h"
#include "match/matchtypes.h"
#include "match/officials.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/helmet.h"
#include "presentation/lookat.h"
#include "presentation/reports.h"
#include "presentation/sideline.h"
#include "render/imageobjects.h"
#include "render/lookat.h"
#include "render/matchdisplay.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/sprite.h"
#include "scene/fieldgoalnet.h"
#include "scene/labels.h"
#include "ui/pointer.h"
#include "scene/playermodels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

constexpr int32_t RYARD = 1 << 20;
constexpr int32_t KIND_AUTOMATIC = 19;
constexpr int32_t KIND_FIELDGOAL = 47;
constexpr uint32_t REPLAYRAND = 4;
constexpr int32_t HOLD_TICKS = 60;
constexpr int32_t PAUSE_TICKS = 3;
constexpr uint32_t BUTTON_EXIT = 0x80000;
constexpr uint32_t HIGHLIGHT_EXITMASK = 0xF0080000;
constexpr uint32_t REPLAY_DEMOEXIT = 0xFFFFC003;
constexpr int32_t CURSOR_FREEZE = 20;
constexpr int16_t CAMMODE_REPLAYCAM = 13;
constexpr int16_t CAMMODE_FIELDGOALCAM = 14;
constexpr int32_t FIELDGOAL_CAMHEIGHT = 5 * RYARD;
constexpr int32_t FIELDGOAL_FOLLOWX = 3 * RYARD;
constexpr int32_t FIELDGOAL_FOLLOWDIV = 4;
constexpr int32_t FIELDGOAL_AIMDIV = 6;
constexpr int32_t FIELDGOAL_PITCHFLOOR = 1100;
// The replay view's side-2 figures (the chain crew) and the sideline marker, x across the field.
constexpr int32_t SIDE2_POLEX = 26 * RYARD + 3 * RYARD / 4;
constexpr int32_t SIDE2_DOWNX = int32_t(0xFE61999A);           // about -25.9 yards
constexpr int32_t SIDELINEMARKER_X = -(25 * RYARD + 3 * RYARD / 10);
constexpr int32_t TARGET_PICTURE = 289;                         // the small landing ring
constexpr int32_t CURSOR_PICK = 6 * RYARD / 16;
constexpr int32_t CURSOR_FIRSTSTEP = RYARD / 2;
constexpr int32_t CURSOR_MAXX = 25 * RYARD, CURSOR_MAXY = 60 * RYARD;
constexpr int32_t POINTERMODE_HIGHLIGHT = 0, POINTERMODE_SCREEN = 13;

// ---- decoding helpers ----

int32_t sext(uint32_t v, int bits) { return int32_t(v << (32 - bits)) >> (32 - bits); }
uint32_t framepos(uint32_t d) { return REPLAYOFF_FRAMES + REPLAY_FRAMESIZE * d; }
uint32_t nextframe(uint32_t d) { return (d + 1) % REPLAY_FRAMES; }
uint32_t prevframe(uint32_t d) { return (d + REPLAY_FRAMES - 1) % REPLAY_FRAMES; }
uint32_t startof(const uint8_t* buf) { return replay_get16(buf, REPLAYHDR_START); }
uint32_t writeof(const uint8_t* buf) { return replay_get16(buf, REPLAYHDR_WRITE); }
int32_t baseof(const uint8_t* buf) { return int32_t(replay_get32(buf, REPLAYHDR_BASETICK)); }

uint32_t animvalue(uint32_t word16) { return (word16 & 0x3FF) | ((word16 >> 11) & 0x1F) << 16; }

// The animation value and idle flag body i has in frame d (every frame holds them).
void animat(const uint8_t* buf, uint32_t d, int i, uint32_t* value, bool* idle)
{
    if (replay_iskey(d)) {
        const uint16_t w = replay_get16(buf, REPLAYOFF_KEYS + REPLAY_BLOCKSIZE * (d / 8) + 8 * uint32_t(i) + 4);
        *value = animvalue(w);
        *idle = (w >> 10) & 1;
        return;
    }
    const uint32_t at = REPLAYOFF_DELTAS + REPLAY_BLOCKSIZE * replay_blockof(d) + 8 * uint32_t(i);
    const uint32_t w0 = replay_get32(buf, at), w1 = replay_get32(buf, at + 4);
    *value = ((w0 >> 17) & 0x3FF) | (w1 & 0x1F) << 16;
    *idle = (w0 >> 27) & 1;
}

uint8_t checkedlook(uint8_t v) { return v <= REPLAY_LOOKBALL ? v : REPLAY_NOMARK; }
uint8_t checkedmark(uint32_t v) { return v < REPLAY_PLAYERS ? uint8_t(v) : 255; }

// Hb: the ticks the earlier frame's value was already held (idle) just before it.
int32_t holdbefore(const uint8_t* buf, uint32_t f, int i, uint32_t value)
{
    const uint32_t start = startof(buf);
    int32_t sum = 0;
    for (uint32_t n = 0; n < REPLAY_FRAMES && f != start; n++) {
        const uint32_t g = prevframe(f);
        uint32_t v;
        bool idle;
        animat(buf, g, i, &v, &idle);
        if (!idle || v != value)
            break;
        sum += replay_step(buf, g);
        f = g;
    }
    return sum;
}

// Ha: the ticks the hold goes on after the later frame; a new held value is taken into *value.
int32_t holdafter(const uint8_t* buf, uint32_t later, int i, uint32_t* value)
{
    const uint32_t write = writeof(buf);
    const uint32_t held = *value;
    int32_t sum = 0;
    uint32_t g = later;
    for (uint32_t n = 0; n < REPLAY_FRAMES; n++) {
        const int32_t step = replay_step(buf, g);
        sum += step;
        const uint32_t next = nextframe(g);
        if (next == write)
            return 0;
        uint32_t v;
        bool idle;
        animat(buf, next, i, &v, &idle);
        if (!idle)
            return sum - step;
        if (v != held) {
            *value = v;
            return sum;
        }
        g = next;
    }
    return 0;
}

uint16_t phaseof(int64_t numerator, int64_t denominator)
{
    return denominator > 0 ? uint16_t(std::clamp<int64_t>(numerator * 4096 / denominator, 0, 4096)) : 4096;
}

int32_t lerp(int32_t a, int32_t b, int32_t fraction) { return a + int32_t((int64_t(b) - a) * fraction / 256); }

}  // namespace

// ---- the decoder ----

bool replay_valid(const uint8_t* buf)
{
    if (!buf)
        return false;
    const uint32_t start = startof(buf), write = writeof(buf);
    return start < REPLAY_FRAMES && write < REPLAY_FRAMES && start % 8 == 0 && start != write;
}

int32_t replay_step(const uint8_t* buf, uint32_t d)
{
    return int32_t((replay_get32(buf, framepos(d % REPLAY_FRAMES) + 4) >> 25) & 15);
}

int32_t replay_endtick(const uint8_t* buf)
{
    int64_t t = baseof(buf);
    const uint32_t write = writeof(buf);
    uint32_t f = startof(buf) % REPLAY_FRAMES;
    for (uint32_t n = 0; n < REPLAY_FRAMES && f != write; n++, f = nextframe(f))
        t += replay_step(buf, f);
    return int32_t(t);
}

ReplayPair replay_findpair(const uint8_t* buf, uint32_t* playclock)
{
    const uint32_t start = startof(buf) % REPLAY_FRAMES, write = writeof(buf);
    const uint32_t base256 = uint32_t(baseof(buf)) * 256u;
    ReplayPair pair{start, start, 0, false};
    if (*playclock < base256)
        *playclock = base256;
    if (int32_t(*playclock) <= int32_t(base256))
        return pair;
    const int64_t target = int32_t(*playclock);
    int64_t t = int32_t(base256);
    uint32_t f = start;
    for (uint32_t n = 0; n < REPLAY_FRAMES; n++) {
        const int64_t span = int64_t(replay_step(buf, f)) * 256;
        t += span;
        const uint32_t next = nextframe(f);
        if (next == write) {
            *playclock = uint32_t(t - span);
            return ReplayPair{f, f, 0, true};
        }
        if (t >= target)
            return ReplayPair{f, next, int32_t((target - (t - span)) / (span / 256)), false};
        f = next;
    }
    return pair;
}

void replay_rebuild(const uint8_t* buf, uint32_t d, ReplayDecoded* out)
{
    d %= REPLAY_FRAMES;
    out->index = d;
    for (uint32_t i = 0; i < 7; i++)
        out->words[i] = replay_get32(buf, framepos(d) + 4 * i);
    out->carrier = buf[REPLAYOFF_CARRIERS + d];
    const uint32_t key = d - d % 8, k = key / 8;
    for (int i = 0; i < REPLAY_BODIES; i++) {
        const uint32_t at = REPLAYOFF_KEYS + REPLAY_BLOCKSIZE * k + 8 * uint32_t(i);
        const uint32_t w = replay_get32(buf, at);
        const uint16_t a = replay_get16(buf, at + 4);
        ReplayKeyBody& b = out->bodies[i];
        b.x = int16_t(sext(w, 12));
        b.y = int16_t(sext(w >> 12, 12));
        b.height = uint8_t(w >> 24);
        b.frame = animvalue(a);
        b.idle = (a >> 10) & 1;
        b.lookat = i < REPLAY_PLAYERS ? checkedlook(replay_get16(buf, at + 6) & 0x1F) : REPLAY_NOMARK;
        out->facings[i] = buf[REPLAYOFF_KEYFACINGS + 26 * k + uint32_t(i)];
    }
    for (uint32_t f = key + 1; f <= d; f++) {
        const uint32_t e = replay_blockof(f);
        for (int i = 0; i < REPLAY_BODIES; i++) {
            const uint32_t at = REPLAYOFF_DELTAS + REPLAY_BLOCKSIZE * e + 8 * uint32_t(i);
            const uint32_t w0 = replay_get32(buf, at), w1 = replay_get32(buf, at + 4);
            ReplayKeyBody& b = out->bodies[i];
            b.x = int16_t(sext(uint32_t(b.x + sext(w0, 6)), 12));
            b.y = int16_t(sext(uint32_t(b.y + sext(w0 >> 6, 6)), 12));
            b.height = uint8_t(b.height + sext(w0 >> 12, 5));
            b.frame = ((w0 >> 17) & 0x3FF) | (w1 & 0x1F) << 16;
            b.idle = (w0 >> 27) & 1;
            out->facings[i] = buf[REPLAYOFF_DELTAFACINGS + 26 * e + uint32_t(i)];
        }
    }
}

void replay_phases(const uint8_t* buf, const ReplayPair& pair, ReplayDecoded* earlier, ReplayDecoded* later,
                   ReplayPhases* phases)
{
    const int32_t s = replay_step(buf, pair.earlier);
    for (int i = 0; i < REPLAY_BODIES; i++) {
        ReplayKeyBody& e = earlier->bodies[i];
        ReplayKeyBody& l = later->bodies[i];
        uint16_t* phase = phases->phase[i];
        if (!l.idle) {
            e.frame = l.frame;
            phase[1] = 4096;
            continue;
        }
        const int32_t hb = holdbefore(buf, pair.earlier, i, e.frame);
        if (e.frame != l.frame) {
            phase[0] = phaseof(hb, int64_t(hb) + s);
            phase[1] = 4096;
            continue;
        }
        uint32_t following = l.frame;
        const int32_t ha = holdafter(buf, pair.later, i, &following);
        l.frame = following;
        phase[0] = phaseof(hb, int64_t(hb) + s + ha);
        phase[1] = phaseof(int64_t(hb) + s, int64_t(hb) + s + ha);
    }
}

int32_t replay_lerpfacing(int32_t a, int32_t b, int32_t fraction)
{
    a &= 4095;
    b &= 4095;
    int32_t d = b - a;
    if (d >= 2048)
        d -= 4096;
    else if (d <= -2048)
        d += 4096;
    return (a + d * fraction / 256) & 4095;
}

bool replay_decode(const uint8_t* buf, uint32_t* playclock, ReplayView* out)
{
    if (!replay_valid(buf))
        return false;
    out->pair = replay_findpair(buf, playclock);
    const ReplayPair& pair = out->pair;
    replay_rebuild(buf, pair.earlier, &out->a);
    replay_rebuild(buf, pair.later, &out->b);
    replay_phases(buf, pair, &out->a, &out->b, &out->phases);
    const int32_t f = std::clamp(pair.fraction, 0, 256);
    for (int i = 0; i < REPLAY_BODIES; i++) {
        const ReplayKeyBody &e = out->a.bodies[i], &l = out->b.bodies[i];
        auto& body = out->bodies[i];
        body.pos[0] = lerp(e.x * 256, l.x * 256, f) * 256;
        body.pos[1] = lerp(e.y * 256, l.y * 256, f) * 256;
        body.pos[2] = lerp(e.height * 256, l.height * 256, f) * 256;
        body.facing = replay_lerpfacing(out->a.facings[i] << 4, out->b.facings[i] << 4, f);
        body.earlierframe = e.frame;
        body.laterframe = l.frame;
        const uint16_t* phase = out->phases.phase[i];
        body.weight = uint16_t(std::clamp(phase[0] + (phase[1] - phase[0]) * f / 256, 0, 4096));
        body.lookat = e.lookat;
    }
    const uint32_t* wa = out->a.words;
    const uint32_t* wb = out->b.words;
    const int32_t ax = sext(wa[2], 11), ay = sext(wa[0] >> 20, 12), az = int32_t((wa[2] >> 11) & 0x3FF);
    const int32_t bx = sext(wb[2], 11), by = sext(wb[0] >> 20, 12), bz = int32_t((wb[2] >> 11) & 0x3FF);
    out->ballpos[0] = lerp(ax * 256, bx * 256, f) * 256;
    out->ballpos[1] = lerp(ay * 256, by * 256, f) * 256;
    out->ballpos[2] = lerp(az * 256, bz * 256, f) * 256;
    out->ballangles[0] = int16_t(((wa[2] >> 21) & 0x1FF) << 3);
    out->ballangles[1] = int16_t(((wa[3] >> 4) & 0x1FF) << 3);
    out->ballangles[2] = int16_t(((wa[3] >> 13) & 0x1FF) << 3);
    out->ballactive = (wa[2] >> 30) & 1;
    auto carrier = [](uint8_t c, int8_t* side, int8_t* slot) {
        const int s = c & 3, n = (c >> 2) & 15;
        const bool ok = (s < 2 && n < 11) || (s == 2 && n < REPLAY_BODIES - REPLAY_PLAYERS);
        *side = ok ? int8_t(s) : -1;
        *slot = ok ? int8_t(n) : -1;
    };
    int8_t unused;
    carrier(out->b.carrier, &out->carrierside, &out->carrierslot);
    carrier(out->a.carrier, &out->earliercarrierside, &unused);
    for (int m = 0; m < 4; m++)
        out->marks[m] = checkedmark((wa[0] >> (5 * m)) & 31);
    for (int m = 0; m < 5; m++)
        out->marks[4 + m] = checkedmark((wa[1] >> (5 * m)) & 31);
    out->ringcolour = uint8_t(wa[3] & 15);
    return true;
}

// ---- playback ----

namespace {

// The bytes of a figure's model data that the match's snapshots keep.
constexpr uint32_t FIGURE_SNAPBYTES = 443;
static_assert(sizeof(AnimState) <= FIGURE_SNAPBYTES);
struct LiveBody {
    bool present;
    uint8_t object[OBJ_STATESIZE];   // the body's object state: position, motion, flags
    bool hasvolume;
    CollisionVolume volume;          // putting a lineman on the field reshapes it
    uint16_t facing;
    bool hasanim;
    AnimState anim;
    // The model data the match's snapshots keep (the pose and what drawing it derives), whole.
    uint8_t model[FIGURE_SNAPBYTES];
    uint8_t lookatkind;
    int16_t lookattimer;
    ObjRecord* lookattarget;
    void* lookatcontroller;
    LookAt* chain;
    bool haschain;
};

static_assert(std::is_trivially_copyable_v<PlayerRec>, "the live snapshot copies player records whole");
struct LiveSnapshot {
    int16_t slotmap[REPLAY_PLAYERS];
    // Putting the recording's players on the field (and the live ones back) re-derives their
    // records' ratings with draws of stream 0: both are kept whole and put back.
    PlayerRec players[REPLAY_PLAYERS];
    RandStreamState stream0;
    LiveBody bodies[REPLAY_BODIES];
    PlayerRec* carrier;
    BallRec ballrec;
    uint8_t ballobject[OBJ_STATESIZE];
    uint8_t markers[MATCH_OFFICIALRECORDS - 4][OBJ_STATESIZE];   // the field markers' objects
    uint8_t marks[9];
    uint8_t ringowner;
    bool mirrored;
    CameraRec camera;         // the main camera, a region of the match's agreement check
    // The chain crew (side-2 figures of the replay view): facing, action and sprite sequence.
    uint16_t crewfacing[REPLAY_BODIES - REPLAY_PLAYERS];
    int32_t crewaction[REPLAY_BODIES - REPLAY_PLAYERS];
    AnimFields crewanim[REPLAY_BODIES - REPLAY_PLAYERS];
    bool crewhasanim[REPLAY_BODIES - REPLAY_PLAYERS];
    // The target marker: its object state (position, active flag) and picture.
    uint8_t target[OBJ_STATESIZE];
    AnimFields targetanim;
    bool targethasanim;
    uint32_t labelflags[MATCH_LABELS];
    int32_t sidelinemarker[3];
};

CameraRec replaycam;
ReplayView* view;
LiveSnapshot* live;
uint8_t playing;
int32_t modeword;
uint32_t playclock;
ObjRecord* followed;
int32_t followedside = -1, followedslot = -1;
int32_t carrierside = -1;     // the followed side for the orbit flip
int32_t orbitangle, swingsign = 1, swingshift = 14, basedistance, pitchparam = 1280, kindword;
int32_t smoothed[3];
bool smoothedset;
int32_t cursorfreeze;
int16_t replaystate;

ViewRec* replayview() { return GAME_mainview(); }
uint8_t* objectstate(ObjRecord* object) { return reinterpret_cast<uint8_t*>(object) + OBJ_STATEOFFSET; }
bool closing() { return AppState.load() == APPSTATE_EXITING; }

PlayerRec* bodyrecord(int i)
{
    if (i < REPLAY_PLAYERS)
        return gamestate.players[i / 11][i % 11];
    return &gamestate.officials[i - REPLAY_PLAYERS];
}

PlayerRec* playerat(int32_t side, int32_t slot)
{
    if (side < 0 || side > 1 || slot < 0 || slot > 10)
        return nullptr;
    return gamestate.players[side][slot];
}

bool validroster(int side, int16_t r)
{
    const TeamRecord* team = TEAM_data(side);
    return team && r >= 0 && r < ROSTER_SLOTS && team->ids[r] != 0xFFFF;
}

// Puts the given slot map on the field, slot by slot where it differs; bad roster indices are left.
void putslotmap(const int16_t map[REPLAY_PLAYERS])
{
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        for (int slot = 0; slot < 11; slot++) {
            const int16_t r = map[side * 11 + slot];
            if (team->onfield[slot] != r && validroster(side, r))
                SUB_putplayer(side, slot, r);
        }
    }
}

}  // namespace

void replay_redressall()
{
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        for (int slot = 0; team && slot < 11; slot++)
            if (validroster(side, team->onfield[slot]))
                SUB_putplayer(side, slot, team->onfield[slot]);
    }
}

namespace {

void ensureworkareas()
{
    if (!view) {
        view = static_cast<ReplayView*>(MEM_alloc(0, sizeof(ReplayView)));
        if (view)
            std::memset(static_cast<void*>(view), 0, sizeof(ReplayView));
    }
}

// Poses a figure from the decoded record: frame values and weight set directly, no script runs.
void poseanim(ObjRecord* body, uint32_t earlier, uint32_t later, uint16_t weight)
{
    if (!body || !body->data || body->type != OBJTYPE_PLAYER)
        return;
    AnimState* st = ANIMST_of(body);
    st->blenddesc = 0;
    st->primary.prevframe = uint16_t(earlier);
    st->primary.prevslot = uint16_t(earlier >> 16);
    st->primary.frame = uint16_t(later);
    st->primary.frameslot = uint16_t(later >> 16);
    st->primary.weight = weight;
}

void applylookat(PlayerRec* p, uint8_t look)
{
    if (look == REPLAY_NOMARK) {
        if (p->lookatcontroller)
            ANIM_lookatend(p);
    } else if (look == REPLAY_LOOKBALL) {
        ANIM_lookat(p, BALL_body(), LOOKAT_FOREVER);
    } else if (PlayerRec* other = playerat(look / 11, look % 11)) {
        ANIM_lookatplayer(p, other, LOOKAT_FOREVER);
    }
}

void placefigures(const ReplayView& v)
{
    for (int i = 0; i < REPLAY_BODIES; i++) {
        PlayerRec* p = bodyrecord(i);
        if (!p || !p->body)
            continue;
        const auto& b = v.bodies[i];
        std::copy_n(b.pos, 3, p->body->pos);
        p->facing = uint16_t(b.facing);
        if (p->body->type == OBJTYPE_PLAYER && p->body->data)
            ANIMST_of(p->body)->heading = uint16_t(b.facing);
        poseanim(p->body, b.earlierframe, b.laterframe, b.weight);
        if (i < REPLAY_PLAYERS)
            applylookat(p, b.lookat);
    }
    const HelmetReplay helmet = HELMET_readreplay(v.a.words + 4);
    HELMET_unpackreplay(helmet.angles, helmet.pos, helmet.shown, helmet.side, helmet.slot);
    ObjRecord* ballbody = BALL_body();
    if (ballbody) {
        std::copy_n(v.ballpos, 3, ballbody->pos);
        std::copy_n(v.ballangles, 3, ball.rotation);
        ballbody->flags = (ballbody->flags & ~1u) | (v.ballactive ? 1u : 0u);
        PlayerRec* carrier = v.carrierside == 2 ? &gamestate.officials[v.carrierslot] : playerat(v.carrierside, v.carrierslot);
        if (carrier && carrier->body) {
            int32_t from[3];
            std::copy_n(ballbody->pos, 3, from);
            BALL_inhand(carrier->body);
            if (v.earliercarrierside < 0)
                for (int a = 0; a < 3; a++)
                    ballbody->pos[a] = lerp(from[a], ballbody->pos[a], v.pair.fraction);
        }
        if (ballbody->flags & 1)
            BALL_shadow();
    }
    carrierside = v.carrierside;
    for (int m = 0; m < 9; m++)
        gamestate.markertargets[m] = v.marks[m];
    gamestate.ringowner = v.ringcolour;
}

PlayerRec* framecarrier()
{
    if (!view)
        return nullptr;
    return view->carrierside == 2 ? &gamestate.officials[view->carrierslot] : playerat(view->carrierside, view->carrierslot);
}

// The replay camera's work each frame of the automatic and highlight replays.
void cameraframe()
{
    if (kindword == 3)
        return;
    int32_t velocity = 4;
    if (!smoothedset) {
        std::copy_n(replaycam.destpos, 3, smoothed);
        smoothedset = true;
    }
    for (int a = 0; a < 3; a++) {
        int32_t current = replaycam.destpos[a];
        CAM_approach(&current, &velocity, smoothed[a], 4, 4);
        replaycam.destpos[a] = smoothed[a] = current;
    }
    PlayerRec* carrier = framecarrier();
    if (carrier) {
        replaycam.misc0 = basedistance;
        if (carrier->side != followedside && kindword != 1 && carrier->side < 2) {
            orbitangle = (orbitangle + 2048) & 4095;
            followedside = carrier->side;
        }
    } else if (kindword != 1) {
        const ObjRecord* b = BALL_body();
        const int32_t height = b ? b->pos[2] : 0;
        replaycam.misc0 = std::clamp(basedistance + height, basedistance, 30 * RYARD);
    }
    const int32_t x = followed ? std::abs(followed->pos[0]) : 0;
    replaycam.destangle[2] = int16_t((orbitangle + (x >> swingshift) * swingsign) & 4095);
    replaycam.destangle[0] = int16_t(pitchparam);
    ObjRecord* target = followed;
    if (followed == BALL_body() && carrier && carrier->body)
        target = carrier->body;
    replaycam.target = target;
}

void attachcamera()
{
    if (ViewRec* v = replayview())
        setviewcallback(v, CAM_viewcallback, &replaycam);
}

void detachcamera()
{
    if (ViewRec* v = replayview())
        setviewcallback(v, CAM_viewcallback, &maincamera);
    CAM_reset(&replaycam);
}

// Cleared while a saved replay is shown: its loader keeps and puts back the live game itself.
bool livesave = true;

// The field-goal net as the recording had it: one made for the replay, or the live one hidden.
bool netmade, nethidden;
uint32_t netflags;
ObjRecord* namelabel;
int32_t pointermode = -1;

// The chain crew of the replay view on the recording's lines, standing and facing the field; the
// sideline marker on the first-down line when asked.
void placeside2(bool withmarker)
{
    const uint8_t* buf = REPLAY_buffer();
    if (!buf)
        return;
    const bool mirror = replay_get16(buf, REPLAYHDR_MIRROR) != 0;
    const int32_t los = int32_t(replay_get32(buf, REPLAYHDR_LOS));
    const int32_t firstdown = int32_t(replay_get32(buf, REPLAYHDR_FIRSTDOWN));
    const int32_t spots[4][3] = {{-SIDE2_POLEX, firstdown, 1024},
                                 {SIDE2_POLEX, firstdown, 3072},
                                 {SIDE2_DOWNX, los, 1024},
                                 {-SIDE2_POLEX, firstdown + (mirror ? 10 : -10) * RYARD, 1024}};
    for (int i = 0; i < REPLAY_BODIES - REPLAY_PLAYERS; i++) {
        PlayerRec& m = gamestate.officials[REF_OFFICIALS + i];
        if (!m.body || !spriteinstance(m.body))
            continue;
        m.body->pos[0] = spots[i][0];
        m.body->pos[1] = spots[i][1];
        m.body->pos[2] = 0;
        m.facing = uint16_t(spots[i][2]);
        // The sequence is set directly and stepped once: no script event runs.
        PLAYER_setanimdirect(&m, MARKERANIM_STAND);
        ANIM_advance(m.body, 1);
    }
    if (ObjRecord* pole = withmarker ? SIDE_scenery().pole : nullptr) {
        pole->pos[0] = SIDELINEMARKER_X;
        pole->pos[1] = firstdown;
    }
}

// The target marker hidden, showing the replay's cursor picture.
void preparetarget()
{
    if (ObjRecord* target = gamestate.markerobject) {
        target->flags &= ~OBJF_ACTIVE;
        ANIM_select(target, TARGET_PICTURE);
        if (followed && followed != target)
            std::copy_n(followed->pos, 3, target->pos);
    }
}

// The net for a recorded kick at goal, none for any other play; the live one comes back after.
void setupnet(bool fieldgoal)
{
    netmade = nethidden = false;
    if (fieldgoal && !isfgnetup()) {
        createfgnet();
        netmade = isfgnetup();
    } else if (!fieldgoal && isfgnetup()) {
        if (ObjRecord* net = FGNET_object()) {
            netflags = net->flags;
            net->flags &= ~OBJF_ACTIVE;
            nethidden = true;
        }
    }
}

void putbacknet()
{
    if (netmade)
        removefgnet();
    else if (nethidden)
        if (ObjRecord* net = FGNET_object())
            net->flags = netflags;
    netmade = nethidden = false;
}

void makenamelabel()
{
    ObjList* list = GAME_objectlist();
    namelabel = list ? OBJ_create(list, OBJTYPE_FLOATLABEL, nullptr) : nullptr;
    if (namelabel)
        namelabel->flags &= ~OBJF_ACTIVE;
}

void dropnamelabel()
{
    if (namelabel && namelabel->list)
        OBJ_destroy(namelabel->list, namelabel);
    namelabel = nullptr;
}

// The followed player's name, number or position (by the label mode) over him; hidden otherwise.
void updatenamelabel()
{
    if (!namelabel)
        return;
    PlayerRec* p = followedslot >= 0 ? playerat(followedside, followedslot) : nullptr;
    char text[LABEL_TEXTSIZE];
    if (!p || !p->body || !JOY_labeltext(p, text) || !text[0]) {
        namelabel->flags &= ~OBJF_ACTIVE;
        return;
    }
    setlabeltext(namelabel, text, 0);
    attachlabel(namelabel, p->body);
    namelabel->pos[0] = p->body->pos[0];
    namelabel->pos[1] = p->body->pos[1];
    namelabel->flags |= OBJF_ACTIVE;
}

// The recording's animation sets in the fixed slots, the live ones kept aside. Only a ready live slot
// is swapped, and only for an id inside the animation archive's directory.
uint16_t keptslots[REPLAY_ANIMSLOTS];
bool swappedslots[REPLAY_ANIMSLOTS];

void swapinslots()
{
    const uint8_t* buf = REPLAY_buffer();
    for (uint32_t k = 0; k < REPLAY_ANIMSLOTS; k++) {
        swappedslots[k] = false;
        if (!buf || k >= ANIMST_fixedslots() || ANIMST_slotstate(k) != ANIMSLOT_READY)
            continue;
        const uint16_t id = replay_get16(buf, REPLAYOFF_ANIMSLOTS + 5 * k);
        const uint16_t live = uint16_t(ANIMST_slotinfo(k) >> 16);
        if (id == live || id == 0xFFFF || id >= ANIM_ENTRIES)
            continue;
        keptslots[k] = live;
        swappedslots[k] = true;
        ANIMST_swapslot(k, id);
    }
}

void putbackslots()
{
    for (uint32_t k = 0; k < REPLAY_ANIMSLOTS; k++)
        if (swappedslots[k])
            ANIMST_swapslot(k, keptslots[k]);
    std::fill_n(swappedslots, REPLAY_ANIMSLOTS, false);
}

void enterpointer(int32_t mode)
{
    pointermode = mode;
    MOUSE_setmode(mode);
}

void leavepointer()
{
    if (pointermode >= 0)
        MOUSE_leavemode(pointermode);
    pointermode = -1;
}

void enter()
{
    playing = 1;
    replaystate = 1;
    SIDE_endcamera();
    ISOCAM_stop();
    if (livesave)
        REPLAY_savelive();
    HELMET_hideforreplay();
    SIDE_hideall();
    ensureworkareas();
    int16_t map[REPLAY_PLAYERS];
    for (int i = 0; i < REPLAY_PLAYERS; i++)
        map[i] = int16_t(replay_get16(REPLAY_buffer(), REPLAYHDR_SLOTMAP + 2 * uint32_t(i)));
    putslotmap(map);
    setupnet(int32_t(replay_get32(REPLAY_buffer(), REPLAYOFF_KIND)) == 3);
    smoothedset = false;
}

void leave()
{
    TRACE_add("replay", "end");
    detachcamera();
    putbacknet();
    if (livesave)
        REPLAY_restorelive();
    HELMET_showafterreplay();
    SIDE_showall();
    modeword = 0;
    playing = 0;
    replaystate = 0;
}

// One drawn frame of a playback loop.
void runframe()
{
    JOY_updatelabels();
    streamframe();
    runviewcallbacks(replayview());
    TASK_tick();
    updateframe();
}

bool decodeclock()
{
    if (!view || !replay_decode(REPLAY_buffer(), &playclock, view))
        return false;
    if (view->pair.clockmoved)
        modeword = 1;
    placefigures(*view);
    return true;
}

}  // namespace

void replay_initplayback()
{
    ensureworkareas();
    replaycam = CameraRec{};
    replaycam.view = replayview();
    replaycam.mode = CAMMODE_REPLAYCAM;
    playing = 0;
    modeword = 0;
}

void replay_freeplayback()
{
    if (view)
        MEM_free(0, view);
    view = nullptr;
    if (live)
        MEM_free(0, live);
    live = nullptr;
    playing = 0;
}

CameraRec* REPLAY_camera() { return &replaycam; }
uint32_t* replay_clock() { return &playclock; }

void REPLAY_savelive()
{
    if (!live)
        live = static_cast<LiveSnapshot*>(MEM_alloc(0, sizeof(LiveSnapshot)));
    if (!live)
        return;
    std::memset(static_cast<void*>(live), 0, sizeof(LiveSnapshot));
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        for (int slot = 0; slot < 11; slot++)
            live->slotmap[side * 11 + slot] = team ? team->onfield[slot] : -1;
    }
    for (int i = 0; i < REPLAY_PLAYERS; i++)
        if (const PlayerRec* p = bodyrecord(i))
            live->players[i] = *p;
    live->stream0 = RAND_savestream(0);
    for (int i = 0; i < REPLAY_BODIES; i++) {
        PlayerRec* p = bodyrecord(i);
        LiveBody& b = live->bodies[i];
        if (!p || !p->body)
            continue;
        b.present = true;
        std::memcpy(b.object, objectstate(p->body), OBJ_STATESIZE);
        b.hasvolume = p->body->volume != nullptr;
        if (b.hasvolume)
            b.volume = *p->body->volume;
        b.facing = p->facing;
        b.hasanim = p->body->data && p->body->type == OBJTYPE_PLAYER;
        if (b.hasanim) {
            b.anim = *ANIMST_of(p->body);
            std::memcpy(b.model, p->body->data, FIGURE_SNAPBYTES);
        }
        b.lookatkind = p->lookatkind;
        b.lookattimer = p->lookattimer;
        b.lookattarget = p->lookattarget;
        b.lookatcontroller = p->lookatcontroller;
        // The live look-at controllers stay aside; playback takes its own from the pool.
        if (LookAt** chain = modellookats(p->body)) {
            b.chain = *chain;
            b.haschain = true;
            clearlookats(chain);
        }
        p->lookatcontroller = nullptr;
    }
    live->carrier = gamestate.ballcarrier;
    live->ballrec = ball;
    if (ObjRecord* body = BALL_body())
        std::memcpy(live->ballobject, objectstate(body), OBJ_STATESIZE);
    for (int i = 4; i < MATCH_OFFICIALRECORDS; i++)
        if (ObjRecord* body = gamestate.officials[i].body)
            std::memcpy(live->markers[i - 4], objectstate(body), OBJ_STATESIZE);
    std::copy_n(gamestate.markertargets, 9, live->marks);
    live->ringowner = gamestate.ringowner;
    live->camera = maincamera;
    for (int i = 0; i < REPLAY_BODIES - REPLAY_PLAYERS; i++) {
        PlayerRec& m = gamestate.officials[REF_OFFICIALS + i];
        live->crewfacing[i] = m.facing;
        live->crewaction[i] = m.action;
        const SpriteInstance* sprite = m.body ? spriteinstance(m.body) : nullptr;
        live->crewhasanim[i] = sprite != nullptr;
        if (sprite)
            live->crewanim[i] = sprite->anim;
    }
    if (ObjRecord* target = gamestate.markerobject) {
        std::memcpy(live->target, objectstate(target), OBJ_STATESIZE);
        const SpriteInstance* sprite = spriteinstance(target);
        live->targethasanim = sprite != nullptr;
        if (sprite)
            live->targetanim = sprite->anim;
    }
    for (int i = 0; i < MATCH_LABELS; i++)
        live->labelflags[i] = fieldmarks.labels[i] ? fieldmarks.labels[i]->flags : 0;
    if (const ObjRecord* pole = SIDE_scenery().pole)
        std::copy_n(pole->pos, 3, live->sidelinemarker);
    live->mirrored = viewmirrored(replayview());
    if (live->mirrored)
        unmirrorview(replayview());
}

void REPLAY_restorelive()
{
    if (!live)
        return;
    putslotmap(live->slotmap);
    for (int i = 0; i < REPLAY_BODIES; i++) {
        PlayerRec* p = bodyrecord(i);
        const LiveBody& b = live->bodies[i];
        if (!p || !p->body || !b.present)
            continue;
        if (p->lookatcontroller)
            ANIM_lookatend(p);
        std::memcpy(objectstate(p->body), b.object, OBJ_STATESIZE);
        if (b.hasvolume && p->body->volume)
            *p->body->volume = b.volume;
        p->facing = b.facing;
        if (b.hasanim && p->body->data) {
            *ANIMST_of(p->body) = b.anim;
            std::memcpy(p->body->data, b.model, FIGURE_SNAPBYTES);
        }
        if (b.haschain)
            if (LookAt** chain = modellookats(p->body))
                *chain = b.chain;
        p->lookatkind = b.lookatkind;
        p->lookattimer = b.lookattimer;
        p->lookattarget = b.lookattarget;
        p->lookatcontroller = b.lookatcontroller;
    }
    gamestate.ballcarrier = live->carrier;
    ball = live->ballrec;
    if (ObjRecord* body = BALL_body())
        std::memcpy(objectstate(body), live->ballobject, OBJ_STATESIZE);
    for (int i = 4; i < MATCH_OFFICIALRECORDS; i++)
        if (ObjRecord* body = gamestate.officials[i].body)
            std::memcpy(objectstate(body), live->markers[i - 4], OBJ_STATESIZE);
    std::copy_n(live->marks, 9, gamestate.markertargets);
    gamestate.ringowner = live->ringowner;
    for (int i = 0; i < REPLAY_BODIES - REPLAY_PLAYERS; i++) {
        PlayerRec& m = gamestate.officials[REF_OFFICIALS + i];
        m.facing = live->crewfacing[i];
        m.action = live->crewaction[i];
        if (SpriteInstance* sprite = m.body ? spriteinstance(m.body) : nullptr; sprite && live->crewhasanim[i])
            sprite->anim = live->crewanim[i];
    }
    if (ObjRecord* target = gamestate.markerobject) {
        std::memcpy(objectstate(target), live->target, OBJ_STATESIZE);
        if (SpriteInstance* sprite = spriteinstance(target); sprite && live->targethasanim)
            sprite->anim = live->targetanim;
    }
    for (int i = 0; i < MATCH_LABELS; i++)
        if (fieldmarks.labels[i])
            fieldmarks.labels[i]->flags = live->labelflags[i];
    if (ObjRecord* pole = SIDE_scenery().pole)
        std::copy_n(live->sidelinemarker, 3, pole->pos);
    if (live->mirrored && !viewmirrored(replayview()))
        mirrorview(replayview());
    maincamera = live->camera;
    for (int i = 0; i < REPLAY_PLAYERS; i++)
        if (PlayerRec* p = bodyrecord(i))
            *p = live->players[i];
    RAND_restorestream(0, live->stream0);
    MEM_free(0, live);
    live = nullptr;
}

int32_t REPLAY_setupcamera(int32_t kind, int32_t side, int32_t slot)
{
    const uint8_t* buf = REPLAY_buffer();
    const bool mirror = buf && replay_get16(buf, REPLAYHDR_MIRROR) != 0;
    replaycam = CameraRec{};
    replaycam.view = replayview();
    CAM_alloc(&replaycam);
    CAM_free(&replaycam);
    if (kind == KIND_FIELDGOAL) {
        // Behind the posts at the ball's x, a little above the bar: x follows the ball fully while it
        // stays near the fixed x and slowly beyond, and the aim turns gently, never looking down
        // steeply.
        kindword = 3;
        const ObjRecord* b = BALL_body();
        replaycam.MiscLVect1[0] = b ? b->pos[0] : 0;
        replaycam.MiscLVect1[1] = mirror ? int32_t(0xFB600000u) : 0x4A00000;
        replaycam.MiscLVect1[2] = FIELDGOAL_CAMHEIGHT;
        replaycam.misc0 = FIELDGOAL_FOLLOWX;
        replaycam.misc1 = FIELDGOAL_FOLLOWDIV;
        replaycam.misc2 = FIELDGOAL_AIMDIV;
        replaycam.misc3 = FIELDGOAL_PITCHFLOOR;
        replaycam.flags |= CAMF_TRACKX | CAMF_PITCHFLOOR;
        CAM_settarget(&replaycam, BALL_body());
        CAM_setmode(&replaycam, 0, CAMMODE_FIELDGOALCAM, 0);
        followed = BALL_body();
        return side;
    }
    const uint32_t r = RAND_next(REPLAYRAND, RAND_HERE);
    swingsign = (r & 0x20) ? -1 : 1;
    orbitangle = (r & 0x100) ? 0 : 2048;
    swingshift = 14 + int32_t(r & 1);
    basedistance = 8 * RYARD;
    pitchparam = 1280;
    followedside = buf ? int16_t(replay_get16(buf, REPLAYHDR_OFFENCE)) : 0;
    bool followplayer = false;
    const int32_t ballorbit = mirror ? 0 : 2048;
    switch (kind) {
    case 1: case 7: case 21: case 22: case 23: case 27: case 46:
        followplayer = true, kindword = 1;
        break;
    case 8: case 20:
        followplayer = true, kindword = 2;
        break;
    case KIND_AUTOMATIC:
        followplayer = true, kindword = 1;
        orbitangle = CAM_mainheading() & 4095;
        basedistance = 4 * RYARD;
        break;
    case 35: case 36: case 37: case 38:
        orbitangle = ballorbit, kindword = 5;
        break;
    case 40: case 41: case 42: case 52:
        orbitangle = ballorbit, followedside = -1, swingshift += 2, kindword = 4;
        break;
    default:
        kindword = 0;
        break;
    }
    RAND_range(REPLAYRAND, 100, RAND_HERE);
    PlayerRec* p = followplayer ? playerat(side, slot) : nullptr;
    followed = p && p->body ? p->body : BALL_body();
    followedside = p ? side : followedside;
    followedslot = p ? slot : -1;
    replaycam.flags |= CAMF_ORBIT;
    replaycam.misc0 = replaycam.distance = basedistance;
    replaycam.destangle[0] = replaycam.viewangle[0] = int16_t(pitchparam);
    replaycam.destangle[2] = replaycam.viewangle[2] = int16_t(orbitangle);
    CAM_settarget(&replaycam, followed);
    CAM_setmode(&replaycam, 0, CAMMODE_REPLAYCAM, 0);
    replaycam.flags |= CAMF_ORBIT;
    return kind == 8 ? 1 - side : side;
}

void REPLAY_play(int32_t side, int32_t slot, int32_t passes, int32_t starttick)
{
    if (!REPLAY_isavailable() || !replay_valid(REPLAY_buffer()) || passes < 1)
        return;
    enter();
    TRACE_add("replay", "start kind=%d passes=%d", int(KIND_AUTOMATIC), int(passes));
    REPLAY_setupcamera(KIND_AUTOMATIC, side, slot);
    attachcamera();
    const uint32_t end = uint32_t(replay_endtick(REPLAY_buffer())) * 256u;
    for (int32_t pass = 0; pass < passes && !closing(); pass++) {
        orbitangle = (orbitangle + 4095 / passes) & 4095;
        modeword = 2;
        playclock = uint32_t(starttick) * 256u;
        int32_t pause = pass == 0 ? 0 : PAUSE_TICKS;
        decodeclock();
        while (!closing()) {
            const int32_t e = std::max(frameticks, 0);
            if (pause > 0)
                pause -= e;
            else
                playclock += uint32_t(32 * passes * e);
            if (!decodeclock() || modeword == 1 || playclock >= end)
                break;
            cameraframe();
            runframe();
        }
    }
    int32_t finalpos[3];
    int16_t finalangles[3];
    std::copy_n(replaycam.viewpos, 3, finalpos);
    std::copy_n(replaycam.viewangle, 3, finalangles);
    leave();
    // After several passes the picture goes on from the replay camera's last view. Only the view
    // takes it: the main camera is match state that both machines compare, and stays as it was.
    if (passes > 1)
        if (ViewRec* v = replayview()) {
            setviewposition(v, finalpos);
            setviewangles(v, finalangles);
        }
}

namespace {

constexpr uint16_t PICTURE_LAYER = 2;
constexpr uint8_t PLATE_ALPHA = 215;           // the logo's and the help's plates let the field show through
constexpr uint32_t SCALE_ONE = 0x10000;
constexpr uint32_t BUTTON_HELP = 0x4000000;
constexpr uint32_t BUTTON_CURSOR = 0x8000000;
constexpr int32_t EXIT_EFFECT = 20, EXIT_VOLUME = 70;

ObjRecord* logo;
ObjRecord* helpframes[4];

// An image object of a picture of "pix01.dat" in the match's object list; null without the archive.
ObjRecord* pix01picture(uint32_t entry, uint32_t scale)
{
    ObjList* list = GAME_objectlist();
    char path[512];
    if (!list || (ARC_findopen("pix01.dat") == ARC_NONE && !ARC_locate("pix01.dat", path, sizeof path)))
        return nullptr;
    int opened = 0;
    const uint16_t pix01 = ARC_openshared("pix01.dat", DISP_PIX01TABLE, &opened);
    if (pix01 == ARC_NONE)
        return nullptr;
    const uint16_t previous = getpicturearchive();
    setpicturearchive(pix01);
    ImageDecl decl{};
    decl.source = entry;
    decl.layer = PICTURE_LAYER;
    decl.flags = IMAGEF_SCALE | IMAGEF_ALPHA;
    decl.xscale = decl.yscale = scale;
    decl.alpha = PLATE_ALPHA;
    ObjRecord* object = OBJ_create(list, OBJTYPE_IMAGE, &decl);
    setpicturearchive(previous);
    if (opened)
        ARC_close(pix01);
    return object;
}

void dropobject(ObjRecord*& object)
{
    if (object && object->list)
        OBJ_destroy(object->list, object);
    else if (object)
        OBJ_destroyunlinked(object);
    object = nullptr;
}

}  // namespace

// The logo's picture and scale by screen width: the narrow picture at 640 and 800, the wide one at
// 1024 and 1600.
uint32_t replay_logopicture(int32_t width, uint32_t* scale)
{
    *scale = width >= 1600 ? SCALE_ONE * 3 / 2 : width >= 1024 ? SCALE_ONE : width >= 800 ? SCALE_ONE * 5 / 4 : SCALE_ONE;
    return width >= 1024 ? REPLAY_LOGOWIDEPICTURE : REPLAY_LOGOPICTURE;
}

ObjRecord* REPLAY_logo() { return logo; }
ObjRecord* REPLAY_helpobject()
{
    for (ObjRecord* frame : helpframes)
        if (const ImageObj* image = frame ? imagedata(frame) : nullptr; image && image->shown)
            return frame;
    return nullptr;
}

namespace {

// The replay logo in the bottom-right corner of the screen.
void makelogo()
{
    const int32_t width = screenwidth(), height = screenheight();
    uint32_t scale;
    const uint32_t picture = replay_logopicture(width, &scale);
    dropobject(logo);
    logo = pix01picture(picture, scale);
    const ImageObj* image = logo ? imagedata(logo) : nullptr;
    if (!image)
        return;
    const int32_t w = int32_t(int64_t(image->width) * scale >> 16), h = int32_t(int64_t(image->height) * scale >> 16);
    const int32_t margin = width / 32;
    setobjectxy(logo, width - w - margin, height - h - margin);
    showobject(logo);
}

// The help overlay's four frames, all hidden, in the bottom-left corner (the score bug keeps the top).
void makehelp()
{
    const int32_t margin = screenwidth() / 32;
    for (uint32_t i = 0; i < 4; i++) {
        dropobject(helpframes[i]);
        helpframes[i] = pix01picture(REPLAY_HELPPICTURE + i, SCALE_ONE);
        if (const ImageObj* image = helpframes[i] ? imagedata(helpframes[i]) : nullptr) {
            setobjectxy(helpframes[i], margin, screenheight() - image->height - margin);
            hideobject(helpframes[i]);
        }
    }
}

void showhelp(int32_t frame)
{
    for (int32_t i = 0; i < 4; i++)
        if (helpframes[i]) {
            if (i == frame)
                showobject(helpframes[i]);
            else
                hideobject(helpframes[i]);
        }
}

void drophelp()
{
    for (ObjRecord*& frame : helpframes)
        dropobject(frame);
}

}  // namespace

void REPLAY_playhighlight(int32_t side, int32_t kind, int32_t slot)
{
    if (!REPLAY_isavailable() || !replay_valid(REPLAY_buffer()))
        return;
    MARKER_update();
    enterpointer(POINTERMODE_HIGHLIGHT);
    enter();
    TRACE_add("replay", "start kind=%d", int(kind));
    makelogo();
    playclock = uint32_t(baseof(REPLAY_buffer()) + 2) * 256u;
    const int32_t buttonside = REPLAY_setupcamera(kind, side, slot);
    attachcamera();
    preparetarget();
    placeside2(false);
    cursorfreeze = 0;
    makenamelabel();
    swapinslots();
    modeword = 2;
    replaycam.flags |= CAMF_FIXED;
    int32_t held = 0;
    bool ending = false;
    decodeclock();
    while (!closing()) {
        // The playback runs its own frames: nothing else latches the controllers meanwhile.
        updatecontrollers();
        const int32_t e = std::max(frameticks, 0);
        bool stop = false;
        const bool computerplays = !GAME_sidehuman(0) || !GAME_sidehuman(1);
        for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
            const uint8_t c = ctrlactive[i];
            const uint32_t held = getcontrollerbuttons(c);
            if (computerplays) {
                if (held & HIGHLIGHT_EXITMASK)
                    stop = true;
                if (EntryModeWord == ENTRYMODE_DEMO && (held & REPLAY_DEMOEXIT)) {
                    stop = true;
                    gamestate.gamephase = PHASE_ENDGAME;
                }
            } else if ((held & BUTTON_EXIT) && c < sizeof ctrlside && ctrlside[c] == buttonside) {
                stop = true;
            }
        }
        if (stop)
            break;
        if (held <= HOLD_TICKS) {
            held += e;
            if (held > HOLD_TICKS && !ending)
                replaycam.flags &= uint16_t(~CAMF_FIXED);
            else if (held > HOLD_TICKS)
                break;
        } else {
            playclock += uint32_t(256 * e);
            decodeclock();
            if (modeword == 1) {
                ending = true;
                held = 0;
                replaycam.flags |= CAMF_FIXED;
            }
        }
        cameraframe();
        updatenamelabel();
        runframe();
    }
    putbackslots();
    dropnamelabel();
    dropobject(logo);
    leave();
    leavepointer();
    // The press that ended it must not reach the game.
    for (int n = 0; n < 600 && !closing(); n++) {
        updatecontrollers();
        bool down = false;
        for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++)
            down = down || (getcontrollerbuttons(ctrlactive[i]) & HIGHLIGHT_EXITMASK);
        if (!down)
            break;
        updateframe();
    }
}

// The mode word from this frame's presses and releases, in the screen's order of rules.
int32_t replay_controlmode(int32_t mode, uint32_t pressed, uint32_t released)
{
    const int32_t was = mode;
    if (pressed & 0x20000000u)
        mode = 3;
    else if (released & 0x20000000u)
        mode = 1;
    if (pressed & 0x80000000u)
        mode = 4;
    else if (released & 0x80000000u)
        mode = 1;
    if (pressed & 0x40000000u)
        mode = 2;
    if (pressed & 0x10000000u)
        mode = was == 1 ? 5 : 1;
    else if (released & 0x10000000u)
        mode = 1;
    return mode;
}

// The interactive screen's playclock routines by mode word.
void replay_stepclock(int32_t mode, int32_t e)
{
    const uint8_t* buf = REPLAY_buffer();
    const uint32_t start = uint32_t(baseof(buf)) * 256u;
    switch (mode) {
    case 2: playclock += uint32_t(256 * e); break;
    case 3: playclock += uint32_t(768 * e); break;
    case 5: playclock += 64; break;
    case 6: playclock += uint32_t(256 * e); break;
    case 4:
        if (playclock < start + uint32_t(768 * e)) {
            playclock = start;
            modeword = 1;
        } else {
            playclock -= uint32_t(768 * e);
        }
        break;
    default: break;
    }
}

// The controller that drives the interactive screen: the given one, or for a mouse the first keyboard.
int32_t replay_choosecontroller(int32_t first)
{
    if (controllertype(first) == CTRL_MOUSE) {
        const int32_t keyboard = findcontrollertype4();
        if (keyboard >= 0 && keyboard < MAXCONTROLLERS)
            return keyboard;
    }
    return first;
}

// The help overlay's frame: keyboard or not, and whether the cursor button is held.
int32_t replay_helpframe(bool keyboard, uint32_t held) { return (keyboard ? 2 : 0) + ((held & BUTTON_CURSOR) ? 1 : 0); }

// The cursor's direction from the four direction buttons (bits 20-23: up, right, down, left), as an
// angle on the screen (0 up, 1024 right); -1 for none or for opposite buttons alone.
int32_t replay_cursorbuttons(uint32_t buttons)
{
    static constexpr int16_t TABLE[16] = {-1, 0, 1024, 512, 2048, -1, 1536, 1024, 3072, 3584, -1, 0, 2560, 3072, 2048, -1};
    return TABLE[(buttons >> 20) & 15];
}

// Field distance as the cursor measures it: the larger difference plus half the smaller.
int32_t replay_cursordistance(const int32_t a[2], const int32_t b[2])
{
    const int64_t dx = std::llabs(int64_t(a[0]) - b[0]), dy = std::llabs(int64_t(a[1]) - b[1]);
    return int32_t(std::min<int64_t>(std::max(dx, dy) + std::min(dx, dy) / 2, INT32_MAX));
}

namespace {

// What lies under the cursor: the ball first, then the players of side 0 and side 1 in slot order;
// null when nothing is within the pick distance.
ObjRecord* cursorpick(const int32_t at[2])
{
    if (ObjRecord* b = BALL_body(); b && replay_cursordistance(at, b->pos) <= CURSOR_PICK)
        return b;
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            if (PlayerRec* p = playerat(side, slot); p && p->body && replay_cursordistance(at, p->body->pos) <= CURSOR_PICK)
                return p->body;
    return nullptr;
}

// One frame of the cursor: a direction moves the target marker across the field relative to the
// camera's heading; without one it stays on what is followed.
void cursorframe(uint32_t held, int32_t h, int32_t v, int32_t e)
{
    ObjRecord* target = gamestate.markerobject;
    if (!target)
        return;
    if (cursorfreeze >= 0) {
        if (followed)
            std::copy_n(followed->pos, 2, target->pos);
        return;
    }
    int32_t direction = (held & BUTTON_CURSOR) ? replay_cursorbuttons(held) : -1;
    if ((held & BUTTON_CURSOR) && direction < 0 && (h != 0 || v != 0)) {
        const int32_t stick[2] = {h << 16, -v << 16};
        direction = PHYS_vectoangle(stick);
    }
    if (direction < 0) {
        if (followed && followed != target)
            std::copy_n(followed->pos, 2, target->pos);
        return;
    }
    int32_t step = std::min(e, 6) * RYARD / 8;
    if (followed != target) {
        // The first move leaves what was followed: the marker shows and is followed itself.
        target->flags |= OBJF_ACTIVE;
        followed = target;
        followedslot = -1;
        replaycam.target = target;
        step = CURSOR_FIRSTSTEP;
    }
    int32_t move[2];
    PHYS_polartovec((direction + replaycam.destangle[2]) & 4095, move, step);
    target->pos[0] = std::clamp(target->pos[0] + move[0], -CURSOR_MAXX, CURSOR_MAXX);
    target->pos[1] = std::clamp(target->pos[1] + move[1], -CURSOR_MAXY, CURSOR_MAXY);
    target->pos[2] = 0;
    if (ObjRecord* picked = cursorpick(target->pos))
        REPLAY_follow(picked);
}

}  // namespace

void REPLAY_begin()
{
    if (!REPLAY_isavailable() || !replay_valid(REPLAY_buffer()))
        return;
    MARKER_update();
    enterpointer(POINTERMODE_SCREEN);
    const bool iconsshown = (PlayFlags & PLAYFLAG_RECEIVERICONS) != 0;
    if (iconsshown)
        JOY_hidereceivericons();
    enter();
    TRACE_add("replay", "start screen");
    const uint8_t* buf = REPLAY_buffer();
    const bool mirror = replay_get16(buf, REPLAYHDR_MIRROR) != 0;
    // The replay controller with its own fixed map; the one it had is put back on leaving.
    int32_t firstplayer = replaycontroller;
    if (firstplayer < 0)
        firstplayer = ctrlactive[0] != CTRLLIST_END ? ctrlactive[0] : 0;
    const int32_t c = replay_choosecontroller(firstplayer);
    const bool keyboard = controllertype(c) == CTRL_KEYBOARD;
    const uint32_t mapset = c >= 0 && c < MAXCONTROLLERS ? controllers[c].mapset : 0;
    ButtonMap* installed = getcontrollermap(c, mapset);
    ButtonMap keptmap{};
    if (installed) {
        keptmap = *installed;
        replaymap(installed, keyboard);
    }
    makehelp();
    bool helpon = true;
    modeword = 1;
    playclock = uint32_t(baseof(buf)) * 256u;
    decodeclock();
    replaycam = CameraRec{};
    replaycam.view = replayview();
    CAM_settarget(&replaycam, BALL_body());
    CAM_setmode(&replaycam, 0, CAMMODE_REPLAYCAM, int16_t(mirror ? 2048 : 0));
    attachcamera();
    preparetarget();
    REPLAY_follow(BALL_body());
    placeside2(true);
    makenamelabel();
    replaycam.flags |= CAMF_ORBIT;
    replaycam.viewangle[0] = 1024;
    replaycam.viewangle[1] = 0;
    replaycam.destangle[0] = 1280;
    replaycam.destangle[1] = 0;
    replaycam.destangle[2] = int16_t(mirror ? 2048 : 0);
    replaycam.misc0 = replaycam.distance = 20 * RYARD;
    const int32_t keptoption = displayoption();
    setdisplayoption(2);
    swapinslots();
    auto buttons = [&]() {
        uint32_t word = getcontrollerbuttons(c);
        if (firstplayer != c)
            word |= getcontrollerbuttons(firstplayer);
        return word;
    };
    uint32_t previous = buttons();
    bool first = true;
    while (!closing()) {
        updatecontrollers();
        const int32_t e = std::max(frameticks, 0);
        const uint32_t now = buttons();
        const uint32_t pressed = now & ~previous, released = previous & ~now;
        previous = now;
        if (!first && (pressed & BUTTON_EXIT)) {
            SND_playeffectat(EXIT_EFFECT, EXIT_VOLUME, 2048, 0);
            break;
        }
        if (!first && (pressed & BUTTON_HELP))
            helpon = !helpon;
        first = false;
        showhelp(helpon ? replay_helpframe(keyboard, now) : -1);
        modeword = replay_controlmode(modeword, pressed, released);
        replay_stepclock(modeword, e);
        decodeclock();
        const int32_t turn = std::min(e, 6);
        int32_t stickx = 16, sticky = 16;
        getcontrolleraxes(c, &stickx, &sticky);
        const int32_t h = stickx + ((now & 0x200000) ? 32 : (now & 0x800000) ? 0 : 16) - 32;
        const int32_t v = sticky + ((now & 0x400000) ? 32 : (now & 0x100000) ? 0 : 16) - 32;
        if (!(now & BUTTON_CURSOR)) {
            replaycam.destangle[2] = int16_t((replaycam.destangle[2] - h * turn) & 4095);
            replaycam.destangle[0] = int16_t(std::clamp(replaycam.destangle[0] - v * turn, 1024, 2048));
        }
        int32_t want = replaycam.misc0;
        if (now & 0x1000000)
            want -= 2 * RYARD;
        if (now & 0x2000000)
            want += 2 * RYARD;
        // The distance limit follows the target marker: nearer the sidelines and the end zones the
        // camera may not stand as far off.
        const ObjRecord* at = gamestate.markerobject ? gamestate.markerobject : followed;
        const bool practice = EntryModeWord == ENTRYMODE_PRACTICE;
        const int32_t ax = std::clamp((at ? std::abs(at->pos[0]) : 0) - (practice ? 5 : 10) * RYARD, 0, 16 * RYARD);
        const int32_t by = std::clamp((at ? std::abs(at->pos[1]) : 0) - (practice ? 25 : 30) * RYARD, 0, 16 * RYARD);
        const int32_t top = practice ? 40 * RYARD : 50 * RYARD;
        const int32_t limit = std::clamp(top - ax - ax / 2 - 2 * by, 18 * RYARD, top);
        replaycam.misc0 = std::clamp(want, 3 * RYARD, limit);
        cursorfreeze -= e;
        cursorframe(now, h, v, e);
        if (followed)
            replaycam.target = followed;
        updatenamelabel();
        runframe();
    }
    // Two more frames, then the controller's own map and the match come back.
    for (int n = 0; n < 2 && !closing(); n++)
        runframe();
    if (installed)
        *installed = keptmap;
    drophelp();
    dropnamelabel();
    setdisplayoption(keptoption);
    putbackslots();
    MARKER_update();
    leave();
    if (iconsshown)
        JOY_showreceivericons();
    replay_setreplayed(true);
    leavepointer();
}

void REPLAY_follow(ObjRecord* object)
{
    followed = object;
    followedslot = -1;
    if (object && object->type == OBJTYPE_PLAYER && object->owner) {
        const auto* p = static_cast<const PlayerRec*>(object->owner);
        followedside = p->side;
        followedslot = p->slot;
    }
    if (ObjRecord* target = gamestate.markerobject) {
        if (object && object != target)
            std::copy_n(object->pos, 3, target->pos);
        target->flags &= ~OBJF_ACTIVE;
    }
    cursorfreeze = CURSOR_FREEZE;
}

// The report event that shows the automatic replay: side and slot, kind, passes, and the start tick
// in the count field.
static void showqueued(DispEvent* event)
{
    ReplayRequest request{};
    request.kind = uint8_t(event->args[1]);
    request.sideslot = event->args[0];
    request.passes = event->args[2];
    request.starttick = event->count;
    GAME_replayentry(request);
}

void REPLAY_queueshow()
{
    const uint8_t* buf = REPLAY_buffer();
    if (!buf || !REPLAY_isavailable())
        return;
    const int32_t side = int32_t(offenceside & 1);
    // The replay follows the player the play's review was called on.
    const int32_t slot = gamestate.reviewplayer < MATCH_SIDEPLAYERS ? gamestate.reviewplayer : 0;
    const int32_t start = std::max(replay_endtick(buf) - 60, 0);
    DISP_queueevent(DispEvent{showqueued, {side * 256 + slot, KIND_AUTOMATIC, 1}, uint16_t(start)});
}

// The report event of a highlight replay: side and slot of the player it follows, the kind, and the
// value the kind's commentary reads.
static void showhighlight(DispEvent* event)
{
    ReplayRequest request{};
    request.sideslot = event->args[0];
    request.kind = uint8_t(event->args[1]);
    request.value = uint8_t(std::clamp(event->args[2], 0, 255));
    GAME_replayentry(request);
}

void REPLAY_queuehighlight(int32_t sideandrow, int32_t kind, int32_t value)
{
    // A demo game shows no play card and so no highlight.
    if (!REPLAY_isavailable() || kind == KIND_AUTOMATIC || kind <= 0 || kind > 255 || EntryModeWord == ENTRYMODE_DEMO)
        return;
    const int32_t side = (sideandrow >> 8) & 1, row = sideandrow & 0xFF;
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    // The card names a roster row; the replay follows the on-field slot that row played in.
    int32_t slot = -1;
    for (int s = 0; s < 11 && slot < 0; s++)
        if (team->onfield[s] == row)
            slot = s;
    if (slot < 0)
        return;
    DISP_queueevent(DispEvent{showhighlight, {side * 256 + slot, kind, value}, 0});
}

bool REPLAY_isplaying() { return playing != 0; }
void replay_setlivesave(bool on) { livesave = on; }
int32_t REPLAY_getpending() { return modeword; }
int32_t REPLAY_pendingtime() { return modeword != 0 ? int32_t(playclock >> 8) : -1; }
ObjRecord* REPLAY_getstate() { return followed; }
int32_t replaycontroller = -1;
int16_t REPLAY_state() { return replaystate; }
int16_t* REPLAY_statepointer() { return &replaystate; }
