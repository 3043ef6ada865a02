// Challenges: 100 feats a lone user with a profile can achieve against the computer, each met at
// one of four levels (the game's skill level + 1). Meeting one at a higher level than before raises
// its stored level and its points; points across all challenges (and the profile's bonus count)
// unlock secret codes at fixed thresholds. One user is tracked per game.
#pragma once
#include <cstdint>

#include "engine/texttables.h"

constexpr int CHAL_ROWS = 100;
constexpr int CHAL_SLOTS = 8;               // one per controller slot
constexpr int CHAL_GROUPS = 5;              // 20 rows each
constexpr int CHAL_LEVELS = 4;
constexpr int CHAL_UNLOCKS = 57;
constexpr int CHAL_RECORDLIST = 4;          // single-game records noted per game
constexpr int CHAL_TEXTKEY = 8;
constexpr uint32_t CHAL_TEXTENTRY = 103;    // of "holding.dat"
constexpr uint8_t CHAL_LISTEND = 255;

// Flag word of a row: bits 0-3 when its test runs, bits 4-11 the modes it counts in, bit 12 shown.
enum : uint16_t {
    CHALF_PLAY = 0x1, CHALF_GAMEEND = 0x2, CHALF_RESULT = 0x4,
    CHALF_EXHIBITION = 0x10, CHALF_SEASON = 0x20, CHALF_FRANCHISE = 0x40, CHALF_TOURNAMENT = 0x80,
    CHALF_FANTASY = 0x100, CHALF_ALLMODES = 0xFF0, CHALF_SHOWN = 0x1000
};
// Bits of the working progress bytes.
enum : uint8_t { CHALW_LEVEL = 0x7, CHALW_MET = 0x8, CHALW_ANNOUNCE = 0x10 };
// Bits of a slot's flag word: active, the profile index at bits 2-6, the records broken at 7-11.
enum : uint16_t { CHALS_ACTIVE = 0x1, CHALS_PROFILESHIFT = 2, CHALS_RECORDSHIFT = 7 };
// The game-mode words that count.
enum : int { GAMEMODE_EXHIBITION = 3, GAMEMODE_FANTASY = 4, GAMEMODE_FRANCHISE = 5, GAMEMODE_SEASON = 9,
             GAMEMODE_TOURNAMENT = 14 };

using ChallengeTest = bool (*)(int slot, int side, int32_t x, int32_t y);
struct ChallengeRec {
    ChallengeTest test;   // asked for the tracked user's side
    uint16_t flags;
};
// The table (challengeeval.cpp).
extern const ChallengeRec challengetable[CHAL_ROWS];

struct ChallengeProfile {
    uint8_t* progress;    // the working array while active
    uint16_t flags;
};
extern ChallengeProfile challengeslots[CHAL_SLOTS];

struct ChallengeUnlock {
    uint8_t code;
    uint16_t points;
};
extern const ChallengeUnlock challengeunlocks[CHAL_UNLOCKS];

// Facts of the game's mode that the result tests read; the season, franchise and tournament modes
// fill them. A null routine answers as stated.
struct ChallengeServices {
    int (*seasonweek)();             // week of the game (20 the final, 21 the all-star game); null: -1
    int (*seasonkind)();             // the season's kind; null: 0
    int (*tournamentround)();        // round of the tournament game just recorded; null: -1
    int (*tournamentteams)();        // the tournament's team count; null: TOURN_teamcount
    bool (*unbeaten)(int side);      // the side's team lost no game in weeks 0..20; null: false
    bool (*humancoached)(int side);  // the side is a human-coached franchise team; null: false
    int (*coachtitles)(int side);    // championships its coach has won; null: 0
};
extern ChallengeServices ChallengeHooks;

// The game-mode word of the coming game: from the entry mode, and for a season whether a franchise
// is loaded (5) or not (9); 0 for a mode where challenges do not count.
int CHAL_gamemode();
// The mask of mode bits (flags >> 4) that count in a game mode.
uint16_t CHAL_modemask(int gamemode);
bool CHAL_modecounts();

// The challenge texts under key 8 ("holding.dat" entry 103), registered once.
void CHAL_opentext();
void CHAL_closetext();
// The set-up screens say whether the coming game may track challenges.
void CHAL_setallowed(int on);
bool CHAL_isallowed();
// Starts tracking for the human users' controller slots (ended by 255): only when allowed, exactly
// one user plays and he has a profile. Result: tracking on.
bool CHAL_begin(const uint8_t* users);
bool CHAL_isenabled();
// At the start of a game: the mode mask, and the per-game marks of the active slots cleared.
void CHAL_resetflags();
// A single-game record broken by the user of a controller slot.
void CHAL_notecomplete(int slot, int record);
// Levels that changed are written into the profile (then marked unsaved); tracking off.
void CHAL_end();
// The in-game announcement's iterator: the next row to be announced after (slot, row) (row 100
// restarts at slot 0, row 0), its mark cleared; 100 when none is left.
int32_t CHAL_nextcompleted(int32_t* slot, int32_t row);
// Queries by profile index: met in this game, level (working level while tracked), rows met in a
// group (0 all), points of a group (0 all; newonly: rows met in this game only).
bool CHAL_isnew(int user, int row);
int CHAL_getlevel(int user, int row);
int CHAL_countdone(int user, int group);
int CHAL_points(int user, int group, bool newonly);
// Unlocks the codes every profile's points have reached; 1 when any was unlocked.
int CHAL_checkunlocks();
// Text of a row (a reference under key 8), and the points of level + 1 in group + 1.
const char* CHAL_getentry(int32_t row);
int32_t CHAL_getlevelvalue(int32_t level, int32_t group);
// The profile index of a controller's user, 255 when he has none.
int32_t CHAL_findprofile(int32_t controller);
// The profile index an active tracking slot (as CHAL_nextcompleted gives it) tracks, 255 for none.
int32_t CHAL_slotprofile(int32_t slot);
// Closes the challenge box.
void CHAL_closebox();

// Word wrapping for the challenge screens: widths[0] lines, line i at most widths[i + 1]
// characters (0 repeats the last non-zero width; none before ends the wrapping). "%N" breaks the
// line; "%" before any other character is dropped. Lines are cut at the last fitting blank, or at
// the width inside a longer word. Result: the lines written; the others up to widths[0] are empty.
constexpr int CHAL_LINESIZE = 128;
int CHAL_wraplines(char (*lines)[CHAL_LINESIZE], const uint8_t* widths, const char* text);
// The same for a string or a text reference (decoded, then freed).
int CHAL_wraptext(char (*lines)[CHAL_LINESIZE], const uint8_t* widths, const char* text);
