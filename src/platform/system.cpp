/*
 * Answers questions about the machine, the program file and the user, and shows message boxes. The
 * two path getters share one lookup, made on the first call to either and kept in static buffers.
 * A message box is recorded under boxmutex before it is shown, so PLAT_lastmessagebox also sees
 * boxes from headless runs. When there is no window, or SDL cannot show the box, the text goes to
 * standard error and headlessanswer picks the result.
 */
#include "platform/system.h"

#include "platform/window.h"

#include <SDL.h>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

uint64_t PLAT_physicalmemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pagesize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell. The test comes before the casts, which would
    // turn -1 into a huge number; 0 means unknown.
    if (pages <= 0 || pagesize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pagesize);
}

static std::once_flag pathonce;
static char modulepath[PATH_MAX];
static char programfolder[PATH_MAX];

static void findpaths() {
    // readlink writes no terminating zero, so one byte is kept free for the one added below.
    ssize_t n = readlink("/proc/self/exe", modulepath, sizeof modulepath - 1);
    if (n <= 0) {
        std::strcpy(modulepath, "./tolvar");
        n = static_cast<ssize_t>(std::strlen(modulepath));
    }
    modulepath[n] = 0;
    std::memcpy(programfolder, modulepath, static_cast<size_t>(n) + 1);
    char* slash = std::strrchr(programfolder, '/');
    // Cutting just after the last slash keeps it: "/opt/game/tolvar" gives "/opt/game/".
    if (slash) slash[1] = 0;
    else std::strcpy(programfolder, "./");
}

const char* PLAT_modulepath() {
    // Callers arriving together wait until findpaths is done. Nothing writes the buffers
    // afterwards, so the returned pointer stays good for the life of the process.
    std::call_once(pathonce, findpaths);
    return modulepath;
}

const char* PLAT_programfolder() {
    std::call_once(pathonce, findpaths);
    return programfolder;
}

static std::mutex boxmutex;  // guards the record
static PlatBoxRecord lastbox;
static std::atomic<int> scriptedanswer{0};

void PLAT_setmessageboxanswer(int answer) { scriptedanswer = answer; }

PlatBoxRecord PLAT_lastmessagebox() {
    std::lock_guard<std::mutex> hold(boxmutex);
    return lastbox;
}

static int headlessanswer(uint32_t buttons) {
    // 0 stands for "no answer set", so it can't itself be scripted. Text that atoi reads as 0 or
    // less is passed over in the same way.
    if (int answer = scriptedanswer.load()) return answer;
    if (const char* env = std::getenv("TOLVAR_MSGBOX_ANSWER")) {
        int answer = std::atoi(env);
        if (answer > 0) return answer;
    }
    return buttons == PLAT_MB_RETRYCANCEL ? PLAT_IDCANCEL : PLAT_IDOK;
}

static int sdlbox(const char* text, const char* caption, uint32_t flags) {
    uint32_t buttons = flags & PLAT_MB_BUTTONMASK;
    SDL_MessageBoxButtonData data[2];
    int count = 0;
    if (buttons == PLAT_MB_RETRYCANCEL) {
        data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PLAT_IDRETRY, "Retry"};
        data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLAT_IDCANCEL, "Cancel"};
    } else {
        // The only button takes both keys, so Return and Escape both answer OK.
        data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                         PLAT_IDOK, "OK"};
    }
    SDL_MessageBoxData box{};
    box.flags = (flags & PLAT_MB_ICONSTOP) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int pressed = 0;
    // -1 is no button number; it sends PLAT_messagebox on to the standard error path.
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed > 0 ? pressed : (buttons == PLAT_MB_RETRYCANCEL ? PLAT_IDCANCEL : PLAT_IDOK);
}

int PLAT_messagebox(const char* text, const char* caption, uint32_t flags) {
    if (!text) text = "";
    if (!caption) caption = "";
    {
        // The lock covers only the record. Held during the modal box, it would block
        // PLAT_lastmessagebox until somebody pressed a button.
        std::lock_guard<std::mutex> hold(boxmutex);
        ++lastbox.count;
        lastbox.flags = flags;
        std::snprintf(lastbox.text, sizeof lastbox.text, "%s", text);
        std::snprintf(lastbox.caption, sizeof lastbox.caption, "%s", caption);
    }
    if (!PLAT_isheadless()) {
        int pressed = sdlbox(text, caption, flags);
        if (pressed > 0) return pressed;
    }
    size_t length = std::strlen(text);
    const char* newline = (length > 0 && text[length - 1] == '\n') ? "" : "\n";
    std::fprintf(stderr, "%s: %s%s", caption, text, newline);
    return headlessanswer(flags & PLAT_MB_BUTTONMASK);
}

void PLAT_username(char* out, uint32_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    char name[256] = {};
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    // pw_name points into buffer, so it is copied out at once. An entry too big for buffer makes
    // the call fail, and getlogin_r is tried instead.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        std::snprintf(name, sizeof name, "%s", found->pw_name);
    else if (getlogin_r(name, sizeof name) != 0)
        name[0] = 0;
    std::snprintf(out, size, "%s", name);
}
