#include "presentation/playcalling.h"

#include "engine/random.h"
#include "league/players.h"
#include "match/clocks.h"
#include "match/coachmode.h"
#include "match/state.h"

// PLACEHOLDER: no play-calling screen is drawn and no side browses: the screen only keeps its timing.
// It is raised (state 1), waits while the computer's call delay runs (state 3, in which the game
// clock may run off fast), and is taken down (5, then 0). The plays themselves are the ones the
// computer's scripts chose; a user side takes its suggestion at once. Arcade kickoffs skip it.

namespace {
enum : uint8_t { SIDE_NONE = 0, SIDE_USER = 1, SIDE_COMPUTER = 2, SIDE_CALLED = 3 };
struct ScreenState {
    uint8_t status[2];     // side 0 the defence, side 1 the offence
    int16_t calldelay;     // ticks until a computer offence calls
    bool clocksaved;       // the game clock ran when the screen stopped it
};
}  // namespace

static ScreenState screen;

void PCALL_init(ObjList*, uint16_t) { PCALL_resetstate(); }

void PCALL_resetstate() {
    pcallscreen = 0;
    screen = ScreenState{};
}

void PCALL_shutdown() { screen = ScreenState{}; }

void PCALL_cleartimeoutrequest() {}
void PCALL_clearhold() {}

static bool bothset(uint32_t bits) { return (PlayFlags & bits) == bits; }

// The computer offence's call delay: 60 ticks for a quick snap, 630 while the game clock runs with
// the two-second snap and 14 seconds or more on it, else 270; plus a draw below 180.
static int16_t calldelay() {
    int16_t delay = 270;
    if (PlayFlags & PLAYFLAG_QUICKSNAP)
        delay = 60;
    else if (bothset(PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO) && gamestate.secondsleft >= 14)
        delay = 630;
    return int16_t(delay + RAND_range(0, 180, RAND_HERE));
}

static void enter() {
    if (arcademode && gamestate.down == DOWN_KICKOFF) {
        pcallscreen = 0;
        return;
    }
    CTRL_restoreall();
    const bool useroffence = PlayFlags & PLAYFLAG_USEROFFENCE;
    const bool userdefence = PlayFlags & PLAYFLAG_USERDEFENCE;
    screen.status[1] = useroffence ? SIDE_CALLED : SIDE_COMPUTER;
    screen.status[0] = userdefence ? SIDE_CALLED : SIDE_COMPUTER;
    screen.clocksaved = false;
    screen.calldelay = useroffence ? 0 : calldelay();
    pcallscreen = 3;
}

static void choose(int32_t ticks) {
    if (screen.status[1] != SIDE_CALLED) {
        // A user defence (called at once) makes a computer offence call at once, unless the game
        // clock runs with the two-second snap.
        if (screen.status[0] == SIDE_CALLED && !bothset(PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO)) {
            screen.status[1] = SIDE_CALLED;
        } else {
            screen.calldelay = int16_t(screen.calldelay - ticks);
            if (screen.calldelay < 0) screen.status[1] = SIDE_CALLED;
        }
        if (screen.status[1] != SIDE_CALLED) return;
    }
    if (screen.status[0] == SIDE_COMPUTER) screen.status[0] = SIDE_CALLED;
    REF_stopplayclock();
    if (PlayFlags & PLAYFLAG_GAMECLOCK) {
        screen.clocksaved = true;
        PlayFlags &= ~PLAYFLAG_GAMECLOCK;
    }
    if (screen.status[0] == SIDE_CALLED && screen.status[1] == SIDE_CALLED) pcallscreen = 5;
}

static void finish() {
    if (gamestate.playclock > 0 && REF_ballatspot()) REF_startplayclock();
    if (screen.clocksaved) PlayFlags |= PLAYFLAG_GAMECLOCK;
    screen.clocksaved = false;
    pcallscreen = 0;
}

void PCALL_handler(int32_t ticks) {
    switch (pcallscreen) {
    case 1:
    case 10: enter(); break;
    case 3:
    case 11: choose(ticks); break;
    case 5:
    case 13: finish(); break;
    default: break;
    }
}
