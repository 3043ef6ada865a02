/*
 * Turns mouse movement and clicks into pad bits and stick values through the current cursor mode.
 * MOUSE_update drives it once a frame: it refreshes the record's deltas and button flags, runs
 * that mode's frame routine from MODES, may wake a waiting pointer and then steps the script.
 * Frame routines gather their bits in padword, which MOUSE_buttons merges with the script word,
 * while MOUSE_analog works from the pointer position in the record. The modes entered through
 * enterstick keep that position in a small box round 0, so that it can serve as a stick.
 */
#include "ui/mouse.h"

#include <algorithm>

#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "ui/pointer.h"

namespace {

// Half the side of the box set by enterstick, so x and y run from -30 to 30. The dead zone takes
// 10 of that and leaves 20 units of useful travel on each side.
constexpr int16_t STICKBOX = 30;
constexpr int16_t DEADZONE = 10;
constexpr int32_t STICKMAX = 255;
constexpr uint8_t LEFTBUTTON = 1, RIGHTBUTTON = 2;
constexpr uint32_t LIVEPLAY = 0x4000;
constexpr int32_t DRAGSTATE = 10;  // the match state word that keeps mode 11's first side
constexpr int32_t PREPLAYFLAG = 0x40;
constexpr int CONFIGLEFT = 8 + 4, CONFIGRIGHT = 8 + 5;  // button entries 4 and 5 of the play map
constexpr int SCRIPTWORDS = 4;

int32_t device = -1;
// MOUSE_update zeroes this before the frame routine when the record has CURSOR_READ; without that
// flag the earlier bits stay.
uint32_t padword;

// index equal to count means that nothing is left to play. counter runs down the frames of the
// current press or gap, gap tells which of the two it is, and fresh holds back the first countdown
// step.
struct Script {
    uint32_t words[SCRIPTWORDS];
    int32_t count, index, frames, counter;
    bool gap, fresh;
} script;

uint8_t dragside;  // mode 11: 0 none yet, 1 left, 2 right

// The comparison needs the whole mask to be set, unlike rightchanged and rightheld, which accept
// an overlap.
bool leftclick(const CursorMode* m) { return (m->flags & CURSOR_LEFTCLICK) == CURSOR_LEFTCLICK; }
bool rightclick(const CursorMode* m) { return (m->flags & CURSOR_RIGHTCLICK) == CURSOR_RIGHTCLICK; }
bool rightchanged(const CursorMode* m) { return m->flags & CURSOR_RIGHTCHANGED; }
bool rightheld(const CursorMode* m) { return m->flags & CURSOR_RIGHTHELD; }
bool liveplay() { return mouseservices.playflags && (mouseservices.playflags() & LIVEPLAY); }

void move(CursorMode* m) {
    const int16_t x = m->x, y = m->y;
    // Speeds are in 1/256 units: dx 3 at speed 128 gives 384 >> 8, a step of 1. The fraction is
    // dropped rather than carried to the next frame.
    m->x = int16_t(m->x + (m->dx * m->speedx >> 8));
    m->y = int16_t(m->y + (m->dy * m->speedy >> 8));
    // Tested before clamp runs, so pushing against a bound counts as movement even though the
    // position is then pulled back.
    if (m->x != x || m->y != y) m->flags |= CURSOR_MOVED;
}

// Only a position beyond a bound that is pulled back onto it marks the push.
void clamp(CursorMode* m) {
    if (m->x < m->minx) m->x = m->minx, m->flags |= CURSOR_PUSHLEFT;
    else if (m->x > m->maxx) m->x = m->maxx, m->flags |= CURSOR_PUSHRIGHT;
    if (m->y < m->miny) m->y = m->miny, m->flags |= CURSOR_PUSHTOP;
    else if (m->y > m->maxy) m->y = m->maxy, m->flags |= CURSOR_PUSHBOTTOM;
}

// The pad bits that the four pushes stand for in a given mode; 0 makes a push silent, as frame10
// does for the sides.
struct EdgeBits {
    uint32_t left, right, up, down;
};
constexpr EdgeBits DIRECTIONS{BTN_LEFT, BTN_RIGHT, BTN_UP, BTN_DOWN};

// Each push gives its direction's bits and puts that axis back on the centre.
uint32_t edge(CursorMode* m, const EdgeBits& bits) {
    uint32_t out = 0;
    // Going back to the centre means that the pointer must cross half the box again before the
    // next push, so a long drag gives separate steps instead of a bit on every frame.
    if (m->flags & CURSOR_PUSHLEFT) out |= bits.left, m->x = m->centrex;
    if (m->flags & CURSOR_PUSHRIGHT) out |= bits.right, m->x = m->centrex;
    if (m->flags & CURSOR_PUSHTOP) out |= bits.up, m->y = m->centrey;
    if (m->flags & CURSOR_PUSHBOTTOM) out |= bits.down, m->y = m->centrey;
    return out;
}

uint32_t stick(const CursorMode* m) {
    uint32_t out = BTN_ANALOG;
    const int32_t ox = m->x - m->centrex, oy = m->y - m->centrey;
    // The limit itself is still dead: an offset of 10 gives no direction, 11 gives BTN_RIGHT.
    // BTN_ANALOG is set even when no direction is.
    if (ox > DEADZONE) out |= BTN_RIGHT;
    if (ox < -DEADZONE) out |= BTN_LEFT;
    if (oy > DEADZONE) out |= BTN_DOWN;
    if (oy < -DEADZONE) out |= BTN_UP;
    return out;
}

void recentre(CursorMode* m) { MOUSE_restorepos(m); }

void openpreplay() {
    if (mouseservices.openpreplaymenu) mouseservices.openpreplaymenu(INPUT_firstplayer() | PREPLAYFLAG);
}

// Enter routines.
void enterhide(CursorMode* m) { m->flags &= ~CURSOR_SHOWN; }
void entershow(CursorMode* m) { m->flags |= CURSOR_SHOWN; }
void enternothing(CursorMode*) {}
void enterstick(CursorMode* m) {
    // With the centre at 0, x and y are themselves the stick offsets.
    m->centrex = m->centrey = 0;
    m->minx = m->miny = -STICKBOX;
    m->maxx = m->maxy = STICKBOX;
    m->x = m->y = 0;
    m->flags &= ~CURSOR_SHOWN;
}

// Frame routines.
void frame0(CursorMode* m) {
    if (leftclick(m)) padword |= BTN_SYSTEMB;
}
void framepointer(CursorMode* m) { move(m), clamp(m); }
void frame2(CursorMode* m) {
    // clamp has to come before edge, because edge works from the push flags that clamp sets.
    move(m), clamp(m);
    padword |= edge(m, DIRECTIONS);
    if (leftclick(m)) padword |= BTN_SYSTEMB;
    if (rightclick(m)) padword |= BTN_ACTION2;
}
void frame3(CursorMode* m) {
    move(m), clamp(m);
    padword |= edge(m, DIRECTIONS);
    if (leftclick(m)) padword |= BTN_ACTION2;
    if (rightclick(m)) padword |= BTN_SYSTEMB;
}
void frame10(CursorMode* m) {
    move(m), clamp(m);
    padword |= edge(m, EdgeBits{0, 0, BTN_UP, BTN_DOWN});
    if (leftclick(m)) padword |= BTN_PAGEUP;
    if (rightclick(m)) padword |= BTN_PAGEDOWN;
}
void frame5(CursorMode* m) {
    move(m), clamp(m);
    // Runs on press and on release alike, and before stick reads the position, so the drag is
    // measured from the restored place.
    if (rightchanged(m)) recentre(m);
    if (rightheld(m)) padword |= stick(m);
    if (leftclick(m)) padword |= BTN_ACTION2;
}
void frame6(CursorMode* m) {
    move(m), clamp(m);
    if (liveplay()) {
        if (mouseservices.controlssaved && mouseservices.controlssaved()) {
            if (rightheld(m)) padword |= BTN_SYSTEMB;
        } else {
            if (rightchanged(m)) recentre(m);
            if (rightheld(m)) padword |= stick(m);
        }
    } else {
        padword |= edge(m, DIRECTIONS);
        if (rightclick(m)) openpreplay();
    }
    // Tests held and not click, so the bit stays on for as long as the left button is down,
    // whichever branch ran above.
    if (m->flags & CURSOR_LEFTHELD) padword |= BTN_ACTION2;
}
void frame8(CursorMode* m) {
    move(m), clamp(m);
    if (leftclick(m)) {
        recentre(m);
        padword |= BTN_ACTION2;
    }
    padword |= stick(m);
    if (rightclick(m)) openpreplay();
}
uint32_t configured(int entry) {
    const ButtonMap* map = getcontrollermap(INPUT_firstplayer(), 0);
    // Without a map the result is 0, and frame11 then drops the direction bit with nothing in its
    // place.
    return map ? map->entries[entry].buttons : 0;
}
void frame11(CursorMode* m) {
    move(m), clamp(m);
    // A change that leaves a button down ends the mode; a release that leaves none down falls
    // through and the drag goes on.
    if (m->flags & (CURSOR_LEFTCHANGED | CURSOR_RIGHTCHANGED)) {
        if (m->flags & (CURSOR_LEFTHELD | CURSOR_RIGHTHELD)) {
            // The click ends the drag; the buttons then count as held, not changed.
            m->flags &= ~(CURSOR_LEFTCHANGED | CURSOR_RIGHTCHANGED);
            MOUSE_leavemode(11);
            return;
        }
    }
    const bool holdside = mouseservices.matchstate && mouseservices.matchstate() == DRAGSTATE;
    if (!holdside) dragside = 0;
    uint32_t bits = stick(m) & ~BTN_ANALOG;
    // In DRAGSTATE the first side dragged wins: after a left drag dragside is 1, so a later right
    // drag fails its test below and stays plain BTN_RIGHT. In other states dragside is reset on
    // each frame and both sides are mapped.
    if ((bits & BTN_LEFT) && dragside != 2) {
        bits = (bits & ~BTN_LEFT) | configured(CONFIGLEFT);
        if (holdside) dragside = 1;
    }
    if ((bits & BTN_RIGHT) && dragside != 1) {
        bits = (bits & ~BTN_RIGHT) | configured(CONFIGRIGHT);
        if (holdside) dragside = 2;
    }
    padword |= bits;
}
void frame12(CursorMode* m) {
    move(m), clamp(m);
    if (rightclick(m)) padword |= BTN_SYSTEMB;
}
void frame13(CursorMode* m) {
    move(m), clamp(m);
    if (rightchanged(m)) recentre(m);
    if (leftclick(m)) {
        // Assigned and not merged, so the click is the only thing the frame reports.
        padword = BTN_SYSTEMB;
        return;
    }
    if (rightheld(m)) padword |= stick(m) | BTN_ACTION6;
    else padword |= edge(m, EdgeBits{BTN_ACTION1, BTN_ACTION2, BTN_ACTION3, BTN_ACTION4});
}
void frame7(CursorMode*) {}

// Both routines are called without a null test, so a mode that needs nothing still has empty ones.
struct ModeRoutines {
    void (*enter)(CursorMode*);
    void (*frame)(CursorMode*);
};
const ModeRoutines MODES[CURSOR_MODES] = {
    {enterhide, frame0},      // 0
    {entershow, framepointer},// 1
    {enterstick, frame2},     // 2
    {enterstick, frame3},     // 3
    {enterstick, frame3},     // 4
    {enterstick, frame5},     // 5
    {enterstick, frame6},     // 6
    {enternothing, frame7},   // 7
    {enterstick, frame8},     // 8
    {enterstick, frame3},     // 9
    {enterstick, frame10},    // 10
    {enterstick, frame11},    // 11
    {frame12, frame12},       // 12: its enter is one frame step
    {enterstick, frame13},    // 13
    {entershow, framepointer},// 14
};

// With frames 2 and words A and B, the first call only clears fresh, the next two count 3 down to
// 1, the fourth starts the gap with counter 2 and the sixth brings in B. A thus shows for three
// frames and the gap lasts two.
void advancescript() {
    if (script.index >= script.count) return;
    if (script.fresh) {
        script.fresh = false;
        return;
    }
    if (--script.counter > 0) return;
    // With frames 0 there is no gap and the words follow one another directly.
    if (!script.gap && script.frames > 0) {
        script.gap = true;
        script.counter = script.frames;
        if (script.index + 1 >= script.count || script.words[script.index + 1] == 0) script.index = script.count;
        return;
    }
    script.gap = false;
    script.index++;
    script.counter = script.frames + 1;
    if (script.index < script.count && script.words[script.index] == 0) script.index = script.count;
}

// For centre 0 and bounds of 30 either way, 20 gives (20 - 10) * 255 / 20 = 127 and 30 gives 255.
// An axis with no room beyond the dead zone gives 0, which also avoids a division by zero.
int32_t axisvalue(int32_t v, int32_t centre, int32_t lo, int32_t hi) {
    int64_t out = 0;
    if (v - centre > DEADZONE) {
        const int32_t range = hi - centre - DEADZONE;
        out = range > 0 ? int64_t(v - centre - DEADZONE) * STICKMAX / range : 0;
    } else if (centre - v > DEADZONE) {
        // This range is negative, which gives the result its sign: -20 becomes 2550 / -20 = -127.
        const int32_t range = lo - centre + DEADZONE;
        out = range < 0 ? int64_t(centre - v - DEADZONE) * STICKMAX / range : 0;
    }
    return int32_t(std::clamp<int64_t>(out, -STICKMAX, STICKMAX));
}

}  // namespace

