#include "match/controlstubs_h2.h"

#include "match/playerrec.h"
#include "render/viewmirror.h"

// PLACEHOLDER: coach mode keeps no flag yet: setting it changes nothing.
void CTRL_setsaved(uint8_t) {}

// PLACEHOLDER: no simple-mode or control-state bytes yet: each controller has two plain bytes.
static uint8_t ctrlstatebytes[MATCH_CONTROLLERS + 1][2];
uint8_t* JOY_ctrlstate(int controller)
{
    return ctrlstatebytes[controller >= 0 && controller < MATCH_CONTROLLERS ? controller : MATCH_CONTROLLERS];
}

// PLACEHOLDER: no camera settings per user: every user looks along 0, 2048 in a mirrored view.
uint16_t CAM_teamfacing(ViewRec* view, int) { return view && viewmirrored(view) ? 2048 : 0; }

// PLACEHOLDER: no kick meter runs, so there is nothing to pace.
void JOY_kickmeterpace() {}

// PLACEHOLDER: the aim keeps no aiming player yet.
PlayerRec* JOY_aimplayer() { return nullptr; }
