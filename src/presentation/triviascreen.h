// The trivia screens: one panel of the match image set with the title, the question in lines, the
// answers and the players' lines, drawn over the field while trivia waits for its players.
#pragma once
#include <cstdint>

struct TriviaState;

constexpr uint16_t TRIVIAPIC_PANEL = 544;
constexpr int32_t TRIVIA_QUESTIONLINES = 6;
// The texts of the panel (0-based, as the picture numbers them).
enum : int32_t {
    TRIVIATEXT_TITLE = 0,
    TRIVIATEXT_QUESTION = 1,                                   // 6 lines
    TRIVIATEXT_ANSWER = TRIVIATEXT_QUESTION + TRIVIA_QUESTIONLINES,   // 4 answers
    TRIVIATEXT_PLAYER = TRIVIATEXT_ANSWER + 4,                 // 8 names
    TRIVIATEXT_MARK = TRIVIATEXT_PLAYER + 8,                   // 8 marks and tallies
    TRIVIATEXT_COUNT = TRIVIATEXT_MARK + 8,
};
// The widths the question and closing text wrap at: alone, and with the players' lines.
constexpr int32_t TRIVIA_WRAPALONE = 37, TRIVIA_WRAPPLAYERS = 51;

// Wraps text at spaces into lines of at most `width` characters (a longer word is cut); the count.
int32_t TRIVIA_wrap(const char* text, int32_t width, char (*lines)[64], int32_t maxlines);

void TRIVIASCREEN_clear();
void TRIVIASCREEN_begin(uint16_t messageword);
// The question with its answers; with players, their names and the wider lines.
void TRIVIASCREEN_question(const TriviaState& state, int32_t picture, bool players);
// A player's highlight moved / a player answered.
void TRIVIASCREEN_highlight(int32_t player, int32_t answer);
void TRIVIASCREEN_answered(int32_t player);
// The right answer alone with the explanation, and each player's mark and tally.
void TRIVIASCREEN_answer(const TriviaState& state);
void TRIVIASCREEN_end(uint16_t messageword);
// The panel's text n (0-based) as shown, null without a panel (for tests).
const char* TRIVIASCREEN_text(int32_t n);
