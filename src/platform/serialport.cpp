/*
 * Turns port names into device paths, opens and configures the terminals behind them, and moves
 * bytes without blocking. PLAT_serialopen resolves a name through PLAT_serialpath and yields a
 * descriptor that the read, write, wait and purge calls take. The same calls accept the descriptor
 * of a modem call, so they tell terminals and sockets apart as they go. Call descriptors come from
 * PLAT_serialadopt, which duplicates a handle found in a mutex-guarded list of registered ones. A
 * handle must stay open until it has been withdrawn, or its number could be reused while still
 * listed.
 */
#include "platform/serialport.h"

#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

bool PLAT_serialpath(const char* name, char* out, int outsize) {
    if (!name || !out || outsize < 2) return false;
    if (name[0] == '/') {
        if (std::strlen(name) >= static_cast<size_t>(outsize)) return false;
        std::snprintf(out, static_cast<size_t>(outsize), "%s", name);
        return true;
    }
    // The tests stop at the first mismatch, the ending zero included, so a shorter name is not
    // read past its end. The test of name[4] refuses "COM10".
    if ((name[0] != 'C' && name[0] != 'c') || (name[1] != 'O' && name[1] != 'o') || (name[2] != 'M' && name[2] != 'm') ||
        name[3] < '1' || name[3] > '4' || name[4] != 0)
        return false;
    const int number = name[3] - '0';
    // TOLVAR_COMPORTS: "COM1=/dev/pts/4,COM3=/dev/ttyUSB0"; a port it names goes where it says.
    if (const char* map = std::getenv("TOLVAR_COMPORTS")) {
        const char* p = map;
        while (*p) {
            const char* end = std::strchr(p, ',');
            if (!end) end = p + std::strlen(p);
            // The search stays inside the entry: one without '=' must not borrow the next entry's.
            // For COM3 in "COM1=/dev/pts/4,COM3=/dev/ttyUSB0" the first entry fails on its digit
            // and p moves past the comma.
            const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
            if (eq && eq - p == 4 && (p[0] == 'C' || p[0] == 'c') && (p[1] == 'O' || p[1] == 'o') &&
                (p[2] == 'M' || p[2] == 'm') && p[3] - '0' == number) {
                const size_t n = static_cast<size_t>(end - (eq + 1));
                // An empty or overlong mapping makes the name fail rather than fall back to
                // /dev/ttyS; n must leave room for the ending zero.
                if (n == 0 || n >= static_cast<size_t>(outsize)) return false;
                std::memcpy(out, eq + 1, n);
                out[n] = 0;
                return true;
            }
            p = *end ? end + 1 : end;
        }
    }
    std::snprintf(out, static_cast<size_t>(outsize), "/dev/ttyS%d", number - 1);
    return true;
}

