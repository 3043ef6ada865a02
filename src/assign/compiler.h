// Compiled plays: the reader of both script forms, the assignment library of custom-play parts, the
// compiler of custom plays with its receiver merge and summaries, the readers of a side's current
// play, and the hand-over of the called plays to the players before and at the snap.
//
// A compiled play: u16 play index, u16 play word (bits 0-12 id, 13-14 kind, 15 packed form), five
// receiver bytes, then eleven player scripts. A packed command is a code byte (bit 7 = the player's
// last) and exactly as many parameter bytes as the code takes; a fixed command is four bytes.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

enum : uint32_t {
    PLAY_HEADERSIZE = 9,     // index, word, receiver bytes
    PLAY_RECEIVERS = 4,      // offset of the five receiver bytes
    PLAY_MAXSIZE = 361,      // a compiled custom play: 9 + 11 scripts of at most 32 bytes
    CUSTOMPLAY_RECORDSIZE = 38,
    PLAYSUMMARY_SIZE = 28,
};
enum : uint16_t { PLAYWORD_ID = 0x1FFF, PLAYWORD_KIND = 0x6000, PLAYWORD_PACKED = 0x8000 };

// Walks the scripts of a play, given the bytes available from its start.
struct ScriptReader {
    const uint8_t* play;
    uint32_t size;
    uint32_t at;        // next command
    bool packed;
    int count;          // commands read of the current script
};
enum : int { SCRIPT_MORE = 0, SCRIPT_LAST = 1, SCRIPT_BAD = -1 };
void ASSIGN_beginscripts(ScriptReader& reader, const uint8_t* play, uint32_t size);
// The next command (last-command bit cleared): SCRIPT_LAST when it ends its player's script,
// SCRIPT_MORE when more follow, SCRIPT_BAD past the bytes, at a code above 76 or a ninth command
// (out's code then holds the code read, if any).
int ASSIGN_readcmd(ScriptReader& reader, AssignmentCommand& out);

// ---------------------------------------------------------------------------------------------
// The assignment library: entry 95 of "holding.dat", checked once when it is handed in.
struct AssignLibraryView {
    const uint8_t* base;
    uint32_t size;
    uint32_t scripts, lists, groups, formations;   // table offsets
    uint32_t scriptcount, listcount, groupcount, formationcount;
};
// Checks the block and makes it the library the compiler reads; false (with a message, and no
// library) when an offset, count or script string is bad. A null block drops the library.
bool PANEL_setlibrary(const uint8_t* block, uint32_t size);
const AssignLibraryView* PANEL_library();

// ---------------------------------------------------------------------------------------------
// Custom plays (38-byte records of the profile).
enum : int { CUSTOM_WORD = 0, CUSTOM_CARRIER = 3, CUSTOM_NAME = 4, CUSTOM_ALTERNATIVE = 15, CUSTOM_VARIANT = 26,
             CUSTOM_FORMATION = 37 };

// Builds the compiled play into out (PLAY_MAXSIZE bytes); false, with a message and out untouched,
// when the play names a formation, group, alternative, list, variant or carrier the library lacks.
bool PANEL_compileplay(const uint8_t* custom, uint8_t* out, bool header);
// Compiles into the working slot (header = flag is 0) and merges the receivers when the play's
// receivers were changed; the working slot, or null when the play is bad.
uint8_t* PANEL_compilecurrent(const uint8_t* custom, int flag);
void PANEL_mergeroute(const uint8_t* custom, uint8_t* compiled);
bool PANEL_summarise(const uint8_t* custom, uint8_t* out);
void PANEL_defaultscript(const uint8_t* compiled, uint8_t* summary);

// ---------------------------------------------------------------------------------------------
// Readers of plays.

// The occurrence found (its command in out), or 0xFFFF.
uint16_t ASSIGN_findscriptcmd(int side, int slot, uint8_t code, int occurrence, AssignmentCommand* out);
// True when a packed play holds the code; a fixed-form play answers no.
bool ASSIGN_playhascode(const uint8_t* play, uint32_t size, uint8_t code);

// Before the snap and at the snap.
void ASSIGN_prepareteam(int side);
void ASSIGN_startplay();
