// The isolated camera: a close shot of one player or official that takes the main view for a while. It
// is a copy of the main camera in mode 17, placed by a shot kind with random variations, and either
// circles the player, dollies past him or stands and pans. Its draws come from stream 7, the stream of
// presentation choices made in the fixed-step logic.
#include <cstdlib>
#include <cstring>

#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/physics.h"
#include "match/state.h"
#include "net/netstart.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/reports.h"
#include "render/background.h"
#include "render/viewmirror.h"
#include "render/views.h"

constexpr int32_t YARD = CAM_YARD;
constexpr uint32_t ISO_STREAM = 7;
constexpr uint16_t ISO_STARTDEPTH = 32;

static IsoCamRec* record;
static int32_t pitchdrift;

// Keeps the low 32 bits of a 64-bit result, so a sum or negation that leaves the int32 range wraps
// round instead of being a signed overflow.
static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
static uint32_t draw(uint32_t n) { return RAND_range(ISO_STREAM, n, RAND_HERE); }
static bool demogame() { return EntryModeWord == ENTRYMODE_DEMO; }

IsoCamRec* ISOCAM_record() { return record; }
ObjRecord* ISOCAM_gettarget() { return record ? record->camera.target : nullptr; }
int32_t ISOCAM_getkind() { return record ? record->kind : 0; }

// A negative h keeps the view's present horizontal scale and a negative depth keeps its depth; v
// is set on each call. Nothing happens without a main view.
static void setscales(int32_t h, int32_t v, int32_t depth)
{
    ViewRec* view = GAME_mainview();
    if (!view)
        return;
    setviewscales(view, h < 0 ? view->scales[0] : h, v);
    if (depth >= 0)
        view->depth = uint16_t(depth);
}

// The display's name tag that the helmet view shows.
static void removelabel() { DISP_hidenametag(); }

// Distance over the ground; height is ignored. Large differences are halved until both fit a
// 32-bit vector, and the length is shifted back up: a dx of 0x60000000 is halved once to
// 0x30000000 and the result is doubled.
static int64_t hdistance(const int32_t a[3], const int32_t b[3])
{
    int64_t dx = int64_t(b[0]) - a[0], dy = int64_t(b[1]) - a[1];
    int shift = 0;
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
        shift++;
    }
    const int32_t v[2] = {int32_t(dx), int32_t(dy)};
    return int64_t(PHYS_veclen(v)) << shift;
}

static int32_t heading(const int32_t from[3], const int32_t to[3])
{
    int64_t dx = int64_t(to[0]) - from[0], dy = int64_t(to[1]) - from[1];
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx /= 2;
        dy /= 2;
    }
    const int32_t v[2] = {int32_t(dx), int32_t(dy)};
    return PHYS_vectoangle(v) & 0xFFF;
}

// The point 6 yards short of the target on the line from the camera through it.
static void backoff(CameraRec* camera, int32_t z)
{
    const int32_t* t = camera->target->pos;
    int32_t v[2];
    // v points from the camera toward the target, so subtracting it lands on the camera's side. A
    // camera already nearer than 6 yards gets a point behind itself and draws back.
    PHYS_polartovec(heading(camera->viewpos, t), v, 6 * YARD);
    const int32_t point[3] = {wrap32(int64_t(t[0]) - v[0]), wrap32(int64_t(t[1]) - v[1]), z};
    CAM_setdest(camera, point);
}

