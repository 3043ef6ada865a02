/*
 * Picks a question, loads it from the archive and runs its screens, reading the players' buttons
 * through replaceable service functions. TRIVIA_init resets the match's state and calls
 * TRIVIA_loadquestion, which chooses a number and reads its texts; TRIVIA_run then shows the
 * question or takes and scores the answers. All of it shares the one TriviaState, whose loaded
 * flag tells whether the question's heap texts exist. They may be freed between runs, because
 * TRIVIA_run reads the same number again.
 */
#include "presentation/trivia.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/random.h"
#include "league/profiles.h"
#include "match/matchinput.h"
#include "modes/challenges.h"
#include "presentation/triviascreen.h"
#include "ui/textformats.h"

#include <cstring>

namespace {

constexpr uint32_t HEADERSIZE = 9;
constexpr int32_t MINSTRINGS = 4, MAXSTRINGS = 6;
constexpr int32_t EFFECT_MOVE = 19, EFFECT_ANSWER = 20, EFFECT_VOLUME = 105, PAN_CENTRE = 16;
constexpr uint16_t MESSAGE_TRIVIA = 146;

TriviaState trivia;
bool firstchosen;   // stays set for the rest of the program run

uint32_t defaultpresses(int32_t controller) { return getcontrollerpresses(controller, nullptr); }
const uint8_t* defaultcontrollers() { return ctrlactive; }
int32_t defaultprofile(int32_t controller) { return CHAL_findprofile(controller); }
void defaultframe()
{
    UI_service();
    streamframe();
}

// Both waiting loops test this each round, so that a closing program is not kept for the rest of
// the wait.
bool closing()
{
    uint32_t state = AppState.load();
    return state == APPSTATE_QUITASKED || state == APPSTATE_EXITING;
}

// Little-endian reads that never leave the entry.
bool read32(const uint8_t* entry, uint32_t size, uint64_t at, int32_t* value)
{
    // at is 64 bits wide, so at + 4 cannot wrap round and pass the test with a huge offset.
    if (at + 4 > size)
        return false;
    *value = int32_t(uint32_t(entry[at]) | uint32_t(entry[at + 1]) << 8 | uint32_t(entry[at + 2]) << 16 |
                     uint32_t(entry[at + 3]) << 24);
    return true;
}

// A length-prefixed text at *at: copied and terminated; `stored` more bytes (the zero the question
// and the closing text carry) must be inside the entry too. *at moves past it.
char* readtext(const uint8_t* entry, uint32_t size, uint64_t* at, uint32_t stored)
{
    int32_t length;
    if (!read32(entry, size, *at, &length) || length < 0)
        return nullptr;
    uint64_t start = *at + 4;
    // The sum is done in 64 bits as well, so a length near the 32-bit limit fails here instead of
    // wrapping. On failure *at is unchanged and nothing is allocated; on success the caller owns
    // the text and frees it with delete[].
    if (start + uint64_t(length) + stored > size)
        return nullptr;
    char* text = new char[size_t(length) + 1];
    std::memcpy(text, entry + start, size_t(length));
    text[length] = 0;
    *at = start + uint64_t(length) + stored;
    return text;
}

// Types 1-3: the answer button pressed; any answer past the question's answers is ignored.
int32_t answerbuttons(TriviaPlayer&, uint32_t released, int32_t answers)
{
    // With several buttons released together the lowest answer wins. With three answers, the
    // fourth button gives 0, which the caller takes as no answer yet.
    for (int32_t i = 0; i < TRIVIA_MAXANSWERS; i++)
        if (released & TRIVIA_ANSWERBUTTONS[i])
            return i < answers ? i + 1 : 0;
    return 0;
}

// Type 5: a highlight moved down and up through the answers, wrapping, and a confirm.
int32_t highlightmove(TriviaPlayer& player, uint32_t released, int32_t answers)
{
    if (answers <= 0)
        return 0;
    // Confirm is tested before the moves, so a release of both answers with the highlight as it
    // stood.
    if (released & TRIVIA_CONFIRM)
        return player.highlight + 1;
    if (released & TRIVIA_DOWN) {
        player.highlight = (player.highlight + 1) % answers;
        SND_playeffect(EFFECT_MOVE, EFFECT_VOLUME, PAN_CENTRE);
        // The player's number comes from his place in trivia.player, so the reference must be to
        // an element of that array and not to a copy.
        TRIVIASCREEN_highlight(int32_t(&player - trivia.player), player.highlight);
    } else if (released & TRIVIA_UP) {
        // Adding answers before the subtraction keeps the value from going negative: with 3
        // answers, up from 0 gives (0 + 3 - 1) % 3 = 2.
        player.highlight = (player.highlight + answers - 1) % answers;
        SND_playeffect(EFFECT_MOVE, EFFECT_VOLUME, PAN_CENTRE);
        TRIVIASCREEN_highlight(int32_t(&player - trivia.player), player.highlight);
    }
    return 0;
}

// Every other type: the first answer button among the released ones.
int32_t firstbutton(TriviaPlayer& player, uint32_t released, int32_t answers)
{
    return answerbuttons(player, released, answers);
}

int32_t neveranswers(TriviaPlayer&, uint32_t, int32_t) { return 0; }

// Question 33 is word 1, mask 0x40000000. n must stay below TRIVIA_ASKEDBITS, the 7 words' 224
// bits.
bool isasked(int32_t n) { return (trivia.asked[n / 32] & (0x80000000u >> (n % 32))) != 0; }
void setasked(int32_t n) { trivia.asked[n / 32] |= 0x80000000u >> (n % 32); }

// Step 1 and 2 of a choice: the players of the active controllers, their routines and profiles.
bool gatherplayers()
{
    const uint8_t* list = triviaservices.controllers ? triviaservices.controllers() : nullptr;
    trivia.players = 0;
    bool profiles = false;
    for (int i = 0; list && list[i] != CTRLLIST_END && trivia.players < TRIVIA_MAXPLAYERS; i++) {
        TriviaPlayer& p = trivia.player[trivia.players++];
        // A player's match tally survives the rebuild if the same controller still has the same
        // place in the list; otherwise it starts again from 0.
        int32_t matchcount = p.controller == list[i] ? p.matchcount : 0;
        p = TriviaPlayer{list[i], TRIVIA_NOPROFILE, nullptr, 0, 0, false, 0, matchcount};
        // Without a type service the type counts as 0, which gives the default button routine.
        p.input = TRIVIA_inputfor(triviaservices.type ? triviaservices.type(list[i]) : 0);
        int32_t slot = triviaservices.findprofile ? triviaservices.findprofile(list[i]) : TRIVIA_NOPROFILE;
        if (slot >= 0 && slot < PROF_RECORDS && PROF_record(slot)) {
            p.profile = uint8_t(slot);
            PROF_getflagbits(trivia.asked, slot);
            profiles = true;
        }
    }
    return profiles;
}

void choose()
{
    bool profiles = gatherplayers();
    // The first choice of the program run goes through the unasked numbers in order when some
    // player has a profile. With 0 to 199 all asked and 200 not, it stops at 200, which
    // TRIVIA_loadquestion takes as none left.
    if (!firstchosen && profiles) {
        for (int32_t n = trivia.current; n < TRIVIA_ASKEDBITS; n++)
            if (!isasked(n)) {
                setasked(n);
                trivia.current = n;
                break;
            }
    } else {
        int32_t n;
        // Later choices, and a first one without profiles, are random and do not look at the asked
        // set. The number in current is drawn again, so after TRIVIA_init, which sets it to 0,
        // question 0 does not come up here.
        do
            n = int32_t(RAND_range(0, 200, RAND_HERE));
        while (n == trivia.current);
        trivia.current = n;
    }
    firstchosen = true;
}

// The current question read from "questions.dat"; one that can't be read switches trivia off.
void readcurrent()
{
    if (trivia.loaded)
        TRIVIA_freequestion(&trivia.question);
    trivia.loaded = false;
    uint16_t archive = ARC_open("questions.dat", TRIVIA_QUESTIONSTABLE);
    if (archive == ARC_NONE) {
        TRIVIA_disable();
        return;
    }
    const uint8_t* entry = static_cast<const uint8_t*>(ARC_getentry(archive, 0));
    uint32_t size = entry ? ARC_entrysize(archive, 0) : 0;
    trivia.loaded = TRIVIA_parse(entry, size, trivia.current, &trivia.question);
    // The archive can be closed now, because TRIVIA_parse copied the texts out of the entry.
    ARC_close(archive);
    if (!trivia.loaded)
        TRIVIA_disable();
}

}  // namespace

