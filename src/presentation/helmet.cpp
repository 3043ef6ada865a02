/*
 * Runs a match's single knocked-off helmet as a small state machine over one model object.
 * HELMET_pop chooses the owner and the direction, then launches at once or sets pending, in which
 * case HELMET_tick launches later, when the wrap-up releases the body. While flying is set,
 * HELMET_tick moves, spins and bounces the object, and HELMET_update ends the flight once the next
 * play is being set up. The owner pair in the shared state tells whose head is bare and whose
 * colours the object wears. Replay frames are written onto this same object, so the live position
 * and angles must be put aside around playback.
 */
#include "presentation/helmet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "render/background.h"
#include "render/model.h"
#include "scene/commentary.h"
#include "scene/modelentries.h"
#include "scene/playermodels.h"
#include "scene/teamtextures.h"
#include "assign/assign.h"

// flying stays true while the helmet lies at rest on the turf; pending means an owner is chosen
// but the launch still waits.
static HelmetState helmet = {nullptr, 255, 255, false, false, {}, {}, {}, {}, {}, {255, 255}};

static constexpr uint8_t NONE = 255;
static constexpr int32_t RESTZ = 167772;          // 0.16 yard
// Serves as the ground speed of the launch direction and as the least upward speed.
static constexpr int32_t LAUNCHLENGTH = 0x8800;
static constexpr int32_t HEADJOINT = 16;
static constexpr int32_t SCALE = 90 << 16;
static constexpr int32_t BOUNCESTOP = 13311;
static constexpr int32_t WRAPRELEASED = 0x1000000;
static constexpr int STEP_WRAPUP = 53;

const HelmetState& HELMET_state() { return helmet; }

// Every call advances the shared stream, so adding, dropping or reordering draws changes the
// values that later draws receive.
static int32_t draw(uint32_t n) { return int32_t(RAND_range(0, n, RAND_HERE)); }
// Narrows through unsigned, so a result outside 32 bits wraps instead of being a signed overflow.
static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// NONE (255) fails both tests, so an unowned helmet never reaches PLAYER_get.
static bool validowner(int side, int slot) { return (side == 0 || side == 1) && slot >= 0 && slot <= 10; }

static PlayerRec* ownerplayer()
{
    if (!validowner(helmet.ownerside, helmet.ownerslot))
        return nullptr;
    return PLAYER_get(helmet.ownerside, helmet.ownerslot);
}

// Accepts null and players without a body, so callers can pass ownerplayer() unchecked; takeoff
// does the same.
static void giveback(PlayerRec* player)
{
    if (player && player->body)
        setmodelhighlight(player->body, 1);
}

static void takeoff(PlayerRec* player)
{
    if (player && player->body)
        setmodelhighlight(player->body, 0);
}

static void showhelmet(bool on)
{
    if (!helmet.object)
        return;
    helmet.object->flags = on ? (helmet.object->flags | OBJF_ACTIVE) : (helmet.object->flags & ~OBJF_ACTIVE);
}

static void showangles()
{
    const int16_t angles[3] = {int16_t(helmet.angle[0] & 0xFFF), int16_t(helmet.angle[1] & 0xFFF),
                               int16_t(helmet.angle[2] & 0xFFF)};
    setmodelrotation(helmet.object, angles);
}

// The helmet's two textured parts (shell and mask) in the colours of a side.
static void removetextures()
{
    clearmodeltexture(helmet.object, 0);
    clearmodeltexture(helmet.object, 1);
}

// A texture that is not found leaves its part as it was, which after removetextures means
// untextured.
static void applytextures(int side)
{
    if (side != 0 && side != 1)
        return;
    if (TexRect* shell = getteamtexture(side, 0, 0))
        setmodeltexture(helmet.object, 0, shell);
    if (TexRect* mask = getteamtexture(side, 7, 0))
        setmodeltexture(helmet.object, 1, mask);
}

