/*
 * Keeps the caller record as a shallow copy, so the title and the kind and mask arrays it points
 * to must outlive its use.
 */
#include "frontend/loadsave.h"

namespace {

const uint8_t defaultkinds[] = {FILEKIND_ALL, FILEKIND_END};
const uint8_t defaultmasks[] = {LOADSAVE_DELETE};
const LoadSaveCaller defaults{nullptr, "LOAD/SAVE GAME", defaultkinds, defaultmasks, 0};
LoadSaveCaller caller = defaults;

}  // namespace

void LOADSAVE_setcaller(const LoadSaveCaller* record) { caller = record ? *record : defaults; }

void LOADSAVE_defaults() { caller = defaults; }

const LoadSaveCaller* LOADSAVE_caller() { return &caller; }