TriviaServices triviaservices = {defaultpresses, controllertype, defaultcontrollers, defaultprofile, defaultframe};

bool TRIVIA_parse(const uint8_t* entry, uint32_t size, int32_t number, TriviaQuestion* out)
{
    *out = TriviaQuestion{};
    if (!entry || number < 0 || number >= TRIVIA_QUESTIONS)
        return false;
    // The entry holds one 4-byte offset per question after its 9-byte header, counted from the end
    // of that offset word. For question 2 the word is at 9 + 8 = 17, and an offset of 100 puts the
    // record at 17 + 100 + 4 = 121.
    const uint64_t word = HEADERSIZE + 4 * uint64_t(number);
    int32_t offset;
    if (!read32(entry, size, word, &offset))
        return false;
    // Signed 64-bit arithmetic lets a negative offset be seen and refused below.
    int64_t record = int64_t(word) + offset + 4;
    if (record < int64_t(HEADERSIZE) || record > int64_t(size))
        return false;
    uint64_t at = uint64_t(record);
    int32_t strings, correct;
    if (!read32(entry, size, at, &strings) || !read32(entry, size, at + 4, &correct))
        return false;
    // N counts the question and the closing text too, so N = 4 means two answers and a right
    // answer of 1 or 2.
    if (strings < MINSTRINGS || strings > MAXSTRINGS || correct < 1 || correct > strings - 2)
        return false;
    at += 8;
    TriviaQuestion q{strings, correct, nullptr, {}, nullptr};
    // The texts must be read in this order, since each call moves at to the next one. The first
    // failure stops the rest.
    bool good = (q.question = readtext(entry, size, &at, 1)) != nullptr;
    for (int32_t i = 0; good && i < strings - 2; i++)
        good = (q.answers[i] = readtext(entry, size, &at, 0)) != nullptr;
    // The closing text is the record's last: its zero may be missing at the entry's very end.
    good = good && (q.closing = readtext(entry, size, &at, 0)) != nullptr;
    if (!good) {
        // The texts read before the failure are freed here; the pointers not reached are null,
        // which delete[] accepts.
        TRIVIA_freequestion(&q);
        return false;
    }
    *out = q;
    return true;
}