// Does nothing while a helmet object exists. The owner starts as NONE although side 0's textures
// are on, so the first HELMET_pop always sees a change of side and applies the right colours.
void HELMET_create(ObjList* list, const void* typedata)
{
    if (helmet.object || !list)
        return;
    helmet = HelmetState{nullptr, NONE, NONE, false, false, {}, {}, {}, {}, {}, {NONE, NONE}};
    ObjRecord* object = OBJ_create(list, MODEL_OBJTYPE, typedata);
    if (!object)
        return;
    helmet.object = object;
    object->pos[0] = object->pos[1] = 0;
    object->pos[2] = RESTZ;
    object->vel[0] = object->vel[1] = object->vel[2] = 0;
    object->stopspeed = 0x3400;
    object->gravity = 0xC00;
    object->friction = 20;
    object->update = HELMET_tick;
    setmodelflags(object);
    showangles();
    const int32_t scale[3] = {SCALE, SCALE, SCALE};
    setmodelscale(object, scale);
    object->flags &= ~(OBJF_ACTIVE | BODY_COLLIDES);
    object->flags |= OBJF_GRAVITY | OBJF_FRICTION | OBJF_BELOWGROUND;
    applytextures(0);
}

void HELMET_free()
{
    if (helmet.object) {
        // The textures come off while the object still exists; its list is read from the object
        // itself.
        removetextures();
        OBJ_destroy(helmet.object->list, helmet.object);
    }
    helmet.object = nullptr;
    helmet.ownerside = helmet.ownerslot = NONE;
    helmet.flying = helmet.pending = false;
}

// Puts the helmet at the owner's head joint and gives it random spin and speed. HELMET_pop must
// have set the owner and direction first; without an owner body nothing happens.
static void launch()
{
    PlayerRec* owner = ownerplayer();
    if (!helmet.object || !owner || !owner->body)
        return;
    showhelmet(true);
    takeoff(owner);
    int32_t at[3], orientation[3];
    getjointpos(owner->body, HEADJOINT, at, orientation);
    for (int i = 0; i < 3; i++)
        helmet.object->pos[i] = at[i];
    int32_t yaw = orientation[2] & 0xFFF;
    // Turns the yaw by nearly half a turn times its cosine, at 4096 units a turn. Yaw 0 has cosine
    // 0x10000, giving a nudge of 2047; yaw 1024 has cosine 0 and stays.
    const int32_t nudge = int32_t((int64_t(FIX_cos(yaw)) * 0x07FF8000) >> 32);
    yaw = (yaw <= 2047 ? yaw + nudge : yaw - nudge) & 0xFFF;
    helmet.angle[0] = helmet.angle[1] = 0;
    helmet.angle[2] = int16_t(yaw);
    helmet.spin[0] = int16_t(26 + draw(80));
    helmet.spin[1] = int16_t(26 + draw(80));
    helmet.spin[2] = int16_t(26 + draw(80));
    if (RAND_next(0, RAND_HERE) & 1)
        helmet.spin[0] = int16_t(-helmet.spin[0]);
    if (RAND_next(0, RAND_HERE) & 1)
        helmet.spin[1] = int16_t(-helmet.spin[1]);
    // 8704 is a quarter of LAUNCHLENGTH; subtracting half of it centres the scatter on the chosen
    // direction.
    helmet.object->vel[0] = draw(8704) + helmet.direction[0] - 4352;
    helmet.object->vel[1] = draw(8704) + helmet.direction[1] - 4352;
    helmet.object->vel[2] = LAUNCHLENGTH + draw(LAUNCHLENGTH);
    helmet.flying = true;
    showangles();
    TRACE_add("helmet", "launch side=%d slot=%d", helmet.ownerside, helmet.ownerslot);
}

// A side without team data counts as not excluded.
static bool excludedteam(int side)
{
    const TeamRecord* team = TEAM_data(side);
    return team && team->header.teamid >= 179 && team->header.teamid <= 189;
}

