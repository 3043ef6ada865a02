/*
 * Decodes little-endian skeleton data from byte buffers: one function reads a pose frame, the
 * other reads and checks the joint tree. Both test the size before touching the bytes, build
 * values byte by byte so the buffer needs no alignment, and return false for data that doesn't
 * fit. They share no state, and a tree refused midway leaves the joints read so far in the
 * caller's array.
 */
#include "engine/skeleton.h"

namespace {
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// The signed value of the low `bits` bits of word.
int32_t signedbits(uint32_t word, int bits) {
    // Flipping the sign bit and then subtracting it extends the sign: with 12 bits, 0xFFF gives
    // 0x7FF - 0x800 = -1 and 0x7FF gives 0xFFF - 0x800 = 2047.
    const uint32_t mask = (1u << bits) - 1, sign = 1u << (bits - 1);
    return int32_t((word & mask) ^ sign) - int32_t(sign);
}
}  // namespace

bool SKEL_readframe(const uint8_t* data, uint32_t size, SkelFrame* frame) {
    if (!data || size < 2) return false;
    const uint32_t n = rd16(data);
    // 170 bytes without attachments, 186 with two.
    const uint64_t need = uint64_t{SKEL_FRAMEFIXED} + uint64_t{n} * SKEL_ATTACHBYTES;
    if (need > size) return false;
    frame->attachments = static_cast<uint16_t>(n);
    for (int i = 0; i < 3; ++i) frame->carry[i] = frame->carryangles[i] = 0;
    // Attachments after the first are stepped over, not decoded.
    if (n) {
        const uint32_t a = rd32(data + 2), b = rd32(data + 6);
        frame->carry[0] = signedbits(a, 12) * 16;
        frame->carry[1] = signedbits(a >> 12, 12) * 16;
        frame->carry[2] = signedbits(b, 12) * 16;
        frame->carryangles[0] = static_cast<int16_t>(((a >> 24) & 0xFF) * 16);
        frame->carryangles[1] = static_cast<int16_t>(((b >> 12) & 0xFF) * 16);
        frame->carryangles[2] = static_cast<int16_t>(((b >> 20) & 0xFF) * 16);
    }
    const uint8_t* p = data + 2 + SKEL_ATTACHBYTES * n;
    for (int i = 0; i < 3; ++i) frame->root[i] = static_cast<int16_t>(rd16(p + 2 * i));
    p += 6;
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int i = 0; i < 3; ++i) frame->angles[j][i] = static_cast<int16_t>(rd16(p + 6 * j + 2 * i));
    return true;
}

bool SKEL_readtree(const uint8_t* data, uint32_t size, SkelJoint tree[SKEL_JOINTS]) {
    if (!data || size < SKEL_TREEBYTES) return false;
    int32_t lastat[SKEL_JOINTS + 1];   // the last joint seen at each depth
    for (int32_t& j : lastat) j = -1;
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j) {
        const uint8_t* r = data + SKEL_TREEOFFSET + SKEL_TREERECORD * j;
        SkelJoint& joint = tree[j];
        joint.depth = rd16(r);
        joint.parent = static_cast<int16_t>(rd16(r + 2));
        for (int i = 0; i < 3; ++i) joint.offset[i] = static_cast<int32_t>(rd32(r + 4 + 4 * i));
        if (j == 0 ? joint.depth != 0 || joint.parent != -1 : joint.depth == 0) return false;
        // Depth grows by at most one per joint, so it stays at or below j and inside lastat; the
        // test above keeps depth - 1 from going negative.
        if (j > 0 && (joint.depth > tree[j - 1].depth + 1 || joint.parent != lastat[joint.depth - 1])) return false;
        lastat[joint.depth] = static_cast<int32_t>(j);
    }
    return true;
}
