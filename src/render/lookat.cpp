/*
 * Steers head angles toward a goal and writes colour blocks into picture palettes. updatelookats
 * walks a figure's chain; for each record updatelookat picks a goal by mode, lets turntoward limit
 * the step unless snapping is on, and stores the result in both the record and the caller's head
 * angles. Records come from one pool, which initlookats must create before newlookat can succeed.
 * The palette half is separate: drawpaletteobject finds the target picture's palette and
 * writepaletteentries cuts and writes the block.
 */
#include "render/lookat.h"

#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/palettes.h"
#include "render/imageobjects.h"
#include "render/sceneservices.h"

#include <algorithm>

namespace {

constexpr int TYPE_PALETTEOBJ = 2;
constexpr int32_t MAXSTEP = 56;

FixedPool* pool;
bool snap;

// Wraps to 0..4095; -1 becomes 4095.
int16_t mask12(int32_t angle) { return int16_t(angle & 4095); }

// The goal of mode 0: the head joint's frame turned toward the target, within the limits.
void pointgoal(ObjRecord* figure, const LookAt* record, int32_t goal[3]) {
    // The third angle stays 0 in this mode, and all three do when no joint service is installed.
    goal[0] = goal[1] = goal[2] = 0;
    if (!sceneservices.getjointpos) return;
    int32_t position[3], orientation[3];
    sceneservices.getjointpos(figure, LOOKAT_HEADJOINT, position, orientation);
    const int32_t toward[3] = {int32_t(int64_t(record->target.x) - position[0]),
                               int32_t(int64_t(record->target.y) - position[1]),
                               int32_t(int64_t(record->target.z) - position[2])};
    // The joint's orientation, transposed: the vector in the head's own frame.
    pushidentity();
    rotatematrixx(orientation[0]);
    rotatematrixy(orientation[1]);
    rotatematrixz(orientation[2]);
    // The transpose of a pure rotation is its inverse, so it takes world directions into the
    // joint's frame.
    transposematrix();
    int32_t local[3];
    rotatepoint(toward, local);
    popmatrix();
    int32_t gx = (-FIX_atan2(local[2], local[1])) & 4095;
    int32_t gy = FIX_atan2(local[2], local[0]) & 4095;
    // Allows 0..739 and 3356..4095, about 65 degrees either way. Others go to the nearer limit:
    // 1000 becomes 739, 3000 becomes 3356.
    if (gy > 739 && gy < 3356) gy = gy <= 2048 ? 739 : 3356;
    // Allows 0 and 3584..4095, so one direction only, up to 45 degrees: 100 becomes 0, 3000
    // becomes 3584.
    if (gx > 0 && gx < 3584) gx = gx <= 2048 ? 0 : 3584;
    goal[0] = gx;
    goal[1] = gy;
}

void updatelookat(ObjRecord* figure, LookAt* record, int16_t head[3]) {
    // The first run starts from the head's present angles, so the turn does not jump from zero.
    if (!record->started) {
        std::copy_n(head, 3, record->angles);
        record->started = 1;
    }
    int32_t goal[3] = {0, 0, 0};
    switch (record->target.mode) {
    case LOOKAT_POINT:
        pointgoal(figure, record, goal);
        break;
    case LOOKAT_HOLD:
        goal[0] = head[0], goal[1] = head[1], goal[2] = head[2];
        break;
    // Every other mode, LOOKAT_AHEAD included, keeps the zero goal and so straightens the head.
    default:
        break;
    }
    // Only the first two angles are rate limited; the third takes its goal at once.
    if (!snap) {
        goal[0] = turntoward(goal[0], record->angles[0], frameticks);
        goal[1] = turntoward(goal[1], record->angles[1], frameticks);
    }
    for (int i = 0; i < 3; i++) record->angles[i] = head[i] = mask12(goal[i]);
}

PaletteEntryObj* paletteobject(ObjRecord* object) {
    return object && object->data && object->type == TYPE_PALETTEOBJ ? static_cast<PaletteEntryObj*>(object->data)
                                                                        : nullptr;
}

}  // namespace