// Ignores a hit while a helmet is already flying or pending, so the owner cannot change in
// mid-flight. The random draw comes after the other tests, so rejected hits use up no random
// number.
void HELMET_pop(PlayerRec* carrier, PlayerRec* tackler)
{
    if (helmet.flying || helmet.pending || !helmet.object || !carrier || !carrier->body || !tackler ||
        !tackler->body || !validowner(carrier->side, carrier->slot))
        return;
    if (excludedteam(offenceside) || carrier->hitscratch <= 55)
        return;
    // Arcade mode draws from half the range, making the helmet come off about twice as often.
    if (draw(arcademode ? 30 : 60) != 0)
        return;
    helmet.ownerslot = carrier->slot;
    if (carrier->side != helmet.ownerside) {
        removetextures();
        helmet.ownerside = carrier->side;
        applytextures(carrier->side);
    }
    // Carrier minus tackler, so the helmet leaves in the direction away from the hit.
    const int32_t d[2] = {wrap32(int64_t(carrier->body->pos[0]) - tackler->body->pos[0]),
                          wrap32(int64_t(carrier->body->pos[1]) - tackler->body->pos[1])};
    PHYS_polartovec(PHYS_vectoangle(d) & 0xFFF, helmet.direction, LAUNCHLENGTH);
    // During a wrap-up the helmet stays on; the owner and direction kept here are used when
    // HELMET_tick sees WRAPRELEASED.
    if (ASSIGN_current(carrier) == STEP_WRAPUP) {
        helmet.pending = true;
        return;
    }
    triggerflash();
    commentgameevent(16, 0, 0);
    launch();
}

// The bounce on the turf: off again with less speed and a new tumble, or at rest.
static void bounce(ObjRecord* object)
{
    const int64_t vx = object->vel[0], vy = object->vel[1];
    const int64_t s = int64_t(std::sqrt(double(vx * vx + vy * vy)));
    int64_t vz = -(int64_t(object->vel[2]) / 2);
    // Vertical speed counts only a sixteenth. With ground speed 10000 and a fall of 40000, vz is
    // 20000 and the sum 11250, so the helmet stops; ground speed 13000 would give 14250 and
    // another bounce.
    if (s + std::llabs(vz) / 16 <= BOUNCESTOP) {
        object->vel[0] = object->vel[1] = object->vel[2] = 0;
        helmet.spin[0] = helmet.spin[1] = helmet.spin[2] = 0;
        return;
    }
    const int32_t v[2] = {object->vel[0], object->vel[1]};
    const int32_t heading = PHYS_vectoangle(v);
    // Yaw spin loses a quarter and roll takes half the rest, reversed: 80 becomes 60, and roll
    // -30.
    helmet.spin[2] = int16_t(helmet.spin[2] - helmet.spin[2] / 4);
    helmet.spin[1] = int16_t(-helmet.spin[2] / 2);
    // Pitch within a half turn, less a little for speed, and never below 0.
    const int32_t tilt = int32_t(std::max<int64_t>(0, (helmet.angle[0] & 0x7FF) - (s >> 10)));
    // The OR keeps the kick at 0x4000 or more, so a flat landing (cosine 0x10000) gives a pitch
    // spin of at least 16.
    const int64_t kick = int64_t(RAND_range(0, 0x10000, RAND_HERE)) | 0x4000;
    helmet.spin[0] = int16_t(((int64_t(FIX_cos(tilt)) * kick) >> 16) >> 10);
    // A tilt past a quarter turn has a negative cosine; half the ground speed is used then, so the
    // helmet does not reverse.
    int64_t u = (s * FIX_cos(tilt)) >> 16;
    if (u < 0)
        u = s / 2;
    // Tilt turns up to a quarter of the ground speed into lift. At tilt 0 with s 20000 and vz
    // 20000, the lift is 10000 and the ground speed 23333.
    vz = vz / 2 + (((s / 2) * (FIX_sin(tilt) / 2)) >> 16);
    object->vel[2] = wrap32(vz);
    const int64_t speed = std::min<int64_t>(u + u / 6, INT32_MAX);
    int32_t out[2];
    // Scatters the heading by up to 113 units, about ten degrees, to either side.
    PHYS_polartovec((heading + draw(227) - 113) & 0xFFF, out, int32_t(speed));
    object->vel[0] = out[0];
    object->vel[1] = out[1];
}

