/*
 * Builds an animation file in memory, front to back, as little-endian bytes. A section's offset is
 * unknown until the bytes before it exist, so each offset is first written as zero and overwritten
 * once its target's position is reached. Offsets count from the start of the file, and those to
 * counted lists point at the count word rather than the first element.
 */
#include "animwriter.h"

#include "engine/skeleton.h"

#include <cstddef>

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    uint32_t at() const { return static_cast<uint32_t>(bytes.size()); }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Overwrites four bytes in place and never grows the buffer, so the slot must already have
    // been written.
    void put32(uint32_t where, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void align() {
        while (bytes.size() % 4) u8(0);
    }
};

}  // namespace

std::vector<uint8_t> MKANIM_build(const MkAnimFile& file) {
    Out out;
    out.u32(0);
    out.u16(file.posecount);
    out.u16(file.eventtable);
    out.u32(0);  // transitions, scripts and header record: filled in below
    out.u32(0);
    out.u32(0);
    const uint32_t poseoffsets = out.at();
    for (uint32_t i = 0; i < file.posecount; ++i) out.u32(0);

    // Transition table, then each entry's blend list (with its descriptors) and candidate list.
    out.put32(8, out.at());
    out.u32(static_cast<uint32_t>(file.transitions.size()));
    // Taken after the count word: with 2 poses the count is at 28, entries start at 32, and the
    // second entry's two offsets are at 48 and 52.
    const uint32_t entries = out.at();
    for (std::size_t i = 0; i < file.transitions.size(); ++i) {
        out.u16(file.transitions[i].event);
        out.u16(0);
        out.u32(0);
        out.u32(0);
    }
    for (std::size_t i = 0; i < file.transitions.size(); ++i) {
        const MkAnimTransition& transition = file.transitions[i];
        const uint32_t entry = entries + static_cast<uint32_t>(12 * i);
        out.put32(entry + 4, out.at());
        out.u32(static_cast<uint32_t>(transition.blends.size()));
        const uint32_t list = out.at();
        // All slots are reserved before any descriptor, which keeps the offset list contiguous
        // behind its count.
        for (std::size_t b = 0; b < transition.blends.size(); ++b) out.u32(0);
        for (std::size_t b = 0; b < transition.blends.size(); ++b) {
            const MkAnimBlend& blend = transition.blends[b];
            out.put32(list + static_cast<uint32_t>(4 * b), out.at());
            out.u16(blend.event);
            out.u8(blend.kind);
            out.u8(blend.duration);
            out.u8(blend.weight);
            out.u8(0);
            out.u16(blend.script);
        }
        out.put32(entry + 8, out.at());
        out.u32(static_cast<uint32_t>(transition.candidates.size()));
        for (const MkAnimCandidate& candidate : transition.candidates) {
            out.u16(candidate.script);
            out.u16(0);
            out.u32(candidate.value);
        }
    }

    out.put32(12, out.at());
    out.u32(static_cast<uint32_t>(file.scripts.size()));
    const uint32_t scripttable = out.at();
    for (std::size_t i = 0; i < file.scripts.size(); ++i) out.u32(0);
    for (std::size_t i = 0; i < file.scripts.size(); ++i) {
        const MkAnimScript& script = file.scripts[i];
        out.put32(scripttable + static_cast<uint32_t>(4 * i), out.at());
        out.u8(script.framelength);
        out.u8(script.group);
        for (uint16_t word : script.words) out.u16(word);
        // A script with an even number of words ends 2 bytes past a 4-byte boundary; padding keeps
        // the next script's start aligned.
        out.align();
    }

    out.put32(16, out.at());
    out.u16(file.header);
    if (file.tree.empty()) out.u16(0);
    for (uint8_t b : file.tree) out.u8(b);
    for (uint32_t i = 0; i < file.posecount; ++i) {
        // Padding must come before the offset is recorded, since tree or frame bytes can end
        // anywhere.
        out.align();
        out.put32(poseoffsets + 4 * i, out.at());
        // Frames past posecount are ignored, as they have no offset slot.
        if (i < file.frames.size() && !file.frames[i].empty()) {
            for (uint8_t b : file.frames[i]) out.u8(b);
        } else {
            for (uint32_t k = 0; k < SKEL_FRAMEFIXED; ++k) out.u8(0);
        }
    }
    return out.bytes;
}
