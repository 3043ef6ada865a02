/*
 * Keeps a linked list of connection entries and moves it to and from a fixed-size block in the
 * settings save. Each entry packs its texts one after another, NUL-ended, in one byte area closed
 * by an empty text, so a text is found by walking past those before it. The list is loaded on
 * first use and cached; edits change the cached nodes and reach the save when the list is built
 * into a block and written. Closing frees the cache without saving. The rest formats list rows and
 * device names, and copies a chosen entry into a connection link.
 */
#include "net/addressbook.h"

#include "engine/savestore.h"
#include "net/connectscreen.h"
#include "net/net.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BLOCKTAG = "ADDR";
constexpr int DEVICENAMEMAX = 20, DEVICEWRAPSPAN = 9;

AddressList book;
bool bookloaded;

// Puts the texts area in order: every text ends within the 124 bytes and an empty text closes them.
// A text without its NUL is cut at the area's end; one ending on the last byte loses its last
// character to make room for the closing NUL.
void closetexts(char* t) {
    // With 124 bytes, an unended text gets NULs at 122 and 123, and the loop goes round again to
    // find the first of them. A text whose NUL sits at 123 is shortened to end at 122, leaving 123
    // as the closing empty text.
    int pos = 0;
    while (pos < ADDR_TEXTBYTES && t[pos]) {
        const void* nul = std::memchr(t + pos, 0, size_t(ADDR_TEXTBYTES - pos));
        if (!nul) {
            if (pos <= ADDR_TEXTBYTES - 2) t[ADDR_TEXTBYTES - 2] = 0;
            t[ADDR_TEXTBYTES - 1] = 0;
            continue;
        }
        const int end = int(static_cast<const char*>(nul) - t);
        if (end + 1 >= ADDR_TEXTBYTES) {
            t[end - 1] = 0;  // end > pos: the text is not empty
            return;
        }
        pos = end + 1;
    }
}

// The index just past the closing empty text.
int usedbytes(const char* t) {
    // For the bytes "AB", NUL, "C", NUL, NUL, pos goes 0, 3, 5 and the result is 6, the closing
    // NUL included.
    int pos = 0;
    while (pos < ADDR_TEXTBYTES && t[pos]) pos += int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos))) + 1;
    return std::min(pos + 1, ADDR_TEXTBYTES);
}

uint16_t getcount(const AddressEntry& e) { return e.count; }
// A negative delta wraps in unsigned arithmetic and the cut to 16 bits gives the right result: 10
// with -3 becomes 7.
void addcount(AddressEntry& e, int delta) { e.count = uint16_t(uint32_t(e.count) + uint32_t(delta)); }

}  // namespace

int ADDR_count(const AddressList list) {
    int n = 0;
    for (const AddressNode* node = list; node; node = node->next) n++;
    return n;
}

AddressNode* ADDR_nth(AddressList list, int index) {
    if (index < 0) return nullptr;
    AddressNode* node = list;
    while (node && index-- > 0) node = node->next;
    return node;
}

// The first text starts the area, so the area itself serves as the name string. The pointer
// belongs to the node and dies with it.
const char* ADDR_name(AddressList list, int index) {
    const AddressNode* node = ADDR_nth(list, index);
    return node ? node->entry.texts : "";
}

AddressNode* ADDR_new(uint8_t type, uint8_t device) {
    auto* node = new AddressNode{};
    node->entry.type = type;
    node->entry.device = device;
    node->entry.count = 1;
    return node;
}

// Replaces text n, or appends when fewer texts exist: n = 3 on an entry with one text lands in
// place 1, so a new entry must be filled in ascending order. Text that doesn't fit is cut, and the
// result is 1 in every case.
int ADDR_settext(AddressNode* node, const char* text, int n) {
    if (!node) return 1;
    // An empty text would close the texts area early and the later texts would move up a place.
    if (!text || !*text) text = " ";
    char* t = node->entry.texts;
    int pos = 0;
    for (int passed = 0; passed < n && pos < ADDR_TEXTBYTES && t[pos]; passed++)
        pos += int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos))) + 1;
    const int used = usedbytes(t);
    int length = int(std::strlen(text));
    if (pos >= ADDR_TEXTBYTES || !t[pos]) {
        // Appended where the closing text stood: the text, its NUL and a new closing NUL.
        pos = std::min(pos, ADDR_TEXTBYTES - 1);
        // Two bytes stay reserved for the NULs, so an empty area takes at most 122 characters.
        length = std::clamp(ADDR_TEXTBYTES - 2 - pos, 0, length);
        if (length == 0) return 1;
        std::memcpy(t + pos, text, size_t(length));
        t[pos + length] = 0;
        t[pos + length + 1] = 0;
        addcount(node->entry, length + 2);
        return 1;
    }
    const int old = int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos)));
    // The free bytes plus those the old text gives up: with 120 used and an old text of 5, the new
    // one may have 9.
    length = std::min(length, ADDR_TEXTBYTES - used + old);
    if (length == 0) return 1;
    addcount(node->entry, length - old);
    // The texts after the old one (from its NUL up to the closing one) move to follow the new text.
    std::memmove(t + pos + length, t + pos + old, size_t(used - pos - old));
    std::memcpy(t + pos, text, size_t(length));
    closetexts(t);
    return 1;
}

