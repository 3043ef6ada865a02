// Tagged parameter lists, as banks and stream headers store them: a tag byte, then (except for the
// end 255, the filler 252 and the lone marks 253 and 254) a length byte and that many payload bytes.
// A length byte of 255 is followed by the real length as a 4-byte big-endian number. Payloads of up
// to 4 bytes also read as a big-endian signed number.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t { AUD_TAG_FILLER = 252, AUD_TAG_MARK = 253, AUD_TAG_CLOSE = 254, AUD_TAG_END = 255 };

struct AudTag {
    int32_t tag;
    size_t payload;   // offset of the payload in the list's buffer
    uint32_t length;  // payload bytes
    int32_t value;    // the payload as a number when length <= 4, else 0
};

// Reads the item at *pos of a buffer of size bytes and moves *pos past it (fillers are skipped).
// 1: an item; 0: the end (tag 255, or the buffer ends where an item would begin); -1: the item runs
// past the buffer.
int32_t AUD_tagnext(const uint8_t* data, size_t size, size_t* pos, AudTag* out);
// A big-endian signed number of length bytes (0..4).
int32_t AUD_tagvalue(const uint8_t* payload, uint32_t length);
// Writes value big-endian into a payload of length bytes (1..4).
void AUD_tagwrite(uint8_t* payload, uint32_t length, int32_t value);