// Emptying the structure at the end lets it be freed a second time without harm.
void TRIVIA_freequestion(TriviaQuestion* question)
{
    delete[] question->question;
    for (char*& a : question->answers)
        delete[] a;
    delete[] question->closing;
    *question = TriviaQuestion{};
}

TriviaInput TRIVIA_inputfor(uint8_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
        return answerbuttons;
    case 5:
        return highlightmove;
    default:
        return firstbutton;
    }
}

void TRIVIA_init(uint16_t messageword)
{
    TRIVIA_free();
    trivia.messageword = messageword;
    std::memset(trivia.asked, 0, sizeof trivia.asked);
    trivia.current = 0;
    trivia.players = 0;
    // Controller -1 matches no entry of the controller list, so gatherplayers starts each tally of
    // the new match at 0.
    for (TriviaPlayer& p : trivia.player)
        p = TriviaPlayer{-1, TRIVIA_NOPROFILE, neveranswers, 0, 0, false, 0, 0};
    // Set before the question is loaded, because TRIVIA_loadquestion may switch trivia off again.
    trivia.enabled = true;
    TRIVIASCREEN_clear();
    TRIVIA_loadquestion();
}

void TRIVIA_loadquestion()
{
    choose();
    if (trivia.current >= TRIVIA_QUESTIONS) {
        TRIVIA_disable();
        return;
    }
    readcurrent();
}

