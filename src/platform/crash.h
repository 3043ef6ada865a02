// Crash handling: processor faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP) on a thread that has
// installed the handler are mapped to an exception code and the faulting instruction's address and
// handed to a filter; the handler then returns, so a fault re-executes and faults again until the
// filter ends the process.
#pragma once
#include <cstdint>

enum : uint32_t {
    PLAT_EXC_GUARDPAGE = 0x80000001u,
    PLAT_EXC_MISALIGNMENT = 0x80000002u,
    PLAT_EXC_BREAKPOINT = 0x80000003u,
    PLAT_EXC_SINGLESTEP = 0x80000004u,
    PLAT_EXC_ACCESSVIOLATION = 0xC0000005u,
    PLAT_EXC_INPAGEERROR = 0xC0000006u,
    PLAT_EXC_ILLEGALINSTRUCTION = 0xC000001Du,
    PLAT_EXC_BOUNDSEXCEEDED = 0xC000008Cu,
    PLAT_EXC_FLTDENORMAL = 0xC000008Du,
    PLAT_EXC_FLTDIVIDEBYZERO = 0xC000008Eu,
    PLAT_EXC_FLTINEXACT = 0xC000008Fu,
    PLAT_EXC_FLTINVALID = 0xC0000090u,
    PLAT_EXC_FLTOVERFLOW = 0xC0000091u,
    PLAT_EXC_FLTSTACKCHECK = 0xC0000092u,
    PLAT_EXC_FLTUNDERFLOW = 0xC0000093u,
    PLAT_EXC_INTDIVIDEBYZERO = 0xC0000094u,
    PLAT_EXC_INTOVERFLOW = 0xC0000095u,
    PLAT_EXC_PRIVINSTRUCTION = 0xC0000096u,
    PLAT_EXC_STACKOVERFLOW = 0xC00000FDu,
};

// What a filter decided; the handler resumes the thread either way (see PLAT_installcrashhandler).
enum : int {
    PLAT_CRASH_CONTINUESEARCH = 0,
    PLAT_CRASH_CONTINUEEXECUTION = -1,
};
using CrashFilter = int (*)(uint32_t code, uint64_t address);

// The filter every installed level calls; the shell sets it once for the whole process.
void PLAT_setcrashfilter(CrashFilter filter);

// Pushes one handler level on the calling thread (at most 8). Every fault on the thread calls the
// filter once per installed level, so a thread with two levels counts each fault twice. The first
// level also gives the thread an alternate signal stack, so a stack overflow can be reported.
//
// After the filter calls the faulting instruction runs again. As a last guard, a thread that faults
// 16 times in a row at the same place with the same code ends the process with exit code -1 even if
// no filter did (faults of several threads interleaving could otherwise keep a filter's count low).
// A fault on a thread without a handler goes to whatever handled it before (normally: the process
// dies of the signal).
bool PLAT_crashinstall();
// Pops the innermost level; the last one takes the alternate stack away again.
void PLAT_crashremove();
int PLAT_crashdepth();

// Ends the process at once with the given exit code; no exit handlers run.
[[noreturn]] void PLAT_exitprocess(int code);