void ISOCAM_start(PlayerRec* player, int32_t kind)
{
    if (!player || !player->body || kind < 1 || kind > 7)
        return;
    // Demo games skip kick results and any shot right after a telecast cut; the test reads the local
    // camera choice, so a network session (whose machines may choose differently) never makes it.
    if (demogame() && !NET_isstate(1) && (kind == 6 || !CAM_styleaged()))
        return;
    // The new record is allocated before the running shot is touched, so when memory is short the
    // present shot simply goes on.
    IsoCamRec* next = static_cast<IsoCamRec*>(MEM_alloc(0, sizeof(IsoCamRec)));
    if (!next)
        return;
    setscales(VIEWSCALE_UNIT, VIEWSCALE_UNIT, ISO_STARTDEPTH);
    // ISOCAM_stop works on record, so it must run before next is stored there. It also steps the
    // main camera, so the copy of that camera is taken after it.
    if (record)
        ISOCAM_stop();
    record = next;
    std::memcpy(&record->camera, &maincamera, sizeof maincamera);
    CameraRec* camera = &record->camera;
    camera->view = GAME_mainview();
    camera->mode = camera->basemode = CAMMODE_ISOLATED;
    camera->value = 0;
    CAM_settarget(camera, player->body);
    // From here the view is driven by the record's camera, so the record must outlive this
    // callback. ISOCAM_stop gives the view back to the main camera before it frees the record.
    setviewcallback(GAME_mainview(), CAM_viewcallback, camera);
    record->kind = uint8_t(kind);
    record->player = kind == 5 ? player : nullptr;
    camera->misc0 = kind;
    ISOCAM_shot(camera);
    DISP_queueevent(DispEvent{DISP_evisocamhold, {int32_t(framecounter), 0, 0}, 0});
    TRACE_add("isocam", "start kind=%d", kind);
    // Main camera mode 5 keeps one body hidden. That body is made active for the isolated shot,
    // and ISOCAM_stop hides it again.
    if (maincamera.mode == 5) {
        if (ObjRecord* hidden = CAM_helmetbody())
            hidden->flags |= OBJF_ACTIVE;
        removelabel();
    }
    SIDE_hideall();
}

// Gives the main view back to the main camera. With no shot running it only calls SIDE_showall, so
// a second call does no harm.
void ISOCAM_stop()
{
    if (!record) {
        SIDE_showall();
        return;
    }
    TRACE_add("isocam", "stop kind=%d", record->kind);
    setviewcallback(GAME_mainview(), CAM_viewcallback, &maincamera);
    CAM_reset(&record->camera);
    maincamera.flags &= uint16_t(~(CAMF_TURNING | CAMF_GLIDING));
    CAM_step(&maincamera);
    if (maincamera.mode == 5) {
        if (ObjRecord* hidden = CAM_helmetbody())
            hidden->flags &= ~OBJF_ACTIVE;
    }
    MEM_free(0, record);
    record = nullptr;
    setscales(VIEWSCALE_UNIT, VIEWSCALE_UNIT, -1);
    SIDE_showall();
}

// Pitch and yaw may come in below 0 or above 4095; the mask wraps them into one turn of 4096. A
// yaw of 1000 - 2048 - 512 = -1560 becomes 2536.
static void setshotangles(CameraRec* camera, int32_t pitch, int32_t yaw)
{
    const int16_t angles[3] = {int16_t(pitch & 0xFFF), 0, int16_t(yaw & 0xFFF)};
    CAM_setdestangles(camera, angles);
}

static void flash()
{
    if (draw(35) < 5)
        triggerflash();
}

