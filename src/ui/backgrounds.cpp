/*
 * Builds, animates and takes down the objects behind a pane. showbackground makes either one
 * picture item or a set of tiles, and looks the tile base up in the row table to see whether
 * overlays belong to it. animatebackground turns each frame number into elapsed ticks and asks
 * BG_overlayalpha how visible each overlay is. hidebackground removes it all unless the next pane
 * has the same background. They share the static state below, where a non-null shownpane means a
 * background is up.
 */
#include "ui/backgrounds.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "render/imageobjects.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <cmath>
#include <cstring>

namespace {

constexpr OverlayPicture row11[] = {{372, 448, 136, 0.4f}, {373, 262, 53, 0.45f}, {374, 114, 55, 0.4f},
                                    {375, 135, 73, 0.4f},  {376, 201, 71, 0.6f},  {377, 440, 40, 0.7f},
                                    {378, 496, 35, 0.4f},  {379, 304, 90, 0.35f}, {380, 120, 217, 0.4f}};
constexpr OverlayPicture row19[] = {{381, 496, 112, 0.45f}, {382, 350, 70, 0.4f}, {383, 134, 56, 0.4f},
                                    {384, 134, 104, 0.4f},  {385, 259, 93, 0.4f}, {386, 440, 49, 0.4f},
                                    {387, 504, 80, 0.45f},  {388, 321, 107, 0.4f}, {389, 135, 175, 0.5f}};
constexpr OverlayPicture row27[] = {{390, 432, 94, 0.4f}, {391, 256, 73, 0.4f}, {392, 136, 55, 0.5f},
                                    {393, 137, 83, 0.4f}, {394, 229, 84, 0.4f}, {395, 376, 61, 0.5f},
                                    {396, 408, 105, 0.4f}, {397, 317, 71, 0.4f}, {398, 142, 46, 0.5f}};
constexpr OverlayPicture row35[] = {{399, 137, 74, 0.4f}, {400, 241, 75, 0.4f}, {401, 392, 54, 0.5f},
                                    {402, 472, 112, 0.4f}, {403, 324, 21, 0.4f}, {404, 143, 50, 0.5f},
                                    {405, 135, 97, 0.4f}, {406, 236, 49, 0.4f}, {407, 352, 46, 0.5f}};

constexpr int16_t TILEW = 160, TILEH = 240;

// What is shown: the pane whose background it is, the one-picture item or the tiles and overlays.
ScreenDef* shownpane;
ObjList* scene;
ObjRecord* picture;
ObjRecord* tiles[BG_TILES];
ObjRecord* overlays[BG_OVERLAYS];
int rowshown = -1;
int choice;
uint32_t start, lastseen, elapsed;

// Unlinks only an object that is in the list: one with a neighbour, or the list's sole entry,
// which has no neighbours but is its first. Clearing the caller's pointer makes a second call do
// nothing.
void discard(ObjRecord*& object) {
    if (!object) return;
    if (scene && (object->prev || object->next || scene->first == object)) OBJ_unlink(scene, object);
    OBJ_destroyunlinked(object);
    object = nullptr;
}

ObjRecord* makeimage(ObjList* list, uint32_t image, int16_t x, int16_t y, uint16_t layer) {
    ImageDecl decl{};
    decl.source = image;
    decl.layer = layer;
    decl.x = uint16_t(x);
    decl.y = uint16_t(y);
    ObjRecord* object = OBJ_create(list, OBJTYPE_IMAGE, &decl);
    if (object) {
        showobject(object);
        setobjectdirty(object);
    }
    return object;
}

}  // namespace

// The bases lie eight apart because each row uses BG_TILES images in sequence, 11 to 18, then 19
// to 26. A full cycle is 9 x 120 = 1080 ticks.
const OverlayRow backgroundrows[BG_ROWS] = {
    {11, 9, 3, 120, row11},
    {19, 9, 3, 120, row19},
    {27, 9, 3, 120, row27},
    {35, 9, 3, 120, row35},
};

int16_t BG_imageof(const ScreenDef* pane) {
    if (!pane) return -1;
    return int16_t(uint16_t(pane->panebytes[0] | pane->panebytes[1] << 8));
}

// Only forgets the pointers; nothing is unlinked or destroyed, so hidebackground can no longer
// reach objects that still exist.
void resetbackground() {
    shownpane = nullptr;
    scene = nullptr;
    picture = nullptr;
    std::memset(tiles, 0, sizeof tiles);
    std::memset(overlays, 0, sizeof overlays);
    rowshown = -1;
    choice = 0;
    start = lastseen = elapsed = 0;
}