void HELMET_tick(ObjRecord* object)
{
    if (!object || object != helmet.object)
        return;
    if (helmet.pending) {
        PlayerRec* owner = ownerplayer();
        if (owner && owner->body && (owner->body->flags & WRAPRELEASED)) {
            helmet.pending = false;
            commentgameevent(16, 0, 0);
            launch();
        }
    }
    if (!helmet.flying)
        return;
    bool moved = false;
    // Physics runs in steps of at most 2 ticks, and the spin is added once per step: 5 ticks make
    // steps of 2, 2 and 1, so three spins.
    for (int32_t left = std::max<int32_t>(frameticks, 0); left > 0;) {
        const int32_t step = std::min<int32_t>(left, 2);
        left -= step;
        if (PHYS_stepobject(object, step) != 0 || object->vel[2] != 0)
            moved = true;
        for (int i = 0; i < 3; i++)
            helmet.angle[i] = int16_t(helmet.angle[i] + helmet.spin[i]);
    }
    // Without the moved test a helmet at rest, which lies exactly at RESTZ, would enter bounce on
    // every call.
    if (moved && object->pos[2] <= RESTZ) {
        object->pos[2] = RESTZ;
        bounce(object);
    }
    for (int16_t& a : helmet.angle)
        a = int16_t(a & 0xFFF);
    showangles();
}

void HELMET_update()
{
    if (!helmet.object)
        return;
    // Also covers a pending helmet, which is still on its owner's head.
    if (!helmet.flying) {
        showhelmet(false);
        giveback(ownerplayer());
        return;
    }
    if (betweenplaysdelay != 0 || (PlayFlags & PLAYFLAG_PRESNAP)) {
        showhelmet(false);
        giveback(ownerplayer());
        helmet.spin[0] = helmet.spin[1] = helmet.spin[2] = 0;
        helmet.flying = helmet.pending = false;
    }
}

void HELMET_flip()
{
    if (!helmet.object)
        return;
    // x and y are negated in 64 bits because the lowest 32-bit value has no positive counterpart.
    helmet.object->pos[0] = wrap32(-int64_t(helmet.object->pos[0]));
    helmet.object->pos[1] = wrap32(-int64_t(helmet.object->pos[1]));
}

// flying stays set, which is how HELMET_showafterreplay knows there is a helmet to bring back.
void HELMET_hideforreplay()
{
    if (!helmet.flying || !helmet.object)
        return;
    // The replayed frames set position and angles: both are put back afterwards.
    for (int i = 0; i < 3; i++) {
        helmet.saved[i] = helmet.object->pos[i];
        helmet.savedangle[i] = helmet.angle[i];
    }
    showhelmet(false);
    giveback(ownerplayer());
}

void HELMET_showafterreplay()
{
    if (!helmet.flying || !helmet.object)
        return;
    for (int i = 0; i < 3; i++) {
        helmet.object->pos[i] = helmet.saved[i];
        helmet.angle[i] = helmet.savedangle[i];
    }
    showangles();
    // Replayed frames may have put the other side's colours on the object.
    HELMET_retexture();
    showhelmet(true);
    takeoff(ownerplayer());
}

// Bits of the packed words.
static uint32_t field(int64_t v, int bits) { return uint32_t(uint64_t(v)) & ((1u << bits) - 1); }
// Sign-extends a field: -5 stored in 11 bits is 2043, whose top bit is set, so 2043 - 2048 gives
// -5 again.
static int32_t signedfield(uint32_t w, int shift, int bits)
{
    const uint32_t v = (w >> shift) & ((1u << bits) - 1);
    return (v & (1u << (bits - 1))) ? int32_t(v) - (1 << bits) : int32_t(v);
}

