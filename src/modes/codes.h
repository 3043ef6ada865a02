// Secret codes: 82 codes (0..81), each first unlocked (earned or typed) and then in force. Codes
// 0-15 open stadiums and 16-55 teams, and are in force as soon as they are unlocked; 56-81 change the
// game and are switched on by the user. The sets are stored as the settings slot's "CODE" item.
#pragma once
#include <cstdint>

constexpr int CODE_COUNT = 82;
constexpr int CODE_WORDS = 3;                 // 96 bits per set
constexpr int CODE_FIRSTTEAM = 16;
constexpr int CODE_FIRSTCHANGER = 56;         // game changers: off until switched on
constexpr int CODE_STADIUMS = 16;
constexpr int CODE_TEAMS = 40;
constexpr uint32_t CODE_ITEMSIZE = 24;        // unlocked words, then active words, little-endian

struct CodeSets {
    uint32_t unlocked[CODE_WORDS];
    uint32_t active[CODE_WORDS];
};
extern CodeSets codesets;

// Stadium number tied to stadium code i, and team id tied to team code 16 + i.
inline constexpr uint8_t CODE_stadiums[CODE_STADIUMS] = {41, 51, 47, 50, 48, 46, 42, 43, 49, 45, 44, 34, 37, 52, 53, 54};
inline constexpr uint16_t CODE_teams[CODE_TEAMS] = {155, 156, 157, 158, 160, 152, 159, 153, 154, 188, 181, 182, 183, 187,
                                                    185, 180, 184, 186, 179, 189, 83,  81,  64,  63,  147, 145, 96,  94,
                                                    118, 114, 102, 101, 110, 109, 50,  48,  139, 137, 125, 128};

// The "CODE" item of the settings slot into the sets (both cleared when the item cannot be read;
// bits of codes 82 and above are dropped), and the sets into the item.
void CODE_load();
void CODE_save();
// Both sets cleared and saved: part of resetting the settings.
void CODE_reset();
// Stored form of the sets: 24 bytes.
void CODE_tobytes(const CodeSets& sets, uint8_t* out);
void CODE_frombytes(const uint8_t* in, CodeSets& sets);

// Unlocks code n; a stadium or team code is switched on with it. Codes outside 0..81 are ignored.
void CODE_unlock(int n);
bool CODE_isunlocked(int n);
// Switches code n on or off (the code screen offers only unlocked codes).
void CODE_setactive(int n, int on);
// Whether code n is in force: in the menus the switch; in a network session never; a game changer
// never while challenges are tracked; else the switch.
bool CODE_isactive(int n);
// Whether a team may be chosen: the team's code in force, or the team has no code.
bool CODE_teamallowed(int team);
// Unlocks and switches on the team's code, when it has one.
void CODE_unlockteam(int team);
