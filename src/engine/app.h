// The application shell: the program's entry and its window, the application state shared by the
// window, game and periodic threads, the activation lock, the periodic thread, the fatal-error
// routine and the crash handling every long-lived thread runs under.
#pragma once
#include "platform/window.h"

#include <atomic>
#include <cstdint>

enum : uint32_t {
    APPSTATE_STARTING = 0,
    APPSTATE_INACTIVE = 1,  // the window lost the focus and is minimised
    APPSTATE_ACTIVE = 2,
    APPSTATE_EXITING = 3,   // the main loop ends, the periodic routine is no longer called
    APPSTATE_QUITASKED = 4, // a close request while active; screens react to it
};

// One word polled by every thread.
extern std::atomic<uint32_t> AppState;

// The program's entry: runs the window thread's whole life on the calling thread and returns the
// process exit code: the quit message's parameter, or 1 when the run ended on a fatal error. The command line may hold "--headless"; without
// DISPLAY or WAYLAND_DISPLAY the run is headless too. Every thread it starts has ended when it
// returns, and it may run again in the same process.
int APP_main(const char* commandline);

// True when the run has no window (asked for, no display, or the window could not be opened).
bool APP_isheadless();

int APP_startgame(int showmode);
// The activation lock: the window thread holds it while the window is inactive.
void APP_lock();
void APP_unlock();

// The periodic routine takes the tick count in milliseconds and returns how long to sleep.
using PeriodicRoutine = uint32_t (*)(uint32_t now);
bool APP_startperiodic();
void APP_setperiodic(PeriodicRoutine routine);
// Enters the periodic lock, or leaves it when leave is true.
void APP_periodiclock(bool leave);
void APP_stopperiodic();

// Stops the program with a formatted message in a top-most "Fatal Error" box. On the game thread it
// never returns: the game thread ends and the window goes away. On any other thread it shows the box,
// asks the window to go away and returns.
void fatalerror(const char* format, ...) __attribute__((format(printf, 1, 2)));

const char* APP_commandline();
// Post the destroy and the close message to the main window.
void APP_destroywindow();
void APP_closewindow();
void APP_deviceguid(uint8_t out[16]);
// 0 when all 16 bytes are zero, otherwise non-zero.
int isnullguid(const uint8_t guid[16]);

// The window procedure; 1 when it handled the message, 0 for default handling (which does nothing
// on this platform). Runs on the window thread.
int APP_windowproc(const PlatMessage& message);
void APP_activate(bool active);
// The shell's global reset done at entry (AppState 0, no deactivation noted, activation lock free,
// no periodic routine). Call on the window thread.
void APP_resetglobals();

// Crash handling: every long-lived thread runs under PLAT_crashinstall (the game thread twice: once
// for the thread, once around its main loop), and this is the filter the levels call. It counts
// consecutive identical faults and ends the process through the exit routine at the fifth. Returns
// PLAT_CRASH_CONTINUESEARCH or PLAT_CRASH_CONTINUEEXECUTION.
int APP_crashfilter(uint32_t code, uint64_t address);
const char* APP_exceptionname(uint32_t code);
void APP_resetcrash();
// How the filter ends the process; tests put a recorder here. Null restores the real exit.
using ExitRoutine = void (*)(int code);
void APP_setexitroutine(ExitRoutine routine);

// What the game thread runs: the program entry registers programmain here before APP_main (the
// shell sits below the game and cannot call it by name); tests register their own bodies. With
// none registered the game cannot start.
void APP_setgameroutine(void (*routine)());
// A program whose screens open network links (a test screen) says so before APP_main: a headless
// run then keeps the monotonic clock like an online-lobby launch, as its timings are kept against a
// peer's.
void APP_setnetworkrun(bool on);
// A lobby launch given --clockrate keeps the real clock while it connects and loads (those waits are
// the game's own, in real time, however long a loaded machine takes to start two games); the match
// runs at the asked rate from here, once both machines have loaded it.
void APP_startmatchclock();
