#include "render/viewmirror.h"

// PLACEHOLDER: the views keep no flags yet, so no view is mirrored.

bool viewmirrored(const ViewRec*) { return false; }
