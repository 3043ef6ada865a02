/*
 * Keeps one message queue that behaves the same with or without a display, backed by an SDL window
 * when one can be opened. A peek or a timer wait first pumps on the window thread: show and cursor
 * requests parked by other threads are applied, then SDL events are translated and posted. After
 * that the caller takes a sent message or a due timer, and a peek also takes posted messages
 * between the two. Queues and timers share one mutex, while window state read by other threads
 * sits in atomics. Timers have no thread of their own, so they fire when somebody peeks or waits.
 */
#include "platform/window.h"

#include "platform/present.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/thread.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>

using SteadyClock = std::chrono::steady_clock;

namespace {
// A slot is free while used is false. A timer fires when either deadline has passed, and both are
// then set again from the moment of firing.
struct WindowTimer {
    bool used;
    uint32_t id;
    uint32_t period;
    uint32_t due;                    // on the platform clock
    SteadyClock::time_point realdue; // the same period in real time (see PLAT_waittimermessage)
};
}  // namespace

static std::mutex queuemutex;  // guards the queues and the timers
static std::deque<PlatMessage> queue;
static std::deque<PlatMessage> sentqueue;
static std::condition_variable sentwake;  // a message was sent
// The fixed table bounds the number of running timers: PLAT_settimer with a new id does nothing
// when the eight slots are taken.
static WindowTimer timers[8];

// Kept apart from sdlwindow because a headless window exists too, with a null SDL window.
static bool windowexists = false;
static SDL_Window* sdlwindow = nullptr;
static std::atomic<bool> headless{true};
// 0 stands for no window thread, so after PLAT_destroywindow the SDL paths stay closed.
static std::atomic<uint64_t> windowthread{0};
static std::atomic<int> showstate{PLAT_SHOW_HIDDEN};
static std::atomic<bool> cursorhidden{false};
// Holds the last show value asked for off the window thread, or -1 for none. A second request
// before the next pump replaces the first.
static std::atomic<int> pendingshow{-1};
static std::atomic<bool> pendingcursor{false};

// A variable that is set but empty counts as unset.
bool PLAT_hasdisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool PLAT_isheadless() { return headless.load(std::memory_order_acquire); }

static bool onwindowthread() { return windowthread.load(std::memory_order_acquire) == PLAT_currentthreadid(); }

static void applyshow(int show) {
    switch (show) {
    case PLAT_SHOW_HIDDEN: SDL_HideWindow(sdlwindow); break;
    case PLAT_SHOW_MINIMISED: SDL_MinimizeWindow(sdlwindow); break;
    // The window is created hidden, so it has to be shown as well as maximised.
    case PLAT_SHOW_MAXIMISED: SDL_ShowWindow(sdlwindow); SDL_MaximizeWindow(sdlwindow); break;
    // PLAT_SHOW_NORMAL and unknown values land here; the restore undoes an earlier minimise or
    // maximise.
    default: SDL_ShowWindow(sdlwindow); SDL_RestoreWindow(sdlwindow); break;
    }
}

static uint32_t translatekey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB: return PLAT_KEY_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return PLAT_KEY_RETURN;
    case SDLK_LALT:
    case SDLK_RALT: return PLAT_KEY_ALT;
    case SDLK_ESCAPE: return PLAT_KEY_ESCAPE;
    case SDLK_SPACE: return PLAT_KEY_SPACE;
    case SDLK_LGUI: return PLAT_KEY_LWIN;
    default: break;
    }
    // SDL's letter keycodes are the lower-case ASCII codes, so SDLK_c gives 'A' + 2, which is 'C'.
    // Digits already equal their ASCII codes and pass through.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    return PLAT_KEY_OTHER;
}

