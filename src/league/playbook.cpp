// Team playbooks, the playbook cursor and play diagrams.
#include "league/playbook.h"

#include "league/assigncodes.h"

#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/memory.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

// Keeps two playbooks in memory and hands out pointers into them, so callers read slots, plays,
// names and the menu tree in place. Opening allocates the buffers, a load fills one in the
// background, and the first read goes through ready(), which waits for the load, checks the
// offsets and offers the book to the profiles. The cursor walks the tree in three levels and the
// diagram code paints a play's spots and symbols into a 4-bit picture. All of it shares the one
// `state` object. The services here are optional callbacks, each tested for null before it is
// called.
PlaybookServices playbookservices = {};

namespace {

// `buffersize` is the room and `size` the bytes in use; the offset checks work against `size`. The
// record holds plain pointers, so clearing it frees nothing: the buffer must be freed or handed
// back first.
struct BookRecord {
    uint8_t* buffer;
    int32_t entry;                // -1 = none
    PlaybookTreeBlock tree;       // replacement tree; base null = the book's own
    // Zero means a load is still running. Opening and handing in a buffer set it to 1, so that
    // nothing waits for a load that was not started. It is read through atomic_ref because the
    // load finishes outside the caller's control.
    uint32_t completion;          // set by the file worker when the load ends
    uint32_t buffersize;
    uint32_t size;                // bytes of the book in the buffer (the entry's size)
    uint8_t team;
    uint8_t fixed;                // 1 once the book was checked and handed to the profiles
    bool hasbook;                 // a load was started or a buffer handed in
    bool checked;                 // the offsets were checked
    bool valid;                   // and all lay inside the book
    bool owned;                   // the buffer is ours (MEM_alloc)
    // The four custom arrays are borrowed pointers that stand in for the last PLAYBK_CUSTOM plays
    // and names of the book; a null entry leaves the book's own in force.
    uint8_t* customheader[PLAYBK_CUSTOM];
    const uint8_t* customdata[PLAYBK_CUSTOM];
    const char* customname[PLAYBK_CUSTOM];
    uint32_t customsize[PLAYBK_CUSTOM];   // bytes of each custom header
};

// The bytes belong to the archive layer, so `entry` is kept to release them later. A sheet that
// fails its check keeps its base for that release but gives out no glyphs.
struct Sheet {
    uint8_t* base;
    uint32_t size;
    uint32_t entry;
    bool valid;
};

struct PlaybookState {
    BookRecord books[2];
    uint16_t archive;
    uint32_t scriptentry;
    const uint8_t* scripts;
    uint32_t scriptsize;
    Sheet sheets[PLAYBK_SHEETS];
    int currentsheet;
    uint8_t open;
    uint8_t prepared[2];
    uint32_t preparedcount[2];
    // Two blocks per prepared play: play k has its header at 2k and its name at 2k + 1. They are
    // listed here as well as in the book record because a new load clears the record's pointers,
    // while the memory must still be freed at closing.
    void* preparedblocks[2][2 * PLAYBK_CUSTOM];
    // Indexed by receiver position, it gives the glyph index in row 0 of the current sheet.
    uint8_t symbolmap[5];
    bool routes;
    int16_t yoffset;
    // 16.16 fixed point: 0x10000 draws at full height, 0x8000 would halve it.
    int32_t yscale;
    // One set for the plain and one for the mirrored diagram, two bytes per player with the mark
    // in the first: 0 none, 1 highlighted, 2 receiver.
    uint8_t marks[2][22];
    uint8_t shapes[2][11];
};

PlaybookState state = {{}, ARC_NONE, 0, nullptr, 0, {}, 0, 0, {}, {}, {}, {0, 1, 2, 3, 4}, true, 0, 0x10000, {}, {}};

constexpr uint16_t BUILTINAUDIBLE[2][3] = {{7, 0, 7}, {5, 0, 5}};
constexpr const char* BADNAME = "BAD NAME";

// Little-endian and read byte by byte, so an offset in a book needs no alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// len bytes at off lie inside a block of size bytes.
bool inside(uint32_t size, uint64_t off, uint64_t len) { return off <= size && len <= size - off; }

// ---- checking a book's offsets ----

struct Check {
    const uint8_t* base;
    uint32_t size;
    const char* what;  // "BOOK 0 (ENTRY 61)", "SHEET 1"
    bool ok;
};

// Reports the first failure of a block only, since `ok` is cleared after it. It returns false in
// every case, so a checker can report and fail in one statement.
bool refuse(Check& check, const char* field, uint32_t index, uint64_t off) {
    if (check.ok)
        format_message("PLAYBK_ready - %s: %s %u AT OFFSET %llu IS OUTSIDE THE %u-BYTE BLOCK; NOT USED.\n", check.what,
                       field, index, static_cast<unsigned long long>(off), check.size);
    check.ok = false;
    return false;
}

// A table at off: a count (16 or 32 bits) then 2 bytes (16-bit counts only), then count entries of
// stride bytes. The count, or -1 when the table does not fit.
int64_t table(Check& check, const char* field, uint32_t off, bool wide, uint32_t stride) {
    if (!inside(check.size, off, 4)) {
        refuse(check, field, 0, off);
        return -1;
    }
    uint32_t count = wide ? get32(check.base + off) : get16(check.base + off);
    // The product is taken in 64 bits. A count of 0x40000000 with a stride of 4 would wrap to 0 in
    // 32 bits and pass as an empty table.
    if (!inside(check.size, uint64_t{off} + 4, uint64_t{count} * stride)) {
        refuse(check, field, count, off);
        return -1;
    }
    // The 64-bit result keeps every 32-bit count apart from the -1 that means failure.
    return count;
}

// One player's script of 4-byte commands from off; the offset just past it, or 0 when it runs out
// of the block.
uint32_t scriptend(const Check& check, uint32_t off) {
    for (;;) {
        // This test also ends the loop: the offset rises by 4 each round, so a script without an
        // end mark runs into the block's end and gives 0.
        if (!inside(check.size, off, 4)) return 0;
        uint8_t code = check.base[off];
        off += 4;
        if (code & 0x80) return off;
    }
}

// One player's packed script from off (a code byte and its parameter bytes per command, at most 8
// commands of known codes); the offset just past it, or 0 when it is bad or runs out of the block.
uint32_t packedscriptend(const Check& check, uint32_t off) {
    for (int n = 0; n < ASSIGN_MAXSCRIPT; ++n) {
        if (!inside(check.size, off, 1)) return 0;
        uint8_t code = check.base[off] & 0x7F;
        // The code is compared with ASSIGN_CODES before it indexes the parameter table; the length
        // then covers the code byte and its parameters.
        if (code >= ASSIGN_CODES || !inside(check.size, off, 1u + ASSIGN_codeinfo[code].params)) return 0;
        bool last = check.base[off] & ASSIGN_LASTCMD;
        off += 1 + ASSIGN_codeinfo[code].params;
        if (last) return off;
    }
    return 0;
}

// The eleven scripts follow one another without a table, so the end of one is the start of the
// next, and a bad script ends the check because the later ones cannot be found.
bool checkheader(Check& check, uint32_t index, uint32_t off) {
    if (!inside(check.size, off, PLAYHDR_SCRIPTS)) return refuse(check, "PLAY HEADER", index, off);
    bool packed = get16(check.base + off + PLAYHDR_WORD) & PLAYW_PACKED;
    uint32_t at = off + PLAYHDR_SCRIPTS;
    for (int player = 0; player < 11; ++player)
        if (!(at = packed ? packedscriptend(check, at) : scriptend(check, at)))
            return refuse(check, packed ? "PACKED PLAY" : "PLAY SCRIPTS", index, off);
    return true;
}

// Play data is one symbol byte for each of eleven players, then the mark byte. With the mark's top
// bit set a receiver list starts at byte 12; otherwise the mark byte itself starts the list. The
// checks follow the same path as drawdiagram, so a change of layout must be made in both.
bool checkdata(Check& check, uint32_t index, uint32_t off) {
    if (!inside(check.size, off, PLAYDATA_MARK + 1)) return refuse(check, "PLAY DATA", index, off);
    const uint8_t* data = check.base + off;
    uint8_t mark = data[PLAYDATA_MARK];
    // The mirrored diagram has no single-colour case: it reads 0x90 as a highlight with a receiver list
    // from byte 12, so that list must lie inside the book as well.
    if (mark == PLAYDATA_SINGLE && !inside(check.size, off, 15)) return refuse(check, "PLAY DATA", index, off);
    uint32_t start = (mark & 0x80) ? 12 : 11;
    if (!inside(check.size, uint64_t{off} + start, 1)) return refuse(check, "PLAY DATA", index, off);
    // A zero here means no receivers, and the mask behind it is not read, so it need not lie
    // inside the block.
    if (!data[start]) return true;
    if (!inside(check.size, uint64_t{off} + start, 2)) return refuse(check, "PLAY DATA", index, off);
    // Each set bit of the low five has a 2-byte entry behind the mask: a mask of 0x13 has three
    // bits set and needs 6 more bytes.
    uint32_t receivers = static_cast<uint32_t>(std::popcount(static_cast<unsigned>(data[start + 1] & 0x1F)));
    return inside(check.size, uint64_t{off} + start + 2, 2 * receivers) || refuse(check, "PLAY DATA", index, off);
}

// A tree has a 16-bit node count, the option table's offset at byte 4 and the node offsets from
// byte 8. These offsets count from the start of the block, not of the tree, which is why the same
// check serves the book's own tree and a replacement tree at offset 0.
bool checktree(Check& check, uint32_t off) {
    if (!inside(check.size, off, 8)) return refuse(check, "TREE", 0, off);
    uint32_t nodes = get16(check.base + off);
    if (!inside(check.size, uint64_t{off} + 8, uint64_t{nodes} * 4)) return refuse(check, "TREE NODES", nodes, off);
    uint32_t options = get32(check.base + off + 4);
    if (!inside(check.size, options, 4 + PLAYBK_OPTIONS * 4)) return refuse(check, "OPTION TABLE", 0, options);
    for (uint32_t i = 0; i < nodes; ++i) {
        uint32_t node = get32(check.base + off + 8 + 4 * i);
        if (table(check, "TREE NODE", node, false, 4) < 0) return false;
    }
    return true;
}

// The 28 bytes are seven words; words 1 to 6 give the offsets of the tree, slots, plays,
// formations, names and default calls. The readers below add these offsets without testing them
// again, so a field they start to use needs its check here.
bool checkbook(Check& check) {
    if (!inside(check.size, 0, 28)) return refuse(check, "HEADER", 0, 0);
    const uint8_t* base = check.base;
    if (!checktree(check, get32(base + 4))) return false;

    uint32_t slots = get32(base + 8);
    int64_t count = table(check, "SLOT TABLE", slots, false, PLAYSLOT_SIZE);
    if (count < 0) return false;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t spots = get32(base + slots + 4 + i * PLAYSLOT_SIZE + SLOT_SPOTS);
        // An offset of 0 means the slot has no diagram and passes; PLAYBK_slotdata answers null
        // for it. Play headers, play data and names use 0 in the same way.
        if (spots && !inside(check.size, spots, PLAYSPOTS_SIZE))
            return refuse(check, "SLOT DIAGRAM", static_cast<uint32_t>(i), spots);
    }

