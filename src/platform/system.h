// System facts and the system message box.
#pragma once
#include <cstdint>

// Bytes of physical memory in the machine.
uint64_t PLAT_physicalmemory();
// The program file's full path, and the folder that holds it with a trailing '/'.
const char* PLAT_modulepath();
const char* PLAT_programfolder();

// Message box styles (the usual numbers) and its answers.
enum : uint32_t {
    PLAT_MB_OK = 0x0,
    PLAT_MB_RETRYCANCEL = 0x5,
    PLAT_MB_BUTTONMASK = 0xF,
    PLAT_MB_ICONSTOP = 0x10,
    PLAT_MB_SETFOREGROUND = 0x10000,
    PLAT_MB_TOPMOST = 0x40000,
};
enum : int {
    PLAT_IDOK = 1,
    PLAT_IDCANCEL = 2,
    PLAT_IDRETRY = 4,
};

// Shows a modal box and returns the button pressed. With a window it is an SDL message box; when
// headless it writes "caption: text" to standard error and returns the scripted answer: the one set
// by PLAT_setmessageboxanswer, else the number in TOLVAR_MSGBOX_ANSWER, else OK for an OK box and
// Cancel for a Retry/Cancel box (so an unattended run never retries for ever).
int PLAT_messagebox(const char* text, const char* caption, uint32_t flags);

// Test hooks: the scripted headless answer (0 clears it) and the last box shown.
void PLAT_setmessageboxanswer(int answer);
struct PlatBoxRecord {
    uint32_t count;  // boxes shown since the process started
    uint32_t flags;
    char text[1024];
    char caption[128];
};
PlatBoxRecord PLAT_lastmessagebox();

// The login name of the user running the program (cut to size - 1 bytes); "" when it cannot be found.
void PLAT_username(char* out, uint32_t size);