void initlookats(int32_t n) {
    // Replacing the pool invalidates the records still linked in chains.
    killlookats();
    if (n > 0) pool = MEM_poolcreate(0, uint16_t(std::min<int32_t>(n, 0xFFFF)), uint16_t(sizeof(LookAt)));
}

void killlookats() {
    if (pool) MEM_pooldestroy(pool);
    pool = nullptr;
}

int32_t freelookats() { return pool ? pool->freecount : 0; }

LookAt* newlookat(LookAt** chain) {
    if (!chain || !pool || pool->freecount == 0) return nullptr;
    auto* record = static_cast<LookAt*>(MEM_poolget(pool));
    if (!record) return nullptr;
    *record = LookAt{};
    // Appends at the end, so the new record runs last and has the final say on the angles.
    LookAt** at = chain;
    while (*at) at = &(*at)->next;
    *at = record;
    return record;
}

void freelookat(LookAt** chain, LookAt* record) {
    if (!chain || !record || !pool) return;
    // Walks the links themselves, so removing the first record updates the caller's head pointer
    // without a special case.
    for (LookAt** at = chain; *at; at = &(*at)->next)
        if (*at == record) {
            *at = record->next;
            MEM_poolput(pool, record);
            return;
        }
}

void clearlookats(LookAt** chain) {
    if (chain) *chain = nullptr;
}

void setlookattarget(LookAt* record, const LookAtTarget* target) {
    // Leaves started and angles alone, so a new target is approached from the current pose.
    if (record && target) record->target = *target;
}

void setlookatsnap(bool on) { snap = on; }

void updatelookats(ObjRecord* figure, LookAt* chain, int16_t headangles[3]) {
    for (LookAt* record = chain; record; record = record->next) updatelookat(figure, record, headangles);
}

int32_t turntoward(int32_t goal, int32_t current, int32_t n) {
    // Forward distance on the circle, 0..4095; from 2048 up the shorter or equal way is backward.
    int32_t d = (goal - current) & 4095;
    if (d < 2048) {
        // The step shrinks with the distance. From 0 to 800 in one tick it is 800 / 16 + 2 = 52; a
        // step that would reach or pass the goal lands on it.
        int32_t step = std::min(((d >> 4) + 2) * n, MAXSTEP * n);
        return (step < d ? current + step : goal) & 4095;
    }
    // From 0 to 4000 in one tick, 96 remain backward, the step is 96 / 16 + 2 = 8 and the result
    // is 4088.
    int32_t step = std::min((((4096 - d) >> 4) + 2) * n, MAXSTEP * n);
    return (d < 4096 - step ? current - step : goal) & 4095;
}

void createpaletteobject(ObjRecord* object, const void* argument) {
    PaletteEntryObj* p = paletteobject(object);
    if (!p) return;
    *p = argument ? *static_cast<const PaletteEntryObj*>(argument) : PaletteEntryObj{};
}

void writepaletteentries(int32_t paletteid, const PaletteEntryObj* entries) {
    const PaletteDesc* palette = PIX_getpalette(paletteid);
    if (!palette || !entries || !entries->colours || entries->first >= palette->count) return;
    // A block that passes the palette's end is cut at it.
    uint32_t count = std::min<uint32_t>(entries->count, palette->count - entries->first);
    // With 256 palette entries, a block of 10 starting at 250 is written as 6.
    PaletteDesc desc{0x001F, 0x03E0, 0x7C00, 0, count, 16, const_cast<uint16_t*>(entries->colours)};
    PIX_setpaletteentries(paletteid, entries->first, count, &desc);
}

int32_t drawpaletteobject(ObjRecord* object, void*) {
    PaletteEntryObj* p = paletteobject(object);
    if (p && p->target) writepaletteentries(getpicturepalette(p->target), p);
    return 0;
}