    uint32_t plays = get32(base + 12);
    count = table(check, "PLAY TABLE", plays, true, 8);
    if (count < 0) return false;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t header = get32(base + plays + 4 + 8 * i), data = get32(base + plays + 8 + 8 * i);
        if (header && !checkheader(check, static_cast<uint32_t>(i), header)) return false;
        if (data && !checkdata(check, static_cast<uint32_t>(i), data)) return false;
    }

    uint32_t formations = get32(base + 16);
    count = table(check, "FORMATION LIST", formations, false, 4);
    if (count < 0) return false;
    for (int64_t i = 0; i < count; ++i)
        if (table(check, "FORMATION", get32(base + formations + 4 + 4 * i), false, 4) < 0) return false;

    uint32_t names = get32(base + 20);
    count = table(check, "NAME TABLE", names, true, 4);
    if (count < 0) return false;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t name = get32(base + names + 4 + 4 * i);
        // The terminating zero must lie inside the block too, because PLAYBK_name hands the text
        // out as a C string.
        if (name && (name >= check.size || !std::memchr(base + name, 0, check.size - name)))
            return refuse(check, "NAME", static_cast<uint32_t>(i), name);
    }

    return table(check, "DEFAULT CALLS", get32(base + 24), true, 4) >= 0;
}

bool checksheet(Check& check) {
    if (!inside(check.size, 0, 4 + 4 * SHEET_ROWS)) return refuse(check, "SHEET HEADER", 0, 0);
    for (int row = 0; row < SHEET_ROWS; ++row) {
        uint32_t off = get32(check.base + 4 + 4 * row);
        int64_t count = table(check, "SHEET ROW", off, true, 4);
        if (count < 0) return false;
        for (int64_t i = 0; i < count; ++i) {
            uint32_t glyph = get32(check.base + off + 4 + 4 * i);
            if (!inside(check.size, glyph, 4)) return refuse(check, "GLYPH", static_cast<uint32_t>(i), glyph);
            // Byte 2 is the glyph's width and byte 3 its height, with each row rounded up to whole
            // bytes. A glyph 10 wide and 12 high takes 2 * 12 = 24 bytes after its 4-byte head.
            uint32_t bytes = check.base[glyph + 3] * ((check.base[glyph + 2] + 7u) / 8);
            if (!inside(check.size, uint64_t{glyph} + 4, bytes)) return refuse(check, "GLYPH", static_cast<uint32_t>(i), glyph);
        }
    }
    return true;
}

// ---- making a book ready ----

BookRecord* record(int n) { return (n == 0 || n == 1) ? &state.books[n] : nullptr; }