// Sets up the shot for record->kind and hands ISOCAM_step its parameters in the misc fields. With
// CAMF_ORBIT, misc0 is the radius, misc2 the yaw change per tick and misc3 the radius change per
// tick. Without it, misc0 is the movement along the field per tick, and a non-zero misc1 keeps the
// camera aimed at the target.
void ISOCAM_shot(CameraRec* camera)
{
    if (!record || !camera->target)
        return;
    const int kind = record->kind;
    const int32_t* t = camera->target->pos;
    const PlayerRec* player = camera->target->type == 7 ? static_cast<const PlayerRec*>(camera->target->owner)
                                                         : nullptr;
    const int32_t facing = player ? player->facing : 0;
    const bool mir = viewmirrored(GAME_mainview());
    camera->flags |= CAMF_ORBIT;
    for (int i = 0; i < 3; i++) {
        camera->cposvel[i] = 5;
        camera->cposacc[i] = 12;
    }
    camera->cangvel[0] = camera->cangvel[1] = 12;
    camera->cangvel[2] = 2;
    camera->cangacc[0] = camera->cangacc[1] = 1;
    camera->cangacc[2] = 60;
    camera->bounds[0] = camera->bounds[2] = -150 * YARD;
    camera->bounds[1] = camera->bounds[3] = 150 * YARD;
    camera->param = int16_t(mir ? 2048 : 0);
    pitchdrift = 0;
    int32_t dest[3] = {t[0], t[1], YARD * 3 / 2};
    camera->viewangle[1] = camera->destangle[1] = 0;
    camera->misc1 = camera->misc2 = camera->misc3 = 0;
    const bool left = camera->viewpos[0] < dest[0];
    int32_t pitch = 1024, yaw = 0;
    switch (kind) {
    case 1:
        flash();
        setscales(-1, 6144, 10);
        camera->misc0 = YARD * 15 / 4;
        pitchdrift = 1;
        pitch = 920;
        yaw = facing - 2048;
        if (left) {
            camera->misc2 = int32_t(draw(2));
            yaw -= 512;
        } else {
            camera->misc2 = -int32_t(draw(2));
            yaw += 512;
        }
        if (mir)
            yaw -= 2048;
        break;
    case 2:
        pitch = 1120;
        yaw = mir == (t[0] >= 0) ? 3072 : 1023;
        camera->misc0 = 5 * YARD;
        camera->misc3 = -1;
        break;
    case 3:
        dest[2] = YARD / 2;
        pitch = 1350;
        camera->misc0 = 7 * YARD;
        if (player && player->work[0] == 98)
            yaw = t[0] <= 0 ? 1024 : 3072;
        else
            yaw = int32_t(draw(4095));
        break;
    case 4: {
        flash();
        setscales(-1, 5632, 10);
        pitchdrift = 1;
        int dance = TDANIM_nextindex;
        bool special = dance == 13 || dance == 14 || dance == 20;
        camera->misc0 = special ? 5 * YARD : YARD * 15 / 4;
        pitch = special ? 925 : 850;
        yaw = facing - 2048;
        if (left) {
            camera->misc2 = -int32_t(draw(4));
            yaw = special ? 3584 : yaw + 512;
        } else {
            camera->misc2 = int32_t(draw(4));
            yaw = special ? 512 : yaw - 512;
        }
        if (dance == 13) {
            // Dance 13 is held still from 10.5 yards. The 7-yard limit in ISOCAM_step does not cut
            // this down, because it applies only while misc3 is positive.
            yaw = int32_t(draw(341));
            camera->misc0 = YARD * 21 / 2;
            camera->misc2 = camera->misc3 = 0;
        }
        if (mir)
            yaw -= 2048;
        break;
    }
    case 5: {
        camera->flags &= uint16_t(~CAMF_ORBIT);
        int64_t a = 5LL * YARD + int64_t(draw(3)) * YARD;
        int64_t b = int64_t(draw(16)) * YARD - 8LL * YARD;
        if (draw(100) < 85) {
            setscales(-1, 5888, 10);
            camera->misc0 = b != 0 ? -0x4800 : 0x4800;
        } else {
            setscales(4864, 4864, -1);
            camera->misc0 = 0;
        }
        // The camera stands 5 to 7 yards from the target toward the middle of the field: with the
        // target at x = 10 yards and a of 6 yards it stands at x = 4. b shifts it along the field
        // by -8 to +7 yards.
        const int32_t at[3] = {wrap32(t[0] > 0 ? t[0] - a : t[0] + a), wrap32(t[1] + b), YARD * 3 / 2};
        CAM_setpos(camera, at);
        CAM_aimat(camera, false);
        camera->misc1 = draw(100) < 65;
        break;
    }
    case 6:
        camera->flags &= uint16_t(~CAMF_ORBIT);
        backoff(camera, 3 * YARD);
        for (int i = 0; i < 3; i++)
            camera->cposacc[i] = 5;
        camera->misc0 = 0;
        camera->misc1 = 1;
        break;
    case 7:
        pitch = 1024 + int32_t(draw(300));
        yaw = int32_t(draw(4095));
        camera->misc3 = 0x28F5;
        // About half of these shots start at 7 yards and close in, the others start at 4 and draw
        // away. With 0x100000 units to a yard, 0x28F5 a tick covers the three yards in about 300
        // ticks, after which ISOCAM_step holds the radius at its limit.
        if ((RAND_next(ISO_STREAM, RAND_HERE) & 1) == 0) {
            camera->misc0 = 7 * YARD;
            camera->misc3 = -camera->misc3;
        } else {
            camera->misc0 = 4 * YARD;
        }
        switch (draw(3)) {
        case 1:
            camera->misc2 = 1;
            break;
        case 2:
            camera->misc2 = -1;
            break;
        default:
            camera->misc2 = 0;
            break;
        }
        break;
    default:
        break;
    }
    const bool orbit = camera->flags & CAMF_ORBIT;
    if (orbit) {
        CAM_setdest(camera, dest);
        setshotangles(camera, pitch, yaw);
    }
    // Far away, or a kind that always cuts: cut; otherwise the camera glides in.
    int64_t dz = std::llabs(int64_t(camera->viewpos[2]) - camera->destpos[2]);
    bool cut = hdistance(camera->viewpos, camera->destpos) > 20LL * YARD || dz > 8LL * YARD || kind == 2 ||
               kind == 3 || kind == 5 || kind == 7 || (demogame() && (kind == 1 || kind == 6));
    if (!cut)
        return;
    // On a cut an orbit shot also copies its target angles straight into the view, or the view
    // would still be turning toward the shot after the jump.
    CAM_step(camera);
    if (orbit) {
        camera->viewangle[0] = camera->destangle[0];
        camera->viewangle[2] = camera->destangle[2];
    } else {
        CAM_aimat(camera, false);
    }
}

