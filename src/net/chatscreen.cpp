/*
 * Keeps the chat history as fixed-size lines, newest first, wraps it into rows for the chat box,
 * and runs the handshake that settles a shared choice. addchatline stores a line and raises the
 * unread flag; fillchatbox walks the history from the oldest line and hands each to chatwrap,
 * which measures in the chat font unless given another measure. A wait runs through
 * CHAT_waitbegin, repeated netchatstep calls and CHAT_waitend, with its state in the caller's
 * ChatWait.
 */
#include "net/chatscreen.h"

#include "net/net.h"
#include "render/textslots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

char history[CHAT_LINES][CHAT_LINESIZE];
bool historyused;
uint8_t newline;
ChatHook hook;
uint8_t mode = CHATMODE_UNSET;
int32_t chatfont = -1;
constexpr int32_t WRAPMAX = 256;  // the longest text wrapped; a history line is 99 characters

int32_t fontwidth(const char* text) { return chatfont >= 0 ? textwidth(chatfont, text) : 0; }

void usehistory() {
    if (historyused) return;
    clearchathistory();
}

// Width of n characters of text.
int32_t measuren(ChatMeasure measure, const char* text, int32_t n) {
    // The measure takes NUL-terminated text, so the part is copied out and closed first.
    char part[WRAPMAX];
    n = std::clamp(n, 0, int32_t(sizeof part) - 1);
    std::memcpy(part, text, size_t(n));
    part[n] = 0;
    return measure(part);
}

}  // namespace

void clearchathistory() {
    std::memset(history, 0, sizeof history);
    historyused = true;
}

void addchatline(const char* name, const char* text) {
    usehistory();
    if (!text) text = "";
    if (std::strcmp(text, " ") == 0) return;
    // Copying starts at the old end so that no line is overwritten before it has moved; in a full
    // history the oldest falls out. A stored line holds at least " : ", so an empty first byte
    // marks an unused slot.
    for (int line = CHAT_LINES - 2; line >= 0; line--)
        if (history[line][0]) std::memcpy(history[line + 1], history[line], CHAT_LINESIZE);
    char upper[CHAT_LINESIZE];
    std::snprintf(upper, sizeof upper, "%s", name ? name : "");
    for (char* c = upper; *c; c++)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    // "NAME : text"; a longer line from the peer is cut to the line's 99 characters.
    char* line = history[0];
    size_t at = 0;
    for (const char* part : {static_cast<const char*>(upper), " : ", text}) {
        // at never passes 99, so the subtraction cannot wrap and a byte is left for the NUL.
        const size_t n = std::min(std::strlen(part), size_t(CHAT_LINESIZE - 1) - at);
        std::memcpy(line + at, part, n);
        at += n;
    }
    line[at] = 0;
    newline = 1;
}

const char* chathistoryline(int n) {
    usehistory();
    return n >= 0 && n < CHAT_LINES ? history[n] : "";
}

uint8_t chatunread() { return newline; }

void CHAT_setfont(int32_t slot) { chatfont = slot; }

int32_t chatwrap(const char* text, int32_t width, char* out, int32_t size, ChatMeasure measure) {
    if (!measure) measure = fontwidth;
    int32_t at = 0, rows = 0;
    // Appends one row of n characters; false when the output is full.
    auto putrow = [&](const char* row, int32_t n) {
        if (at + n + 1 > size) return false;
        std::memcpy(out + at, row, size_t(n));
        out[at + n] = 0;
        at += n + 1;
        rows++;
        return true;
    };
    char line[WRAPMAX];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    // Words: runs between blanks.
    const char* p = line;
    char row[sizeof line];
    int32_t rowlength = 0;
    while (true) {
        while (*p == ' ') p++;
        if (!*p) break;
        int32_t wordlength = int32_t(std::strcspn(p, " "));
        // A word wider than the box is broken: the longest start that fits forms a row of its own.
        while (wordlength > 1 && measuren(measure, p, wordlength) > width) {
            // The search stops at one character even if that is wider than the box, so each pass
            // uses up text and the loop ends.
            int32_t fit = wordlength - 1;
            while (fit > 1 && measuren(measure, p, fit) > width) fit--;
            if (rowlength > 0) {
                if (!putrow(row, rowlength)) return rows;
                rowlength = 0;
            }
            if (!putrow(p, fit)) return rows;
            p += fit;
            wordlength -= fit;
        }
        if (rowlength == 0) {
            std::memcpy(row, p, size_t(wordlength));
            rowlength = wordlength;
        } else {
            row[rowlength] = 0;
            const int32_t rowwidth = measure(row);
            // 4 is added for the joining blank and the sum must stay below the width: at width 100
            // with a 60-wide row, a 35-wide word joins (99) and a 36-wide one starts a new row
            // (100).
            if (rowwidth + 4 + measuren(measure, p, wordlength) < width) {
                row[rowlength++] = ' ';
                std::memcpy(row + rowlength, p, size_t(wordlength));
                rowlength += wordlength;
            } else {
                if (!putrow(row, rowlength)) return rows;
                std::memcpy(row, p, size_t(wordlength));
                rowlength = wordlength;
            }
        }
        p += wordlength;
    }
    if (rowlength > 0) putrow(row, rowlength);
    return rows;
}