// The gate to a book's contents: the readers call it first and treat null as no book. After the
// first success it costs a few tests. It may block while a load runs.
BookRecord* ready(int n) {
    BookRecord* r = record(n);
    if (!r || !r->hasbook || !r->buffer) return nullptr;
    std::atomic_ref<uint32_t> completion(r->completion);
    if (completion.load() == 0) {
        // Waits for the archive work to end, then looks again. If the mark is still zero the load
        // did not finish, and clearing `hasbook` makes later calls return at once and lets
        // loadbook try the same entry again.
        ARC_waitidle(0);
        if (completion.load() == 0) {
            format_message("PLAYBK_ready - BOOK %d (ENTRY %d) WAS NEVER LOADED.\n", n, r->entry);
            r->hasbook = false;
            return nullptr;
        }
    }
    if (!r->checked) {
        char what[48];
        std::snprintf(what, sizeof what, "BOOK %d (ENTRY %d)", n, r->entry);
        Check check = {r->buffer, r->size, what, true};
        r->valid = checkbook(check);
        if (r->valid && r->tree.base) {
            std::snprintf(what, sizeof what, "BOOK %d REPLACEMENT TREE", n);
            Check treecheck = {r->tree.base, r->tree.size, what, true};
            // A bad replacement tree is dropped and the book's own tree is used; the book itself
            // stays valid.
            if (!checktree(treecheck, 0)) r->tree = {};
        }
        r->checked = true;
    }
    if (!r->valid) return nullptr;
    if (!r->fixed) {
        // Set before the callback runs, so that a callback reading this book comes back through
        // ready() without being called a second time.
        r->fixed = 1;
        if (playbookservices.applytobook && !(playbookservices.infrontend && playbookservices.infrontend()))
            playbookservices.applytobook(r->team, n == 0, n);
    }
    return r;
}

// Word i of the book's header: 1 tree, 2 slots, 3 plays, 4 formations, 5 names, 6 default calls.
// The caller must hold a record that ready() returned.
uint32_t word(const BookRecord* r, int i) { return get32(r->buffer + 4 * i); }

// Clears pointers without freeing: prepared blocks are freed through state.preparedblocks, and
// others belong to whoever set them.
void forgetcustom(BookRecord& r) {
    for (int k = 0; k < PLAYBK_CUSTOM; ++k) {
        r.customheader[k] = nullptr;
        r.customdata[k] = nullptr;
        r.customname[k] = nullptr;
        r.customsize[k] = 0;
    }
}

// Detaches a book's entry from the archive layer, which otherwise keeps pointing at our buffer.
void releasebookentry(BookRecord& r) {
    // A buffer handed in by a caller has entry -1, so there is nothing to release for it.
    if (r.entry >= 0 && state.archive != ARC_NONE) ARC_releaseentry(state.archive, static_cast<uint32_t>(r.entry));
}

// Must run before the buffer is freed, replaced or loaded again, since a running load still writes
// into it.
void waitload(BookRecord& r) {
    if (r.hasbook && std::atomic_ref<uint32_t>(r.completion).load() == 0) ARC_waitidle(0);
}

// True means that a new load was started. False covers both a refusal and the case where the same
// entry for the same team is already there, so it does not by itself mean failure.
bool loadbook(int n, int32_t entry, const PlaybookTreeBlock* tree, uint8_t team) {
    BookRecord& r = state.books[n];
    if (!state.open || !r.buffer) return false;
    waitload(r);
    if (r.hasbook && r.entry == entry && r.team == team) return false;
    uint32_t entries = ARC_entrycount(state.archive);
    // An entry outside the archive gets size 0 and so falls into the refusal below, before
    // anything of the present book is touched.
    uint32_t size = (entry >= 0 && static_cast<uint32_t>(entry) < entries)
                        ? ARC_entrysize(state.archive, static_cast<uint32_t>(entry)) : 0;
    if (size == 0 || size > r.buffersize) {
        format_message("PLAYBK_loadbook%d - ENTRY %d (%u BYTES) DOES NOT FIT THE %u-BYTE BUFFER; NOT LOADED.\n", n,
                       entry, size, r.buffersize);
        return false;
    }
    // Has to come before `r.entry` changes, because it releases the entry named there.
    releasebookentry(r);
    // Cleared before the load starts; a nonzero value left from the previous book would make
    // ready() read a half-filled buffer.
    std::atomic_ref<uint32_t>(r.completion).store(0);
    r.entry = entry;
    // The block is copied but its base pointer is not followed, so the tree's memory must stay
    // alive as long as the book uses it.
    r.tree = tree ? *tree : PlaybookTreeBlock{};
    r.team = team;
    r.size = size;
    r.fixed = 0;
    r.checked = false;
    r.valid = false;
    r.hasbook = true;
    forgetcustom(r);
    ARC_setcompletion(ARCDONE_INCREMENT, &r.completion);
    ARC_loadasync(state.archive, static_cast<uint32_t>(entry), r.buffer);
    return true;
}

// The caller chooses the first sheet; the other two come from fixed entries. A missing or bad
// sheet does not stop the opening, it only draws nothing.
void loadsheets(uint32_t first) {
    const uint32_t entries[PLAYBK_SHEETS] = {first, PLAYBK_SHEETENTRY + 1, PLAYBK_SHEETENTRY + 2};
    for (int k = 0; k < PLAYBK_SHEETS; ++k) {
        Sheet& sheet = state.sheets[k];
        sheet = {static_cast<uint8_t*>(ARC_getentry(state.archive, entries[k])), 0, entries[k], false};
        if (!sheet.base) continue;
        sheet.size = ARC_entrysize(state.archive, entries[k]);
        char what[16];
        std::snprintf(what, sizeof what, "SHEET %d", k);
        Check check = {sheet.base, sheet.size, what, true};
        sheet.valid = checksheet(check);
    }
    state.currentsheet = 0;
}

// Uses state.archive, which PLAYBK_close leaves set, so the sheets can still be released after the
// books are closed.
void releasesheets() {
    for (Sheet& sheet : state.sheets) {
        if (sheet.base && state.archive != ARC_NONE) ARC_releaseentry(state.archive, sheet.entry);
        sheet = {};
    }
}

bool openbooks(uint32_t size0, uint32_t size1, uint16_t archive, uint32_t scriptentry, bool sheets, uint32_t sheet) {
    if (state.open) PLAYBK_closeall();
    const uint32_t sizes[2] = {size0, size1};
    for (int n = 0; n < 2; ++n) {
        BookRecord& r = state.books[n];
        r = {};
        r.entry = -1;
        r.buffersize = sizes[n];
        r.buffer = static_cast<uint8_t*>(MEM_alloc(0, sizes[n]));
        r.owned = true;
        // No load is running yet, so nothing may wait for one; `hasbook` is still false and keeps
        // ready() answering null until a load or a buffer arrives.
        r.completion = 1;
    }
    state.archive = archive;
    state.scriptentry = scriptentry;
    state.scripts = static_cast<const uint8_t*>(ARC_getentry(archive, scriptentry));
    state.scriptsize = state.scripts ? ARC_entrysize(archive, scriptentry) : 0;
    if (playbookservices.setscripts) playbookservices.setscripts(state.scripts, state.scriptsize);
    if (sheets) loadsheets(sheet);
    state.open = 1;
    state.prepared[0] = state.prepared[1] = 0;
    state.preparedcount[0] = state.preparedcount[1] = 0;
    state.routes = true;
    // False when either buffer could not be allocated. The state is open even then, so
    // PLAYBK_close is still needed; loadbook refuses a book without a buffer.
    return state.books[0].buffer && state.books[1].buffer;
}

