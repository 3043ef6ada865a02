/*
 * Raises, lowers and draws a net standing 63 yards out along y, and makes the ball bounce off it.
 * One static record holds the single net: createfgnet or raisefgnet makes its object, fgnetcreate
 * gives it a mesh and textures, and each tick fgnetstep tests the ball, then moves the height by
 * the speed. A net lowered to the ground removes itself. Drawing rebuilds the projected mesh from
 * the height, sag and latest hit, then draws textured quads hung by lines from three support
 * points. Heights and hits are in net units and the ball in field units, with tonet between them.
 */
#include "scene/fieldgoalnet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/archive.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "frontend/frontend.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "presentation/replay.h"
#include "presentation/resultcues.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/effectart.h"

namespace {

constexpr int32_t NETSCALE = 314572;                 // field units to net units, 4.8 in 16.16
constexpr int32_t BOXNEAR = 317089382, BOXFAR = 322122546;   // 63 and 64 yards
constexpr int32_t BOXSIDE = 30198988;                // 6 yards
constexpr int32_t BOXLOW = 15099495;                 // 3 yards
constexpr int32_t INSIDEY = 66060287;                // just inside 63 yards, field units
constexpr int32_t BOUNCEY = 10066, BOUNCEZ = -50331;
// Distance between neighbouring mesh points, both across and down. FIRSTCOLUMN is -8 of these, so
// column 8 stands at x = 0.
constexpr int32_t SPACING = 3552822;
constexpr int32_t FIRSTCOLUMN = -28422576;
constexpr int32_t SUPPORTX = 31999975;
// At the peak value of 255 these give a sag of about half a yard and a dent of about one yard (255
// * 19737 = 5032935, where a yard is about 5033165).
constexpr int32_t SAGUNIT = 9868, DENTUNIT = 19737, DENTREACH = 15099494;
constexpr int32_t NEARDEPTH = 13107200;
constexpr uint32_t MESHBYTES = FGNET_POINTS * FGNET_POINTS * 16;

constexpr uint8_t DentTable[12][12] = {
    {255, 245, 227, 191, 155, 137, 127, 117, 99, 63, 28, 10}, {245, 240, 200, 160, 140, 130, 120, 110, 70, 55, 18, 5},
    {227, 200, 165, 145, 120, 110, 100, 117, 60, 47, 10, 2},  {191, 160, 145, 127, 110, 90, 70, 60, 50, 40, 5, 1},
    {155, 140, 120, 110, 80, 65, 45, 37, 30, 20, 2, 0},       {137, 130, 110, 90, 65, 40, 20, 17, 15, 5, 0, 0},
    {127, 120, 100, 70, 45, 37, 10, 8, 5, 1, 0, 0},           {117, 110, 117, 60, 37, 30, 8, 5, 2, 0, 0, 0},
    {99, 70, 60, 50, 30, 15, 5, 2, 0, 0, 0, 0},               {63, 55, 47, 40, 5, 5, 1, 0, 0, 0, 0, 0},
    {28, 18, 10, 5, 2, 1, 0, 0, 0, 0, 0, 0},                  {10, 5, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

// One mesh point as built: view-space screen position and depth (16.16) and its clip code.
struct MeshPoint {
    int32_t sx, sy, depth;
    uint32_t code;
};
// MESHBYTES counts 16 bytes a point, so a field added to MeshPoint alone would leave the allocated
// block too small.
static_assert(sizeof(MeshPoint) == 16);

struct FgNet {
    ObjRecord* object;
    int32_t height, speed;
    int32_t hit, hitacross, hitdepth;
    int16_t farend;
    int32_t turn;
    MeshPoint* mesh;
    MeshPoint support[3];
    uint8_t sag[8];
    EffectTexture textures[3];
};

FgNet net;
uint16_t testarchive = ARC_NONE;
ObjList* testlist;

int32_t tonet(int32_t field) { return int32_t((int64_t(field) * NETSCALE) >> 16); }

bool allowed() { return EntryModeWord != ENTRYMODE_PRACTICE; }

// Which end the net stands at, fixed once per creation from what every machine shares: the replay's
// mirror word while a replay plays, else whether the main view is mirrored.
int16_t chooseend() {
    if (REPLAY_isplaying()) return REPLAY_getflags() != 0;
    ViewRec* view = GAME_mainview();
    return view && viewmirrored(view);
}

}  // namespace

// ---- life ----

void fgnetcreate(ObjRecord* object, const void*) {
    object->update = fgnettick;
    net.mesh = static_cast<MeshPoint*>(MEM_alloc(0, MESHBYTES));
    if (net.mesh) std::memset(net.mesh, 0, MESHBYTES);
    // A parabola over 8 columns: 0 at i = 0, 191 at i = 2, 255 at i = 4. Taken by column modulo 8
    // it returns to 0 at columns 0, 8 and 16, where the support lines are tied.
    for (int i = 0; i < 8; i++) net.sag[i] = uint8_t((16 - (i - 4) * (i - 4)) * 255 / 16);
    const uint16_t archive = testarchive != ARC_NONE ? testarchive : GAME_holdingarchive();
    for (uint32_t i = 0; i < 3; i++) EFFECT_loadcolourentry(archive, FGNET_FIRSTTEXTURE + i, true, &net.textures[i]);
    net.height = net.speed = 0;
    net.hit = net.hitacross = net.hitdepth = 0;
    net.farend = chooseend();
    net.turn = net.farend ? 2048 : 0;
}

void fgnetdestroy(ObjRecord*) {
    if (net.mesh) MEM_free(0, net.mesh);
    net.mesh = nullptr;
    for (EffectTexture& texture : net.textures) EFFECT_free(&texture);
}

int32_t fgnetdraw(ObjRecord* object, void* table) {
    if (table) adddraw(static_cast<OrderTable*>(table), drawfgnet, object, FGNET_LAYER);
    return 0;
}

// Puts up a net at full height and at rest; does nothing when one exists or in practice mode.
// net.object is set only once the mesh is known to exist, and net.mesh is tested straight after
// OBJ_create, so fgnetcreate must have run by then.
void createfgnet() {
    if (net.object || !allowed()) return;
    ObjList* list = testlist ? testlist : GAME_objectlist();
    ObjRecord* object = list ? OBJ_create(list, OBJTYPE_FGNET, nullptr) : nullptr;
    if (!object) return;
    // Without its mesh block there is no net at all.
    if (!net.mesh) {
        OBJ_destroy(list, object);
        return;
    }
    net.object = object;
    net.height = FGNET_FULLHEIGHT;
    net.speed = 0;
}

// Starts a new net from the ground, or sends an existing one up from whatever height it has, even
// if it was being lowered.
void raisefgnet() {
    if (!net.object) {
        createfgnet();
        if (!net.object) return;
        net.height = 0;
    }
    net.speed = FGNET_SPEED;
}

// Sets only a downward speed; fgnetstep removes the object when the height reaches 0, so the
// returned pointer must not be kept beyond that. Null when there is no net.
ObjRecord* lowerfgnet() {
    if (net.object) net.speed = -FGNET_SPEED;
    return net.object;
}

bool isfgnetup() { return net.object != nullptr; }
ObjRecord* FGNET_object() { return net.object; }

void removefgnet() {
    ObjRecord* object = net.object;
    net.object = nullptr;
    if (object && object->list) OBJ_destroy(object->list, object);
    else if (object) OBJ_destroyunlinked(object);
}

// ---- motion and the ball ----

void fgnetstep(int32_t ticks) {
    if (!net.object) return;
    if (ObjRecord* ball = BALL_body()) ballhitsfgnet(ball);
    // Summed in 64 bits and clamped, so a large tick count can't wrap the height round to the
    // other sign. The ball was tested above against the height before this movement.
    net.height = int32_t(std::clamp<int64_t>(int64_t(net.height) + int64_t(net.speed) * ticks, INT32_MIN, INT32_MAX));
    if (net.speed < 0 && net.height <= 0) {
        net.height = net.speed = 0;
        REPLAY_stoprecord();
        removefgnet();
    } else if (net.speed > 0 && net.height > FGNET_FULLHEIGHT - 1) {
        net.height = FGNET_FULLHEIGHT;
        net.speed = 0;
    }
}

void fgnettick(ObjRecord*) { fgnetstep(frameticks); }

bool ballhitsfgnet(ObjRecord* ball) {
    if (!ball) return false;
    int32_t x = tonet(ball->pos[0]), y = tonet(ball->pos[1]);
    const int32_t z = tonet(ball->pos[2]);
    const bool negative = ball->pos[1] < 0;
    // In a replay either end counts, so y is folded to its positive side. Outside one a ball at
    // negative y can't be in the box, so the negative flag matters only in replays.
    if (REPLAY_isplaying() && y < 0) y = -y;
    // project negates x for a far-end net, so the ball's x is turned the same way to meet the
    // right column.
    if (net.farend) x = -x;
    const bool inside = y >= BOXNEAR && y <= BOXFAR && x >= -BOXSIDE && x <= BOXSIDE && z > BOXLOW && z < net.height;
    if (!inside) {
        net.hit = 0;
        return false;
    }
    // Only the first contact changes the ball: its sideways speed halves, it is sent back and
    // downwards, and it is placed just short of the box. Doing this on every call while it stayed
    // inside would keep halving the speed; later calls move only the dent.
    if (!net.hit) {
        ball->vel[0] /= 2;
        ball->vel[1] = negative ? BOUNCEY : -BOUNCEY;
        ball->vel[2] = BOUNCEZ;
        ball->pos[1] = negative ? -INSIDEY : INSIDEY;
    }
    net.hitacross = x + BOXSIDE;
    // Measured down from the top edge, as the mesh rows are.
    net.hitdepth = net.height - z;
    net.hit = 1;
    return true;
}

int32_t fgnetdent(int32_t column, int32_t row) {
    if (!net.hit) return 0;
    const int64_t a = std::llabs(int64_t(net.hitacross) - int64_t(column) * SPACING);
    const int64_t b = std::llabs(int64_t(net.hitdepth) - int64_t(row) * SPACING);
    if (a >= DENTREACH || b >= DENTREACH) return 0;
    // Both distances are below DENTREACH, so the indices stay within 0..11. A point level with the
    // hit and one SPACING across gets 3552822 * 12 / 15099494 = 2, so DentTable[2][0] = 227 and a
    // push of 227 * 19737 = 4480299.
    return DentTable[a * 12 / DENTREACH][b * 12 / DENTREACH] * DENTUNIT;
}

// ---- drawing ----

namespace {

void project(int32_t x, int32_t y, int32_t z, MeshPoint* out) {
    // The far end turns the net half a circle about the vertical.
    if (net.turn) {
        x = -x;
        y = -y;
    }
    const int32_t point[3] = {x, y, z};
    ProjPoint p{};
    PROJ_points32(point, &p, 1);
    *out = MeshPoint{p.sx, p.sy, p.depth, p.code};
}

RenderVertex vertex(const MeshPoint& p, uint32_t colour, float u, float v) {
    // The reciprocal of the depth in whole units. Holding the depth to at least 1 avoids a
    // division by zero.
    const float q = 65536.0f / float(std::max(p.depth, 1));
    return RenderVertex{float(p.sx) / 65536.0f, float(p.sy) / 65536.0f, q, colour, u, v, q};
}

bool usable(const MeshPoint& p) { return p.depth > NEARDEPTH && (p.code & PROJ_VISIBLE); }

void line(const MeshPoint& a, const MeshPoint& b) {
    if (!usable(a) || !usable(b)) return;
    begindraw(PRIM_LINE);
    vertexptr[0] = vertex(a, 0x80000000u, 0, 0);
    vertexptr[1] = vertex(b, 0x80000000u, 0, 0);
    commitdraw();
}

}  // namespace

void buildfgnet() {
    if (!net.mesh) return;
    for (int32_t c = 0; c < FGNET_POINTS; c++) {
        const int32_t x = FIRSTCOLUMN + c * SPACING;
        for (int32_t r = 0; r < FGNET_POINTS; r++) {
            // Rows hang down from the sagging top edge. With a height of 2 * SPACING, column 0 has
            // rows 0 to 2 at 2, 1 and 0 spacings, and row 3 would fall below the ground and is
            // laid on it, so a rising net lifts off row by row.
            int32_t z = net.height - net.sag[c % 8] * SAGUNIT - r * SPACING;
            if (z < 0) z = ((c + r) & 1) ? 0x8000 : 0x4000;   // laid on the ground, a little uneven
            project(x, BOXNEAR + fgnetdent(c, r), z, &net.mesh[c * FGNET_POINTS + r]);
        }
    }
    const int32_t top = net.height + SPACING;
    // The supports sit one spacing above the top edge and move with the height.
    for (int i = 0; i < 3; i++) project((i - 1) * SUPPORTX, BOXNEAR, top, &net.support[i]);
}

void drawfgnet(ObjRecord*) {
    if (!net.object || !net.mesh) return;
    // The mesh holds points already projected, so it is rebuilt at each draw.
    buildfgnet();
    const MeshPoint& centre = net.mesh[8 * FGNET_POINTS];
    const int32_t distance = centre.depth;
    int index = 2;
    uint32_t alpha = 128, step = 16;
    // The limits are 15, 30 and 60 yards at the net's scale. Farther away the net gets another
    // texture, fewer texels a cell and less alpha; between 30 and 60 yards the values set above
    // stay.
    if (distance <= 75497471) index = 0, alpha = 255, step = 64;
    else if (distance <= 150994943) index = 1, alpha = 192, step = 32;
    else if (distance > 301989887) alpha = 96, step = 1;
    const EffectTexture& texture = net.textures[index];
    if (texture.texture) {
        setrenderstate(RS_TEXTURE, texture.texture->page);
        setrenderstate(RS_COLOUROP, 1);
        setrenderstate(RS_ADDRESSU, 1);
        setrenderstate(RS_ADDRESSV, 1);
        setrenderstate(RS_FILTER, 1);
        const uint32_t colour = alpha << 24 | 0xFFFFFF;
        for (int32_t c = 0; c + 1 < FGNET_POINTS; c++)
            for (int32_t r = 0; r + 1 < FGNET_POINTS; r++) {
                const MeshPoint* p[4] = {&net.mesh[c * FGNET_POINTS + r], &net.mesh[(c + 1) * FGNET_POINTS + r],
                                         &net.mesh[(c + 1) * FGNET_POINTS + r + 1], &net.mesh[c * FGNET_POINTS + r + 1]};
                if (!usable(*p[0]) || !usable(*p[1]) || !usable(*p[2]) || !usable(*p[3])) continue;
                // The offset wraps within the texture's own part of the page. With step 16 and a
                // width of 64, columns 0 to 3 start at 0, 16, 32 and 48, and column 4 at 0 again.
                const float u0 = float(texture.pagex + (c * step) % texture.width);
                const float v0 = float(texture.pagey + (r * step) % texture.height);
                const float u1 = u0 + float(std::min<uint32_t>(step, texture.width));
                const float v1 = v0 + float(std::min<uint32_t>(step, texture.height));
                begindraw(PRIM_QUAD);
                vertexptr[0] = vertex(*p[0], colour, u0, v0);
                vertexptr[1] = vertex(*p[1], colour, u1, v0);
                vertexptr[2] = vertex(*p[2], colour, u1, v1);
                vertexptr[3] = vertex(*p[3], colour, u0, v1);
                commitdraw();
            }
    }
    // The support lines are drawn untextured, so this must come before them.
    setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
    setrenderstate(RS_COLOUROP, 0);
    line(net.support[0], net.support[1]);
    line(net.support[1], net.support[2]);
    const int32_t columns[3] = {0, 8, 16};
    for (int i = 0; i < 3; i++) line(net.support[i], net.mesh[columns[i] * FGNET_POINTS]);
}

// ---- tests ----

FgNetState FGNET_state() {
    return FgNetState{net.object != nullptr, net.height, net.speed, net.hit, net.hitacross, net.hitdepth, net.farend};
}

// Gives the point as the last buildfgnet left it, without rebuilding; zeros when there is no mesh
// or the indices are out of range.
void FGNET_meshpoint(int32_t column, int32_t row, int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!net.mesh || column < 0 || row < 0 || column >= FGNET_POINTS || row >= FGNET_POINTS) return;
    const MeshPoint& p = net.mesh[column * FGNET_POINTS + row];
    out[0] = p.sx;
    out[1] = p.sy;
    out[2] = p.depth;
}

uint8_t FGNET_sag(int32_t i) { return net.sag[i & 7]; }

// Both overrides are read when a net is created, so they must be set before that; ARC_NONE and
// null go back to the game's own.
void FGNET_setarchive(uint16_t archive) { testarchive = archive; }
void FGNET_setlist(ObjList* list) { testlist = list; }
