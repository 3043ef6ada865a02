// Playbook, symbol sheet, play-calling script and assignment library bytes.
#include "playbookwriter.h"

#include "league/assigncodes.h"

#include <map>

namespace {

using Bytes = std::vector<uint8_t>;

// Only the low byte is kept, so callers may pass wider values; a negative int arrives as its two's
// complement byte.
void put8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
// Low byte first, and bits above 16 are dropped: 0x1234 is stored as 34 12.
void put16(Bytes& out, uint32_t v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}
// Overwrites four bytes that must already exist. The builders below write a zero word where an
// offset belongs, then patch it with here() once the target's position is known.
void set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Pads to a multiple of four counted from the start of the buffer, which is also what the stored
// offsets count from.
void align(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}
uint32_t here(const Bytes& out) { return static_cast<uint32_t>(out.size()); }

// Names in order of first use.
struct NameTable {
    // A name's index is its position here; the map mirrors that for lookup, so both have to grow
    // together.
    std::vector<std::string> names;
    std::map<std::string, uint32_t> index;
    // A repeated name gets its first index back, so a play that shares its name with a set also
    // shares the table entry.
    uint32_t add(const std::string& name) {
        auto found = index.find(name);
        if (found != index.end()) return found->second;
        // The size is taken before the push, which makes it the new name's position.
        index[name] = static_cast<uint32_t>(names.size());
        names.push_back(name);
        return static_cast<uint32_t>(names.size() - 1);
    }
};


// The top bit of the first byte tells the two forms apart: variable 5 becomes the single byte 85.
// A constant takes two bytes, high byte first, cut to 14 bits so that this bit stays clear: 300
// becomes 01 2C and -1 becomes 3F FF.
void putoperand(Bytes& out, const MkOperand& operand) {
    if (operand.variable) {
        put8(out, 0x80 | (operand.value & 0x3F));
    } else {
        uint16_t v = static_cast<uint16_t>(operand.value) & 0x3FFF;
        put8(out, v >> 8);
        put8(out, v);
    }
}

}  // namespace

// Packs x into bits 0-11, y into 12-23, stance into 24-28 and value into 29-31. Coordinates are
// 12-bit two's complement, so they have to lie in -2048..2047. For example (-16, 32, 1, 2) gives
// 0x41020FF0.
uint32_t MKPB_placement(int x, int y, int stance, int value) {
    return (static_cast<uint32_t>(x) & 0xFFF) | (static_cast<uint32_t>(y) & 0xFFF) << 12 |
           (static_cast<uint32_t>(stance) & 0x1F) << 24 | (static_cast<uint32_t>(value) & 7) << 29;
}