void showbackground(ScreenRec* screen, ScreenDef* pane) {
    if (shownpane || !screen || !pane) return;
    scene = screen->itemroot;
    if (pane->flags & BG_ONEPICTURE) {
        picture = GS_createitemsimple(nullptr, uint16_t(BG_imageof(pane)), BG_TILELAYER);
        shownpane = pane;
        return;
    }
    int16_t base = BG_imageof(pane);
    if (base == -1 || base == BG_RANDOM) {
        choice = int(RAND_range(1, BG_ROWS, RAND_HERE));
        base = backgroundrows[choice].base;
    }
    // Four columns by two rows: tile 5 lands at x 160, y 240.
    for (int i = 0; i < BG_TILES; i++)
        tiles[i] = makeimage(scene, uint32_t(base + i), int16_t(TILEW * (i % 4)), int16_t(TILEH * (i / 4)), BG_TILELAYER);
    rowshown = -1;
    // The row is found by its base, so a pane that names 19 outright gets overlays as well. A base
    // outside the table leaves rowshown at -1, and animatebackground then does nothing.
    for (int r = 0; r < BG_ROWS; r++)
        if (backgroundrows[r].base == base) rowshown = r;
    if (rowshown >= 0) {
        const OverlayRow& row = backgroundrows[rowshown];
        for (int i = 0; i < row.pictures && i < BG_OVERLAYS; i++) {
            overlays[i] = makeimage(scene, row.list[i].image, row.list[i].x, row.list[i].y, BG_OVERLAYLAYER);
            if (overlays[i]) hideobject(overlays[i]);
        }
        start = lastseen = uint32_t(clockframes);
        elapsed = 0;
        animatebackground(start);
    }
    shownpane = pane;
}

// When both panes have the same image and the same one-picture flag, the objects and shownpane
// stay. The next showbackground then returns at once and the animation runs on without a jump. A
// null new pane always clears.
void hidebackground(ScreenRec*, ScreenDef* oldpane, ScreenDef* newpane) {
    if (!shownpane || !oldpane) return;
    if (newpane && BG_imageof(newpane) == BG_imageof(oldpane) &&
        (newpane->flags & BG_ONEPICTURE) == (oldpane->flags & BG_ONEPICTURE))
        return;
    if (picture) GS_deleteitem(picture);
    picture = nullptr;
    for (ObjRecord*& tile : tiles) discard(tile);
    for (ObjRecord*& overlay : overlays) discard(overlay);
    rowshown = -1;
    shownpane = nullptr;
}

// Picture k is the current one and h the next. Pictures of k's group up to k stay at full opacity
// while h fades in; when h starts another group, they all fade out together instead. At time 300
// of row11, k is 2, f is 0.5 and h is 3, so pictures 0 to 3 have half their maximum: picture 0
// gets 0.4 x 255 x 0.5 = 51.
int32_t BG_overlayalpha(const OverlayRow& row, int n, uint32_t time) {
    if (n < 0 || n >= row.pictures || !row.ticks || !row.pergroup) return -1;
    const uint32_t cycle = uint32_t(row.pictures) * row.ticks;
    const uint32_t at = time % cycle;
    const int k = int(at / row.ticks);
    const double f = double(at % row.ticks) / row.ticks;
    const int h = (k + 1) % row.pictures;
    const int group = k / row.pergroup;
    double share;
    if (n / row.pergroup == group && n <= k)
        share = h / row.pergroup == group ? 1.0 : 1.0 - f;
    else if (n == h)
        share = f;
    else
        return -1;
    return int32_t(std::lround(double(row.list[n].maximum) * 255.0 * share));
}

// A pause moves start forward instead of advancing elapsed. With start 60, lastseen 100 and
// elapsed 40, a call at frame 200 sets start to 160; frame 201 then gives 41.
void animatebackground(uint32_t frame) {
    if (rowshown < 0) return;
    // Unsigned differences: the frame counter may wrap.
    if (frame - lastseen < BG_PAUSETICKS) elapsed = frame - start;
    else start = frame - elapsed;
    lastseen = frame;
    const OverlayRow& row = backgroundrows[rowshown];
    for (int i = 0; i < row.pictures && i < BG_OVERLAYS; i++) {
        if (!overlays[i]) continue;
        const int32_t alpha = BG_overlayalpha(row, i, elapsed);
        if (alpha < 0) {
            hideobject(overlays[i]);
            continue;
        }
        setspritealpha(overlays[i], uint32_t(alpha));
        showobject(overlays[i]);
    }
}

int BG_rowshown() { return rowshown; }
uint32_t BG_elapsed() { return elapsed; }
ObjRecord* BG_tile(int n) { return n >= 0 && n < BG_TILES ? tiles[n] : nullptr; }
ObjRecord* BG_overlay(int n) { return n >= 0 && n < BG_OVERLAYS ? overlays[n] : nullptr; }