// Takes a record that ready() returned. The slot table is a 4-byte head with the count, then
// records of PLAYSLOT_SIZE bytes.
uint8_t* slotat(const BookRecord* r, uint32_t i) {
    uint32_t table = word(r, 2);
    if (i >= get16(r->buffer + table)) return nullptr;
    return r->buffer + table + 4 + i * PLAYSLOT_SIZE;
}

// Goes from play to header to name index to text; a miss at any step ends in the placeholder name,
// so the result is not null.
const char* playname(int n, uint32_t index) {
    const uint8_t* header = PLAYBK_playhdr(n, index);
    return PLAYBK_safename(header ? PLAYBK_name(n, get16(header + PLAYHDR_NAME)) : nullptr);
}

}  // namespace

// ---- opening and loading ----

bool PLAYBK_open(uint32_t size0, uint32_t size1, uint16_t archive, uint32_t scriptentry, uint32_t sheetentry) {
    return openbooks(size0, size1, archive, scriptentry, true, sheetentry);
}

// Loads no sheets. Those left by PLAYBK_close stay in place, whereas a state that is still open is
// closed completely first and its sheets go with it. The last argument is ignored.
bool PLAYBK_open1(uint32_t size0, uint32_t size1, uint16_t archive, uint32_t scriptentry, uint32_t) {
    return openbooks(size0, size1, archive, scriptentry, false, 0);
}

// Leaves the diagram sheets loaded; PLAYBK_closeall releases them as well.
void PLAYBK_close() {
    for (int n = 0; n < 2; ++n) {
        BookRecord& r = state.books[n];
        // The order matters: wait for the load, detach the archive entry, then free the buffer, so
        // that neither the loader nor the archive layer is left with freed memory.
        waitload(r);
        releasebookentry(r);
        if (r.buffer && r.owned) MEM_free(0, r.buffer);
        // Two blocks for each prepared play, freed from this list because the record may have lost
        // its pointers to them.
        for (uint32_t k = 0; k < 2 * state.preparedcount[n]; ++k) MEM_free(0, state.preparedblocks[n][k]);
        state.preparedcount[n] = 0;
        r = {};
        r.entry = -1;
    }
    if (state.scripts && state.archive != ARC_NONE) ARC_releaseentry(state.archive, state.scriptentry);
    state.scripts = nullptr;
    state.scriptsize = 0;
    if (playbookservices.setscripts) playbookservices.setscripts(nullptr, 0);
    state.open = 0;
    state.prepared[0] = state.prepared[1] = 0;
}

void PLAYBK_closeall() {
    PLAYBK_close();
    releasesheets();
}

uint8_t PLAYBK_state() { return state.open; }

bool PLAYBK_loadbook0(int32_t entry, const PlaybookTreeBlock* tree, uint8_t team) { return loadbook(0, entry, tree, team); }
bool PLAYBK_loadbook1(int32_t entry, const PlaybookTreeBlock* tree, uint8_t team) { return loadbook(1, entry, tree, team); }

// Puts a caller's buffer in place of the book. The caller keeps ownership, as closing does not
// free it, and it must hold a complete book of `size` bytes. The old buffer is returned for the
// caller to free, unless `freeold` asks otherwise, in which case the result is null. The record
// keeps its team.
uint8_t* PLAYBK_setbuffer(uint8_t* buffer, uint32_t size, int n, bool freeold, uint8_t fixed) {
    BookRecord* r = record(n);
    if (!r) return nullptr;
    waitload(*r);
    releasebookentry(*r);
    uint8_t* old = r->buffer;
    if (freeold && old) {
        // A buffer that came from a caller is only forgotten here, not freed.
        if (r->owned) MEM_free(0, old);
        old = nullptr;
    }
    r->buffer = buffer;
    r->buffersize = size;
    r->size = size;
    r->entry = -1;
    r->owned = false;
    r->tree = {};
    r->completion = 1;
    // A nonzero value from the caller keeps ready() from handing this book to the profiles.
    r->fixed = fixed;
    r->checked = false;
    r->valid = false;
    r->hasbook = buffer != nullptr;
    forgetcustom(*r);
    return old;
}

// Gives the team of the book, not a yes or no. Zero is also the answer for a bad book number, so
// it proves nothing about a load.
uint8_t PLAYBK_loaded(int n) {
    BookRecord* r = record(n);
    return r ? r->team : 0;
}

uint8_t* PLAYBK_book(int n) {
    BookRecord* r = ready(n);
    return r ? r->buffer : nullptr;
}

uint8_t* PLAYBK_header(int n) { return PLAYBK_book(n); }

uint32_t PLAYBK_booksize(int n) {
    BookRecord* r = ready(n);
    return r ? r->size : 0;
}

// The pointer holds until the books are closed; the size is written even when there are no
// scripts, as 0.
const uint8_t* PLAYBK_scripts(uint32_t* size) {
    if (size) *size = state.scriptsize;
    return state.scripts;
}

// ---- reading a book ----

uint32_t PLAYBK_slotcount(int n) {
    BookRecord* r = ready(n);
    return r ? get16(r->buffer + word(r, 2)) : 0;
}

uint8_t* PLAYBK_slot(int n, uint32_t i) {
    BookRecord* r = ready(n);
    return r ? slotat(r, i) : nullptr;
}

uint8_t* PLAYBK_slotpersonnel(int n, uint32_t i) {
    uint8_t* slot = PLAYBK_slot(n, i);
    return slot ? slot + SLOT_PERSONNEL : nullptr;
}

const uint8_t* PLAYBK_slotdata(int n, uint32_t i) {
    BookRecord* r = ready(n);
    uint8_t* slot = r ? slotat(r, i) : nullptr;
    uint32_t spots = slot ? get32(slot + SLOT_SPOTS) : 0;
    return spots ? r->buffer + spots : nullptr;
}

uint8_t* PLAYBK_slotforteam(int team, uint32_t i) {
    // Buffer 0 holds the offence book of the team in possession. Without the match's answer the team
    // that book was loaded for is that team; a fixed guess would hand each team the other's book (the
    // defence would line up on the offence's spots).
    int possession = playbookservices.possession ? playbookservices.possession()
                     : state.books[0].hasbook   ? state.books[0].team
                                                : 0;
    // With team 1 in possession, team 1 reads buffer 0 and team 0 reads buffer 1.
    return PLAYBK_slot(team == possession ? 0 : 1, i);
}

const char* PLAYBK_formationname(int n, uint32_t i) {
    const uint8_t* slot = PLAYBK_slot(n, i);
    // The name index is a single byte of the slot, so a slot can name only the first 256 entries
    // of the name table.
    return PLAYBK_safename(slot ? PLAYBK_name(n, slot[SLOT_FORMATIONNAME]) : nullptr);
}

const char* PLAYBK_slotsetname(int n, uint32_t i) {
    const uint8_t* slot = PLAYBK_slot(n, i);
    return PLAYBK_safename(slot ? PLAYBK_name(n, slot[SLOT_SETNAME]) : nullptr);
}

bool PLAYBK_slotusable(int n, uint32_t i) {
    const uint8_t* slot = PLAYBK_slot(n, i);
    return slot && !(slot[SLOT_FLAGS] & SLOTF_NOFLIP);
}

uint32_t PLAYBK_playcount(int n) {
    BookRecord* r = ready(n);
    return r ? get32(r->buffer + word(r, 3)) : 0;
}

