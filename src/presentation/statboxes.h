// Statistics boxes between plays: a player's game figures after a milestone, his season figures,
// both teams' passers, runners or receivers side by side, and the team statistics lines.
#pragma once
#include <cstdint>

// A statistic: kind 0 the value of column 1, 1 column 1 over column 2 as "n%", 2 the average
// column 1 / column 2 as "w.t", 3 a passer rating; label.
struct StatDesc {
    uint8_t kind;
    uint8_t column1;
    uint8_t column2;
    const char* label;
};

// The game box of one statistic column (0..53).
struct StatBoxRow {
    uint16_t picture;           // 320 four statistics, 312 three
    const char* title;
    const StatDesc* stats[4];   // null = an empty place
};
constexpr int STATBOX_COLUMNS = 54;
constexpr int STATLINE_KINDS = 7;

const StatBoxRow* DISP_statboxrow(int32_t column);
// The season row of a statistic code.
const StatBoxRow* DISP_seasonrow(int32_t code);
// The text of a statistic for the values the reader gives (column -> value); `text` needs 16 bytes.
using StatReader = int32_t (*)(int32_t column, const void* user);
void DISP_statvalue(char* text, const StatDesc& stat, StatReader reader, const void* user);

// Each returns the item shown, -1 when nothing is.
int16_t DISP_showstatbox(int32_t column, int32_t team, int32_t slot);
int16_t DISP_showleaderbox(int32_t code, int32_t team, int32_t slot);
int16_t DISP_showleaders();
int16_t DISP_showstatline(int32_t kind);
int16_t DISP_showgamestats();