void ISOCAM_step(CameraRec* camera)
{
    if (!camera->target)
        return;
    const int32_t ticks = frameticks < 0 ? 0 : frameticks;
    const int32_t* t = camera->target->pos;
    if (camera->flags & CAMF_ORBIT) {
        const int32_t dest[3] = {t[0], t[1], YARD * 3 / 2};
        CAM_setdest(camera, dest);
        int64_t radius = int64_t(camera->misc0) + int64_t(camera->misc3) * ticks;
        // Each limit guards only its own direction of travel: a fixed or shrinking radius stops at
        // 4 yards, a growing one at 7.
        if (camera->misc3 <= 0 && radius < 4LL * YARD)
            radius = 4LL * YARD;
        if (camera->misc3 > 0 && radius > 7LL * YARD)
            radius = 7LL * YARD;
        camera->misc0 = int32_t(radius);
        const int16_t angles[3] = {int16_t((camera->destangle[0] + pitchdrift) & 0xFFF), camera->destangle[1],
                                   int16_t((camera->destangle[2] + camera->misc2 * ticks) & 0xFFF)};
        CAM_setdestangles(camera, angles);
        return;
    }
    // Kind 6 keeps clear of a target that comes at the camera: within 3 yards it picks a new point
    // 6 yards off, at the height it already had.
    if (record && record->kind == 6 && hdistance(camera->viewpos, t) < 3LL * YARD)
        backoff(camera, camera->destpos[2]);
    // Both the destination and the present position move, so the camera travels at an even speed
    // instead of trailing a moving destination.
    if (camera->misc0) {
        int64_t move = int64_t(camera->misc0) * ticks;
        camera->destpos[1] = wrap32(camera->destpos[1] + move);
        camera->viewpos[1] = wrap32(camera->viewpos[1] + move);
    }
    if (camera->misc1)
        CAM_aimat(camera, true);
}

// Turns a standing or dollying shot half round the field by negating x and y of position,
// destination and velocity. Orbit shots are left alone because ISOCAM_step sets their destination
// from the target on each call.
void ISOCAM_flip()
{
    if (!record || (record->camera.flags & CAMF_ORBIT))
        return;
    CameraRec* camera = &record->camera;
    for (int32_t* v : {camera->viewpos, camera->destpos, camera->viewvel}) {
        v[0] = wrap32(-int64_t(v[0]));
        v[1] = wrap32(-int64_t(v[1]));
    }
}
