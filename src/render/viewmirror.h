// The mirror bit of a view: a mirrored view negates x and y of the camera positions it is given.
#pragma once

struct ViewRec;

void mirrorview(ViewRec* view);
void unmirrorview(ViewRec* view);
// 1 when the view is mirrored, 0 otherwise (and for no view).
bool viewmirrored(const ViewRec* view);
