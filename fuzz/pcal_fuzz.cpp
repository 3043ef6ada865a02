// Arbitrary 'pcal' message streams into the play-calling screen's session input over the builder's
// first offence and defence books ("playbook.dat"). The input is records of a control byte and up
// to 18 message bytes: the low 5 bits of the control byte give the record's length, bit 7 runs one
// screen step after it. The first byte picks the users (bit 0 the offence, bit 1 the defence) and
// bit 2 a kickoff.
#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "league/players.h"
#include "presentation/pcalmsg.h"
#include "presentation/playcalling.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef TOLVAR_PLAYBOOKS
#define TOLVAR_PLAYBOOKS "playbook.dat"
#endif

namespace {

std::vector<uint8_t> entry(const std::vector<uint8_t>& file, uint32_t n) {
    if (file.size() < 12 * (size_t(n) + 1)) return {};
    ArchiveEntry e = ARC_tableentry(file.data(), n);
    if (!ARC_checkentry(e, file.size())) return {};
    std::vector<uint8_t> data(e.size);
    if (ARC_ispacked(e)) {
        if (!ARC_unpackmemory(data.data(), e.size, file.data() + e.offset, e.packedsize & 0x7FFFFFFF)) return {};
    } else if (e.size) {
        std::copy_n(file.data() + e.offset, e.size, data.data());
    }
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t>* books = nullptr;
    if (!books) {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 1);
        RAND_init(8);
        std::ifstream in(TOLVAR_PLAYBOOKS, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        books = new std::vector<uint8_t>[2];
        books[0] = entry(file, PLAYBK_OFFENCEBASE);
        books[1] = entry(file, PLAYBK_DEFENCEBASE);
        lockstep.session = []() { return true; };
    }
    if (size == 0) return 0;
    // Fresh copies: a pick may write the team records, never the books.
    std::vector<uint8_t> offence = books[0], defence = books[1];
    PLAYBK_setbuffer(offence.empty() ? nullptr : offence.data(), uint32_t(offence.size()), 0, false, 0);
    PLAYBK_setbuffer(defence.empty() ? nullptr : defence.data(), uint32_t(defence.size()), 1, false, 0);
    gamestate.down = (data[0] & 4) ? DOWN_KICKOFF : 1;
    gamestate.secondsleft = 300;
    offenceside = 1;
    defenceside = 0;
    int n = 0;
    if (data[0] & 1) {
        ctrlside[0] = 1;
        ctrlactive[n++] = 0;
    }
    if (data[0] & 2) {
        ctrlside[1] = 0;
        ctrlactive[n++] = 1;
    }
    ctrlactive[n] = CTRLLIST_END;
    PlayFlags = ((data[0] & 1) ? PLAYFLAG_USEROFFENCE : 0) | ((data[0] & 2) ? PLAYFLAG_USERDEFENCE : 0);
    PCALL_init(nullptr, ARC_NONE);
    pcallscreen = 1;
    for (int i = 0; i < 4 && pcallscreen != 3; ++i) PCALL_handler(2);
    size_t at = 1;
    while (at < size) {
        uint8_t control = data[at++];
        size_t length = control & 0x1F;
        if (length > PCALMSG_SIZE) length = PCALMSG_SIZE;
        if (length > size - at) length = size - at;
        PCALLMSG_receive(data + at, uint32_t(length));
        at += length;
        if (control & 0x80) PCALL_handler(2);
    }
    for (int i = 0; i < 8 && pcallscreen != 0; ++i) PCALL_handler(2);
    PCALL_shutdown();
    PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
    return 0;
}
