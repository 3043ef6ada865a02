#include "engine/app.h"

#include "engine/debug.h"
#include "engine/framepacing.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/system.h"
#include "platform/thread.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

std::atomic<uint32_t> AppState{APPSTATE_STARTING};

namespace {
constexpr uint32_t MAINTIMER = 1;
constexpr uint32_t MAINTIMERPERIOD = 200;
constexpr uint32_t REACTIVATEDELAY = 1000;
constexpr uint32_t CMD_ALTENTER = 40001;
constexpr uint32_t PERIODIC_STOPPED = 0, PERIODIC_RUNNING = 1, PERIODIC_STOPASKED = 2;

// fatalerror ends the game thread by throwing this to APP_gamethread. The game thread's stack holds
// no resources that need freeing except RAII locks, which the unwinding releases, and the shell's
// own two locks, which APP_gamethread lets go of (it counts what the thread holds).
struct FatalExit {};
}  // namespace

static void installhandlers() {
    PLAT_setcrashfilter(APP_crashfilter);
    PLAT_crashinstall();
}

// Shell globals.
static std::string commandline;
static bool headlessasked = false;
// Where a seeded headless run's clock starts (away from 0, which some timers read as "not set").
static constexpr uint32_t SEEDEDCLOCKSTART = 1000000;
static bool windowcreated = false;
static PlatLock activationlock;
static bool activationheld = false;  // by the window thread
static bool deactivationnoted = false;
static uint32_t deactivationtime = 0;
static PlatThread* gamethread = nullptr;
static std::atomic<uint64_t> gamethreadid{0};
static void (*gameroutine)() = nullptr;

static std::atomic<PeriodicRoutine> periodicroutine{nullptr};
static std::atomic<uint32_t> periodicstate{PERIODIC_STOPPED};
static PlatLock periodiclock;
static PlatThread* periodicthread = nullptr;
static bool periodicondriver = false;  // its rounds run on a driven clock's driver, not a thread

// How often the calling thread has entered the activation and the periodic lock.
static thread_local int activationentries = 0;
static thread_local int periodicentries = 0;

// Crash-handler state; the filter may run on several threads at once.
static std::atomic_flag crashbusy = ATOMIC_FLAG_INIT;
static uint32_t crashcode = 0;
static uint64_t crashaddress = 0;
static uint32_t crashrepeats = 0;
static bool hardshutdown = false;
static void realexit(int code) { PLAT_exitprocess(code); }
static std::atomic<ExitRoutine> exitroutine{realexit};

// The fatal-error text, kept while the box is up.
static std::mutex fatalmutex;
static char fataltext[1024];
// Set by every fatal error of a run, so the process does not report success.
static std::atomic<bool> fatalseen{false};

// Moves AppState to value unless it is 3 (exiting).
static void setstateunlessexiting(uint32_t value) {
    uint32_t state = AppState.load();
    while (state != APPSTATE_EXITING && !AppState.compare_exchange_weak(state, value)) {
    }
}

static bool hasoption(std::string_view line, std::string_view option) {
    for (size_t at = line.find(option); at != std::string_view::npos; at = line.find(option, at + 1)) {
        bool startok = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
        size_t end = at + option.size();
        bool endok = end == line.size() || line[end] == ' ' || line[end] == '\t';
        if (startok && endok) return true;
    }
    return false;
}

// ---- state, window procedure ----

void APP_resetglobals() {
    AppState = APPSTATE_STARTING;
    if (activationheld) PLAT_leavelock(activationlock);
    activationheld = false;
    deactivationnoted = false;
    deactivationtime = 0;
    periodicroutine = nullptr;
    gamethreadid = 0;
}

bool APP_isheadless() {
    if (windowcreated) return PLAT_isheadless();
    return headlessasked || !PLAT_hasdisplay();
}

