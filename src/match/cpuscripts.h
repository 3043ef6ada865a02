// The computer coach: small bytecode scripts of the playbook archive decide the play calls, the
// pre-snap checks and audibles, the time-outs and the penalty choices. The program owns the
// interpreter, the situation variables the scripts read, the weighted choice of a formation's plays
// (with the coach tendencies) and the memory of the plays called against each defence.
//
// The script block is read in place: 14 little-endian 32-bit offsets (entries 0..4 the offence's
// scripts of call types 0..4, 5..8 the defence's of types 0..3; the defence uses entry 4 for type
// 4), then the scripts. Every read is checked against the block's size; a script that runs off the
// block, names a variable that does not exist, opens too many switches or runs too long ends with
// no verdict, and its caller takes the default.
#pragma once
#include <cstdint>

// Call types.
enum : int {
    PCALLTYPE_CALL = 0,      // the play call
    PCALLTYPE_CHECK = 1,     // the offence's pre-snap check
    PCALLTYPE_AUDIBLE = 2,   // the pre-snap change
    PCALLTYPE_TIMEOUT = 3,   // the time-out decision
    PCALLTYPE_PENALTY = 4,   // accept or decline a penalty
};
// Results of the run routines besides play words.
constexpr uint16_t PCALL_NOCALL = 0xFFFF;
constexpr uint16_t PCALL_TIMEOUTCALL = 0xFFFE;   // call type 3: call a time-out
constexpr uint16_t PCALL_NOHUDDLE = 254;         // call type 0: a no-huddle call with the present play
constexpr uint16_t PCALL_DECLINE = 254;          // call type 4
constexpr uint16_t PCALL_ACCEPT = 255;           // call type 4
constexpr uint16_t PCALL_AUDIBLEBIT = 0x8000;    // call type 2: set on a play word

// Verdicts of a script run (0: none, the run was cut short).
enum : int {
    VERDICT_NONE = 0,
    VERDICT_PICK = 1,        // pick a play of a formation by weighted chance
    VERDICT_VALUE = 2,       // a play word or a special result 252..255
    VERDICT_ENDED = 3,       // end of a case with no switch open: no call
    VERDICT_RESULT = 4,      // a small result value
};

// The play-calling screen's offence words the scripts read: the play word called last (-1 none; an
// injury resets it) and the play word chosen now (-1 none). The play calls keep them; the defence's
// memory and tendencies look at the last one.
extern int16_t pcalllastplay;
extern int16_t pcallscreenplay;

// The playbook module's service: the block of the open archive (null when it closes).
void PCALL_setscripts(const uint8_t* block, uint32_t size);
// At the match start: takes the block handed over, checks its 14 offsets and clears both memories.
void PCALL_loadscripts();
// Clears both defences' memories of the plays called against them (each new period).
void PCALL_reset();
// The recognition chances for the match's skill level (the skill setting).
void PCALL_setskill(int32_t skill);

// Fill the variables, run the side's script of the call type and turn the verdict into the result.
uint16_t PCALL_runoffense(int type);
uint16_t PCALL_rundefense(int type);
// The situation variables from the offence's or the defence's point of view, for a call type.
void PCALL_offensevars(int type);
void PCALL_defensevars(int type);
// Runs the script at a byte offset into the block: the verdict (VERDICT_*), its value in
// gamestate.scriptverdict (verdict 1: the formation; 2: the value) or gamestate.scriptresult (4).
int PCALL_interpret(uint32_t offset);
// The play word of a play of the verdict's formation chosen by weighted chance from book 0 (the
// offence) or 1 (the defence); PCALL_NOCALL when the formation is missing or empty.
uint16_t PCALL_pickplay(int book);
// The defence's recognition level of the offence's last play (-1 none, 0..2) from its memory; the
// count among the newest 8 goes to gamestate.recognitioncount.
int PCALL_recognitionlevel();
// At a scrimmage snap: the offence's play id goes onto the defence's memory.
void PCALL_remember(uint16_t playword);
// PCALL_playtype (the type nibble of the offence's play chosen on the play-calling screen) is
// declared in match/playcallservices.h; JOY_setuserteams in match/humancontrol.h.
