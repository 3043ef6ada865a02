// Address texts of the socket transports.
#include "net/sockettransport.h"

#include <cctype>
#include <cstring>

// Turns address texts into the numbers a socket needs, giving up at the first part that does not
// fit. Each helper moves a shared cursor past what it consumed, so a text is read strictly left to
// right. Whatever follows the port's last digit is ignored.
static const char* skipblanks(const char* p) {
    while (*p >= 1 && *p <= 32) p++;
    return p;
}

// Decimal digits into a port; false without digits or above 65535.
static bool readport(const char*& p, uint16_t* port) {
    uint32_t value = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        // Checked after each digit, so value never exceeds 655359 and cannot wrap: 65536 fails at
        // its last digit, as 6553 * 10 + 6.
        if (value > 0xFFFF) return false;
        p++;
    }
    if (p == start) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

bool NETADDR_parseip(const char* text, PlatAddr* out, bool addressoptional, bool portoptional) {
    if (!text) return false;
    const char* p = skipblanks(text);
    const char* start = p;
    while ((*p >= '0' && *p <= '9') || *p == '.') p++;
    PlatAddr addr;
    if (p == start) {
        if (!addressoptional) return false;
    } else {
        char dotted[16];
        const size_t n = static_cast<size_t>(p - start);
        // 15 characters and the zero fit, as in 255.255.255.255.
        if (n >= sizeof dotted) return false;
        std::memcpy(dotted, start, n);
        dotted[n] = 0;
        if (!PLAT_parseip(dotted, &addr.ip)) return false;
    }
    p = skipblanks(p);
    if (*p == ':') {
        p = skipblanks(p + 1);
        if (!readport(p, &addr.port)) return false;
    } else if (!portoptional) {
        return false;
    }
    *out = addr;
    return true;
}

static int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool readhex(const char*& p, uint8_t* bytes, int count) {
    for (int i = 0; i < count; i++) {
        const int hi = hexvalue(p[0]);
        // The second character is read only after a valid first one, so a text that ends early is
        // never read past its zero.
        const int lo = hi < 0 ? -1 : hexvalue(p[1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        p += 2;
    }
    return true;
}

// network and node are filled while parsing, so on false they may hold part of the text.
bool NETADDR_parseipx(const char* text, uint8_t network[4], uint8_t node[6], uint16_t* socket) {
    if (!text) return false;
    const char* p = skipblanks(text);
    if (!readhex(p, network, 4)) return false;
    if (*p == ',') p++;
    if (!readhex(p, node, 6)) return false;
    p = skipblanks(p);
    if (*p != ':') return false;
    p = skipblanks(p + 1);
    return readport(p, socket);
}

bool NETADDR_parseport(const char* text, uint16_t* port) {
    if (!text) return false;
    // The last colon counts, so colons inside the address part do no harm.
    const char* colon = std::strrchr(text, ':');
    if (!colon) return false;
    const char* p = skipblanks(colon + 1);
    return readport(p, port);
}