void APP_activate(bool active) {
    if (!active) {
        deactivationtime = PLAT_millis();
        deactivationnoted = true;
        PLAT_showwindow(PLAT_SHOW_MINIMISED);
        if (!activationheld) {
            PLAT_enterlock(activationlock);
            activationheld = true;
        }
        setstateunlessexiting(APPSTATE_INACTIVE);
        return;
    }
    if (deactivationnoted && PLAT_elapsed(PLAT_millis(), deactivationtime) < REACTIVATEDELAY) {
        PLAT_showwindow(PLAT_SHOW_MINIMISED);  // too soon: refused
        return;
    }
    PLAT_showwindow(PLAT_SHOW_NORMAL);
    setstateunlessexiting(APPSTATE_ACTIVE);
    if (activationheld) {
        activationheld = false;
        PLAT_leavelock(activationlock);
    }
}

int APP_windowproc(const PlatMessage& message) {
    switch (message.kind) {
    case PLAT_MSG_DESTROY:
        PLAT_postmessage(PlatMessage{PLAT_MSG_QUIT, 0, 0});
        return 1;
    case PLAT_MSG_ACTIVATE:
        APP_activate((message.param & 0xFFFF) != 0);
        return 1;
    case PLAT_MSG_CLOSE: {
        uint32_t state = AppState.load();
        if (state == APPSTATE_EXITING) {
            PLAT_destroywindow();
            APP_windowproc(PlatMessage{PLAT_MSG_DESTROY, 0, 0});
        } else if (state == APPSTATE_ACTIVE) {
            AppState.compare_exchange_strong(state, APPSTATE_QUITASKED);
        }
        return 1;
    }
    case PLAT_MSG_SETCURSOR:
        if (!message.param) return 0;
        PLAT_hidecursor();
        return 1;
    case PLAT_MSG_KEYDOWN:
        if (message.param == PLAT_KEY_LWIN) PLAT_showwindow(PLAT_SHOW_MINIMISED);
        // Escape leaves the game at any moment, as closing the window does.
        if (message.param == PLAT_KEY_ESCAPE) return APP_windowproc(PlatMessage{PLAT_MSG_CLOSE, 0, 0});
        return 0;
    case PLAT_MSG_SYSKEYUP:
        if (message.param == PLAT_KEY_TAB && (message.flags & PLAT_MSGFLAG_ALT)) PLAT_showwindow(PLAT_SHOW_MINIMISED);
        return 1;
    case PLAT_MSG_LBUTTONDOWN:
    case PLAT_MSG_LBUTTONUP:
    case PLAT_MSG_LBUTTONDBLCLK:
    case PLAT_MSG_RBUTTONDOWN:
    case PLAT_MSG_RBUTTONUP:
    case PLAT_MSG_RBUTTONDBLCLK:
    case PLAT_MSG_MBUTTONDOWN:
    case PLAT_MSG_MBUTTONUP:
        return 1;
    case PLAT_MSG_COMMAND:
        return message.param == CMD_ALTENTER ? 1 : 0;
    case PLAT_MSG_PALETTECHANGED:
        return message.param ? 0 : 1;  // default handling only for our own change
    default:
        return 0;
    }
}

// The accelerator table: Alt+Enter becomes command 40001.
static bool translateaccelerator(const PlatMessage& message) {
    if (message.kind != PLAT_MSG_SYSKEYDOWN || message.param != PLAT_KEY_RETURN) return false;
    if (!(message.flags & PLAT_MSGFLAG_ALT)) return false;
    APP_windowproc(PlatMessage{PLAT_MSG_COMMAND, CMD_ALTENTER, 0});
    return true;
}

void APP_lock() {
    PLAT_enterlock(activationlock);
    ++activationentries;
}

void APP_unlock() {
    --activationentries;
    PLAT_leavelock(activationlock);
}

const char* APP_commandline() { return commandline.c_str(); }
// Sent, not posted: the window thread takes them even while it waits for its timer.
void APP_destroywindow() { PLAT_sendmessage(PlatMessage{PLAT_MSG_DESTROY, 0, 0}); }
void APP_closewindow() { PLAT_sendmessage(PlatMessage{PLAT_MSG_CLOSE, 0, 0}); }

void APP_deviceguid(uint8_t out[16]) { std::memset(out, 0, 16); }

int isnullguid(const uint8_t guid[16]) {
    for (int i = 0; i < 16; ++i) {
        if (guid[i]) return 1;
    }
    return 0;
}

// ---- periodic thread ----

