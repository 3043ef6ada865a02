// The load/save screen's caller record: which file kinds the screen offers, what each allows, its
// title and the routine it tells of every step. A caller stores its record before the screen opens.
#pragma once
#include <cstdint>

// File kinds of the screen (0..9 the save-file manager's, 10 every kind).
enum : uint8_t { FILEKIND_SEASON = 0, FILEKIND_FRANCHISE = 1, FILEKIND_ALL = 10, FILEKIND_END = 0xFF };
// Action mask bits of a kind.
enum : uint8_t { LOADSAVE_LOAD = 1, LOADSAVE_SAVE = 2, LOADSAVE_DELETE = 4 };
// The steps the screen reports to its caller.
enum : int32_t { LSOP_OPENED, LSOP_STARTED, LSOP_LEAVING, LSOP_CLOSED, LSOP_BEFORELOAD, LSOP_LOADFAILED,
                 LSOP_LOADED, LSOP_BEFORESAVE, LSOP_SAVED, LSOP_SAVEFAILED };
// A result of the steps 4 to 9 that asks the screen to close itself.
constexpr int32_t LOADSAVE_CLOSEREQUEST = 2;

using LoadSaveFn = int32_t (*)(int32_t op, int32_t kind, void* data, uintptr_t context);
struct LoadSaveCaller {
    LoadSaveFn callback;    // null: none
    const char* title;
    const uint8_t* kinds;   // ends with FILEKIND_END
    const uint8_t* masks;   // one per kind
    uintptr_t context;
};

void LOADSAVE_setcaller(const LoadSaveCaller* caller);
void LOADSAVE_defaults();
// The record the next opening of the screen uses.
const LoadSaveCaller* LOADSAVE_caller();
