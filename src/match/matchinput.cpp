#include "match/matchinput.h"

#include <algorithm>
#include <iterator>

#include "engine/controllers.h"
#include "match/fieldmarks.h"
#include "match/humancontrol.h"
#include "match/player.h"
#include "match/state.h"
#include "ui/popups.h"

uint8_t ctrlactive[12] = {CTRLLIST_END};
uint8_t ctrlsetaside[12] = {CTRLLIST_END};
uint8_t ctrlsetasideside[16];
uint8_t ctrlside[16];

static constexpr uint32_t PAUSEBUTTON = BTN_SYSTEMB;
static constexpr uint32_t DIRECTIONS = BTN_UP | BTN_RIGHT | BTN_DOWN | BTN_LEFT;

static uint32_t swaphalves(uint32_t word) { return word << 16 | word >> 16; }

// Each controller number of the active list, in play order. The lists only take 0..7, but a list
// written directly is read with the same bound.
template <typename Fn> static void foractive(Fn fn)
{
    for (int i = 0; i < CTRLLIST_MAX && ctrlactive[i] != CTRLLIST_END; i++) {
        if (ctrlactive[i] < MATCH_CONTROLLERS)
            fn(ctrlactive[i]);
    }
}

int JOY_setctrllist(const uint8_t* numbers, const uint8_t* sides, int n)
{
    int count = 0;
    for (int i = 0; numbers && i < n && count < CTRLLIST_MAX; i++) {
        uint8_t c = numbers[i];
        if (c >= MATCH_CONTROLLERS || std::find(ctrlactive, ctrlactive + count, c) != ctrlactive + count)
            continue;
        ctrlactive[count++] = c;
        if (sides)
            ctrlside[c] = sides[i] & 1;
    }
    ctrlactive[count] = CTRLLIST_END;
    return count;
}

// The direction bits of an analog stick off centre; a centred axis gives none of its pair.
static uint32_t bitsfromaxes(uint32_t word, int32_t x, int32_t y)
{
    word &= ~DIRECTIONS;
    if (x < 16)
        word |= BTN_LEFT;
    else if (x > 16)
        word |= BTN_RIGHT;
    if (y < 16)
        word |= BTN_UP;
    else if (y > 16)
        word |= BTN_DOWN;
    return word;
}

// The axes of a digital controller from its direction bits: 0, 16 or 31.
static void axesfrombits(uint32_t word, uint8_t* x, uint8_t* y)
{
    *x = word & BTN_LEFT ? 0 : word & BTN_RIGHT ? 31 : 16;
    *y = word & BTN_UP ? 0 : word & BTN_DOWN ? 31 : 16;
}

// Masked buttons in sampled frames count only in the sample in which they go down: the match reads
// its pads on the sampler's timer, not once per drawn frame, so the edge is taken between samples
// (the drawn frames' latch would let a press fall between two samples). A new mask makes a held
// masked button count once more, as the latch does.
static uint32_t sampledraw[MATCH_CONTROLLERS];
static uint32_t sampledmask;

static uint32_t sampledpresses(int c, bool take)
{
    if (sampledmask != controllermask) {
        sampledmask = controllermask;
        std::fill(std::begin(sampledraw), std::end(sampledraw), 0u);
    }
    uint32_t raw = 0;
    getcontrollerpresses(c, &raw);
    uint32_t word = raw & ~(sampledraw[c] & controllermask);
    if (take)
        sampledraw[c] = raw;
    return word;
}

void JOY_readall(CtrlInput* records, bool takeedges)
{
    foractive([&](int c) {
        CtrlInput& record = records ? records[c] : gamestate.inputs[c];
        record.spare = 0;
        if (iscontrollertype5(c) && !controllerisremote(c) && POPUP_top()) {
            // A pop-up has the mouse.
            record = CtrlInput{0, 16, 16, 0, 0};
            if (!records)
                gamestate.stepbuttons[c] = 0;
            return;
        }
        uint32_t word = records ? sampledpresses(c, takeedges) : getcontrollerpresses(c, nullptr);
        int32_t x = 16, y = 16;
        getcontrolleraxes(c, &x, &y);
        record.analog = controllertype2or5(c) ? 1 : 0;
        if (record.analog) {
            if (x != 16 || y != 16)
                word = bitsfromaxes(word, x, y);
            record.x = uint8_t(std::clamp(x, 0, 32));
            record.y = uint8_t(std::clamp(y, 0, 32));
        } else {
            axesfrombits(word, &record.x, &record.y);
        }
        if (records && (!record.analog || word == 0))
            record.x = record.y = 0;
        record.buttons = word;
        JOY_kickmeterinput(c, &record);
        if (records)
            record.buttons = swaphalves(record.buttons);
        else
            gamestate.stepbuttons[c] = record.buttons;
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
            else if (!local.analog && local.x == 0 && local.y == 0)
                axesfrombits(local.buttons, &local.x, &local.y);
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

// Drops remote controllers (and numbers no list may hold) from a list, keeping the order.
static void dropremote(uint8_t* list)
{
    int out = 0;
    for (int i = 0; i < CTRLLIST_MAX && list[i] != CTRLLIST_END; i++) {
        if (list[i] < MATCH_CONTROLLERS && !controllerisremote(list[i]))
            list[out++] = list[i];
    }
    list[out] = CTRLLIST_END;
}

void JOY_buildteamlists()
{
    for (int c = 0; c < MATCH_CONTROLLERS; c++) {
        if (!controllerisremote(c))
            continue;
        if (PlayerRec* held = gamestate.controlled[c]) {
            PLAYER_releasecontrol(held);
            gamestate.controlled[c] = nullptr;
        }
    }
    dropremote(ctrlactive);
    dropremote(ctrlsetaside);
}

void JOY_ctrlkinds(uint8_t* kinds, int n)
{
    if (!kinds)
        return;
    for (int c = 0; c < n; c++)
        kinds[c] = 0;
    bool seen[2] = {false, false};
    foractive([&](int c) {
        int side = ctrlside[c] & 1;
        uint8_t kind = side == 1 ? (seen[1] ? 3 : 1) : (seen[0] ? 4 : 2);
        seen[side] = true;
        if (c < n)
            kinds[c] = kind;
    });
}

void JOY_setctrlorder(const uint8_t* kinds, int n)
{
    int count = 0;
    n = std::min(n, int(MATCH_CONTROLLERS));
    for (int pass = 0; kinds && pass < 2; pass++) {
        for (int c = 0; c < n && count < CTRLLIST_MAX; c++) {
            uint8_t kind = kinds[c];
            bool first = kind == 1 || kind == 2;
            bool later = kind == 3 || kind == 4;
            if (pass == 0 ? !first : !later)
                continue;
            ctrlactive[count++] = uint8_t(c);
            ctrlside[c] = kind == 1 || kind == 3 ? 1 : 0;
        }
    }
    ctrlactive[count] = CTRLLIST_END;
}

int CTRL_teamhasctrl(int side)
{
    int found = 0;
    foractive([&](int c) { found |= ctrlside[c] == side ? 1 : 0; });
    return found;
}

uint8_t JOY_findctrlforteam(int side)
{
    uint8_t first = CTRLLIST_END;
    foractive([&](int c) {
        if (first == CTRLLIST_END && ctrlside[c] == side)
            first = uint8_t(c);
    });
    return first;
}

int JOY_ctrlonteam(int controller)
{
    if (controller < 0 || controller >= MATCH_CONTROLLERS || JOY_listposition(controller) < 0)
        return 0;
    return JOY_findctrlforteam(ctrlside[controller]) == controller ? 1 : 0;
}
