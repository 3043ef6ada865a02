// The application shell: the program's entry and its window, the application state shared by the
// window, game and periodic threads, the activation lock, the periodic thread, the fatal-error
// routine and the crash handling every long-lived thread runs under.
#pragma once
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
// process exit code (the quit message's parameter).
int APP_main(const char* commandline);

int APP_startgame(int showmode);
void APP_lock();
void APP_unlock();

// The periodic routine takes the tick count in milliseconds and returns how long to sleep.
using PeriodicRoutine = uint32_t (*)(uint32_t now);
bool APP_startperiodic();
void APP_setperiodic(PeriodicRoutine routine);
void APP_periodiclock(bool leave);
void APP_stopperiodic();

// Stops the program with a formatted message in a top-most "Fatal Error" box. On the game thread it
// never returns: the game thread ends and the window goes away. On any other thread it shows the box,
// asks the window to go away and returns.
void fatalerror(const char* format, ...) __attribute__((format(printf, 1, 2)));

const char* APP_commandline();
void APP_destroywindow();
void APP_closewindow();
void APP_deviceguid(uint8_t out[16]);
int isnullguid(const uint8_t guid[16]);
