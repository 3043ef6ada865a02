// Trivia between quarters: a question from "questions.dat" shown alone after the first quarter, then
// with its answers after the third, which every human player answers with his controller, followed
// by the right answer and each player's tally of right answers.
#pragma once
#include <cstdint>

constexpr int32_t TRIVIA_QUESTIONS = 200;
constexpr int32_t TRIVIA_ASKEDBITS = 224;
constexpr int32_t TRIVIA_ASKEDWORDS = 7;
constexpr int32_t TRIVIA_MAXPLAYERS = 8;
constexpr int32_t TRIVIA_MAXANSWERS = 4;
constexpr uint8_t TRIVIA_NOPROFILE = 255;
constexpr uint32_t TRIVIA_QUESTIONSTABLE = 12;       // the archive's table: one entry
constexpr int32_t TRIVIA_WAITTICKS = 1800;           // the longest wait on a screen (30 s)
constexpr int32_t TRIVIA_WAITGUARD = 60;             // releases in the first second do not count
// The four answer buttons (answers 1 to 4), the highlight's moves and the confirm buttons.
constexpr uint32_t TRIVIA_ANSWERBUTTONS[TRIVIA_MAXANSWERS] = {0x100000, 0x200000, 0x400000, 0x800000};
constexpr uint32_t TRIVIA_UP = 0x100000, TRIVIA_DOWN = 0x400000, TRIVIA_CONFIRM = 0x40000000, TRIVIA_BACK = 0x80000;

// One question as loaded: the question, 2..4 answers, the right answer's number (1-based) and the
// explanation shown with it; each text a terminated heap copy.
struct TriviaQuestion {
    int32_t strings;      // N: the question, N - 2 answers and the closing text
    int32_t correct;
    char* question;
    char* answers[TRIVIA_MAXANSWERS];
    char* closing;
};

struct TriviaPlayer;
// An input routine: the answer (1-based) the released buttons give, 0 for none yet.
using TriviaInput = int32_t (*)(TriviaPlayer& player, uint32_t released, int32_t answers);
struct TriviaPlayer {
    int32_t controller;
    uint8_t profile;      // TRIVIA_NOPROFILE without one
    TriviaInput input;
    uint32_t lastbuttons;
    int32_t answer;       // 0 none
    bool done;
    int32_t highlight;    // 0-based, for the highlight routine
    int32_t matchcount;   // right answers in this match (players without a profile)
};

struct TriviaState {
    bool enabled;
    int32_t current;      // the question number, 0..199 (200 or more: none left)
    uint32_t asked[TRIVIA_ASKEDWORDS];   // most significant bit first: bit n of word n / 32
    int32_t players;
    TriviaPlayer player[TRIVIA_MAXPLAYERS];
    uint16_t messageword;
    bool loaded;
    TriviaQuestion question;
};

// What trivia reads and runs besides its own state; the defaults are the controllers, the match's
// controller list, the challenge profiles and one idle frame with the music. Tests put their own.
struct TriviaServices {
    uint32_t (*presses)(int32_t controller);
    uint8_t (*type)(int32_t controller);
    // The controllers in play, 0xFF-ended (at most TRIVIA_MAXPLAYERS are taken).
    const uint8_t* (*controllers)();
    int32_t (*findprofile)(int32_t controller);   // a profile slot or TRIVIA_NOPROFILE
    void (*frame)();                              // one idle frame; the ticks it took are in frameticks
};
extern TriviaServices triviaservices;

// Reads question `number` of a "questions.dat" entry into out (texts copied and terminated). False,
// with out left empty, when the entry is too short, an offset or length leaves it, N is not 4..6 or
// the right answer is not one of the answers.
bool TRIVIA_parse(const uint8_t* entry, uint32_t size, int32_t number, TriviaQuestion* out);
void TRIVIA_freequestion(TriviaQuestion* question);

void TRIVIA_init(uint16_t messageword = 0);
// Chooses the next question and loads it; trivia is switched off when none is left or it can't be read.
void TRIVIA_loadquestion();
// Kind 1 the question screen; kind 2 the answering and the answer screen.
void TRIVIA_run(int32_t kind);
void TRIVIA_free();
void TRIVIA_disable();
bool TRIVIA_isenabled();
TriviaState& TRIVIA_state();
// The first choice of the program run has been made (kept across matches).
bool& TRIVIA_firstchosen();
// The input routine of a controller type.
TriviaInput TRIVIA_inputfor(uint8_t type);
// The answering: each player's released buttons through his routine until all have answered, the
// program is closing or TRIVIA_WAITTICKS have gone by.
void TRIVIA_answer();
// The scoring of the answers: profiles' counts and answered sets, the match counts of the others.
void TRIVIA_score();
// The wait on a screen; true when a release ended it.
bool TRIVIA_wait();
