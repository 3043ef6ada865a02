// Writes animation files (entries of "sprites.dat") in the layout the animation states read: header,
// pose offsets, transitions with their blend and candidate lists, scripts, header record and poses.
#pragma once
#include <cstdint>
#include <vector>

struct MkAnimScript {
    uint8_t framelength;            // sixteenths of a tick per frame
    uint8_t group;                  // 0 = none; scripts of one group switch keeping their cycle
    std::vector<uint16_t> words;    // pose numbers and commands (ANIMST_command)
};

struct MkAnimBlend {
    uint16_t event;                 // the next event it applies to
    uint8_t kind;                   // ANIMBLEND_*
    uint8_t duration;               // frames
    uint8_t weight;
    uint16_t script;
};

struct MkAnimCandidate {
    uint16_t script;
    uint32_t value;
};

struct MkAnimTransition {
    uint16_t event;
    std::vector<MkAnimBlend> blends;
    std::vector<MkAnimCandidate> candidates;
};

struct MkAnimFile {
    uint16_t eventtable;
    uint16_t header;                // the header record's first word
    uint16_t posecount;
    std::vector<MkAnimTransition> transitions;
    std::vector<MkAnimScript> scripts;
    std::vector<std::vector<uint8_t>> frames;   // frame bytes per pose; a missing one is the rest pose
    std::vector<uint8_t> tree;                  // the header record's bytes after its first word
};

// The file's bytes. A pose without frame bytes is the rest pose: no attachments, no root offset,
// every angle 0.
std::vector<uint8_t> MKANIM_build(const MkAnimFile& file);
// A candidate value of the wrap-up moves: variant, hold kind, finishing and kind bytes.
constexpr uint32_t MKANIM_wrapvalue(uint8_t variant, uint8_t hold, uint8_t finishing, uint8_t kind) {
    return uint32_t{variant} | uint32_t{hold} << 8 | uint32_t{finishing} << 16 | uint32_t{kind} << 24;
}