// Returns false when the event produces no message. That does not mean it was ignored, since a
// wheel turn is handed to the input module here and still returns false.
static bool translateevent(const SDL_Event& event, PlatMessage* out) {
    *out = PlatMessage{};
    switch (event.type) {
    case SDL_QUIT: out->kind = PLAT_MSG_CLOSE; return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->kind = PLAT_MSG_ACTIVATE; out->param = 1; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = PLAT_MSG_ACTIVATE; out->param = 0; return true;
        case SDL_WINDOWEVENT_CLOSE: out->kind = PLAT_MSG_CLOSE; return true;
        case SDL_WINDOWEVENT_ENTER: out->kind = PLAT_MSG_SETCURSOR; out->param = 1; return true;
        default: return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t key = translatekey(event.key.keysym.sym);
        bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        bool down = event.type == SDL_KEYDOWN;
        PLAT_innotekey(event.key.keysym.scancode, down);
        // Testing the key as well as the modifier makes Alt itself a system key whatever the
        // modifier state says at that moment. The flag below follows the modifier alone.
        if (alt || key == PLAT_KEY_ALT) out->kind = down ? PLAT_MSG_SYSKEYDOWN : PLAT_MSG_SYSKEYUP;
        else out->kind = down ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP;
        out->param = key;
        out->flags = alt ? uint32_t{PLAT_MSGFLAG_ALT} : 0u;
        return true;
    }
    case SDL_MOUSEWHEEL: PLAT_innotewheel(event.wheel.y); return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // SDL counts clicks in a quick series, so the third press, with clicks at 3, is a double
        // click again. Releases stay plain button-up messages.
        bool dbl = down && event.button.clicks >= 2;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            out->kind = dbl ? PLAT_MSG_LBUTTONDBLCLK : down ? PLAT_MSG_LBUTTONDOWN : PLAT_MSG_LBUTTONUP;
            return true;
        case SDL_BUTTON_RIGHT:
            out->kind = dbl ? PLAT_MSG_RBUTTONDBLCLK : down ? PLAT_MSG_RBUTTONDOWN : PLAT_MSG_RBUTTONUP;
            return true;
        case SDL_BUTTON_MIDDLE: out->kind = down ? PLAT_MSG_MBUTTONDOWN : PLAT_MSG_MBUTTONUP; return true;
        default: return false;
        }
    }
    default: return false;
    }
}

// Runs on the window thread: applies requests made by other threads and turns SDL events into
// queued messages.
static void pump() {
    // Must run without queuemutex held: posting the translated events locks it, and std::mutex
    // cannot be locked twice by one thread.
    if (!sdlwindow || !onwindowthread()) return;
    // The exchange reads and clears in one step, so a request arriving just afterwards stays
    // parked for the next pump instead of being wiped.
    int show = pendingshow.exchange(-1);
    if (show >= 0) applyshow(show);
    if (pendingcursor.exchange(false)) SDL_ShowCursor(SDL_DISABLE);
    SDL_Event event;
    PlatMessage message;
    while (SDL_PollEvent(&event)) {
        if (translateevent(event, &message)) PLAT_postmessage(message);
    }
    PLAT_showpresented();
}

void* PLAT_windowhandle() { return sdlwindow; }

// SDL falls back to drivers that show nothing when no display answers; unless somebody chose one
// on purpose through SDL_VIDEODRIVER, that is no display.
static bool offscreendriver() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Every display failure falls back to headless and still returns true; callers learn which they
// got from PLAT_isheadless. The state reset here leaves the queue alone.
bool PLAT_createwindow(bool wantheadless) {
    if (windowexists) return false;
    windowexists = true;
    windowthread.store(PLAT_currentthreadid(), std::memory_order_release);
    showstate = PLAT_SHOW_HIDDEN;
    cursorhidden = false;
    pendingshow = -1;
    pendingcursor = false;
    if (!wantheadless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "TolvarPC: no display (%s), running headless\n", SDL_GetError());
        } else if (offscreendriver()) {
            std::fprintf(stderr, "TolvarPC: no display (only SDL's %s driver), running headless\n",
                         SDL_GetCurrentVideoDriver());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            sdlwindow = SDL_CreateWindow("TolvarPC", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
            if (!sdlwindow) {
                std::fprintf(stderr, "TolvarPC: cannot open a window (%s), running headless\n", SDL_GetError());
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            } else if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
                // Pads and joysticks start here, on the thread that pumps SDL's events: started from
                // the game thread while this one polled, they corrupted SDL's state. Without them the
                // keyboard and mouse still play.
                std::fprintf(stderr, "TolvarPC: no pads or joysticks (%s)\n", SDL_GetError());
            }
        }
    }
    // Published after sdlwindow is final. The release pairs with the acquire in PLAT_isheadless,
    // so a thread that reads false also sees the window pointer.
    headless.store(sdlwindow == nullptr, std::memory_order_release);
    return true;
}