// Texts the entry lacks leave their destinations untouched, so callers needing a default must set
// it first, as ADDR_text does. A null destination skips its text; longer texts are cut to the size
// given, NUL included.
void ADDR_read(const AddressNode* node, uint8_t* type, uint8_t* device, char* const* destinations, const int* sizes,
               int count) {
    if (!node) return;
    if (type) *type = node->entry.type;
    if (device) *device = node->entry.device;
    const char* t = node->entry.texts;
    int pos = 0;
    for (int d = 0; d < count && pos < ADDR_TEXTBYTES && t[pos]; d++) {
        const int length = int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos)));
        if (destinations[d] && sizes[d] > 0) {
            const int n = std::min(length, sizes[d] - 1);
            std::memcpy(destinations[d], t + pos, size_t(n));
            destinations[d][n] = 0;
        }
        pos += length + 1;
    }
}

void ADDR_text(const AddressNode* node, int n, char* out, int size) {
    if (size <= 0) return;
    out[0] = 0;
    if (!node || n < 0 || n >= ADDRTEXT_COUNT) return;
    char* destinations[ADDRTEXT_COUNT] = {};
    int sizes[ADDRTEXT_COUNT] = {};
    destinations[n] = out;
    sizes[n] = size;
    ADDR_read(node, nullptr, nullptr, destinations, sizes, ADDRTEXT_COUNT);
}

int ADDR_remove(AddressList* list, int index) {
    if (index < 0) return 0;
    // Walking the links rather than the nodes lets the head be removed like any other node.
    AddressNode** link = list;
    while (*link && index-- > 0) link = &(*link)->next;
    AddressNode* node = *link;
    if (!node) return 0;
    *link = node->next;
    delete node;
    return 1;
}

// An index past the end appends. The list owns the node only when 1 is returned; on 0 the caller
// still has to delete it.
int ADDR_insert(AddressList* list, AddressNode* node, int index) {
    if (index >= ADDR_RECORDS || index < 0 || !node) return 0;
    AddressNode** link = list;
    while (*link && index-- > 0) link = &(*link)->next;
    node->next = *link;
    *link = node;
    return 1;
}

void ADDR_free(AddressList* list) {
    while (*list) ADDR_remove(list, 0);
}

AddressList ADDR_parse(const uint8_t* block) {
    // A block that failed its checksum reads as zeros; no real record is all zeros (a new entry's
    // count is 1), so such a block is an empty book, rewritten at the next save.
    if (std::all_of(block, block + ADDR_BLOCKSIZE, [](uint8_t b) { return b == 0; })) return nullptr;
    AddressList list = nullptr;
    AddressNode** tail = &list;
    for (int r = 0; r < ADDR_RECORDS; r++) {
        const uint8_t* record = block + r * ADDR_RECORDSIZE;
        // Records with the top bit set in byte 0 are skipped, so entries after a gap move up and
        // their index can differ from their record number.
        if (record[0] & 0x80) continue;
        auto* node = new AddressNode{};
        node->entry.type = record[0];
        node->entry.device = record[1];
        // Low byte first, matching ADDR_build: bytes 0x34, 0x12 give 0x1234.
        node->entry.count = uint16_t(record[2] | record[3] << 8);
        std::memcpy(node->entry.texts, record + 4, ADDR_TEXTBYTES);
        // The other functions rely on a properly closed area, which stored bytes need not have.
        closetexts(node->entry.texts);
        *tail = node;
        tail = &node->next;
    }
    return list;
}

// Entries beyond ADDR_RECORDS are not written, as ADDR_insert limits the index and not the length
// of the list.
void ADDR_build(const AddressList list, uint8_t* block) {
    std::memset(block, 0, ADDR_BLOCKSIZE);
    const AddressNode* node = list;
    for (int r = 0; r < ADDR_RECORDS; r++) {
        uint8_t* record = block + r * ADDR_RECORDSIZE;
        if (!node) {
            record[0] = ADDR_UNUSED;
            continue;
        }
        record[0] = node->entry.type;
        record[1] = node->entry.device;
        const uint16_t count = getcount(node->entry);
        record[2] = uint8_t(count);
        record[3] = uint8_t(count >> 8);
        std::memcpy(record + 4, node->entry.texts, ADDR_TEXTBYTES);
        node = node->next;
    }
}

AddressList loadaddressbook() {
    uint8_t block[ADDR_BLOCKSIZE] = {};
    if (SAVE_settingsslot < 0 || !SAVE_readblock(block, SAVE_settingsslot, BLOCKTAG)) return nullptr;
    return ADDR_parse(block);
}

void saveaddressbook(const AddressList list) {
    uint8_t block[ADDR_BLOCKSIZE];
    ADDR_build(list, block);
    if (SAVE_settingsslot >= 0) SAVE_writeblock(block, SAVE_settingsslot, BLOCKTAG);
}