// The prepared custom entry that stands for play `index` of `count` (the last PLAYBK_CUSTOM plays), or
// -1 when the book's own play is read.
static int customslot(const BookRecord* r, uint32_t index, uint32_t count) {
    // Written as a sum so that the unsigned values cannot wrap below zero. If PLAYBK_CUSTOM were 4
    // and the book had 100 plays, plays 96 to 99 would give 0 to 3 and play 95 would give -1.
    if (count < PLAYBK_CUSTOM || index + PLAYBK_CUSTOM < count) return -1;
    uint32_t custom = index + PLAYBK_CUSTOM - count;
    return r->customheader[custom] ? static_cast<int>(custom) : -1;
}

uint8_t* PLAYBK_playhdr(int n, uint32_t index) {
    BookRecord* r = ready(n);
    if (!r) return nullptr;
    // Keeps the play number alone, so a play word that carries other bits still finds its play.
    index &= PLAYW_SLOT;
    uint32_t count = get32(r->buffer + word(r, 3));
    if (index >= count) return nullptr;
    if (int custom = customslot(r, index, count); custom >= 0) return r->customheader[custom];
    uint32_t header = get32(r->buffer + word(r, 3) + 4 + 8 * index);
    return header ? r->buffer + header : nullptr;
}

// For a play of the book this is the room from the header to the end of the book, an upper limit
// for a reader rather than the header's own length.
uint32_t PLAYBK_playhdrsize(int n, uint32_t index) {
    BookRecord* r = ready(n);
    if (!r) return 0;
    index &= PLAYW_SLOT;
    uint32_t count = get32(r->buffer + word(r, 3));
    if (index >= count) return 0;
    if (int custom = customslot(r, index, count); custom >= 0) return r->customsize[custom];
    uint32_t header = get32(r->buffer + word(r, 3) + 4 + 8 * index);
    return header && header < r->size ? r->size - header : 0;
}

const uint8_t* PLAYBK_playdata(int n, uint32_t index) {
    BookRecord* r = ready(n);
    if (!r) return nullptr;
    index &= PLAYW_SLOT;
    uint32_t count = get32(r->buffer + word(r, 3));
    if (index >= count) return nullptr;
    // Once a custom header is installed its data is used even when null, so a header is not paired
    // with the diagram of the play it replaced.
    if (int custom = customslot(r, index, count); custom >= 0) return r->customdata[custom];
    uint32_t data = get32(r->buffer + word(r, 3) + 8 + 8 * index);
    return data ? r->buffer + data : nullptr;
}

// Finds the first play whose header word names the slot, custom headers included. With no match it
// returns the play count, so the caller must compare the result with that count before using it.
uint32_t PLAYBK_findplay(int n, uint32_t slot) {
    uint32_t count = PLAYBK_playcount(n);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* header = PLAYBK_playhdr(n, i);
        if (header && (get16(header + PLAYHDR_WORD) & PLAYW_SLOT) == slot) return i;
    }
    return count;
}

uint32_t PLAYBK_formationcount(int n) {
    BookRecord* r = ready(n);
    return r ? get16(r->buffer + word(r, 4)) : 0;
}

const uint8_t* PLAYBK_formation(int n, uint32_t i) {
    BookRecord* r = ready(n);
    if (!r || i >= get16(r->buffer + word(r, 4))) return nullptr;
    return r->buffer + get32(r->buffer + word(r, 4) + 4 + 4 * i);
}

uint32_t PLAYBK_namecount(int n) {
    BookRecord* r = ready(n);
    return r ? get32(r->buffer + word(r, 5)) : 0;
}

const char* PLAYBK_name(int n, uint32_t i) {
    BookRecord* r = ready(n);
    if (!r) return nullptr;
    uint32_t count = get32(r->buffer + word(r, 5));
    if (i >= count) return nullptr;
    // The last PLAYBK_CUSTOM names are replaced one by one. With 200 names and a PLAYBK_CUSTOM of
    // 4, name 197 would be custom name 1; a null there falls through to the book's own text.
    if (i + PLAYBK_CUSTOM >= count && count >= PLAYBK_CUSTOM && r->customname[i + PLAYBK_CUSTOM - count])
        return r->customname[i + PLAYBK_CUSTOM - count];
    uint32_t name = get32(r->buffer + word(r, 5) + 4 + 4 * i);
    return name ? reinterpret_cast<const char*>(r->buffer + name) : nullptr;
}

// For a book changed in place: the next read checks its offsets again. It does not hand the book
// to the profiles a second time.
void PLAYBK_recheck(int n) {
    if (BookRecord* r = record(n)) r->checked = false;
}

// A replacement tree is a block of its own and starts at 0; the book's tree lies inside the book
// at header word 1. Without a book the base is null, which the tree readers accept.
PlaybookTree PLAYBK_info(int n) {
    BookRecord* r = ready(n);
    if (!r) return {};
    if (r->tree.base) return {r->tree.base, r->tree.size, 0};
    return {r->buffer, r->size, word(r, 1)};
}

bool PLAYBK_iscustom(int n) {
    PlaybookTree tree = PLAYBK_info(n);
    const uint8_t* node = PLAYBK_treenode(tree, 1);
    if (!node || get16(node) == 0) return false;
    // Looks at the last entry of node 1, whose second byte is a name index. With 3 entries that is
    // byte 4 + 4 * 2 + 1 = 13 of the node.
    const char* name = PLAYBK_name(n, node[4 + 4 * (get16(node) - 1) + 1]);
    return name && std::strcmp(name, "CUSTOM") == 0;
}

// Falls back to the built-in value when the books are closed, the book is not ready or its table
// is shorter than i; past the three built-in values the fallback is 0.
uint16_t PLAYBK_audible(int n, uint32_t i) {
    if (n != 0 && n != 1) return 0;
    uint16_t builtin = i < 3 ? BUILTINAUDIBLE[n][i] : 0;
    if (!state.open) return builtin;
    BookRecord* r = ready(n);
    if (!r) return builtin;
    const uint8_t* table = r->buffer + word(r, 6);
    return i < get32(table) ? get16(table + 4 + 4 * i) : builtin;
}

void PLAYBK_toteam(uint8_t* teamrecord, int n) {
    if (!teamrecord || (n != 0 && n != 1)) return;
    PlaybookTree tree = PLAYBK_info(n);
    // The two books share each 4-byte group of the team record: book 0 writes the upper half, book
    // 1 the lower. Option 3 of book 0 lands 4 * 3 + 2 = 14 bytes past each field's start.
    uint32_t half = n == 0 ? 2 : 0;
    for (uint32_t i = 0; i < PLAYBK_OPTIONS; ++i) {
        const uint8_t* option = PLAYBK_treeoption(tree, i);
        uint16_t value = option ? get16(option) : 0;
        // 0xFFFF is stored as 0, the same value as for a missing option.
        put16(teamrecord + TEAM_PLAYCALLRUN1 + 4 * i + half, value == 0xFFFF ? 0 : value);
        put16(teamrecord + TEAM_PLAYCALLRUN2 + 4 * i + half, option ? option[2] : 0);
    }
}

