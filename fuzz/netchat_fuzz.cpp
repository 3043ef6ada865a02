// Arbitrary chat traffic and merged waiting texts: the input is split at NUL bytes; each piece is a
// chat message "name\ttext" added to the history as the session adds it (a piece without a tab is a
// merged waiting text for the digit rule). After each piece the box is filled at a width taken from
// the piece's first byte, with a fixed-width measure. The box never overflows, a history line stays
// within its 100 bytes, and the agreed digit is 0-9 or none.
#include "net/chatscreen.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int32_t measure(const char* text) {
    int32_t width = 0;
    for (const char* c = text; *c; c++) width += 4 + (uint8_t(*c) & 7);
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearchathistory();
    std::vector<char> box(CHAT_BOXSIZE + 8, '#');
    size_t at = 0;
    while (at < size) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        const size_t length = end ? size_t(end - (data + at)) : size - at;
        const std::string piece(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
        if (const size_t tab = piece.find('\t'); tab != std::string::npos) {
            addchatline(piece.substr(0, tab).c_str(), piece.c_str() + tab + 1);
        } else {
            const uint8_t agreed = chatagreed(piece.c_str(), CHAT_CHOICESIZE);
            if (agreed != CHAT_NOCHOICE && agreed > 9) std::abort();
        }
        for (int line = 0; line < CHAT_LINES; line++)
            if (strnlen(chathistoryline(line), CHAT_LINESIZE) >= size_t(CHAT_LINESIZE)) std::abort();
        const int32_t width = piece.empty() ? 200 : 1 + uint8_t(piece[0]) * 2;
        const int32_t rows = fillchatbox(box.data(), width, measure);
        if (rows < 1) std::abort();
        for (size_t i = CHAT_BOXSIZE; i < box.size(); i++)
            if (box[i] != '#') std::abort();
    }
    return 0;
}