void MOUSE_setdevice(int32_t n) { device = n; }

void MOUSE_clearpad() {
    padword = 0;
    script = Script{};
    dragside = 0;
}

void MOUSE_entermode(CursorMode* record) {
    if (record && record->mode < CURSOR_MODES) MODES[record->mode].enter(record);
}

void MOUSE_update() {
    CursorMode* m = MOUSE_current();
    if (m) {
        // Kept before the flags are cleared, so that the new held bits can be compared with those
        // of the last frame.
        const uint32_t was = m->flags & (CURSOR_LEFTHELD | CURSOR_RIGHTHELD);
        m->flags &= ~CURSOR_BUTTONBITS;
        if (m->flags & CURSOR_READ) {
            padword = 0;
            m->dx = m->dy = 0;
            uint8_t buttons = 0;
            if (device >= 0) {
                InputState state{};
                INPUT_readstate(device, &state);
                m->dx = INPUT_axis(state, INAXIS_MOUSEX);
                m->dy = INPUT_axis(state, INAXIS_MOUSEY);
                buttons = state.data[INSECT_BUTTONS + 4];
            }
            if (buttons & LEFTBUTTON) m->flags |= CURSOR_LEFTHELD;
            if (buttons & RIGHTBUTTON) m->flags |= CURSOR_RIGHTHELD;
            const uint32_t now = m->flags & (CURSOR_LEFTHELD | CURSOR_RIGHTHELD);
            if ((now ^ was) & CURSOR_LEFTHELD) m->flags |= CURSOR_LEFTCHANGED;
            if ((now ^ was) & CURSOR_RIGHTHELD) m->flags |= CURSOR_RIGHTCHANGED;
        }
        // The mode is used as an index without a test, so the current record must hold a number
        // below CURSOR_MODES.
        MODES[m->mode].frame(m);
        // Fetched again because a frame routine can leave its mode, as frame11 does.
        m = MOUSE_current();
        if (m && (m->flags & CURSOR_WAKE)) {
            const bool click = leftclick(m) || rightclick(m);
            if (click || m->dx || m->dy) {
                m->flags |= CURSOR_SHOWN | CURSOR_READ;
                m->flags &= ~CURSOR_WAKE;
            }
        }
        if (m) MOUSE_showimage(m->flags & CURSOR_SHOWN);
    }
    // Outside the test above, so a script plays on even when there is no current cursor mode.
    advancescript();
}