// Appends the sections one after another behind a header of seven words, whose offsets are filled
// in last. An empty result means that a slot record did not come out at 128 bytes, so callers have
// to check for it.
std::vector<uint8_t> MKPB_buildbook(const MkBook& book) {
    // Names: formations and sets first (slots keep them in bytes), then plays.
    NameTable names;
    std::vector<std::string> formations;  // tree order
    for (const MkSlot& slot : book.slots) {
        // This test must come before the add, which would make every formation look already known.
        if (names.index.find(slot.formation) == names.index.end()) formations.push_back(slot.formation);
        names.add(slot.formation);
    }
    for (const MkSlot& slot : book.slots) names.add(slot.set);
    std::vector<MkSlot> allslots = book.slots;
    if (book.custom) {
        // it starts as a copy of the first slot; a profile's custom play overwrites it
        MkSlot custom = book.slots.empty() ? MkSlot{} : book.slots.front();
        // The custom slot goes last in allslots, so its index equals book.slots.size(); the custom
        // set node below relies on that.
        custom.formation = custom.set = "CUSTOM";
        names.add(custom.formation);
        allslots.push_back(custom);
    }
    std::vector<uint32_t> playnames;
    // Kept per play, because the play headers are written much later and store the index rather
    // than the text.
    for (const MkPlay& play : book.plays) playnames.push_back(names.add(play.name));
    uint32_t namecount = static_cast<uint32_t>(names.names.size()) + 24;

    // Tree nodes: 3 roots, a set node per formation, a play node per slot.
    std::vector<std::vector<std::array<uint32_t, 3>>> nodes(3);  // {flags, b, w}
    // Nodes are numbered by position: 0-2 are the roots, then one per formation, then one per
    // slot. An entry's w leads to the next level: a root entry holds a name index and a set node,
    // a set entry a slot index and a play node, a play entry an index in the play table.
    std::map<std::string, uint32_t> setnode;
    for (const std::string& formation : formations) {
        setnode[formation] = static_cast<uint32_t>(nodes.size());
        nodes.emplace_back();
    }
    // Root 1 holds the scrimmage formations (punts and field goals among them), root 2 the kickoff's
    // and root 0 the free kick's after a safety (every formation in a book without one): a side can
    // only call a play its situation can run.
    bool anyfreekick = false;
    for (const MkSlot& slot : book.slots) anyfreekick = anyfreekick || slot.freekick;
    for (const std::string& formation : formations) {
        bool special = false, freekick = false;
        // The last slot of a formation decides, so all slots of one formation should carry the
        // same two flags.
        for (const MkSlot& slot : book.slots)
            if (slot.formation == formation) special = slot.special, freekick = slot.freekick;
        std::array<uint32_t, 3> entry = {0, names.index[formation], setnode[formation]};
        // With no free kick slot in the book, each formation is listed twice: here and in root 1
        // or 2. Otherwise a free kick formation appears in root 0 alone.
        if (freekick || !anyfreekick) nodes[0].push_back(entry);
        if (!freekick) nodes[special ? 2 : 1].push_back(entry);
    }
    for (size_t s = 0; s < book.slots.size(); ++s) {
        // Read before the node is added, so it is the index the new node will get.
        uint32_t playnode = static_cast<uint32_t>(nodes.size());
        nodes.emplace_back();
        for (size_t p = 0; p < book.plays.size(); ++p)
            if (book.plays[p].slot == s) nodes.back().push_back({0, 0, static_cast<uint32_t>(p)});
        nodes[setnode[book.slots[s].formation]].push_back({0, static_cast<uint32_t>(s), playnode});
    }
    // The counts are taken before the custom entries are added. The CUSTOM entry in root 1
    // therefore gets written but lies beyond the stored count.
    std::vector<size_t> counted(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) counted[i] = nodes[i].size();
    if (book.custom) {
        uint32_t setnodeindex = static_cast<uint32_t>(nodes.size());
        uint32_t playnode = setnodeindex + 1;
        nodes.push_back({{0, static_cast<uint32_t>(book.slots.size()), playnode}});
        // Room for 24 custom plays, with a stored count of 0. The two counts below are pushed in
        // the same order as these two nodes, since counted runs parallel to nodes.
        nodes.emplace_back(24, std::array<uint32_t, 3>{0, 0, 0});
        counted.push_back(1);
        counted.push_back(0);
        nodes[1].push_back({0, names.index["CUSTOM"], setnodeindex});   // hidden: past the count
    }

    // Room for the seven header words, which are set at the end when every section's position is
    // known.
    Bytes out(28, 0);
    // Tree.
    uint32_t tree = here(out);
    put16(out, static_cast<uint32_t>(nodes.size()));
    put16(out, 0);
    size_t optionfield = out.size();
    put32(out, 0);
    size_t nodefields = out.size();
    for (size_t i = 0; i < nodes.size(); ++i) put32(out, 0);
    set32(out, optionfield, here(out));
    put32(out, 0);
    for (const auto& option : book.options) {
        put16(out, option.first);
        put8(out, option.second);
        put8(out, 0);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        set32(out, nodefields + 4 * i, here(out));
        // The stored count can be smaller than the number of entries written after it; the loop
        // still writes them all, which keeps the hidden custom ones in the file.
        put16(out, static_cast<uint32_t>(counted[i]));
        put16(out, 0);
        for (const auto& e : nodes[i]) {
            put8(out, e[0]);
            put8(out, e[1]);
            put16(out, e[2]);
        }
    }
    // Slots, then their diagram spots.
    uint32_t slots = here(out);
    put16(out, static_cast<uint32_t>(allslots.size()));
    put16(out, 0);
    std::vector<size_t> spotfields;
    for (const MkSlot& slot : allslots) {
        size_t start = out.size();
        // Name indexes are cut to a byte here, so formation and set names have to stay below index
        // 256. That is why they enter the table before the play names.
        put8(out, names.index[slot.formation]);
        put8(out, names.index[slot.set]);
        put8(out, slot.flags);
        put8(out, slot.value);
        put8(out, slot.key1);
        put8(out, slot.key2);
        for (const auto& p : slot.personnel) {
            put8(out, p.first & 0x1F);
            put8(out, p.second & 7);
        }
        for (uint32_t word : slot.placement) put32(out, word);
        for (uint32_t word : slot.mirrored) put32(out, word);
        // Eleven nibbles fill six bytes, the even one in the high half: 1 and 2 become 0x12. In
        // the last byte the index 11 would be past the end, so its low half is 0.
        for (int i = 0; i < 6; ++i)
            put8(out, (slot.nibbles[2 * i] & 0xF) << 4 | (2 * i + 1 < 11 ? slot.nibbles[2 * i + 1] & 0xF : 0));
        put16(out, 0);
        // The spots are written after all the slots, so that the 128-byte records stay contiguous
        // and slot s can be found by multiplication.
        spotfields.push_back(out.size());
        put32(out, 0);
        // With eleven players the sum is 6 + 22 + 44 + 44 + 6 + 2 + 4 = 128.
        if (out.size() - start != 128) return {};
    }
    for (size_t s = 0; s < allslots.size(); ++s) {
        const MkSlot& slot = allslots[s];
        set32(out, spotfields[s], here(out));
        for (int k = 0; k < 11; ++k) {
            put8(out, slot.x[k]);
            // The row takes the low six bits, the colour the top two.
            put8(out, (slot.row[k] & 0x3F) | (slot.colour[k] & 3) << 6);
        }
        uint8_t shapes[3] = {0, 0, 0};
        // Two bits per player, with the bytes in reverse: players 0-3 go in the last byte, 4-7 in
        // the middle and 8-10 in the first. Player 5 lands in bits 2-3 of the middle byte.
        for (int k = 0; k < 11; ++k) shapes[2 - k / 4] |= static_cast<uint8_t>((slot.shape[k] & 3) << (2 * (k % 4)));
        out.insert(out.end(), shapes, shapes + 3);
        // 255 in the last shape byte marks a slot without a diagram. It has to be set before
        // align, after which out.back() would be a padding byte.
        if (!slot.diagram) out.back() = 255;
        align(out);
    }
    // Plays: the table (with 24 reserved pairs), then headers and data.
    uint32_t plays = here(out);
    put32(out, static_cast<uint32_t>(book.plays.size() + 24));
    size_t pairs = out.size();
    // Each pair holds the offset of a play's header and that of its diagram data. The 24 pairs
    // past the book's own plays stay 0.
    for (size_t i = 0; i < book.plays.size() + 24; ++i) put32(out, 0), put32(out, 0);
    for (size_t p = 0; p < book.plays.size(); ++p) {
        const MkPlay& play = book.plays[p];
        set32(out, pairs + 8 * p, here(out));
        put16(out, playnames[p]);
        // Packed scripts, so that the readers that skip fixed-form plays see ours.
        put16(out, (play.slot & 0x1FFF) | (play.kind & 3) << 13 | 0x8000);
        for (uint8_t read : play.reads) put8(out, read);
        // The scripts follow each other without lengths; the last-command mark set by
        // MKPB_packscript is what separates them.
        for (const MkScript& script : play.scripts) {
            Bytes packed = MKPB_packscript(script);
            out.insert(out.end(), packed.begin(), packed.end());
        }
        align(out);
        set32(out, pairs + 8 * p + 4, here(out));
        for (uint8_t symbol : play.symbols) put8(out, symbol);
        // A negative highlight means none, and then no byte is written.
        if (play.highlight >= 0) put8(out, 0x80 | play.highlight);
        if (play.receivers.empty()) {
            put8(out, 0);
        } else {
            // Receiver slot r sits at mask bit: slots 3, 0, 1, 2, 4 at bits 4, 3, 2, 1, 0.
            static constexpr int BIT[5] = {3, 2, 1, 4, 0};
            uint8_t mask = 0;
            // Indexed by mask bit, not by receiver slot; -1 means that no receiver uses the bit.
            // If a slot is given twice, the later player wins.
            std::array<int, 5> player = {-1, -1, -1, -1, -1};
            for (const auto& r : play.receivers) {
                mask |= static_cast<uint8_t>(1 << BIT[r.first]);
                player[BIT[r.first]] = r.second;
            }
            put8(out, 5);
            put8(out, mask);
            // Pairs run from the highest mask bit down, so their order follows the mask. Receivers
            // {0, 3} and {3, 4} give mask 0x18, then FF 4F for slot 3 and FF 3F for slot 0. The
            // player number has to fit in four bits.
            for (int bit = 4; bit >= 0; --bit)
                if (player[bit] >= 0) put8(out, 0xFF), put8(out, player[bit] << 4 | 0xF);
        }
        align(out);
    }
    // Formation list.
    uint32_t formationlist = here(out);
    put16(out, static_cast<uint32_t>(book.formations.size()));
    put16(out, 0);
    size_t formationfields = out.size();
    for (size_t i = 0; i < book.formations.size(); ++i) put32(out, 0);
    for (size_t i = 0; i < book.formations.size(); ++i) {
        set32(out, formationfields + 4 * i, here(out));
        put16(out, static_cast<uint32_t>(book.formations[i].entries.size()));
        put16(out, 0);
        // Each entry is padded to four bytes, so the lists stay aligned without a call to align.
        for (const auto& e : book.formations[i].entries) {
            put16(out, e.first);
            put8(out, e.second);
            put8(out, 0);
        }
    }
    // Names (24 reserved left at 0).
    uint32_t nametable = here(out);
    // The count includes the reserved names, whose offsets remain 0.
    put32(out, namecount);
    size_t namefields = out.size();
    for (uint32_t i = 0; i < namecount; ++i) put32(out, 0);
    for (size_t i = 0; i < names.names.size(); ++i) {
        set32(out, namefields + 4 * i, here(out));
        // Names end in a zero byte and are packed without gaps; one align after the last is enough
        // for the section that follows.
        out.insert(out.end(), names.names[i].begin(), names.names[i].end());
        put8(out, 0);
    }
    align(out);
    // Default calls.
    uint32_t defaults = here(out);
    put32(out, static_cast<uint32_t>(book.defaults.size()));
    for (uint16_t slot : book.defaults) put16(out, slot), put16(out, 0);

    // The position in this array is the header word, so the order here is part of the format; word
    // 0 stays 0.
    const uint32_t words[7] = {0, tree, slots, plays, formationlist, nametable, defaults};
    for (int i = 0; i < 7; ++i) set32(out, 4 * i, words[i]);
    return out;
}

