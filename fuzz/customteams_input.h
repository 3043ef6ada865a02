// How the custom-team fuzz targets read their input, shared with the seed-corpus tool.
//
// customteams_fuzz: the input cut into custom-team records of CUSTOMTEAM_SIZE bytes (the last one
// zero-filled), at most FUZZCUST_FILES, each saved as one custom-team file of a scratch save folder.
//
// custmsg_fuzz: byte 0 picks the session (byte % 3: none, joining, hosting) and the number of local
// teams (byte / 3 % 8); then 'cust' messages, each one length byte and that many bytes.
#pragma once
#include "league/customteams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t FUZZCUST_FILES = 3;

inline constexpr int FUZZCUST_STATES[3] = {0, 2, 3};
inline int FUZZCUST_state(uint8_t selector) { return FUZZCUST_STATES[selector % 3]; }
inline int FUZZCUST_localteams(uint8_t selector) { return selector / 3 % 8; }
constexpr uint8_t FUZZCUST_selector(int sessionindex, int localteams) { return uint8_t(sessionindex + 3 * localteams); }

// Appends one framed message.
inline void FUZZCUST_frame(std::vector<uint8_t>& out, const uint8_t* message, size_t length) {
    out.push_back(uint8_t(length));
    out.insert(out.end(), message, message + length);
}