uint32_t MOUSE_buttons() {
    uint32_t word = padword;
    // Nothing is merged during a gap, so two equal words in a row read as two presses and not as
    // one long one.
    if (script.index < script.count && !script.gap) word |= script.words[script.index];
    return word;
}

void MOUSE_analog(int32_t* x, int32_t* y) {
    const CursorMode* m = MOUSE_current();
    const int32_t ax = m ? axisvalue(m->x, m->centrex, m->minx, m->maxx) : 0;
    const int32_t ay = m ? axisvalue(m->y, m->centrey, m->miny, m->maxy) : 0;
    if (x) *x = ax;
    if (y) *y = ay;
}

void MOUSE_setbuttonmap(const uint32_t* words, int32_t n, int32_t frames) {
    // A new call drops the running script, and null words or a count below 1 do no more than that.
    script = Script{};
    if (!words || n <= 0) return;
    script.count = std::min(n, SCRIPTWORDS);
    std::copy(words, words + script.count, script.words);
    script.frames = std::max(frames, 0);
    script.counter = script.frames + 1;
    script.fresh = true;
    if (script.words[0] == 0) script.count = 0;
}

int32_t INPUT_firstplayer() {
    for (int32_t n = 0; n < controllercount; n++)
        if (controllertype(n) == CTRL_MOUSE && !controllerisremote(n)) return n;
    return -1;
}