// Marks the records unused directly in the save's block. The cached list stays as it is until
// closeaddresslist.
void clearaddressbook() {
    if (SAVE_settingsslot < 0) return;
    uint8_t* block = SAVE_findchunk(BLOCKTAG, SAVE_settingsslot);
    if (!block) return;
    for (int r = 0; r < ADDR_RECORDS; r++) block[r * ADDR_RECORDSIZE] = ADDR_UNUSED;
    SAVE_touchblock(SAVE_settingsslot, BLOCKTAG);
}

AddressList* ADDR_book() {
    // A separate flag is needed because an empty book is also a null pointer and would otherwise
    // be read again at each call.
    if (!bookloaded) {
        book = loadaddressbook();
        bookloaded = true;
    }
    return &book;
}

void closeaddresslist() {
    ADDR_free(&book);
    bookloaded = false;
}

void ADDR_devicename(const char* name, char* out, int size) {
    if (size <= 0) return;
    const int length = int(std::strlen(name));
    int keep = std::min(length, DEVICENAMEMAX);
    if (length > DEVICENAMEMAX) {
        // Looks for a space from index 19 down to 11 so that a long name breaks between words:
        // "INTERNAL VOICE FAXMODEM CARD" is cut at index 14 to "INTERNAL VOICE". With no space
        // there, it is cut at 20 characters.
        for (int i = keep - 1; i >= keep - DEVICEWRAPSPAN; i--)
            if (name[i] == ' ') {
                keep = i;
                break;
            }
    }
    keep = std::min(keep, size - 1);
    std::memcpy(out, name, size_t(keep));
    out[keep] = 0;
}

int ADDR_listrows(const AddressList list, bool editmode) {
    const int count = ADDR_count(list);
    // The extra row is the one addressbookcell labels "NEW ENTRY", its index being equal to the
    // count.
    return count + (editmode && count < ADDR_EDITMAX ? 1 : 0);
}

void addressbookcell(const AddressList list, int row, char* out, int size) {
    if (size <= 0) return;
    const AddressNode* node = ADDR_nth(list, row);
    if (!node) {
        std::snprintf(out, size_t(size), "%s", row == ADDR_count(list) ? "NEW ENTRY" : "");
        return;
    }
    const uint8_t type = node->entry.type;
    std::snprintf(out, size_t(size), "%s (%6s)", ADDR_name(list, row), type < CONNTYPES ? connecttypenames[type] : "");
}

// Rebuilds the entry instead of editing it: the old node goes and a new one takes its index. An
// index equal to the count removes nothing and appends. Only the list in memory changes.
void editentrysave(AddressList* list, int index, uint8_t type, uint8_t device, const char* const texts[ADDRTEXT_COUNT]) {
    ADDR_remove(list, index);
    AddressNode* node = ADDR_new(type, device);
    for (int t = 0; t < ADDRTEXT_COUNT; t++) {
        char text[ADDR_TEXTBYTES];
        std::snprintf(text, sizeof text, "%.*s", ADDR_LIMITS[t], texts[t] ? texts[t] : "");
        // A missing text is stored as a single space, so the ones after it keep their places.
        ADDR_settext(node, text, t);
    }
    if (!ADDR_insert(list, node, index)) delete node;
}

void editentrydelete(AddressList* list, int index) {
    ADDR_remove(list, index);
    // Written at once only when the list is now empty; other deletions remain in memory until the
    // list is saved.
    if (!*list) saveaddressbook(*list);
}

// Fills the link only when the connection state is offline, failed or terminated; otherwise it
// returns false and leaves the link unchanged.
bool ADDR_pick(const AddressList list, int index, ConnectLink* link) {
    const uint32_t state = NET_statetag();
    if (state != NETSTATE_OFFLINE && state != NETSTATE_FAIL && state != NETSTATE_TERM) return false;
    const AddressNode* node = ADDR_nth(list, index);
    if (!node) return false;
    uint8_t type = 0, device = 0;
    char name[ADDR_LIMITS[ADDRTEXT_NAME] + 1];
    char* destinations[ADDRTEXT_COUNT] = {name, nullptr, link->name, link->password};
    int sizes[ADDRTEXT_COUNT] = {sizeof name, 0, sizeof link->name, sizeof link->password};
    ADDR_read(node, &type, &device, destinations, sizes, ADDRTEXT_COUNT);
    if (type >= CONNTYPES) type = CONNTYPE_LAN;
    link->type = type;
    // A second read is needed because the type, known only after the first, decides which of the
    // link's entries receives the text.
    destinations[ADDRTEXT_PASSWORD] = nullptr;
    destinations[ADDRTEXT_PLAYER] = nullptr;
    destinations[ADDRTEXT_NAME] = nullptr;
    destinations[ADDRTEXT_ENTRY] = link->entries[type];
    sizes[ADDRTEXT_ENTRY] = sizeof link->entries[type];
    ADDR_read(node, nullptr, nullptr, destinations, sizes, ADDRTEXT_COUNT);
    link->listchoice = device;
    // A device the list no longer has: the first one ("" when there is none).
    if (type == CONNTYPE_SERIAL) CONN_selectdevice(link, device);
    return true;
}