// The header's first word stays 0 and the next seven hold the row offsets. An empty row still gets
// an offset, leading to a count of 0.
std::vector<uint8_t> MKPB_buildsheet(const std::array<std::vector<MkGlyph>, 7>& rows) {
    Bytes out(32, 0);
    for (int r = 0; r < 7; ++r) {
        set32(out, 4 + 4 * r, here(out));
        put32(out, static_cast<uint32_t>(rows[r].size()));
        size_t fields = out.size();
        for (size_t i = 0; i < rows[r].size(); ++i) put32(out, 0);
        for (size_t i = 0; i < rows[r].size(); ++i) {
            const MkGlyph& glyph = rows[r][i];
            set32(out, fields + 4 * i, here(out));
            // The offsets go through a byte cast, so a dx of -1 is stored as FF.
            put8(out, static_cast<uint8_t>(glyph.dx));
            put8(out, static_cast<uint8_t>(glyph.dy));
            put8(out, glyph.width);
            put8(out, glyph.height);
            out.insert(out.end(), glyph.bits.begin(), glyph.bits.end());
            align(out);
        }
    }
    return out;
}

// Returns the position of the opcode, which the caller must hand to MKPC_endif once the body has
// been written. Until then the jump distance is 0.
size_t MKPC_if(MkPcall& script, const std::vector<MkTest>& tests) {
    size_t at = script.code.size();
    // The number of tests is part of the opcode: two tests give 0x12. More than fifteen would
    // spill into the high digit.
    put8(script.code, 0x10 + static_cast<uint32_t>(tests.size()));
    put16(script.code, 0);
    for (const MkTest& test : tests) {
        putoperand(script.code, test.a);
        put8(script.code, test.compare);
        putoperand(script.code, test.b);
    }
    return at;
}

