// Writes playbooks, symbol sheets, the play-calling script block and the assignment library in the
// game's byte formats (little-endian; every pointer an offset from the block's start).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MkCmd {
    uint8_t code, p1, p2, p3;
};
using MkScript = std::vector<MkCmd>;

struct MkPlay {
    std::string name;
    uint16_t slot;             // the play slot (formation set) the play belongs to
    uint8_t kind;              // 1 pass, 2 run, 3 kicking play
    std::array<uint8_t, 5> reads;  // pass: weight << 4 | player; run: reads[0] the hole
    std::array<MkScript, 11> scripts;
    std::array<uint8_t, 11> symbols;  // diagram symbol per player, 255 none
    int highlight;             // highlighted player, -1 none
    std::vector<std::pair<uint8_t, uint8_t>> receivers;  // {receiver slot 0..4, player}
};

struct MkSlot {
    std::string formation, set;
    bool special;              // a kickoff formation (tree root 2, not root 1)
    bool freekick;             // the free kick after a safety (tree root 0 only)
    uint8_t flags, value, key1, key2;
    std::array<std::pair<uint8_t, uint8_t>, 11> personnel;  // depth position, depth rank
    std::array<uint32_t, 11> placement, mirrored;
    std::array<uint8_t, 11> nibbles;
    bool diagram;
    std::array<uint8_t, 11> x, row, colour, shape;
};

struct MkFormation {
    std::string name;
    std::vector<std::pair<uint16_t, uint8_t>> entries;  // play word (index | kind << 13), weight
};

struct MkBook {
    std::vector<MkSlot> slots;
    std::vector<MkPlay> plays;
    std::vector<MkFormation> formations;  // the computer's play-calling groups
    std::array<std::pair<uint16_t, uint8_t>, 18> options;
    std::vector<uint16_t> defaults;       // default calls: play-slot numbers
    // A "CUSTOM" formation hidden just past node 1's counted entries (every book has one), with a slot
    // of its own, a set node and a play node with room for the 24 custom plays.
    bool custom = false;
};

// Placement word: x, y in sixteenths of a yard, stance index 0..7, stance value 0..7.
uint32_t MKPB_placement(int x, int y, int stance, int value);
// The book's bytes. The tree is built from the slots: node 0 lists every formation, node 1 the
// scrimmage formations, node 2 the kicking formations; then a set node per formation and a play
// node per slot. Names: formations, sets, plays, then 24 reserved; 24 reserved plays follow the plays.
std::vector<uint8_t> MKPB_buildbook(const MkBook& book);

struct MkGlyph {
    uint8_t width, height;
    std::vector<uint8_t> bits;  // rows of (width + 7) / 8 bytes, most significant bit first
    int8_t dx = 0, dy = 0;      // where its top left sits from the player's spot (assignment rows)
};
std::vector<uint8_t> MKPB_buildsheet(const std::array<std::vector<MkGlyph>, 7>& rows);

// Play-calling script assembler.
struct MkOperand {
    bool variable;
    int16_t value;  // variable number, or a literal -8192..8191
};
inline MkOperand MKPC_var(int v) { return {true, static_cast<int16_t>(v)}; }
inline MkOperand MKPC_lit(int v) { return {false, static_cast<int16_t>(v)}; }
enum : uint8_t { PC_EQ = 0, PC_LT = 2, PC_GT = 3, PC_LE = 4, PC_GE = 5, PC_NE = 6 };
struct MkTest {
    MkOperand a;
    uint8_t compare;
    MkOperand b;
};
struct MkPcall {
    std::vector<uint8_t> code;
};
// Opens a block run only when every test holds; the result goes to MKPC_endif.
size_t MKPC_if(MkPcall& script, const std::vector<MkTest>& tests);
void MKPC_endif(MkPcall& script, size_t at);
void MKPC_pick(MkPcall& script, uint8_t formation);
void MKPC_value(MkPcall& script, uint16_t value);
void MKPC_end(MkPcall& script);
// The block: 14 offsets (from the block's start) of scripts 0..13, then the scripts.
std::vector<uint8_t> MKPC_buildblock(const std::array<MkPcall, 14>& scripts);

// The assignment library of custom plays.
struct MkLibScript {
    uint8_t art, name;
    MkScript commands;  // written packed
};
struct MkLibList {
    uint8_t name;
    std::vector<uint16_t> scripts;
};
struct MkLibrary {
    std::vector<MkLibScript> scripts;
    std::vector<MkLibList> lists;
    std::vector<std::vector<std::pair<int16_t, int16_t>>> groups;  // alternatives {list, carrier list}
    std::vector<std::array<uint8_t, 11>> formations;               // group per player slot
    std::vector<std::string> names;
};
// A script in the packed form: code byte (bit 7 on the last) and the code's parameter bytes.
std::vector<uint8_t> MKPB_packscript(const MkScript& script);
std::vector<uint8_t> MKPB_buildlibrary(const MkLibrary& library);
