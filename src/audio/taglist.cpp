/*
 * Reads and writes big-endian tagged values, with AUD_tagnext stepping through a buffer one item
 * at a time and moving the caller's position only past filler and complete items, so a truncated
 * item returns -1 with position and output untouched.
 */
#include "audio/taglist.h"

int32_t AUD_tagvalue(const uint8_t* payload, uint32_t length) {
    if (length == 0 || length > 4) return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < length; ++i) v = (v << 8) | payload[i];
    // Sign-extends short values: the single byte FE hex becomes -2. Four bytes are excluded
    // because a shift by 32 is undefined.
    if (length < 4 && (payload[0] & 0x80)) v |= ~0u << (8 * length);
    return static_cast<int32_t>(v);
}

void AUD_tagwrite(uint8_t* payload, uint32_t length, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (uint32_t i = 0; i < length && i < 4; ++i) payload[length - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t AUD_tagnext(const uint8_t* data, size_t size, size_t* pos, AudTag* out) {
    size_t p = *pos;
    while (p < size && data[p] == AUD_TAG_FILLER) ++p;
    if (p >= size || data[p] == AUD_TAG_END) {
        *pos = p;
        return 0;
    }
    AudTag item{data[p], p + 1, 0, 0};
    ++p;
    if (item.tag != AUD_TAG_MARK && item.tag != AUD_TAG_CLOSE) {
        if (p >= size) return -1;
        uint32_t length = data[p++];
        if (length == 255) {
            if (size - p < 4) return -1;
            length = (uint32_t{data[p]} << 24) | (uint32_t{data[p + 1]} << 16) | (uint32_t{data[p + 2]} << 8) | data[p + 3];
            p += 4;
        }
        // Comparing with the bytes remaining avoids the overflow that p + length could cause.
        if (length > size - p) return -1;
        item.payload = p;
        item.length = length;
        item.value = AUD_tagvalue(data + p, length);
        p += length;
    }
    *pos = p;
    *out = item;
    return 1;
}