uint8_t PLAY_slotnibble(const uint8_t* slot, int player) {
    if (!slot || player < 0 || player > 10) return 0;
    // Two players share a byte, the even one in the high half: player 5 is the low half of byte 2.
    uint8_t byte = slot[SLOT_NIBBLES + player / 2];
    return (player & 1) ? byte & 0x0F : byte >> 4;
}

void PLAYBK_prepare(int n, uint32_t count) {
    if ((n != 0 && n != 1) || state.prepared[n]) return;
    // Set before the book is looked at, so it runs once per opening even when the book is not
    // ready; call it after the load was started.
    state.prepared[n] = 1;
    BookRecord* r = ready(n);
    if (!r) return;
    uint32_t names = PLAYBK_namecount(n);
    if (count > PLAYBK_CUSTOM) count = PLAYBK_CUSTOM;
    // A header with one idle command per player, so that the script readers find eleven scripts.
    constexpr uint32_t HEADERSIZE = PLAYHDR_SCRIPTS + 11 * 4;
    for (uint32_t k = 0; k < count; ++k) {
        auto* header = static_cast<uint8_t*>(MEM_alloc(0, HEADERSIZE));
        auto* name = static_cast<char*>(MEM_alloc(0, 20));
        // When memory runs out the odd block is freed and the loop ends; the plays finished before
        // it stay in use.
        if (!header || !name) {
            if (header) MEM_free(0, header);
            if (name) MEM_free(0, name);
            break;
        }
        std::memset(header, 0, HEADERSIZE);
        // Points the header at one of the last PLAYBK_CUSTOM names, which is where PLAYBK_name
        // puts the custom name k in its place.
        put16(header + PLAYHDR_NAME, static_cast<uint16_t>(names >= PLAYBK_CUSTOM ? names - PLAYBK_CUSTOM + k : 0));
        // 0x80 is code 0 with the end mark, a full script in one command. The cleared header word
        // leaves the packed bit off, so the 4-byte form is the right one.
        for (int player = 0; player < 11; ++player) header[PLAYHDR_SCRIPTS + 4 * player] = 0x80;
        std::snprintf(name, 20, "%s %d", "PLAY", static_cast<int>(k + 1));
        r->customheader[k] = header;
        r->customdata[k] = nullptr;
        r->customname[k] = name;
        r->customsize[k] = HEADERSIZE;
        state.preparedblocks[n][2 * k] = header;
        state.preparedblocks[n][2 * k + 1] = name;
        // Raised only after both blocks are listed, so closing frees exactly what was stored.
        state.preparedcount[n] = k + 1;
    }
}

// Stores the pointers as they are, so both blocks must outlive their use. A null header brings the
// book's own play back. It does not wait for a load, but starting a load clears these entries, so
// set them after loadbook. A replaced prepared block is still freed at closing.
void PLAYBK_setcustomplay(int n, uint32_t k, uint8_t* header, const uint8_t* data) {
    BookRecord* r = record(n);
    if (!r || k >= PLAYBK_CUSTOM) return;
    r->customheader[k] = header;
    r->customdata[k] = data;
    r->customsize[k] = header ? uint32_t{PLAYBK_COMPILEDSIZE} : 0;
}

void PLAYBK_setcustomname(int n, uint32_t k, const char* name) {
    BookRecord* r = record(n);
    if (r && k < PLAYBK_CUSTOM) r->customname[k] = name;
}

const char* PLAYBK_safename(const char* name) { return (name && *name) ? name : BADNAME; }

// ---- the tree ----

uint16_t PLAYBK_treenodecount(const PlaybookTree& tree) {
    return (tree.base && inside(tree.size, tree.offset, 8)) ? get16(tree.base + tree.offset) : 0;
}

uint8_t* PLAYBK_treenode(const PlaybookTree& tree, int32_t i) {
    if (i < 0 || i >= PLAYBK_treenodecount(tree) || !inside(tree.size, tree.offset + 8 + 4 * uint32_t(i), 4)) return nullptr;
    // checked when the book was made ready, and again here: a profile's order rewrites the tree in place
    uint32_t at = get32(tree.base + tree.offset + 8 + 4 * i);
    return inside(tree.size, at, 4) ? tree.base + at : nullptr;
}

const uint8_t* PLAYBK_treeoption(const PlaybookTree& tree, uint32_t i) {
    if (!tree.base || i >= PLAYBK_OPTIONS) return nullptr;
    // Does no bounds check of its own on the option table and relies on the tree having passed
    // checktree.
    return tree.base + get32(tree.base + tree.offset + 4) + 4 + 4 * i;
}

// ---- cursor ----

void PLAYBK_cursorinit(PlaybookCursor* cursor, int16_t root, int n) {
    *cursor = {};
    cursor->book = static_cast<int16_t>(n);
    cursor->side = static_cast<uint8_t>(n);
    cursor->node[0] = root;
    cursor->node[1] = cursor->node[2] = -1;
    // Runs from level 0 down, because each call looks up the node that the next level reads.
    for (int level = 0; level < 3; ++level) PLAYBK_cursorset(cursor, level, 0);
}

// The position is stored unchecked; PLAYBK_cursorcur answers null when it lies outside the node.
// Only the node of the next level is renewed, so after a move at level 0 set level 1 as well, or
// level 2 still shows the old branch.
void PLAYBK_cursorset(PlaybookCursor* cursor, int level, int16_t i) {
    if (level < 0 || level > 2) return;
    cursor->pos[level] = i;
    if (level < 2) {
        const uint8_t* entry = PLAYBK_cursorcur(cursor, level);
        cursor->node[level + 1] = entry ? static_cast<int16_t>(get16(entry + 2)) : -1;
    }
}

int16_t PLAYBK_cursorlevel(const PlaybookCursor* cursor, int level) {
    return (level >= 0 && level <= 2) ? cursor->pos[level] : -1;
}

uint8_t* PLAYBK_cursorrec(const PlaybookCursor* cursor, int level) {
    if (level < 0 || level > 2) return nullptr;
    // The node is looked up anew on each call, so the cursor holds numbers and not pointers and
    // survives a change of book or tree.
    return PLAYBK_treenode(PLAYBK_info(cursor->book), cursor->node[level]);
}

uint16_t PLAYBK_cursorcount(const PlaybookCursor* cursor, int level) {
    const uint8_t* node = PLAYBK_cursorrec(cursor, level);
    return node ? get16(node) : 0;
}

uint8_t* PLAYBK_cursorcur(const PlaybookCursor* cursor, int level) {
    if (level < 0 || level > 2) return nullptr;
    uint8_t* node = PLAYBK_cursorrec(cursor, level);
    int16_t pos = cursor->pos[level];
    if (!node || pos < 0 || pos >= get16(node)) return nullptr;
    // Entries are 4 bytes behind a 4-byte head, so position 2 is at byte 12. Byte 1 is a name or
    // slot index and bytes 2 and 3 are the next node or, at level 2, the play.
    return node + 4 + 4 * pos;
}

// The meaning depends on the level: the root node's number at 0, the slot index at 1, the play
// word at 2. Where there is no entry the result is -1.
int32_t PLAYBK_cursorget(const PlaybookCursor* cursor, int level) {
    if (level == 0) return cursor->node[0];
    const uint8_t* entry = PLAYBK_cursorcur(cursor, level);
    if (!entry) return -1;
    return level == 1 ? entry[1] : get16(entry + 2);
}