// One round: the routine, unless the main loop ends; gives the sleep until the next round.
static uint32_t periodicround() {
    uint32_t sleep = 10;
    if (periodicroutine.load() && AppState.load() != APPSTATE_EXITING) {
        PLAT_enterlock(periodiclock);
        if (PeriodicRoutine routine = periodicroutine.load()) sleep = routine(PLAT_millis());
        PLAT_leavelock(periodiclock);
    }
    return sleep;
}

static uint32_t periodicmain(void*) {
    installhandlers();
    periodicstate = PERIODIC_RUNNING;
    do PLAT_sleep(periodicround());
    while (periodicstate.load() != PERIODIC_STOPASKED);
    PLAT_crashremove();
    periodicstate = PERIODIC_STOPPED;
    return 0;
}

// A round run by the driver. While the driver itself holds the periodic lock the round waits for the
// next advance, as the thread would wait for the lock.
static uint32_t periodicdriven(void*, uint32_t) { return periodicentries > 0 ? 0 : periodicround(); }

// The start and stop handshakes yield rather than sleep so that they leave a virtual clock alone. On
// a driven clock the driver runs the rounds at the virtual times the thread would wake, so a frame
// hands nothing over to another thread; the first round runs here, as the thread's would at once.
bool APP_startperiodic() {
    if (periodicstate.load() != PERIODIC_STOPPED || periodicthread) return false;
    if (PLAT_isdrivenclock()) {
        periodicstate = PERIODIC_RUNNING;
        if (PLAT_addclockroutine(periodicdriven, nullptr, periodicround())) {
            periodicondriver = true;
            return true;
        }
        periodicstate = PERIODIC_STOPPED;  // the clock changed meanwhile: a thread after all
    }
    periodicthread = PLAT_startthread(periodicmain, nullptr);
    if (!periodicthread) return false;
    PLAT_setthreadpriority(periodicthread, PLAT_PRIORITY_ABOVENORMAL);
    while (periodicstate.load() != PERIODIC_RUNNING) std::this_thread::yield();
    return true;
}

void APP_setperiodic(PeriodicRoutine routine) { periodicroutine = routine; }

void APP_periodiclock(bool leave) {
    if (leave) {
        --periodicentries;
        PLAT_leavelock(periodiclock);
    } else {
        PLAT_enterlock(periodiclock);
        ++periodicentries;
    }
}

void APP_stopperiodic() {
    if (periodicondriver) {
        PLAT_removeclockroutine(periodicdriven, nullptr);
        periodicondriver = false;
        periodicstate = PERIODIC_STOPPED;
        return;
    }
    if (periodicstate.load() == PERIODIC_RUNNING) {
        periodicstate = PERIODIC_STOPASKED;
        while (periodicstate.load() != PERIODIC_STOPPED) std::this_thread::yield();
    }
    if (periodicthread) PLAT_jointhread(periodicthread);
    periodicthread = nullptr;
}

// ---- fatal error ----

static void showfatalbox() {
    PLAT_messagebox(fataltext, "Fatal Error", PLAT_MB_OK | PLAT_MB_ICONSTOP | PLAT_MB_TOPMOST | PLAT_MB_SETFOREGROUND);
}

static void callrender(int (*routine)()) {
    if (routine) routine();
}

static uint32_t fatalboxthread(void*) {
    installhandlers();
    showfatalbox();
    callrender(mainservices.resumerender);
    PLAT_showwindow(PLAT_SHOW_MAXIMISED);
    PLAT_crashremove();
    return 0;
}

void fatalerror(const char* format, ...) {
    std::unique_lock<std::mutex> hold(fatalmutex);
    fatalseen = true;
    fataltext[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(fataltext, sizeof fataltext, format, args);
        va_end(args);
    }
    if (PLAT_currentthreadid() != gamethreadid.load()) {
        showfatalbox();
        APP_destroywindow();
        return;
    }
    callrender(mainservices.suspendrender);
    if (PlatThread* box = PLAT_startthread(fatalboxthread, nullptr)) PLAT_jointhread(box);
    else showfatalbox();
    callrender(mainservices.resumerender);
    AppState = APPSTATE_EXITING;
    APP_destroywindow();
    hold.unlock();
    throw FatalExit{};
}