// Answers 0 for a rate outside the table, such as 14400, and the opener then leaves the device's
// speed alone. Handing 0 on would not do: termios reads it as B0, hang up.
static speed_t baudconstant(uint32_t baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

static void setmodemline(int fd, int line, bool on) {
    // A pseudo-terminal has no modem lines: the call fails and is ignored.
    [[maybe_unused]] const int r = ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// Opening with O_NONBLOCK keeps a line without carrier from blocking the call. A path that is no
// terminal fails at tcgetattr and is closed again. A positive rts or cts wins over a negative one,
// so rts -1 with cts 1 turns handshaking on. The purge comes last, so bytes queued under the
// earlier settings are dropped.
int PLAT_serialopen(const char* name, const PlatSerialSettings& settings) {
    char path[256];
    if (!PLAT_serialpath(name, path, sizeof path)) return -1;
    const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // Raw mode does not cover IXOFF and IXANY; left on, software flow control would mix its own
    // control bytes into binary data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at 0 a read of an empty queue returns 0 at once, which PLAT_serialread relies on.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (const speed_t speed = baudconstant(settings.baud)) {
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    // RTS/CTS handshaking is one switch on Linux: either setting asks for it.
    if (settings.rts > 0 || settings.cts > 0) tio.c_cflag |= CRTSCTS;
    else if (settings.rts < 0 || settings.cts < 0) tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // EINVAL is let through: a device that refuses part of the settings is still used.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 && errno != EINVAL) {
        ::close(fd);
        return -1;
    }
    setmodemline(fd, TIOCM_DTR, true);
    if (settings.rts < 0) setmodemline(fd, TIOCM_RTS, true);
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

bool PLAT_serialprobe(const char* name) {
    char path[256];
    if (!PLAT_serialpath(name, path, sizeof path)) return false;
    const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    const bool terminal = ::tcgetattr(fd, &tio) == 0;
    ::close(fd);
    return terminal;
}

void PLAT_serialclose(int fd) {
    if (fd >= 0) ::close(fd);
}

void PLAT_serialpurge(int fd) {
    if (fd >= 0 && ::isatty(fd)) ::tcflush(fd, TCIOFLUSH);
}

int PLAT_serialread(int fd, void* data, int size) {
    if (fd < 0 || size <= 0) return fd < 0 ? -1 : 0;
    const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return ::isatty(fd) ? 0 : -1;   // a terminal's read of 0 is an empty queue; a stream's is its end
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

int PLAT_serialwrite(int fd, const void* data, int size) {
    if (fd < 0 || size <= 0) return fd < 0 ? -1 : 0;
    // The send doubles as the test for a socket: a terminal answers ENOTSOCK and gets a plain
    // write. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, data, static_cast<size_t>(size));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

bool PLAT_serialwait(int fd, bool wantwrite, uint32_t timeoutms) {
    pollfd p{fd, static_cast<short>(POLLIN | (wantwrite ? POLLOUT : 0)), 0};
    const uint32_t start = PLAT_millis();
    const auto realstart = std::chrono::steady_clock::now();
    for (;;) {
        const uint32_t spent = PLAT_elapsed(PLAT_millis(), start);
        const auto realspent = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realstart).count());
        // The clock that has moved further decides. With a timeout of 50 and a virtual clock 1000
        // ahead, left is 0 and one last poll runs without waiting.
        const uint32_t left = timeoutms - std::min(timeoutms, std::max(spent, realspent));
        const int slice = static_cast<int>(std::min<uint32_t>(left, 10));
        const int n = ::poll(&p, fd >= 0 ? 1 : 0, slice);
        if (n > 0) {
            // A hung-up pseudo-terminal polls as ready at once: pace its callers instead of spinning.
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
                // A dead port still counts as ready, so that the caller's next transfer finds the
                // failure; with time left it is first held back by one slice, 10 ms at most.
                if (left == 0) return true;
                ::poll(nullptr, 0, slice);
            }
            return true;
        }
        if (left == 0) return false;
    }
}

namespace {
// The mutex and the list are never freed, so a thread still running at process exit does not meet
// destroyed objects.
std::mutex& handlelock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<int>& handles() {
    static std::vector<int>* v = new std::vector<int>;
    return *v;
}
}  // namespace

void PLAT_registercallhandle(int handle) {
    std::lock_guard<std::mutex> hold(handlelock());
    if (handle >= 0 && std::find(handles().begin(), handles().end(), handle) == handles().end()) handles().push_back(handle);
}

void PLAT_withdrawcallhandle(int handle) {
    std::lock_guard<std::mutex> hold(handlelock());
    handles().erase(std::remove(handles().begin(), handles().end(), handle), handles().end());
}

int PLAT_serialadopt(int handle) {
    std::lock_guard<std::mutex> hold(handlelock());
    if (handle < 0 || std::find(handles().begin(), handles().end(), handle) == handles().end()) return -1;
    // Duplicated under the lock, so the handle cannot be withdrawn between the search and the
    // copy. Both descriptors share one open file description, so the O_NONBLOCK set next applies
    // to the registered handle too.
    const int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}