// Positions keep whole units only and angles lose their low 3 bits, so 1003 is read back as 1000.
// Bit 31 of the first word and all but the low 4 bits of the third are preserved. An owner of NONE
// is cut to side 3, slot 15, which validowner rejects on playback.
void HELMET_packreplay(uint32_t words[3], bool mirror)
{
    const ObjRecord* o = helmet.object;
    const int32_t x = o ? o->pos[0] >> 16 : 0, y = o ? o->pos[1] >> 16 : 0, z = o ? o->pos[2] >> 16 : 0;
    const int64_t px = mirror ? -int64_t(x) : x, py = mirror ? -int64_t(y) : y;
    // Mirroring negates x and y, which is a half turn, so the yaw turns by 2048 as well.
    const int32_t yaw = mirror ? helmet.angle[2] - 2048 : helmet.angle[2];
    const bool shown = o && (o->flags & OBJF_ACTIVE);
    words[0] = (words[0] & 0x80000000u) | field(px, 11) | field(z, 10) << 11 | field(helmet.angle[0] >> 3, 9) << 21 |
               uint32_t(shown) << 30;
    words[1] = field(py, 12) | field(helmet.angle[1] >> 3, 9) << 12 | field((yaw & 0xFFF) >> 3, 9) << 21 |
               field(helmet.ownerside, 2) << 30;
    words[2] = (words[2] & ~0xFu) | field(helmet.ownerslot, 4);
}

HelmetReplay HELMET_readreplay(const uint32_t words[3])
{
    HelmetReplay r{};
    // Shifted as unsigned, since the coordinate may be negative.
    r.pos[0] = int32_t(uint32_t(signedfield(words[0], 0, 11)) << 16);
    r.pos[1] = int32_t(uint32_t(signedfield(words[1], 0, 12)) << 16);
    r.pos[2] = int32_t(((words[0] >> 11) & 0x3FF) << 16);
    r.angles[0] = int16_t(((words[0] >> 21) & 0x1FF) << 3);
    r.angles[1] = int16_t(((words[1] >> 12) & 0x1FF) << 3);
    r.angles[2] = int16_t(((words[1] >> 21) & 0x1FF) << 3);
    r.shown = (words[0] >> 30) & 1;
    r.side = uint8_t(words[1] >> 30);
    r.slot = uint8_t(words[2] & 0xF);
    return r;
}

// Leaves flying alone, so live play can resume. The previous owner gets his helmet back before the
// owner fields change, because ownerplayer() reads them.
void HELMET_unpackreplay(const int16_t angles[3], const int32_t pos[3], bool shown, int side, int slot)
{
    if (!helmet.object)
        return;
    for (int i = 0; i < 3; i++) {
        helmet.object->pos[i] = pos[i];
        helmet.angle[i] = int16_t(angles[i] & 0xFFF);
    }
    showangles();
    if (!shown) {
        showhelmet(false);
        giveback(ownerplayer());
        return;
    }
    if (!validowner(side, slot)) {
        giveback(ownerplayer());
        helmet.ownerside = helmet.ownerslot = NONE;
        showhelmet(true);
        return;
    }
    if (side != helmet.ownerside || slot != helmet.ownerslot) {
        giveback(ownerplayer());
        const bool newside = side != helmet.ownerside;
        // Compared before the fields are overwritten; HELMET_retexture then needs the new owner
        // already stored.
        helmet.ownerside = uint8_t(side);
        helmet.ownerslot = uint8_t(slot);
        if (newside)
            HELMET_retexture();
    }
    showhelmet(true);
    takeoff(ownerplayer());
}

PlayerRec* HELMET_owner() { return helmet.flying ? ownerplayer() : nullptr; }

// Only the fields are cleared here; no player's head is touched.
void HELMET_saveowner()
{
    helmet.savedowner[0] = helmet.ownerside;
    helmet.savedowner[1] = helmet.ownerslot;
    helmet.ownerside = helmet.ownerslot = NONE;
}

// First gives the helmet back to whichever owner the load left behind. If either saved value is
// out of range, both become NONE.
void HELMET_restoreowner()
{
    giveback(ownerplayer());
    const bool valid = validowner(helmet.savedowner[0], helmet.savedowner[1]);
    helmet.ownerside = valid ? helmet.savedowner[0] : NONE;
    helmet.ownerslot = valid ? helmet.savedowner[1] : NONE;
}

// Without an owner the present textures stay on.
void HELMET_retexture()
{
    if (helmet.ownerside == NONE || helmet.ownerslot == NONE || !helmet.object)
        return;
    removetextures();
    applytextures(helmet.ownerside);
}
