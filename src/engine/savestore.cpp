#include "engine/savestore.h"

// PLACEHOLDER: no images, blocks or sums yet; slots are only handed out in order.
static constexpr int SAVESLOTS = 6;
static bool slotused[SAVESLOTS];
int SAVE_layoutslot[5];

void SAVE_init(const uint8_t*) {
    for (bool& used : slotused) used = false;
}

void SAVE_shutdown() {
    for (bool& used : slotused) used = false;
}

int SAVE_format(SaveLayoutId) {
    for (int slot = 0; slot < SAVESLOTS; slot++) {
        if (!slotused[slot]) {
            slotused[slot] = true;
            return slot;
        }
    }
    return -1;
}