// Either pointer may be null. A missing entry gives 0xFFFF and 0xFF.
void PLAYBK_cursorpair(const PlaybookCursor* cursor, int level, uint16_t* w, uint8_t* b) {
    const uint8_t* entry = PLAYBK_cursorcur(cursor, level);
    if (w) *w = entry ? get16(entry + 2) : 0xFFFF;
    if (b) *b = entry ? entry[1] : 0xFF;
}

const char* PLAYBK_cursorname(const PlaybookCursor* cursor, int level) {
    const uint8_t* entry = PLAYBK_cursorcur(cursor, level);
    if (!entry) return PLAYBK_safename(nullptr);
    switch (level) {
    case 0: return PLAYBK_safename(PLAYBK_name(cursor->book, entry[1]));
    case 1: return PLAYBK_slotsetname(cursor->book, entry[1]);
    default: return playname(cursor->book, get16(entry + 2));
    }
}

const char* PLAYBK_entryname(const PlaybookCursor* cursor, int kind, uint32_t i) {
    switch (kind) {
    case 0: return PLAYBK_formationname(cursor->book, i);
    case 1: return PLAYBK_slotsetname(cursor->book, i);
    default: return playname(cursor->book, i);
    }
}

// ---- diagrams ----

namespace {

// Collected while the receiver list is read and drawn after the players, since the placement looks
// at pixels already painted.
struct ReceiverMark {
    int32_t x, y;
    const uint8_t* glyph;
};

// A glyph's set bits in the colour, through the renderer's glyph painter; mirrored flips it left to
// right. Clipped to the picture.
void drawglyph(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* glyph, int32_t x, int32_t y,
               uint8_t colour, bool mirrored) {
    if (!glyph || !playbookservices.setpen) return;
    auto paint = mirrored ? playbookservices.drawglyphmirror : playbookservices.drawglyph;
    if (!paint) return;
    // The pen is one below the colour, so colour 0, the shadow, wraps to 255.
    playbookservices.setpen(static_cast<uint8_t>(colour - 1));
    // The mirrored painter gets the glyph's right column: at x 10 with a width of 7 that is 16.
    paint(mirrored ? x + glyph[2] - 1 : x, y, picture->width, picture->height, pixels, glyph);
}

// How many of the glyph's set bits fall on drawn pixels at (x, y); 1000 where it may not go.
int32_t overlap(const DiagramPicture* picture, const uint8_t* pixels, const uint8_t* glyph, int32_t x, int32_t y) {
    int32_t w = glyph[2], h = glyph[3], bytes = (w + 7) / 8, rowbytes = (picture->width + 1) / 2;
    int64_t total = int64_t{rowbytes} * picture->height;
    int32_t count = 0;
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            if (!(glyph[4 + r * bytes + c / 8] & (0x80 >> (c % 8)))) continue;
            int32_t px = x + c, py = y + r;
            if (px < 0 || py < 0 || py >= picture->height - h / 2 || px / 2 > rowbytes) return 1000;
            // Two pixels share a byte, the even one in the high half. In a picture 100 wide, pixel
            // (5, 2) is in byte 2 * 50 + 2 = 102, low half.
            int64_t at = int64_t{py} * rowbytes + px / 2;
            if (at >= total) return 1000;
            uint8_t nibble = (px & 1) ? pixels[at] & 0x0F : pixels[at] >> 4;
            if (nibble) ++count;
        }
    return count;
}

// Places a receiver glyph at the first of nine spots around its anchor that covers nothing (else
// the one that covers least) and draws it there in colour 3.
void drawroute(const DiagramPicture* picture, uint8_t* pixels, ReceiverMark& mark, bool second) {
    if (!mark.glyph) return;
    int32_t w = mark.glyph[2], h = mark.glyph[3];
    // Offsets from the anchor to the glyph's top left. For an 8 by 8 glyph left is -10, right 4,
    // above -16 and below 8.
    const int32_t left = -w - 2, centre = -3, right = w - 4, above = -h - 8, middle = -4, below = h;
    const int32_t first[9][2] = {{centre, below}, {right, below},  {left, below},
                                 {left, middle},  {right, middle}, {centre, above},
                                 {left, above},   {right, above},  {centre, middle}};
    const int32_t other[9][2] = {{centre, below}, {left, below},   {right, below},
                                 {right, middle}, {left, middle},  {centre, above},
                                 {right, above},  {left, above},   {centre, middle}};
    // The two lists differ in swapping left and right, so a mirrored play prefers the mirrored
    // spots.
    const int32_t(*order)[2] = second ? other : first;
    // If all nine spots are refused with 1000, none is below `best` and the glyph goes to the
    // centre.
    int32_t best = 1000, dx = centre, dy = middle;
    for (int i = 0; i < 9; ++i) {
        int32_t count = overlap(picture, pixels, mark.glyph, mark.x + order[i][0], mark.y + order[i][1]);
        // Strictly less, so among equal spots the earlier one in the list wins.
        if (count < best) {
            best = count;
            dx = order[i][0];
            dy = order[i][1];
        }
        if (count == 0) break;
    }
    mark.x += dx;
    mark.y += dy;
    drawglyph(picture, pixels, mark.glyph, mark.x, mark.y, 3, false);
}

// A player's assignment symbol (a route line, a block, a rush mark): its first two bytes place its
// top left from the player's spot (signed). A mirrored play mirrors it about the player's 5-pixel
// shape, so a slant toward the middle stays one.
void drawassignment(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* glyph, int32_t x, int32_t y,
                    uint8_t colour, bool mirrored) {
    if (!glyph) return;
    int32_t dx = static_cast<int8_t>(glyph[0]), dy = static_cast<int8_t>(glyph[1]);
    // With an offset of 3 and a width of 10 the plain symbol covers x + 3 to x + 12. Mirrored it
    // starts at x + 5 - 3 - 10 = x - 8 and ends at x + 1, the same columns reflected about x + 2.
    drawglyph(picture, pixels, glyph, mirrored ? x + 5 - dx - glyph[2] : x + dx, y + dy, colour, mirrored);
}

// A player's spot in picture pixels. Pass 0 (the shadow, colour 0) sits one pixel lower than pass 1
// and two pixels off it sideways; receiver marks anchor at pass 1's column and pass 0's row.
int32_t spotx(const uint8_t* spot, bool mirrored, int pass) {
    // The factor is about 0.98. A spot at 50 gives 48, so pass 1 draws at 50 and the shadow at 52;
    // mirrored, 96 - 50 = 46 gives 45, so they are at 79 and 77.
    return mirrored ? (96 - spot[0]) * 0xFAE1 / 65536 + (pass ? 34 : 32) : spot[0] * 0xFAE1 / 65536 + (pass ? 2 : 4);
}
int32_t spoty(const uint8_t* spot, int pass) {
    // The low six bits are the position; the top two hold the player's colour and must be masked
    // off. The product is 64-bit so that a large scale cannot overflow it.
    return static_cast<int32_t>((int64_t{spot[1] & 0x3F} * state.yscale) / 65536) + state.yoffset + (pass ? 0 : 1);
}

