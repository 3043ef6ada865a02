#include "match/matchinput.h"

#include "engine/controllers.h"
#include "match/state.h"

// PLACEHOLDER: the controller lists are not built from the controller set-up: no controller is in
// play until the match input reads the set-up. The input records carry the raw word and the axes
// only: no pop-up mouse rule, stick rebuild or kick-meter hook.

uint8_t ctrlactive[12] = {CTRLLIST_END};
uint8_t ctrlside[16];

static constexpr uint32_t PAUSEBUTTON = BTN_SYSTEMB;

static uint32_t swaphalves(uint32_t word) { return word << 16 | word >> 16; }

// Each controller number of the active list, in play order.
template <typename Fn> static void foractive(Fn fn)
{
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        if (ctrlactive[i] < MATCH_CONTROLLERS)
            fn(ctrlactive[i]);
    }
}

void JOY_readall(CtrlInput* records)
{
    foractive([&](int c) {
        CtrlInput& record = records ? records[c] : gamestate.inputs[c];
        int32_t x = 16, y = 16;
        getcontrolleraxes(c, &x, &y);
        uint32_t word = getcontrollerpresses(c, nullptr);
        record = CtrlInput{records ? swaphalves(word) : word, uint8_t(x), uint8_t(y),
                           uint8_t(controllertype2or5(c) ? 1 : 0), 0};
        if (!records)
            gamestate.stepbuttons[c] = word;
    });
}

void JOY_applyframe(const CtrlInput* records)
{
    foractive([&](int c) {
        CtrlInput& local = gamestate.inputs[c];
        if (records) {
            local = records[c];
            local.buttons = swaphalves(local.buttons);
            local.analog = controllertype2or5(c) ? 1 : 0;
            if (local.buttons == 0)
                local.x = local.y = 16;
        }
        gamestate.stepbuttons[c] = local.buttons;
    });
}

int32_t JOY_pauserequest()
{
    int32_t asking = -1;
    bool anylocal = false;
    foractive([&](int c) {
        if (controllerisremote(c))
            return;
        anylocal = true;
        if (asking < 0 && (!controllerenabled(c) || (getcontrollerpresses(c, nullptr) & PAUSEBUTTON)))
            asking = c;
    });
    if (anylocal)
        return asking;
    for (int32_t c = 0; c < controllercount; c++) {
        if (getcontrollerpresses(c, nullptr) & PAUSEBUTTON)
            return c;
    }
    return -1;
}

void JOY_buildteamlists()
{
    int out = 0;
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        if (!controllerisremote(ctrlactive[i]))
            ctrlactive[out++] = ctrlactive[i];
    }
    ctrlactive[out] = CTRLLIST_END;
}