// Must be called after the last byte of the body, because the distance is measured to the current
// end of the code. One variable tested against a constant takes 7 bytes, and a pick as the body 2
// more, so the offset is 9. Since code is only appended, `at` stays valid for nested blocks too.
void MKPC_endif(MkPcall& script, size_t at) {
    size_t offset = script.code.size() - at;  // big-endian, from the opcode
    script.code[at + 1] = static_cast<uint8_t>(offset >> 8);
    script.code[at + 2] = static_cast<uint8_t>(offset);
}

void MKPC_pick(MkPcall& script, uint8_t formation) {
    put8(script.code, 0x40);
    put8(script.code, formation);
}

// The value goes low byte first, unlike the constants in tests and the jump distance, which are
// high byte first.
void MKPC_value(MkPcall& script, uint16_t value) {
    put8(script.code, 0x50);
    put16(script.code, value);
}

void MKPC_end(MkPcall& script) { put8(script.code, 0x00); }

// Fourteen offsets come first, so script 0 starts at byte 56. No lengths are stored, so each
// script needs its own MKPC_end.
std::vector<uint8_t> MKPC_buildblock(const std::array<MkPcall, 14>& scripts) {
    Bytes out(14 * 4, 0);
    for (int i = 0; i < 14; ++i) {
        set32(out, 4 * i, here(out));
        out.insert(out.end(), scripts[i].code.begin(), scripts[i].code.end());
    }
    return out;
}

