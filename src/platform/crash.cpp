/*
 * Turns processor faults into exception codes for a filter, with the nesting level, alternate
 * stack and repeat count kept per thread, while the signal actions and the filter belong to the
 * whole process. The first install on any thread hooks the signals for good; a thread at depth 0
 * passes its signals on to the earlier action. Each successful install needs a matching remove on
 * the same thread.
 */
#include "platform/crash.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

namespace {
constexpr int MAXLEVELS = 8;
constexpr int BACKSTOP = 16;
constexpr size_t ALTSTACKSIZE = 128 * 1024;
constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
}  // namespace

// Per thread; plain data so the signal handler can read it safely.
static thread_local int depth = 0;
static thread_local char* altstack = nullptr;
static thread_local stack_t previousaltstack;
// Zero means the stack's bounds are unknown; exceptioncode then reports no stack overflow.
static thread_local uintptr_t stacklow = 0;  // lowest address of the thread's own stack
static thread_local uint32_t lastcode = 0;
static thread_local uint64_t lastaddress = 0;
static thread_local int repeats = 0;

static std::atomic<CrashFilter> crashfilter{nullptr};
static std::once_flag installonce;
static struct sigaction previousaction[NSIG];

[[noreturn]] void PLAT_exitprocess(int code) { _exit(code); }

// The program counter saved when the signal arrived, not the memory address that was touched.
static uint64_t faultaddress(void* context) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

static uint32_t exceptioncode(int sig, const siginfo_t* info) {
    switch (sig) {
    case SIGSEGV: {
        // A fault just below the thread's stack is the stack running over its guard area.
        uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
        // The window runs from 256 KiB below the stack's lowest address to 4095 bytes above it.
        // Adding to the fault address instead of subtracting from stacklow keeps the unsigned
        // arithmetic from wrapping below zero.
        if (stacklow && at < stacklow + 4096 && at + 256 * 1024 >= stacklow) return PLAT_EXC_STACKOVERFLOW;
        return PLAT_EXC_ACCESSVIOLATION;
    }
    case SIGBUS:
        return info->si_code == BUS_ADRALN ? PLAT_EXC_MISALIGNMENT : PLAT_EXC_INPAGEERROR;
    case SIGILL:
        return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? PLAT_EXC_PRIVINSTRUCTION
                                                                          : PLAT_EXC_ILLEGALINSTRUCTION;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return PLAT_EXC_INTDIVIDEBYZERO;
        case FPE_INTOVF: return PLAT_EXC_INTOVERFLOW;
        case FPE_FLTDIV: return PLAT_EXC_FLTDIVIDEBYZERO;
        case FPE_FLTOVF: return PLAT_EXC_FLTOVERFLOW;
        case FPE_FLTUND: return PLAT_EXC_FLTUNDERFLOW;
        case FPE_FLTRES: return PLAT_EXC_FLTINEXACT;
        case FPE_FLTINV: return PLAT_EXC_FLTINVALID;
        case FPE_FLTSUB: return PLAT_EXC_BOUNDSEXCEEDED;
        default: return PLAT_EXC_INTDIVIDEBYZERO;
        }
    case SIGTRAP:
        return info->si_code == TRAP_TRACE ? PLAT_EXC_SINGLESTEP : PLAT_EXC_BREAKPOINT;
    default:
        return 0;
    }
}

static void onfault(int sig, siginfo_t* info, void* context) {
    if (depth == 0) {
        // Not ours: hand the signal to whoever had it before.
        const struct sigaction& before = previousaction[sig];
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
            before.sa_sigaction(sig, info, context);
            return;
        }
        if (before.sa_handler == SIG_IGN) return;
        if (before.sa_handler != SIG_DFL) {
            before.sa_handler(sig);
            return;
        }
        // With the default action back, an instruction that faults again on return ends the
        // process.
        signal(sig, SIG_DFL);
        if (info->si_code <= 0) raise(sig);  // sent, not raised by an instruction: nothing re-executes
        return;
    }
    uint32_t code = exceptioncode(sig, info);
    uint64_t address = faultaddress(context);
    CrashFilter filter = crashfilter.load();
    // The filter's result is not looked at; only a filter that ends the process stops the cycle.
    for (int level = 0; filter && level < depth; ++level) filter(code, address);

    if (code == lastcode && address == lastaddress) {
        // The first fault at a place sets the count to 1, so the sixteenth in a row reaches
        // BACKSTOP. Any other code or address starts the count again.
        if (++repeats >= BACKSTOP) PLAT_exitprocess(-1);
    } else {
        lastcode = code;
        lastaddress = address;
        repeats = 1;
    }
}

static void installsignals() {
    struct sigaction action {};
    action.sa_sigaction = onfault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Each earlier action is stored under its signal number, where onfault looks it up.
    for (int sig : SIGNALS) sigaction(sig, &action, &previousaction[sig]);
}

static void notestack() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) stacklow = reinterpret_cast<uintptr_t>(base);
    pthread_attr_destroy(&attr);
}

void PLAT_setcrashfilter(CrashFilter filter) { crashfilter = filter; }

bool PLAT_crashinstall() {
    if (depth >= MAXLEVELS) return false;
    std::call_once(installonce, installsignals);
    if (depth == 0) {
        // A thread that has run out of stack has no room for a handler frame, so the handler needs
        // memory of its own.
        char* stack = static_cast<char*>(std::malloc(ALTSTACKSIZE));
        if (!stack) return false;
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = ALTSTACKSIZE;
        if (sigaltstack(&alternate, &previousaltstack) != 0) {
            std::free(stack);
            return false;
        }
        altstack = stack;
        notestack();
        // A new first level must not inherit a run of faults counted before the last remove.
        lastcode = 0;
        lastaddress = 0;
        repeats = 0;
    }
    ++depth;
    return true;
}

void PLAT_crashremove() {
    if (depth == 0) return;
    --depth;
    if (depth > 0) return;
    // The thread had no alternate stack before the install, so it is switched off rather than put
    // back.
    if ((previousaltstack.ss_flags & SS_DISABLE) || !previousaltstack.ss_sp) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    } else {
        sigaltstack(&previousaltstack, nullptr);
    }
    // Freed only after the kernel has been told to stop using it; a signal in between would
    // otherwise run on freed memory.
    std::free(altstack);
    altstack = nullptr;
}

int PLAT_crashdepth() { return depth; }
