// Small playbooks and an assignment library made by the data builder's writers, handed to the
// playbook buffers, and the current plays of the two sides set from them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/archive.h"
#include "league/playbook.h"
#include "league/players.h"
#include "mkdata/playbookwriter.h"

namespace playfixture {

using Bytes = std::vector<uint8_t>;

inline MkSlot slot(uint8_t flags, uint8_t key1 = 0, uint8_t group = 0)
{
    MkSlot s{};
    s.formation = group ? "NICKEL" : "BASE";
    s.set = "SET";
    s.flags = flags;
    s.key1 = key1;
    s.diagram = false;
    for (int k = 0; k < 11; ++k) {
        s.personnel[k] = {uint8_t(k == 3 || k == 4 ? 3 : k), uint8_t(k == 4 ? 1 : 0)};
        s.placement[k] = MKPB_placement(k * 16 - 80, -16, 1, 0);
        s.mirrored[k] = MKPB_placement(80 - k * 16, -16, 1, 0);
    }
    return s;
}

// A play whose player k runs `scripts[k]` (a pass block when empty).
inline MkPlay play(uint16_t slotnumber, uint8_t kind, std::array<MkScript, 11> scripts, std::array<uint8_t, 5> reads = {})
{
    MkPlay p{};
    p.name = "PLAY";
    p.slot = slotnumber;
    p.kind = kind;
    p.reads = reads;
    p.highlight = -1;
    for (int k = 0; k < 11; ++k) {
        p.scripts[k] = scripts[k].empty() ? MkScript{{27, 0, 0, 0}} : scripts[k];
        p.symbols[k] = 255;
    }
    return p;
}

inline MkBook book(std::vector<MkSlot> slots, std::vector<MkPlay> plays)
{
    MkBook b;
    b.slots = std::move(slots);
    b.plays = std::move(plays);
    b.formations = {{"ALL", {{0x2000, 50}}}};
    for (int i = 0; i < 18; ++i) b.options[i] = {uint16_t(0x100 + i), uint8_t(i)};
    b.defaults = {0};
    return b;
}

// Hands the bytes to buffer n (0 the offence's book, 1 the defence's).
inline void hand(int n, Bytes& bytes)
{
    PLAYBK_setbuffer(bytes.data(), uint32_t(bytes.size()), n, false, 0);
}

// Makes play `index` of the side's book its current play, in slot `slotnumber`.
inline void call(int side, uint32_t index, int16_t slotnumber)
{
    TEAM_data(side)->playrecord = index + 1;
    TEAM_data(side)->playslot = slotnumber;
}

// Entry `index` of an archive file the build wrote, unpacked; empty when it cannot be read.
inline Bytes archiveentry(const std::string& path, uint32_t count, uint32_t index)
{
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < count * 12 || index >= count)
        return {};
    ArchiveEntry e = ARC_tableentry(file.data(), index);
    if (!ARC_checkentry(e, file.size()))
        return {};
    Bytes data(e.size);
    if (ARC_ispacked(e)) {
        if (!ARC_unpackmemory(data.data(), e.size, file.data() + e.offset, e.packedsize & 0x7FFFFFFF))
            return {};
    } else if (e.size) {
        std::copy_n(file.data() + e.offset, e.size, data.data());
    }
    return data;
}

}  // namespace playfixture