void TRIVIA_answer()
{
    const int32_t answers = trivia.question.strings - 2;
    for (int32_t i = 0; i < trivia.players; i++) {
        TriviaPlayer& p = trivia.player[i];
        p.answer = 0;
        p.done = false;
        p.highlight = 0;
        // The buttons held now are the starting point; an answer counts when a button goes from
        // held to released. With 0x300000 held before and 0x100000 now, 0x200000 was released,
        // which is answer 2.
        p.lastbuttons = triviaservices.presses ? triviaservices.presses(p.controller) : 0;
    }
    int32_t ticks = 0;
    while (ticks < TRIVIA_WAITTICKS && !closing()) {
        // Stays true when every player is done, and also when there are none, so the loop then
        // ends without waiting.
        bool all = true;
        for (int32_t i = 0; i < trivia.players; i++) {
            TriviaPlayer& p = trivia.player[i];
            if (p.done)
                continue;
            uint32_t now = triviaservices.presses ? triviaservices.presses(p.controller) : 0;
            uint32_t released = p.lastbuttons & ~now;
            p.lastbuttons = now;
            int32_t answer = p.input ? p.input(p, released, answers) : 0;
            if (answer >= 1 && answer <= answers) {
                p.answer = answer;
                p.done = true;
                SND_playeffect(EFFECT_ANSWER, EFFECT_VOLUME, PAN_CENTRE);
                TRIVIASCREEN_answered(i);
            } else {
                all = false;
            }
        }
        if (all)
            break;
        if (triviaservices.frame)
            triviaservices.frame();
        // At least one tick is counted per round, so the wait runs out even if the frame service
        // leaves frameticks at 0.
        ticks += frameticks > 0 ? frameticks : 1;
    }
}

void TRIVIA_score()
{
    for (int32_t i = 0; i < trivia.players; i++) {
        TriviaPlayer& p = trivia.player[i];
        // Relies on TRIVIA_answer having run for this question, since done and answer come from
        // there.
        if (!p.done || p.answer != trivia.question.correct)
            continue;
        if (p.profile != TRIVIA_NOPROFILE) {
            if (UserProfile* record = PROF_record(p.profile)) {
                uint8_t& count = record->bytes[PROFO_COUNT];
                // The count is one byte and stops at 255 instead of wrapping to 0.
                if (count < 255)
                    count++;
            }
            PROF_setflagbit(p.profile, trivia.current);
        } else {
            p.matchcount++;
        }
    }
}

bool TRIVIA_wait()
{
    // The controllers are merged, so a button held on two of them counts as released when the
    // second lets go.
    uint32_t last = 0;
    for (int32_t i = 0; i < trivia.players; i++)
        last |= triviaservices.presses ? triviaservices.presses(trivia.player[i].controller) : 0;
    int32_t ticks = 0;
    while (ticks < TRIVIA_WAITTICKS && !closing()) {
        if (triviaservices.frame)
            triviaservices.frame();
        ticks += frameticks > 0 ? frameticks : 1;
        uint32_t now = 0;
        for (int32_t i = 0; i < trivia.players; i++)
            now |= triviaservices.presses ? triviaservices.presses(trivia.player[i].controller) : 0;
        uint32_t released = last & ~now;
        last = now;
        // last is updated during the guard time too, so a release in that time is used up and does
        // not end the wait later.
        if (ticks > TRIVIA_WAITGUARD && (released & (TRIVIA_CONFIRM | TRIVIA_BACK))) {
            SND_playeffect(EFFECT_ANSWER, EFFECT_VOLUME, PAN_CENTRE);
            return true;
        }
    }
    return false;
}

void TRIVIA_run(int32_t kind)
{
    if (!trivia.enabled || (kind != 1 && kind != 2))
        return;
    // The texts are freed at each new period: the same question is read again.
    if (!trivia.loaded)
        readcurrent();
    if (!trivia.loaded)
        return;
    TRIVIASCREEN_begin(MESSAGE_TRIVIA);
    // The picture's frame: one draw on the lockstep stream, whose result is always 0.
    int32_t picture = int32_t(RAND_range(0, 0, RAND_HERE));
    if (kind == 1) {
        TRIVIASCREEN_question(trivia, picture, false);
        TRIVIA_wait();
    } else {
        TRIVIASCREEN_question(trivia, picture, true);
        TRIVIA_answer();
        // Scoring comes before the answer screen, so the tallies shown there already include this
        // question.
        TRIVIA_score();
        TRIVIASCREEN_answer(trivia);
        TRIVIA_wait();
    }
    TRIVIASCREEN_end(trivia.messageword);
}

// Drops the texts and the panel but keeps the question number and the players, so TRIVIA_run can
// go on with the same question.
void TRIVIA_free()
{
    if (trivia.loaded)
        TRIVIA_freequestion(&trivia.question);
    trivia.loaded = false;
    TRIVIASCREEN_clear();
}

void TRIVIA_disable() { trivia.enabled = false; }
bool TRIVIA_isenabled() { return trivia.enabled; }
TriviaState& TRIVIA_state() { return trivia; }
bool& TRIVIA_firstchosen() { return firstchosen; }