// ---- game thread and entry ----

void APP_setgameroutine(void (*routine)()) { gameroutine = routine; }

static bool networkprogram;
void APP_setnetworkrun(bool on) { networkprogram = on; }

static uint32_t matchclockrate;  // a lobby launch's --clockrate, until its match starts
void APP_startmatchclock() {
    if (matchclockrate && !PLAT_isvirtualclock()) PLAT_setclockrate(matchclockrate);
    matchclockrate = 0;
}

static uint32_t APP_gamethread(void*) {
    gamethreadid = PLAT_currentthreadid();
    PLAT_driveclock();
    installhandlers();
    try {
        gameroutine();
    } catch (const FatalExit&) {
    }
    // A fatal error may have left the main loop's handler installed, and the shell's locks held.
    while (PLAT_crashdepth() > 0) PLAT_crashremove();
    for (; activationentries > 0; --activationentries) PLAT_leavelock(activationlock);
    for (; periodicentries > 0; --periodicentries) PLAT_leavelock(periodiclock);
    return 1;
}

int APP_startgame(int showmode) {
    APP_resetcrash();
    if (!gameroutine) return 0;
    if (!PLAT_createwindow(headlessasked || !PLAT_hasdisplay())) return 0;
    windowcreated = true;
    PLAT_showwindow(showmode);
    PLAT_hidecursor();
    gamethread = PLAT_startthread(APP_gamethread, nullptr);
    if (!gamethread) return 0;
    PLAT_setthreadpriority(nullptr, PLAT_PRIORITY_NORMAL);
    PLAT_setthreadpriority(gamethread, PLAT_PRIORITY_NORMAL);
    return 1;
}

int APP_main(const char* line) {
    PLAT_destroywindow();  // a window and messages left over from an earlier run go
    commandline = line ? line : "";
    headlessasked = hasoption(commandline, "--headless");
    windowcreated = false;
    fatalseen = false;
    APP_resetglobals();
    // A headless run never waits for real time: its clock moves one frame at a time with the game
    // thread (a test that set a virtual clock of its own keeps it), which also runs the periodic
    // rounds at their virtual times, the same on every run.
    // A run that opens a network link (an online-lobby launch, or a program that said so) cannot share
    // a virtual clock with its peer: it runs on the monotonic clock, --clockrate times real speed.
    // A lobby launch takes the rate when its match starts (APP_startmatchclock).
    const bool lobbylaunch = !networkprogram && commandline.find("dozedizad") != std::string::npos;
    const bool networkrun = networkprogram || lobbylaunch;
    matchclockrate = 0;
    if (networkrun && launchoptions.clockrate && !PLAT_isvirtualclock()) {
        if (lobbylaunch)
            matchclockrate = launchoptions.clockrate;
        else
            PLAT_setclockrate(launchoptions.clockrate);
    }
    bool drivenclock = false;
    if ((headlessasked || !PLAT_hasdisplay()) && !PLAT_isvirtualclock() && !networkrun) {
        PLAT_usedrivenclock(launchoptions.seeded ? SEEDEDCLOCKSTART : PLAT_millis());
        drivenclock = true;
    }
    // A run on real time (a network run, or a window that could not open) paces its frames to the
    // clock's ticks even without a window.
    setrealtimeframes(!drivenclock);
    if (!APP_startperiodic()) fatalerror("Application could not be started.\n");
    if (!APP_startgame(PLAT_SHOW_NORMAL)) fatalerror("Application could not be started.\n");
    PLAT_settimer(MAINTIMER, MAINTIMERPERIOD);

    int quitcode = 0;
    for (;;) {
        PlatMessage message;
        if (!PLAT_peekmessage(&message) && !PLAT_waittimermessage(&message)) {
            std::this_thread::yield();
            continue;
        }
        if (message.kind == PLAT_MSG_QUIT) {
            quitcode = static_cast<int>(message.param);
            break;
        }
        if (!translateaccelerator(message)) APP_windowproc(message);
    }

    PLAT_killtimer(MAINTIMER);
    if (drivenclock) PLAT_userealclock();  // wakes the periodic thread so that it can stop
    APP_stopperiodic();
    // The activation lock goes away: a game thread waiting at a pause point must get through.
    if (activationheld) {
        activationheld = false;
        PLAT_leavelock(activationlock);
    }
    if (gamethread) PLAT_jointhread(gamethread);
    gamethread = nullptr;
    gamethreadid = 0;
    PLAT_destroywindow();
    windowcreated = false;
    setrealtimeframes(false);
    return fatalseen ? 1 : quitcode;
}