void drawdiagram(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* spots, const uint8_t* data, int n,
                 bool mirrored) {
    uint8_t* marks = state.marks[mirrored];
    uint8_t* shapes = state.shapes[mirrored];
    // Cleared before the arguments are tested, so a call that draws nothing does not leave the
    // marks of the previous play.
    std::memset(marks, 0, 22);
    if (!picture || !pixels || !spots || spots[24] == 255) return;
    // Two bits per player, four players to a byte, from byte 24 backwards: player 5 is in bits 2
    // and 3 of byte 23.
    for (int k = 0; k < 11; ++k) shapes[k] = (spots[24 - k / 4] >> (2 * (k % 4))) & 3;

    int single = -1;
    ReceiverMark receivers[5];
    int receivercount = 0;
    if (data) {
        uint8_t mark = data[PLAYDATA_MARK];
        if (!mirrored && mark == PLAYDATA_SINGLE) {
            single = data[14] & 3;
        } else {
            int start = PLAYDATA_MARK;
            if (mark & 0x80) {
                // The low half of the mark names the highlighted player; values of 11 and up name
                // nobody and would write past the array.
                if ((mark & 0x0F) < 11) marks[2 * (mark & 0x0F)] = 1;
                start = 12;
            }
            if (data[start]) {
                static constexpr int SLOTS[2][5] = {{3, 0, 1, 2, 4}, {4, 2, 1, 0, 3}};
                uint8_t mask = data[start + 1];
                const uint8_t* entry = data + start + 2;
                // `taken` counts bit positions, clear bits included, while `entry` moves only on
                // set bits. With mask 0x11 the first entry uses map position 3 and the second
                // position 4; mirrored it is 4 and 3.
                for (int bit = 4, taken = 0; bit >= 0; --bit, ++taken) {
                    if (!(mask & (1 << bit))) continue;
                    int player = entry[1] >> 4;
                    // Moved on before the player is tested, so a skipped player does not put the
                    // following pairs out of step.
                    entry += 2;
                    if (player == 7 || player > 10) continue;
                    // Marked even with the routes switched off, so receivers keep their colour and
                    // only the route glyphs are left out.
                    marks[2 * player] = 2;
                    if (!state.routes) continue;
                    const uint8_t* spot = spots + 2 * player;
                    receivers[receivercount++] = {spotx(spot, mirrored, 1), spoty(spot, 0),
                                                  PLAYDIAG_routesymbol(state.symbolmap[SLOTS[mirrored][taken]])};
                }
            }
        }
    }

    // Selects the sheet rows. Book 0 has side 1 and uses row 6 for assignments, 5 for shapes and 2
    // for a highlighted player; book 1 uses rows 4, 3 and 1.
    int side = n ^ 1;
    // All shadows are painted before any colour, so one player's shadow cannot cover a neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 11; ++k) {
            const uint8_t* spot = spots + 2 * k;
            int32_t x = spotx(spot, mirrored, pass), y = spoty(spot, pass);
            uint8_t colour = 0;
            if (pass) {
                // A highlight or receiver mark comes before the single colour of the play, and
                // that before the player's own colour of 1 to 4.
                if (marks[2 * k] == 1 || marks[2 * k] == 2) colour = 3;
                else if (single >= 0) colour = static_cast<uint8_t>(single + 1);
                else colour = static_cast<uint8_t>((spot[1] >> 6) + 1);
            }
            if (data && data[k] != 255) drawassignment(picture, pixels, PLAYDIAG_symbol(2 * side + 4, data[k]), x, y, colour, mirrored);
            int row = marks[2 * k] == 1 ? side + 1 : 2 * side + 3;
            drawglyph(picture, pixels, PLAYDIAG_symbol(row, shapes[k]), x, y, colour, mirrored);
        }
    }
    for (int i = 0; i < receivercount; ++i) drawroute(picture, pixels, receivers[i], mirrored);
}

}  // namespace

void PLAYDIAG_draw(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* spots, const uint8_t* data, int n) {
    drawdiagram(picture, pixels, spots, data, n, false);
}

void PLAYDIAG_drawalt(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* spots, const uint8_t* data,
                      int n) {
    drawdiagram(picture, pixels, spots, data, n, true);
}

// Offset and scale stay in force for both kinds of diagram until set again; opening the books
// resets the routes switch but not these.
void PLAYDIAG_setoffset(int16_t y) { state.yoffset = y; }
void PLAYDIAG_setscale(int32_t scale) { state.yscale = scale; }
void PLAYDIAG_setroutes(bool on) { state.routes = on; }
bool PLAYDIAG_routeson() { return state.routes; }

const uint8_t* PLAYDIAG_symbol(int row, uint32_t i) {
    const Sheet& sheet = state.sheets[state.currentsheet];
    if (!sheet.valid || row < 0 || row >= SHEET_ROWS) return nullptr;
    const uint8_t* rowdata = sheet.base + get32(sheet.base + 4 + 4 * row);
    uint32_t count = get32(rowdata);
    if (count == 0) return nullptr;
    // An index past the row falls back to its first glyph: in a row of 4, index 9 gives glyph 0.
    // An empty row gives null.
    if (i >= count) i = 0;
    return sheet.base + get32(rowdata + 4 + 4 * i);
}

void PLAYDIAG_setsheet(int k) {
    if (k >= 0 && k < PLAYBK_SHEETS) state.currentsheet = k;
}

int PLAYDIAG_currentsheet() { return state.currentsheet; }

// Also switches the current sheet to suit the controller of the side in possession. As drawdiagram
// calls it while collecting receivers, the players painted afterwards come from that sheet too.
const uint8_t* PLAYDIAG_routesymbol(uint32_t slot) {
    int32_t controller = playbookservices.possessioncontroller ? playbookservices.possessioncontroller() : -1;
    if (controller < 0 || controllertype(controller) != CTRL_PAD || controllerisremote(controller)) {
        state.currentsheet = 0;
    } else {
        switch (controllersubtype(controller)) {
        case 0: state.currentsheet = 1; break;
        case 1: state.currentsheet = 2; break;
        case 2: state.currentsheet = 0; break;
        // Other pad subtypes keep the sheet chosen before.
        default: break;
        }
    }
    return PLAYDIAG_symbol(0, slot);
}

void PLAYBK_setaudiblekind(uint32_t slot, uint8_t value) {
    // Values above 10 lose 10, so 13 and 3 select the same glyph, while 10 stays 10.
    if (slot < 5) state.symbolmap[slot] = value > 10 ? static_cast<uint8_t>(value - 10) : value;
}

// Points at the 22 bytes of the latest drawing of that variant; the next one overwrites them.
const uint8_t* PLAYDIAG_marks(int variant) { return state.marks[variant ? 1 : 0]; }

void UI_setbar(void* bar, int32_t value, int32_t width) {
    if (!bar) return;
    if (!(playbookservices.hasdrawlist && playbookservices.hasdrawlist(bar)) && playbookservices.owndrawlist)
        playbookservices.owndrawlist(bar);
    // The bar is moved by the part that is missing: 99 moves it by 0 and 0 by the full width. With
    // a width of 198, a value of 66 gives 33 * 198 / 99 = 66.
    if (playbookservices.shiftcommands) playbookservices.shiftcommands(bar, (99 - value) * width / 99, 0, 4);
}