// The last command carries ASSIGN_LASTCMD in its code byte. An empty script gives no bytes at all
// and thus no end mark.
std::vector<uint8_t> MKPB_packscript(const MkScript& script) {
    Bytes out;
    for (size_t i = 0; i < script.size(); ++i) {
        const MkCmd& c = script[i];
        put8(out, c.code | (i + 1 == script.size() ? ASSIGN_LASTCMD : 0));
        const uint8_t params[3] = {c.p1, c.p2, c.p3};
        // Only as many parameters as the code table lists for this command are written; the others
        // are dropped. The modulo keeps the index below ASSIGN_CODES.
        for (int p = 0; p < ASSIGN_codeinfo[c.code % ASSIGN_CODES].params; ++p) put8(out, params[p]);
    }
    return out;
}

// The header's words at 0 and 4 stay 0; those at 8 to 24 lead to scripts, lists, groups,
// formations and names, in that order.
std::vector<uint8_t> MKPB_buildlibrary(const MkLibrary& library) {
    Bytes out(28, 0);
    // Starts a section: notes its position in the header, writes the count and a zero word per
    // item, and returns where those words begin so that the loop after it can patch them.
    auto offsets = [&](size_t field, size_t count) {
        set32(out, field, here(out));
        put32(out, static_cast<uint32_t>(count));
        size_t first = out.size();
        for (size_t i = 0; i < count; ++i) put32(out, 0);
        return first;
    };
    size_t fields = offsets(8, library.scripts.size());
    for (size_t i = 0; i < library.scripts.size(); ++i) {
        set32(out, fields + 4 * i, here(out));
        // Packed first, because the byte length is stored ahead of the commands.
        Bytes packed = MKPB_packscript(library.scripts[i].commands);
        put16(out, static_cast<uint32_t>(packed.size()));
        put8(out, library.scripts[i].art);
        put8(out, library.scripts[i].name);
        out.insert(out.end(), packed.begin(), packed.end());
        align(out);
    }
    fields = offsets(12, library.lists.size());
    for (size_t i = 0; i < library.lists.size(); ++i) {
        set32(out, fields + 4 * i, here(out));
        // The count is a single byte, so a list can hold at most 255 scripts.
        put8(out, static_cast<uint32_t>(library.lists[i].scripts.size()));
        put8(out, library.lists[i].name);
        put16(out, 0);
        for (uint16_t s : library.lists[i].scripts) put16(out, s);
        align(out);
    }
    fields = offsets(16, library.groups.size());
    for (size_t i = 0; i < library.groups.size(); ++i) {
        set32(out, fields + 4 * i, here(out));
        put16(out, static_cast<uint32_t>(library.groups[i].size()));
        for (const auto& alt : library.groups[i]) {
            // The casts keep negative numbers as 16-bit two's complement: -1 becomes FF FF.
            put16(out, static_cast<uint16_t>(alt.first));
            put16(out, static_cast<uint16_t>(alt.second));
        }
        align(out);
    }
    // Formations get neither a count nor offsets of their own: the header leads to the first, and
    // each is followed by a zero byte.
    set32(out, 20, here(out));
    for (const auto& formation : library.formations) {
        out.insert(out.end(), formation.begin(), formation.end());
        put8(out, 0);
    }
    fields = offsets(24, library.names.size());
    for (size_t i = 0; i < library.names.size(); ++i) {
        set32(out, fields + 4 * i, here(out));
        out.insert(out.end(), library.names[i].begin(), library.names[i].end());
        put8(out, 0);
    }
    align(out);
    return out;
}
