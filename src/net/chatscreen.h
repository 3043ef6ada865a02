// The chat screen and the waiting dialog: the history of the last 30 chat lines, the chat box the
// screen shows them in (word-wrapped in the chat font), the screen for one pad or a pad pair, and the
// waiting dialog at which both machines agree on a choice (resume, quit, restart) before going on.
#pragma once
#include <cstdint>

constexpr int CHAT_LINES = 30;
constexpr int CHAT_LINESIZE = 100;
constexpr int CHAT_BOXSIZE = 3000;
constexpr int CHAT_TYPEDMAX = 79;
constexpr int CHAT_CHOICESIZE = 32;
constexpr uint8_t CHAT_NOCHOICE = 0xFF;
constexpr const char* CHAT_CHARACTERS = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,>;:()?!'\"-/+=*";
enum : uint8_t { CHATMODE_PAIR = 0, CHATMODE_ONEPAD = 1, CHATMODE_WAIT = 2, CHATMODE_UNSET = 3 };
enum : uint8_t { CHATWAIT_WAITING = 0, CHATWAIT_WITHDRAWN = 1, CHATWAIT_FINISHED = 2 };

// The history: line 0 the newest, empty lines "".
void addchatline(const char* name, const char* text);
const char* chathistoryline(int n);
// Empties the history (the first use does it too).
void clearchathistory();
uint8_t chatunread();
void CHAT_clearunread();

// Width of a text in pixels; the chat font's by default.
using ChatMeasure = int32_t (*)(const char* text);
// Text slot the chat box is measured in (-1: none, so every text measures 0).
void CHAT_setfont(int32_t slot);
// Word-wraps text into rows: NUL-terminated rows written one after the other into out (size
// bytes); returns the rows made. Nothing is written past size.
int32_t chatwrap(const char* text, int32_t width, char* out, int32_t size, ChatMeasure measure = nullptr);
// The history from the oldest line into the box (CHAT_BOXSIZE bytes): the rows, closed by an empty
// text; one blank row when there are none. Returns the rows.
int32_t fillchatbox(char* box, int32_t width, ChatMeasure measure = nullptr);
// The digit both machines agree on from the merged waiting text (the smallest digit at bytes 2, 4,
// 6 ... up to the text's end, others skipped); CHAT_NOCHOICE when none.
uint8_t chatagreed(const char* merged, int32_t size);

using ChatHook = void (*)(const char* text);
ChatHook setchathook(ChatHook hook);
ChatHook chathook();
// 0x10000000 (one pad) when the chat screen was last in its one-pad form, else 0x20000000 (a pair).
uint32_t netchatflag();
uint8_t chatmode();
void setchatmode(uint8_t mode);
// The pad kinds a pad-choice item requests: form 1 single pads, form 0 pairs.
uint32_t chatpadrequest(int form, int id);

// The waiting dialog's agreement: the own choice goes out with a sync handshake and both machines
// take the smallest choice of the merged answer, or the own one when the handshake fails.
struct ChatWait {
    uint8_t state;                 // CHATWAIT_*
    uint8_t own;                   // 0..9
    char choice[CHAT_CHOICESIZE];  // the own digit, then the merged answer, then the agreed digit
    void (*callback)(int32_t choice);
};
void CHAT_waitbegin(ChatWait* wait, int32_t choice, void (*callback)(int32_t));
// The waiting dialog's step for an event code: back (20) withdraws first and disconnects the second
// time; then the handshake is polled. Answers 1 when it took the event (the dialog is then finished
// when state is CHATWAIT_FINISHED), 0 otherwise.
int32_t netchatstep(ChatWait* wait, int16_t code);
// The agreed digit's value, -1 for none.
int32_t CHAT_waitagreed(const ChatWait* wait);
// Calls the callback with the agreed digit when there is one (the dialog's exit).
void CHAT_waitend(ChatWait* wait);
