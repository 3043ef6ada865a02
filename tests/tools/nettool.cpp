// The network test driver: small commands that run one side of a network test in a process of its
// own, printing what it sees with wall-clock times in milliseconds so a script can compare processes.
//   nettool advertise NAME SECONDS      announce NAME for SECONDS, then withdraw it
//   nettool browse SECONDS KINDS MAX    list the games heard, printing the list whenever it changes
#include "net/lanbrowser.h"
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long wallms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int usage() {
    std::fprintf(stderr, "usage: nettool advertise NAME SECONDS | browse SECONDS KINDS MAX\n");
    return 2;
}

// KINDS is given with "\t" written as two characters, as a shell passes it.
std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) {
        if (p[0] == '\\' && p[1] == 't') {
            out += '\t';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

LanBrowser* openbrowser() {
    LanBrowser* b = startbrowser();
    if (!b) return nullptr;
    const bool udp = openbrowseudp(b);
    const bool ipx = openbrowseipx(b);
    if (!udp && !ipx) {
        stopbrowser(b);
        return nullptr;
    }
    return b;
}

int advertise(const char* name, int seconds) {
    LanBrowser* b = openbrowser();
    if (!b) return 1;
    advertisegame(b, "TOLVAR2000", name, "", "UDP:~1:1791\tIPX:~2:1791", 0);
    std::printf("@%lld advertised\n", wallms());
    std::fflush(stdout);
    PLAT_sleep(static_cast<uint32_t>(seconds) * 1000u);
    stopbrowser(b);
    std::printf("@%lld withdrawn\n", wallms());
    return 0;
}

int browse(int seconds, const std::string& kinds, int max) {
    LanBrowser* b = openbrowser();
    if (!b) return 1;
    std::printf("@%lld started\n", wallms());
    std::fflush(stdout);
    std::string last = "\x01";
    const long long end = wallms() + seconds * 1000LL;
    char out[1024];
    while (wallms() < end) {
        const int lines = querygames(b, "TOLVAR2000", kinds.c_str(), out, sizeof out, 0, max);
        if (out != last) {
            last = out;
            std::printf("@%lld %d\n%s", wallms(), lines, out);
            std::fflush(stdout);
        }
        PLAT_sleep(50);
    }
    stopbrowser(b);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "advertise") == 0) return advertise(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "browse") == 0) return browse(std::atoi(argv[2]), unescape(argv[3]), std::atoi(argv[4]));
    return usage();
}
