// The spoken commentary's content: one table of every clip the commentary code can reach, each with
// its text and speaker, the variant counts of the clip groups, the team name and announcer tables,
// the player facts drawn from the roster, and the referee's and announcer's lines of "music.dat".
// Entry 0 of "COMNTARY.DAT" holds the tables: "CMT0", 395 signed counts and -1, the nickname, city
// and announcer tables (224 bytes each), a 16-bit fact count and the fact kinds.
#pragma once
#include "rosterwriter.h"

#include <cstdint>
#include <string>
#include <vector>

enum MkSpeaker : int32_t { MKSPEAK_PLAY = 0, MKSPEAK_COLOUR = 1, MKSPEAK_REFEREE = 2, MKSPEAK_CROWD = 3 };

struct MkClipLine {
    int32_t entry;
    MkSpeaker speaker;
    std::string text;
};

inline constexpr int32_t MKCOMMENT_GROUPS = 395;
inline constexpr int32_t MKCOMMENT_LASTCLIP = 7881;
inline constexpr int32_t MKCOMMENT_FACTBASE = 7016;
inline constexpr int32_t MKCOMMENT_NAMES = 890;

struct MkCommentary {
    int8_t counts[MKCOMMENT_GROUPS];
    uint8_t nick[224], city[224], announcer[224];
    std::vector<uint8_t> facts;     // fact kinds, entry i spoken by clip 7017 + i
    std::vector<MkClipLine> clips;  // commentary archive entries, ascending, each once
    std::vector<MkClipLine> music;  // "music.dat" speech entries
};

// The content for a league (its speech ids and facts already given by MKCOMMENT_assignspeech).
MkCommentary MKCOMMENT_build(const MkRoster& league);
// Entry 0's bytes.
std::vector<uint8_t> MKCOMMENT_table(const MkCommentary& content);
// Speech ids (each surname one clip, starters and key players first until the 890 slots are used,
// the rest 0) and the fact index and count of notable players, set after the league is made.
void MKCOMMENT_assignspeech(MkRoster& league);
// The surnames of speech ids 1..890 ("" unused).
std::vector<std::string> MKCOMMENT_surnames(const MkRoster& league);