// ---- crash handling ----


void APP_setexitroutine(ExitRoutine routine) { exitroutine = routine ? routine : realexit; }

void APP_resetcrash() {
    while (crashbusy.test_and_set(std::memory_order_acquire)) {
    }
    crashcode = 0;
    crashaddress = 0;
    crashrepeats = 0;
    hardshutdown = false;
    crashbusy.clear(std::memory_order_release);
}

const char* APP_exceptionname(uint32_t code) {
    switch (code) {
    case PLAT_EXC_GUARDPAGE: return "GUARD PAGE";
    case PLAT_EXC_MISALIGNMENT: return "DATATYPE MISALIGNMENT";
    case PLAT_EXC_BREAKPOINT: return "ASSERT";
    case PLAT_EXC_SINGLESTEP: return "SINGLE STEP";
    case PLAT_EXC_ACCESSVIOLATION: return "ACCESS VIOLATION";
    case PLAT_EXC_INPAGEERROR: return "IN PAGE ERROR";
    case PLAT_EXC_ILLEGALINSTRUCTION: return "ILLEGAL INSTRUCTION";
    case 0xC0000025u: return "NONCONTINUABLE EXCEPTION";
    case 0xC0000026u: return "INVALID DISPOSITION";
    case PLAT_EXC_BOUNDSEXCEEDED: return "ARRAY BOUNDS EXCEEDED";
    case PLAT_EXC_FLTDENORMAL: return "FLT DENORMAL OPERAND";
    case PLAT_EXC_FLTDIVIDEBYZERO: return "FLT DIVIDE BY ZERO";
    case PLAT_EXC_FLTINEXACT: return "FLT INEXACT RESULT";
    case PLAT_EXC_FLTINVALID: return "FLT INVALID OPERATION";
    case PLAT_EXC_FLTOVERFLOW: return "FLT OVERFLOW";
    case PLAT_EXC_FLTSTACKCHECK: return "FLT STACK CHECK";
    case PLAT_EXC_FLTUNDERFLOW: return "FLT UNDERFLOW";
    case PLAT_EXC_INTDIVIDEBYZERO: return "INT DIVIDE BY ZERO";
    case PLAT_EXC_INTOVERFLOW: return "INT OVERFLOW";
    case PLAT_EXC_PRIVINSTRUCTION: return "PRIV INSTRUCTION";
    case PLAT_EXC_STACKOVERFLOW: return "STACK OVERFLOW";
    default: return "UNKNOWN EXCEPTION";
    }
}

int APP_crashfilter(uint32_t code, uint64_t address) {
    // A breakpoint has already been stepped over when the filter sees it; it is not counted.
    if (code == PLAT_EXC_BREAKPOINT) return hardshutdown ? PLAT_CRASH_CONTINUEEXECUTION : PLAT_CRASH_CONTINUESEARCH;

    while (crashbusy.test_and_set(std::memory_order_acquire)) {
    }
    if (code == crashcode && address == crashaddress) {
        ++crashrepeats;
    } else {
        crashcode = code;
        crashaddress = address;
        crashrepeats = 0;
    }
    if (crashrepeats < 4) {
        crashbusy.clear(std::memory_order_release);
        return PLAT_CRASH_CONTINUESEARCH;
    }
    format_message("%s at %08llX\r\n", APP_exceptionname(code), static_cast<unsigned long long>(address));
    if (!hardshutdown) {
        dprint("\r\nStarting hard shutdown\r\n");
        hardshutdown = true;
    } else {
        dprint("Killing process\r\n");
    }
    ExitRoutine routine = exitroutine.load();
    crashbusy.clear(std::memory_order_release);
    routine(-1);
    return PLAT_CRASH_CONTINUESEARCH;
}
