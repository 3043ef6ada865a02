// How the network fuzz targets read their input, and how the seed corpus frames what the real send
// paths produce to match.
//   udpdatagram_fuzz: records {selector, u16 length, datagram}; selector bits 0-1 pick the transport
//     (0 up, 1 connecting, 2 listening, 3 up), bit 2 sends it from an address other than the peer's.
//   tcpstream_fuzz: 8 bytes giving the sizes of the pieces (each byte + 1, used in turn), then the stream.
//   lanadvert_fuzz: records {family (bit 0: 0 UDP, 1 IPX), u16 length, datagram}.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace netfuzz {

inline void frame(std::vector<uint8_t>& out, uint8_t selector, const uint8_t* data, size_t length) {
    out.push_back(selector);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), data, data + length);
}

// Reads the next record; false at the end of the input (a record cut short ends it too).
inline bool next(const uint8_t*& at, const uint8_t* end, uint8_t* selector, const uint8_t** data, size_t* length) {
    if (end - at < 3) return false;
    *selector = at[0];
    const size_t n = static_cast<size_t>(at[1] | (at[2] << 8));
    at += 3;
    *length = n < static_cast<size_t>(end - at) ? n : static_cast<size_t>(end - at);
    *data = at;
    at += *length;
    return true;
}

}  // namespace netfuzz
