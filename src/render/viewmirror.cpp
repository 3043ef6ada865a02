/*
 * Sets, clears and tests VIEW_MIRRORED; positions already stored change only at the next
 * setviewposition.
 */
#include "render/viewmirror.h"

#include "render/views.h"

void mirrorview(ViewRec* view) {
    if (view) view->flags |= VIEW_MIRRORED;
}

void unmirrorview(ViewRec* view) {
    if (view) view->flags &= ~VIEW_MIRRORED;
}

bool viewmirrored(const ViewRec* view) { return view && (view->flags & VIEW_MIRRORED); }
