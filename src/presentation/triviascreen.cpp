/*
 * Keeps the trivia panel's texts in one array and passes changes on to the display item that shows
 * them. TRIVIASCREEN_begin drops any old panel, TRIVIASCREEN_question fills the array and creates
 * the item, and the highlight, ready and answer calls then change single texts on it.
 * TRIVIASCREEN_end removes the item and empties the array. The panel number is -1 while there is
 * no item, and texts set at such a time are just stored.
 */
#include "presentation/triviascreen.h"

#include "league/profiles.h"
#include "presentation/display.h"
#include "presentation/trivia.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t PANELSTYLE = 7;

int16_t panel = -1;
char texts[TRIVIATEXT_COUNT][64];
int32_t shownanswers;   // the answers on the panel

void settext(int32_t n, const char* text)
{
    // Cuts the text to the 63 characters a row holds and turns null into an empty text.
    std::snprintf(texts[n], sizeof texts[n], "%.63s", text ? text : "");
    // The item numbers its texts from 1, the array from 0.
    if (panel >= 0)
        DISP_settext(panel, uint32_t(n + 1), texts[n]);
}

void makepanel()
{
    // An existing item is left as it is, which is why TRIVIASCREEN_question needs
    // TRIVIASCREEN_begin before it.
    if (panel >= 0)
        return;
    const char* args[TRIVIATEXT_COUNT];
    for (int32_t i = 0; i < TRIVIATEXT_COUNT; i++)
        args[i] = texts[i];
    panel = DISP_makeitem(TRIVIAPIC_PANEL, args, TRIVIATEXT_COUNT, DISP_gettextstyle(), PANELSTYLE);
}

void playername(const TriviaPlayer& p, int32_t number, char* out, size_t size)
{
    const char* name = p.profile != TRIVIA_NOPROFILE ? PROF_name(p.profile) : nullptr;
    if (name && name[0])
        std::snprintf(out, size, "%.10s", name);
    else
        std::snprintf(out, size, "%s %d", "PLAYER", int(number));
}

}  // namespace

int32_t TRIVIA_wrap(const char* text, int32_t width, char (*lines)[64], int32_t maxlines)
{
    // A row has room for 63 characters and the terminator. A width of at least 1 makes sure each
    // round takes something.
    if (width > 63)
        width = 63;
    if (width < 1)
        width = 1;
    int32_t count = 0;
    const char* p = text ? text : "";
    while (*p && count < maxlines) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        // Looking one character past the width is enough to tell whether the rest fits, without
        // measuring all of it.
        size_t length = strnlen(p, size_t(width) + 1);
        size_t cut = length;
        if (length > size_t(width)) {
            cut = size_t(width);
            // The search starts just past the last column, so a word that ends exactly there stays
            // whole: "HELLO WORLD" at width 5 gives "HELLO" and "WORLD". Without a blank,
            // "ABCDEFGH" becomes "ABCDE" and "FGH".
            while (cut > 0 && p[cut] != ' ')
                cut--;
            if (cut == 0)
                cut = size_t(width);   // one word longer than a line: cut it
        }
        std::memcpy(lines[count], p, cut);
        lines[count][cut] = 0;
        while (cut > 0 && lines[count][cut - 1] == ' ')
            lines[count][--cut] = 0;
        count++;
        p += cut;
    }
    // Text left over after maxlines lines is dropped.
    return count;
}

void TRIVIASCREEN_clear()
{
    if (panel >= 0)
        DISP_removetext(panel);
    panel = -1;
    std::memset(texts, 0, sizeof texts);
    shownanswers = 0;
}

void TRIVIASCREEN_begin(uint16_t) { TRIVIASCREEN_clear(); }

void TRIVIASCREEN_question(const TriviaState& state, int32_t picture, bool players)
{
    (void)picture;
    // The array is filled directly here, as makepanel hands over all the texts at once. The
    // answers are written in both modes; players changes the title, the wrap width and the names.
    std::memset(texts, 0, sizeof texts);
    std::snprintf(texts[TRIVIATEXT_TITLE], sizeof texts[0], "%s", players ? "TRIVIA QUESTION" : "TRIVIA");
    char lines[TRIVIA_QUESTIONLINES][64];
    int32_t count = TRIVIA_wrap(state.question.question, players ? TRIVIA_WRAPPLAYERS : TRIVIA_WRAPALONE, lines,
                                TRIVIA_QUESTIONLINES);
    for (int32_t i = 0; i < count; i++)
        std::snprintf(texts[TRIVIATEXT_QUESTION + i], sizeof texts[0], "%.63s", lines[i]);
    shownanswers = state.question.strings - 2;
    for (int32_t i = 0; i < shownanswers && i < TRIVIA_MAXANSWERS; i++)
        std::snprintf(texts[TRIVIATEXT_ANSWER + i], sizeof texts[0], "%d  %s", int(i + 1),
                      state.question.answers[i] ? state.question.answers[i] : "");
    for (int32_t i = 0; players && i < state.players && i < 8; i++)
        playername(state.player[i], i + 1, texts[TRIVIATEXT_PLAYER + i], sizeof texts[0]);
    makepanel();
}

void TRIVIASCREEN_highlight(int32_t player, int32_t answer)
{
    if (player < 0 || player >= 8)
        return;
    char text[16];
    // The highlight is 0-based and shown from 1, so 2 reads "> 3".
    std::snprintf(text, sizeof text, "> %d", int(answer + 1));
    settext(TRIVIATEXT_MARK + player, text);
}

void TRIVIASCREEN_answered(int32_t player)
{
    // Replaces the highlight mark in the same place, so the panel no longer shows which answer was
    // picked.
    if (player >= 0 && player < 8)
        settext(TRIVIATEXT_MARK + player, "READY");
}

void TRIVIASCREEN_answer(const TriviaState& state)
{
    settext(TRIVIATEXT_TITLE, "TRIVIA ANSWER");
    char lines[TRIVIA_QUESTIONLINES][64];
    int32_t count = TRIVIA_wrap(state.question.closing, TRIVIA_WRAPPLAYERS, lines, TRIVIA_QUESTIONLINES);
    // All six lines are set, so lines left from a longer question are blanked.
    for (int32_t i = 0; i < TRIVIA_QUESTIONLINES; i++)
        settext(TRIVIATEXT_QUESTION + i, i < count ? lines[i] : "");
    // The right answer alone stays.
    for (int32_t i = 0; i < TRIVIA_MAXANSWERS; i++)
        if (i + 1 != state.question.correct)
            settext(TRIVIATEXT_ANSWER + i, "");
    for (int32_t i = 0; i < state.players && i < 8; i++) {
        const TriviaPlayer& p = state.player[i];
        // TRIVIA_score must have run before, or the tally lacks the answer just given.
        int32_t tally = p.profile != TRIVIA_NOPROFILE ? PROF_getcount(p.profile) : p.matchcount;
        char text[32];
        // A player who gave no answer gets his tally without a verdict.
        if (!p.done)
            std::snprintf(text, sizeof text, "%d", int(tally));
        else if (p.answer == state.question.correct)
            std::snprintf(text, sizeof text, "RIGHT  %d", int(tally));
        else
            std::snprintf(text, sizeof text, "WRONG (%d)  %d", int(p.answer), int(tally));
        settext(TRIVIATEXT_MARK + i, text);
    }
}

void TRIVIASCREEN_end(uint16_t) { TRIVIASCREEN_clear(); }

const char* TRIVIASCREEN_text(int32_t n)
{
    if (panel < 0 || n < 0 || n >= TRIVIATEXT_COUNT)
        return nullptr;
    return texts[n];
}
