// A null-modem cable between two pseudo-terminals, for tests of two processes over serial ports: it
// opens two pairs, prints the two device paths (one a line), and copies bytes between the two until
// its time is up, damaging one byte in N when asked (seeded, so a run repeats).
//   nullmodem [--damage N] [--seed S] [--seconds S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

int openpty(std::string* path) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    *path = ::ptsname(master);
    return master;
}

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned damage = 0, seed = 1;
    double seconds = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--damage") == 0) damage = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: nullmodem [--damage N] [--seed S] [--seconds S]\n");
            return 2;
        }
    }
    std::string path[2];
    const int master[2] = {openpty(&path[0]), openpty(&path[1])};
    if (master[0] < 0 || master[1] < 0) {
        std::fprintf(stderr, "nullmodem: no pseudo-terminal\n");
        return 1;
    }
    // The slaves stay open here too, so that a port closed and opened again by a program never
    // leaves its master hung up.
    const int keep[2] = {::open(path[0].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK),
                         ::open(path[1].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)};
    std::printf("%s\n%s\n", path[0].c_str(), path[1].c_str());
    std::fflush(stdout);
    std::mt19937 random(seed);
    std::vector<unsigned char> pending[2];
    unsigned char buf[4096];
    const double end = now() + seconds;
    while (now() < end) {
        pollfd p[2] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}};
        ::poll(p, 2, 5);
        bool moved = false;
        for (int dir = 0; dir < 2; dir++) {
            const ssize_t n = ::read(master[dir], buf, sizeof buf);
            for (ssize_t i = 0; i < n; i++) {
                unsigned char byte = buf[i];
                if (damage && random() % damage == 0) byte ^= static_cast<unsigned char>(1 + random() % 255);
                pending[dir].push_back(byte);
            }
            if (!pending[dir].empty()) {
                const ssize_t w = ::write(master[1 - dir], pending[dir].data(), pending[dir].size());
                if (w > 0) {
                    pending[dir].erase(pending[dir].begin(), pending[dir].begin() + w);
                    moved = true;
                }
            }
            moved = moved || n > 0;
        }
        if (!moved) ::usleep(1000);
    }
    for (int fd : keep)
        if (fd >= 0) ::close(fd);
    return 0;
}
