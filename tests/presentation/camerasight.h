// Where a field point lands on a view's 640x480 screen, projected the way the render core projects
// the scene (field units to world units, the view's mirror on x and y).
#pragma once
#include <cstdint>

#include "engine/projection.h"
#include "render/viewmirror.h"
#include "render/views.h"

// False when the point is behind the camera.
inline bool CAMTEST_onscreen(ViewRec* view, const int32_t pos[3], int32_t* sx, int32_t* sy) {
    currentview = view;
    buildviewmatrix(view);
    int32_t world[3];
    for (int i = 0; i < 3; i++) {
        int64_t w = (int64_t(pos[i]) * 0x4CCCC) >> 16;
        world[i] = int32_t(viewmirrored(view) && i < 2 ? -w : w);
    }
    ProjPoint point{};
    PROJ_points32(world, &point, 1);
    *sx = point.sx >> 16;
    *sy = point.sy >> 16;
    return !(point.code & PROJ_BEHIND);
}

// Inside the 640x480 frame and in front of the camera.
inline bool CAMTEST_inframe(ViewRec* view, const int32_t pos[3], int32_t* sx, int32_t* sy) {
    return CAMTEST_onscreen(view, pos, sx, sy) && *sx >= 0 && *sx < 640 && *sy >= 0 && *sy < 480;
}