int32_t fillchatbox(char* box, int32_t width, ChatMeasure measure) {
    usehistory();
    int32_t at = 0, rows = 0;
    // One byte stays for the closing empty text.
    for (int line = CHAT_LINES - 1; line >= 0; line--) {
        if (!history[line][0]) continue;
        const int32_t made = chatwrap(history[line], width, box + at, CHAT_BOXSIZE - 1 - at, measure);
        // chatwrap returns rows, not bytes, so the write position is found by stepping over each
        // row and its NUL.
        for (int32_t r = 0; r < made; r++) at += int32_t(std::strlen(box + at)) + 1;
        rows += made;
    }
    if (rows == 0) {
        // Three bytes: the blank, its NUL, and the literal's own NUL as the closing empty text.
        std::memcpy(box, " \0", 3);
        return 1;
    }
    box[at] = 0;
    return rows;
}

uint8_t chatagreed(const char* merged, int32_t size) {
    uint8_t agreed = CHAT_NOCHOICE;
    const int32_t length = merged && size > 0 ? int32_t(strnlen(merged, size_t(size))) : 0;
    // Byte 0 is not looked at: "2 3 1" gives 1, the smaller of '3' at byte 2 and '1' at byte 4.
    for (int32_t i = 2; i < length; i += 2) {
        const char c = merged[i];
        if (c >= '0' && c <= '9') agreed = std::min(agreed, uint8_t(c - '0'));
    }
    return agreed;
}

ChatHook setchathook(ChatHook newhook) {
    const ChatHook previous = hook;
    hook = newhook;
    return previous;
}

ChatHook chathook() { return hook; }

uint32_t netchatflag() { return mode == CHATMODE_ONEPAD ? 0x10000000u : 0x20000000u; }
uint8_t chatmode() { return mode; }
void setchatmode(uint8_t newmode) { mode = newmode; }

// Ids start at 21, as a lower one would make the shift negative. Id 22 gives 1 << 1 = 2 in form 1
// and 3 << 2 = 12 otherwise.
uint32_t chatpadrequest(int form, int id) {
    return form == 1 ? 1u << (id - 21) : 3u << (2 * id - 42);
}

void CHAT_clearunread() { newline = 0; }

void CHAT_waitbegin(ChatWait* wait, int32_t choice, void (*callback)(int32_t)) {
    *wait = ChatWait{};
    wait->own = uint8_t(std::clamp(choice, 0, 9));
    wait->choice[0] = char('0' + wait->own);
    wait->callback = callback;
    wait->state = CHATWAIT_WAITING;
    NET_syncbegin(0, wait->choice);
}

// After a first back the handshake is still polled, but a merged answer then finishes the wait
// with no choice. A wait without a callback is not polled, and a finished one answers 0.
int32_t netchatstep(ChatWait* wait, int16_t code) {
    if (code == 20) {
        if (wait->state == CHATWAIT_WITHDRAWN) {
            NET_disconnect();
        } else if (wait->state == CHATWAIT_WAITING) {
            wait->state = CHATWAIT_WITHDRAWN;
            NET_syncrelease();
        }
    }
    if (wait->state != CHATWAIT_FINISHED && wait->callback) {
        const int32_t got = NET_syncwait(wait->choice, CHAT_CHOICESIZE);
        // 0 means no answer yet, a negative result a failed handshake, a positive one a merged
        // answer.
        if (got != 0) {
            uint8_t agreed = CHAT_NOCHOICE;
            if (got < 0) agreed = wait->own;
            else if (wait->state == CHATWAIT_WAITING) agreed = chatagreed(wait->choice, CHAT_CHOICESIZE);
            wait->choice[0] = agreed == CHAT_NOCHOICE ? char(CHAT_NOCHOICE) : char('0' + agreed);
            wait->state = CHATWAIT_FINISHED;
            return 1;
        }
    }
    return wait->state == CHATWAIT_WITHDRAWN ? 1 : 0;
}

int32_t CHAT_waitagreed(const ChatWait* wait) {
    const uint8_t c = uint8_t(wait->choice[0]);
    return wait->state == CHATWAIT_FINISHED && c >= '0' && c <= '9' ? c - '0' : -1;
}

void CHAT_waitend(ChatWait* wait) {
    const int32_t agreed = CHAT_waitagreed(wait);
    if (wait->callback && agreed >= 0) wait->callback(agreed);
    // Cleared so that a second call cannot run the callback again.
    wait->callback = nullptr;
}
