#include "presentation/presentation.h"

#include "match/state.h"
#include "presentation/hints.h"

// PLACEHOLDER: no sprite overlay animations: nothing is requested and the machine stays idle (0);
// only its loading of the hint table for the side a user controls is done.
uint8_t ANIM_startoverlay(uint32_t)
{
    HINT_loadtext((PlayFlags & 0x2) != 0 ? 1 : 0);
    return 0;
}
