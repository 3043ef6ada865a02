// Arbitrary bytes as entry 0 of "questions.dat" (copied into a block of their exact size): every
// question number is read. A question is read whole or not at all; a read one has 2-4 terminated
// answers, the right one among them, and texts no longer than the entry.
#include "presentation/trivia.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<uint8_t[]> entry(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(entry.get(), data, size);
    for (int32_t n = -1; n <= TRIVIA_QUESTIONS; n++) {
        TriviaQuestion q;
        bool read = TRIVIA_parse(entry.get(), uint32_t(size), n, &q);
        if (!read) {
            if (q.question || q.closing || q.answers[0])
                __builtin_trap();
            continue;
        }
        if (n < 0 || n >= TRIVIA_QUESTIONS || q.strings < 4 || q.strings > 6 || q.correct < 1 ||
            q.correct > q.strings - 2 || !q.question || !q.closing)
            __builtin_trap();
        for (int32_t i = 0; i < TRIVIA_MAXANSWERS; i++)
            if ((q.answers[i] != nullptr) != (i < q.strings - 2) || (q.answers[i] && std::strlen(q.answers[i]) > size))
                __builtin_trap();
        if (std::strlen(q.question) > size || std::strlen(q.closing) > size)
            __builtin_trap();
        TRIVIA_freequestion(&q);
    }
    return 0;
}