void PLAT_destroywindow() {
    if (sdlwindow) {
        // Presenting has to stop while the window still exists.
        PLAT_stoppresenting();
        // The controller subsystem may have failed to start, in which case there is nothing to
        // balance.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_DestroyWindow(sdlwindow);
        sdlwindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    headless.store(true, std::memory_order_release);
    windowexists = false;
    windowthread.store(0, std::memory_order_release);
    showstate = PLAT_SHOW_HIDDEN;
    cursorhidden = false;
    std::lock_guard<std::mutex> hold(queuemutex);
    queue.clear();
    sentqueue.clear();
    for (WindowTimer& timer : timers) timer.used = false;
}

void PLAT_postmessage(const PlatMessage& message) {
    std::lock_guard<std::mutex> hold(queuemutex);
    queue.push_back(message);
}

void PLAT_sendmessage(const PlatMessage& message) {
    {
        std::lock_guard<std::mutex> hold(queuemutex);
        sentqueue.push_back(message);
    }
    // Only sent messages wake a waiter, since PLAT_waittimermessage leaves posted ones queued.
    // Notifying after the lock is released lets the woken thread take the mutex at once.
    sentwake.notify_all();
}

// With queuemutex held.
static bool takesent(PlatMessage* out) {
    if (sentqueue.empty()) return false;
    *out = sentqueue.front();
    sentqueue.pop_front();
    return true;
}

// With queuemutex held: turns the first due timer into a message and schedules its next period.
static bool firetimer(PlatMessage* out) {
    uint32_t now = PLAT_millis();
    SteadyClock::time_point realnow = SteadyClock::now();
    // Slots are tried in table order, not by deadline, and one call yields at most one message.
    for (WindowTimer& timer : timers) {
        if (!timer.used) continue;
        if (!PLAT_timereached(now, timer.due) && realnow < timer.realdue) continue;
        // Counting from now rather than from the old deadline avoids a burst after a late peek:
        // with period 100 and due 1000, a peek at 1350 gives one message and the next is due at
        // 1450.
        timer.due = now + timer.period;
        timer.realdue = realnow + std::chrono::milliseconds(timer.period);
        *out = PlatMessage{PLAT_MSG_TIMER, timer.id, 0};
        return true;
    }
    return false;
}

bool PLAT_peekmessage(PlatMessage* out) {
    pump();
    std::lock_guard<std::mutex> hold(queuemutex);
    if (takesent(out)) return true;
    if (!queue.empty()) {
        *out = queue.front();
        queue.pop_front();
        return true;
    }
    return firetimer(out);
}

bool PLAT_waittimermessage(PlatMessage* out) {
    for (;;) {
        pump();
        std::unique_lock<std::mutex> hold(queuemutex);
        if (takesent(out)) return true;
        bool any = false;
        for (const WindowTimer& timer : timers) any = any || timer.used;
        if (!any) return false;
        if (firetimer(out)) return true;
        // Under the virtual clock the ticks left say nothing about real time, so the loop polls
        // every millisecond.
        std::chrono::milliseconds wait{1};
        if (!PLAT_isvirtualclock()) {
            // Sleep until the nearest timer, but wake every 10 ms to keep the SDL events flowing.
            uint32_t now = PLAT_millis();
            uint32_t nearest = 10;
            for (const WindowTimer& timer : timers) {
                if (!timer.used) continue;
                // Unsigned subtraction survives the clock wrapping: due 3 with now 4294967294
                // leaves 5.
                uint32_t left = timer.due - now;
                if (left < nearest) nearest = left;
            }
            wait = std::chrono::milliseconds(nearest == 0 ? 1 : nearest);
        }
        // The wait releases queuemutex while asleep, so other threads can send or change timers.
        // After a wake or a timeout the loop pumps and checks everything again.
        sentwake.wait_for(hold, wait, [] { return !sentqueue.empty(); });
    }
}

void PLAT_settimer(uint32_t id, uint32_t periodms) {
    std::lock_guard<std::mutex> hold(queuemutex);
    WindowTimer* slot = nullptr;
    // Looks for the same id through the whole table before taking a free slot, since a free one
    // may come first. Setting a running timer therefore restarts it instead of adding a duplicate.
    for (WindowTimer& timer : timers) {
        if (timer.used && timer.id == id) slot = &timer;
    }
    for (WindowTimer& timer : timers) {
        if (!slot && !timer.used) slot = &timer;
    }
    if (!slot) return;
    slot->used = true;
    slot->id = id;
    slot->period = periodms;
    slot->due = PLAT_millis() + periodms;
    slot->realdue = SteadyClock::now() + std::chrono::milliseconds(periodms);
}

void PLAT_killtimer(uint32_t id) {
    std::lock_guard<std::mutex> hold(queuemutex);
    // An unknown id changes nothing. firetimer hands its messages straight to the caller, so
    // killing a timer leaves none of them behind in the queue.
    for (WindowTimer& timer : timers) {
        if (timer.used && timer.id == id) timer.used = false;
    }
}

void PLAT_showwindow(int show) {
    // Recorded even when headless, so PLAT_windowshowstate reports the last request and not what
    // SDL has done.
    showstate = show;
    if (PLAT_isheadless()) return;
    if (onwindowthread()) applyshow(show);
    else pendingshow = show;
}

int PLAT_windowshowstate() { return showstate; }

void PLAT_hidecursor() {
    cursorhidden = true;
    if (PLAT_isheadless()) return;
    if (onwindowthread()) SDL_ShowCursor(SDL_DISABLE);
    else pendingcursor = true;
}

bool PLAT_cursorhidden() { return cursorhidden; }
