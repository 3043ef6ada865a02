#include "frontend/frontend.h"

#include "engine/debug.h"
#include "engine/mainloop.h"

uint16_t EntryModeWord;
int32_t setupteams[2];
int32_t setupstadium;
int32_t setupquarterlength;
int32_t savestoreready;
ObjList* frontendobjlist;
ObjList* matchobjlist;
int32_t netsetupwords[4];
// PLACEHOLDER: no front-end object types yet.
const ObjTypeTable* frontendobjtypes;

// PLACEHOLDER: no menus or match set-up yet; the front end ends the program after one pass.
void runfrontend() {
    dprint("runfrontend - NO FRONT END YET\n");
    currentmode = nullptr;
}
