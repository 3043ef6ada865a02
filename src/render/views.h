// Views with their ordering tables, and the per-frame display step.
#pragma once
#include <cstdint>

struct ViewRec;
struct ObjList;

void initviews();
ViewRec* createview(int orderkey, int bucketbits);
ViewRec* mainview();
void setviewcolor(ViewRec* view, int red, int green, int blue);
void setviewport(ViewRec* view, int width, int height);
void setviewposition2d(ViewRec* view, int x, int y);
void setviewscene(ViewRec* view, ObjList* scene);
void killview(ViewRec* view);
void killallviews();
// What the match sets on its views: the active flag, the per-frame callback with its data (its flag
// set), the camera angles and position, the projection's height fraction, the depth layer, the
// scales, and the mode flags and depth value of an ordering layer.
using ViewCallback = void (*)(ViewRec* view, void* data);
constexpr int32_t VIEWSCALE_UNIT = 4096;
void activateview(ViewRec* view);
void setviewcallback(ViewRec* view, ViewCallback callback, void* data);
// Runs the callback of one view, or of every view when view is null.
void runviewcallbacks(ViewRec* view);
void setviewangles(ViewRec* view, const int16_t angles[3]);
void setviewposition(ViewRec* view, const int32_t position[3]);
void setviewheightfrac(ViewRec* view, int32_t fraction);
void setviewlayer(ViewRec* view, int32_t layer);
void setviewscales(ViewRec* view, int32_t horizontal, int32_t vertical);
void setlistentry(ViewRec* view, int32_t layer, uint32_t flags, int32_t depth);
// The per-frame display step: draws every active view, then counts the elapsed ticks into frameticks.
void updateframe();
