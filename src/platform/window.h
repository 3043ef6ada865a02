// The main window and its message queue: an SDL2 window whose events become messages, or, with no
// display, a headless window that is nothing but the queue.
#pragma once
#include <cstdint>

enum : uint32_t {
    PLAT_MSG_NONE = 0,
    PLAT_MSG_DESTROY,
    PLAT_MSG_ACTIVATE,     // param: 1 the window gained the focus, 0 it lost it
    PLAT_MSG_CLOSE,
    PLAT_MSG_TIMER,        // param: timer id
    PLAT_MSG_QUIT,         // param: exit code
    PLAT_MSG_KEYDOWN,      // param: key code; flags: PLAT_MSGFLAG_ALT
    PLAT_MSG_KEYUP,
    PLAT_MSG_SYSKEYDOWN,   // a key with Alt held, or Alt itself
    PLAT_MSG_SYSKEYUP,
    PLAT_MSG_LBUTTONDOWN,
    PLAT_MSG_LBUTTONUP,
    PLAT_MSG_LBUTTONDBLCLK,
    PLAT_MSG_RBUTTONDOWN,
    PLAT_MSG_RBUTTONUP,
    PLAT_MSG_RBUTTONDBLCLK,
    PLAT_MSG_MBUTTONDOWN,
    PLAT_MSG_MBUTTONUP,
    PLAT_MSG_SETCURSOR,    // param: 1 when the pointer is inside the client area
    PLAT_MSG_COMMAND,      // param: command id
    PLAT_MSG_PALETTECHANGED,  // param: 1 when this window changed the palette
};

enum : uint32_t {
    PLAT_MSGFLAG_ALT = 1,
};

// Key codes of the key messages (the usual virtual-key numbers; letters and digits as their ASCII
// capitals and digits).
enum : uint32_t {
    PLAT_KEY_TAB = 0x09,
    PLAT_KEY_RETURN = 0x0D,
    PLAT_KEY_ALT = 0x12,
    PLAT_KEY_ESCAPE = 0x1B,
    PLAT_KEY_SPACE = 0x20,
    PLAT_KEY_LWIN = 0x5B,
    PLAT_KEY_OTHER = 0xFF,
};

struct PlatMessage {
    uint32_t kind = PLAT_MSG_NONE;
    uint32_t param = 0;
    uint32_t flags = 0;
};

enum : int {
    PLAT_SHOW_HIDDEN = 0,
    PLAT_SHOW_NORMAL = 1,
    PLAT_SHOW_MINIMISED = 2,
    PLAT_SHOW_MAXIMISED = 3,
};

// True when a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY).
bool PLAT_hasdisplay();

// Creates the main window on the calling thread, which becomes the window thread: only it pumps the
// window's events. Headless when asked, or when SDL cannot open a window (a one-line note then goes
// to standard error). Messages posted before the call stay queued. False when a window exists.
bool PLAT_createwindow(bool headless);
// Takes the window down and empties its queue and timers. Call on the window thread.
void PLAT_destroywindow();
bool PLAT_isheadless();

// Any thread may post.
void PLAT_postmessage(const PlatMessage& message);
// Any thread may send: a sent message comes before the posted ones, and the timer wait below takes
// it too, as the system handles sent messages inside any wait. The sender does not wait for it.
void PLAT_sendmessage(const PlatMessage& message);
// Takes the next message without waiting: sent messages first, then posted ones, then a due timer.
// False when none.
bool PLAT_peekmessage(PlatMessage* out);
// Waits for the next timer message or sent message: posted messages stay queued. False at once when
// no timer is set. Under the virtual clock a timer also fires when its period has passed in real
// time, so the window thread wakes even when nothing moves the clock.
bool PLAT_waittimermessage(PlatMessage* out);

// A window timer posts a timer message with its id every period on the platform clock.
void PLAT_settimer(uint32_t id, uint32_t periodms);
void PLAT_killtimer(uint32_t id);

// Any thread may call these; off the window thread they take effect at its next pump.
void PLAT_showwindow(int show);
int PLAT_windowshowstate();
void PLAT_hidecursor();
bool PLAT_cursorhidden();
