/*
 * Draws two lines across the field and keeps them on the line to gain and the ball spot.
 * MARKER_create makes both strips hidden; MARKER_update moves a strip when its line differs from
 * the one stored in liney and then sets the active flag of its object. Placement goes through
 * MARKER_place, which works out the corners and copies them to the strip object if there is one.
 */
#include "presentation/markers.h"

#include <cstring>

#include "engine/memory.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "presentation/cameras.h"
#include "presentation/replay.h"
#include "render/poly.h"

static constexpr int OBJTYPE_STRIP = 9;
static constexpr int32_t EIGHTHYARD = CAM_YARD / 8;
// The field-line settings: the traditional and the arcade copy (1 ball spot, 2 first down, 3 both).
static constexpr int USET_FIELDLINES = 98, USET_ARCADEFIELDLINES = 99;
// The ball-spot line shows while its counter is below this; a move to a try starts it past it.
static constexpr int32_t SPOTSHOWN = 65, SPOTHIDDEN = 66;

static LineMarker* markers[2];
static bool showfirstdown;
static bool setup;
static int32_t spotcounter;

static constexpr uint8_t COLOURS[2][3] = {{170, 170, 0}, {180, 0, 0}};

LineMarker* MARKER_get(int which) { return setup && (which == 0 || which == 1) ? markers[which] : nullptr; }

static int32_t lineof(int which) { return which == MARKER_FIRSTDOWN ? gamestate.linetogain : ball.spoty; }

static PolyStripArgs stripargs(const LineMarker* m)
{
    PolyStripArgs args{};
    std::memcpy(args.corners, m->corners, sizeof args.corners);
    args.red = m->colour[0];
    args.green = m->colour[1];
    args.blue = m->colour[2];
    args.flags = STRIP_OVERFIELD;
    return args;
}

void MARKER_create()
{
    if (setup)
        return;
    for (int i = 0; i < 2; i++) {
        LineMarker* m = static_cast<LineMarker*>(MEM_alloc(0, sizeof(LineMarker)));
        if (!m) {
            MARKER_free();
            return;
        }
        *m = LineMarker{};
        std::memcpy(m->colour, COLOURS[i], 3);
        markers[i] = m;
        // Set as soon as one marker exists, because MARKER_free does nothing without it: if the
        // second allocation fails, the first marker must still be freed.
        setup = true;
        // The first-down strip has no width until it is first placed; the ball-spot strip 25 yards.
        MARKER_place(m, i == MARKER_FIRSTDOWN ? 0 : MARKER_HALFWIDTH, 0);
        const PolyStripArgs args = stripargs(m);
        // The corners are placed first since the strip is created from them. Without an object
        // list quad stays null, and the other functions check for that.
        if (ObjList* list = GAME_objectlist())
            m->quad = OBJ_create(list, OBJTYPE_STRIP, &args);
        if (m->quad)
            m->quad->flags &= ~OBJF_ACTIVE;
    }
    showfirstdown = false;
    spotcounter = SPOTHIDDEN;
}

void MARKER_free()
{
    if (!setup)
        return;
    for (LineMarker*& m : markers) {
        if (!m)
            continue;
        // The strip goes first, while the marker still holds the pointer to it.
        if (m->quad)
            OBJ_destroy(m->quad->list, m->quad);
        MEM_free(0, m);
        m = nullptr;
    }
    setup = false;
}

void MARKER_place(LineMarker* m, int32_t halfwidth, int32_t y)
{
    if (!m)
        return;
    // Sixteenths of a yard to field units: 400 << 16 is 26214400, or 25 yards. The strip reaches
    // an eighth of a yard to either side of y.
    const int32_t x = halfwidth << 16;
    const int32_t corners[4][2] = {{x, y + EIGHTHYARD}, {x, y - EIGHTHYARD}, {-x, y + EIGHTHYARD}, {-x, y - EIGHTHYARD}};
    const bool mirrored = CAM_mainmirrored();
    for (int i = 0; i < 4; i++) {
        m->corners[i][0] = mirrored ? -corners[i][0] : corners[i][0];
        m->corners[i][1] = mirrored ? -corners[i][1] : corners[i][1];
        m->corners[i][2] = 0;
    }
    if (m->quad) {
        const PolyStripArgs args = stripargs(m);
        setpolycorners(m->quad, &args);
    }
    // The stored line is the unmirrored one, so a change of mirroring alone goes unnoticed by
    // MARKER_update and needs MARKER_refresh.
    m->liney = y;
}

void MARKER_refresh()
{
    if (!setup)
        return;
    for (int i = 0; i < 2; i++)
        MARKER_place(markers[i], MARKER_HALFWIDTH, lineof(i));
}

void MARKER_setvisible(bool on)
{
    showfirstdown = on;
    if (on)
        MARKER_refresh();
}

void MARKER_update()
{
    if (!setup)
        return;
    LineMarker* spot = markers[MARKER_BALLSPOT];
    if (ball.spoty != spot->liney) {
        MARKER_place(spot, MARKER_HALFWIDTH, ball.spoty);
        // A move shows the ball-spot line for 64 updates, with the counter at 1 to 64; starting at
        // 66 for a try keeps it hidden.
        spotcounter = gamestate.outcome.nextdown == DOWN_TRY ? SPOTHIDDEN : 1;
    } else if (spotcounter < SPOTHIDDEN) {
        spotcounter++;
    }
    LineMarker* first = markers[MARKER_FIRSTDOWN];
    if (gamestate.linetogain != first->liney)
        MARKER_place(first, MARKER_HALFWIDTH, gamestate.linetogain);
    const uint8_t setting = USET_byte(arcademode ? USET_ARCADEFIELDLINES : USET_FIELDLINES);
    const bool allowed = !(EntryModeWord == ENTRYMODE_PRACTICE && MENU_practicedisplay()) &&
                         !REPLAY_isplaying() && gamestate.down != DOWN_KICKOFF;
    spot->visible = allowed && (setting & 1) && spotcounter < SPOTSHOWN;
    first->visible = allowed && (setting & 2) && showfirstdown;
    for (LineMarker* m : markers)
        if (m->quad)
            m->quad->flags = m->visible ? (m->quad->flags | OBJF_ACTIVE) : (m->quad->flags & ~OBJF_ACTIVE);
}
