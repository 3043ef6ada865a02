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
// The per-frame display step: draws every active view, then counts the elapsed ticks into frameticks.
void updateframe();
