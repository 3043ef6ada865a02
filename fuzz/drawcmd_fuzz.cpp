// Arbitrary bytes as draw commands: each record is a type byte, four flag bytes, a key (2), a depth
// (2, signed), a payload length byte and that many payload bytes. Every command is allocated from
// the arena, its payload copied in (cut to the type's size) and queued into a view's table from a
// layer callback; a record whose flags have bit 31 set is drawn at once from layer 0 instead. The
// table is then drawn through the render queue, with drawing on.
#include "engine/memory.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/views.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const uint8_t* input;
size_t inputsize;
ViewRec* view;

void queuerecords(bool immediate) {
    size_t at = 0;
    while (at + 10 <= inputsize) {
        const uint8_t* record = input + at;
        uint32_t flags;
        uint16_t key;
        int16_t depth;
        std::memcpy(&flags, record + 1, 4);
        std::memcpy(&key, record + 5, 2);
        std::memcpy(&depth, record + 7, 2);
        size_t length = record[9];
        at += 10;
        if (length > inputsize - at) length = inputsize - at;
        const uint8_t* payload = input + at;
        at += length;
        if (bool(flags & 0x80000000u) != immediate) continue;
        DrawCmd* command = alloccommand(view->table, record[0]);
        if (isrefusedcommand(command)) continue;
        size_t room = drawcmdsize[command->type] - sizeof(DrawCmd);
        std::memcpy(reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd), payload, length < room ? length : room);
        command->flags = flags & 0x7FFFFFFFu;
        command->key = key;
        addcommand(view->table, command, depth);
    }
}

void bucketcallback(ObjRecord*) { queuerecords(false); }
void immediatecallback(ObjRecord*) { queuerecords(true); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    startrender(3);
    setrendermode(640, 480, 16);
    initviews();
    view = createview(4, 11);
    setviewport(view, 640, 480);
    // The match's layer modes.
    setlistentry(view->table, 29, 0xE0, 1);
    setlistentry(view->table, 24, 0x81, 5);
    setlistentry(view->table, 23, 0x89, 4);
    setlistentry(view->table, 22, 0x101, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    input = data;
    inputsize = size;
    resetcommandarena();
    resetdrawpool();
    emptylayers(view->table);
    setviewclip(view);
    adddraw(view->table, bucketcallback, nullptr, 10);
    adddraw(view->table, bucketcallback, nullptr, 22);
    adddraw(view->table, immediatecallback, nullptr, 0);
    drawordertable(view->table);
    fliprender();
    return 0;
}
