/*
 * Turns numbered string references into text and unpacks byte-run streams. Registering a table
 * checks its header, keeps pointers into the caller's data and adds a record to the end of a
 * linked list. A decode finds the record by key, bounds the string by neighbouring offsets, then
 * copies plain bytes or reads fixed-width codes and expands them through the dictionary. Decodes
 * share one code buffer, one output buffer and one expansion stack, so until TEXT_init has made
 * them a decode yields the fallback.
 */
#include "engine/texttables.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t HEADERSIZE = 14;

// One registered table. The pointers all lie inside [data, end); a table whose header does not fit
// its entry has count 0, so every string number falls back.
struct TextReg {
    TextReg* next;
    uint8_t key;
    uint16_t archive;      // ARC_NONE for a table registered from memory
    uint32_t entry;
    uint8_t width;
    bool compressed;
    uint32_t count;        // strings
    uint32_t dictcount;    // dictionary entries
    const uint8_t* offsets;
    const uint8_t* prefixes;
    const uint8_t* lastbytes;
    const uint8_t* strings;
    const uint8_t* end;
    BitReader* bits;
};

TextReg* tables;
uint16_t* codebuffer;
char* outputbuffer;
uint8_t* expansionstack;

// Used when decoding into the buffer before TEXT_init or after TEXT_shutdown.
char fallbackbuffer[2];

// Offsets, prefixes and copy distances are little-endian whatever byte 0 of a table says; that
// flag governs just the header words read by word32.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t word32(const uint8_t* p, bool bigendian) {
    if (bigendian) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Sets the table pointers from the header; false (count 0) when they do not fit the entry.
bool parseheader(TextReg* reg, const uint8_t* data, uint32_t size) {
    reg->end = data + size;
    // Count stays 0 through the early returns below, and decodestring refuses numbers above it, so
    // pointers left null are not followed.
    reg->count = 0;
    if (size < HEADERSIZE) return false;
    const bool bigendian = data[0] == 1;
    reg->width = data[1];
    reg->compressed = reg->width != 0;
    if (reg->compressed && (reg->width < 2 || reg->width > 16)) return false;

    // The sections in order; each must end within the entry. Header word 0 is not read.
    const uint64_t tablesize = word32(data + 6, bigendian);
    const uint64_t n = reg->compressed ? word32(data + 10, bigendian) : 0;
    // The sums are 64-bit so that huge header values cannot wrap past the size check. With an
    // offset table of 20 bytes and 100 dictionary entries, prefixes start at 34, last bytes at 234
    // and strings at 334, and count is 10.
    const uint64_t prefixes = HEADERSIZE + tablesize;
    const uint64_t lastbytes = prefixes + 2 * n;
    const uint64_t strings = lastbytes + n;
    if (strings > size) return false;
    reg->offsets = data + HEADERSIZE;
    reg->prefixes = data + prefixes;
    reg->lastbytes = data + lastbytes;
    reg->strings = data + strings;
    reg->dictcount = static_cast<uint32_t>(n);
    reg->count = static_cast<uint32_t>(tablesize / 2);
    return true;
}

// The first match wins, so a second table under the same key stays hidden until the first is
// unregistered. Without a match, last has reached the tail, the newest record.
TextReg* findtable(uint32_t key) {
    TextReg* last = nullptr;
    for (TextReg* reg = tables; reg; reg = reg->next) {
        if (reg->key == key) return reg;
        last = reg;
    }
    return last;
}

// The number of bytes code stands for, or 0 when it lies outside the dictionary or a prefix on
// its chain is not an earlier code. Prefixes strictly decrease, so the walk ends.
uint32_t expansionlength(const TextReg* reg, uint32_t code) {
    // Code 256 is the end mark and has no expansion. With dictcount 3 the dictionary codes are 257
    // to 259, so 260 is refused.
    if (code == 256 || code > 256 + reg->dictcount) return 0;
    uint32_t depth = 1;
    while (code > 255) {
        // If entry 0 has prefix 65 and entry 1 has prefix 257, code 258 leads to 257 and then 65,
        // giving depth 3. Demanding a smaller prefix also keeps the next lookup inside the table.
        uint32_t prefix = le16(reg->prefixes + 2 * (code - 257));
        if (prefix == 256 || prefix >= code) return 0;
        code = prefix;
        depth++;
    }
    return depth;
}

// Expands the codes of the code buffer, up to the first end code, into the output buffer; the
// bytes of each code go through the expansion stack, last byte first. A code that does not fit
// the output is cut and ends the text. Returns the length, or -1 for a bad code.
int32_t expandcodes(const TextReg* reg, uint32_t codecount) {
    uint32_t length = 0;
    for (uint32_t i = 0; i < codecount && codebuffer[i] != 256; i++) {
        uint32_t code = codebuffer[i];
        uint32_t depth = expansionlength(reg, code);
        if (depth == 0) return -1;
        uint32_t room = TEXT_MAXLENGTH - length;
        if (room == 0) break;
        // Following prefixes drops bytes from the end of the expansion: with depth 5 and room 3,
        // two steps are skipped and the first three bytes remain. Room is at most 899, so this
        // also keeps the stack within its 900 bytes.
        for (uint32_t skip = depth > room ? depth - room : 0; skip > 0; skip--)
            code = le16(reg->prefixes + 2 * (code - 257));
        uint32_t top = 0;
        while (code > 255) {
            expansionstack[top++] = reg->lastbytes[code - 257];
            code = le16(reg->prefixes + 2 * (code - 257));
        }
        expansionstack[top++] = static_cast<uint8_t>(code);
        while (top > 0) outputbuffer[length++] = static_cast<char>(expansionstack[--top]);
        if (depth > room) break;
    }
    return static_cast<int32_t>(length);
}

// Decodes into the output buffer; the length, or -1 for the fallback.
int32_t decodestring(TextRef ref) {
    const TextReg* reg = findtable(ref >> 16 & 15);
    if (!reg) return -1;
    uint32_t number = ref & 0xFFFF;
    if (number == 0 || number > reg->count) return -1;

    const uint32_t datasize = static_cast<uint32_t>(reg->end - reg->strings);
    uint32_t first = le16(reg->offsets + 2 * (number - 1));
    // For number 5 these are the offsets at bytes 8 and 10 of the offset table. The last string
    // has no successor and runs to the end of the data. Equal offsets make an empty text, not the
    // fallback.
    uint32_t last = number < reg->count ? le16(reg->offsets + 2 * number) : datasize;
    if (first > datasize || last > datasize || last < first) return -1;
    const uint8_t* start = reg->strings + first;
    uint32_t size = last - first;

    // The plain path writes no terminator and relies on this clearing; its length stops at 899, so
    // the last byte stays 0.
    std::memset(outputbuffer, 0, TEXT_BUFFERSIZE);
    if (!reg->compressed) {
        uint32_t length = 0;
        while (length < size && length < TEXT_MAXLENGTH && start[length] != 0) {
            outputbuffer[length] = static_cast<char>(start[length]);
            length++;
        }
        return static_cast<int32_t>(length);
    }

    // BITS_seek moves just the pointer. Without the reset, a reader left partway through a byte
    // would start this string with leftover bits of the previous one.
    BITS_seek(reg->bits, start);
    BITS_reset(reg->bits);
    // Trailing bits too few for a code are dropped: 10 bytes at 9 bits make 80 / 9 = 8 codes.
    uint32_t codecount = static_cast<uint32_t>(uint64_t(size) * 8 / reg->width);
    if (codecount > TEXT_MAXCODES) codecount = TEXT_MAXCODES;
    for (uint32_t i = 0; i < codecount; i++) codebuffer[i] = BITS_read(reg->bits, reg->width);
    int32_t length = expandcodes(reg, codecount);
    if (length < 0) return -1;
    outputbuffer[length] = 0;
    return length;
}

// Common end of both registration calls, which have already checked the key. The data is not
// copied. A table with a bad header is still linked, so its key finds it and gives the fallback
// instead of another table's text.
int registertable(uint16_t archive, uint32_t entry, const void* data, uint32_t size, int key) {
    auto* reg = static_cast<TextReg*>(MEM_alloc(0, sizeof(TextReg)));
    if (!reg) return 0;
    std::memset(reg, 0, sizeof(TextReg));
    reg->key = static_cast<uint8_t>(key);
    reg->archive = archive;
    reg->entry = entry;
    if (!parseheader(reg, static_cast<const uint8_t*>(data), size))
        format_message("TEXT_register - BAD TABLE %u/%u\n", unsigned(archive), unsigned(entry));
    if (reg->count > 0 && reg->compressed) {
        int64_t datasize = reg->end - reg->strings;
        if (datasize > INT32_MAX) datasize = INT32_MAX;
        reg->bits = BITS_open(reg->strings, static_cast<int32_t>(datasize));
        if (!reg->bits) {
            MEM_free(0, reg);
            return 0;
        }
    }
    // Appending keeps older registrations first, the order findtable depends on.
    TextReg** tail = &tables;
    while (*tail) tail = &(*tail)->next;
    *tail = reg;
    return 1;
}

}  // namespace

BitReader* BITS_open(const void* buffer, int32_t size) {
    auto* reader = static_cast<BitReader*>(MEM_alloc(0, sizeof(BitReader)));
    if (!reader) return nullptr;
    reader->start = static_cast<const uint8_t*>(buffer);
    reader->current = reader->start;
    reader->size = size;
    BITS_reset(reader);
    return reader;
}

void BITS_close(BitReader* reader) { MEM_free(0, reader); }

// Clearing byte makes a fetch outside the buffer yield 0 bits instead of bits from an earlier
// read.
void BITS_reset(BitReader* reader) {
    reader->mask = 0x80;
    reader->byte = 0;
}

void BITS_seek(BitReader* reader, const void* pointer) { reader->current = static_cast<const uint8_t*>(pointer); }

// The position carries over between calls, so a value may cross bytes. From byte 0xB4, binary
// 10110100, a read of 3 bits gives 5 and a following read of 5 bits gives 20.
uint16_t BITS_read(BitReader* reader, uint32_t n) {
    if (n == 0 || n > 16) return 0;
    // Addresses compared as integers: a seek may leave current outside the buffer.
    const uintptr_t start = reinterpret_cast<uintptr_t>(reader->start);
    const uintptr_t stop = start + static_cast<uint32_t>(reader->size > 0 ? reader->size : 0);
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (reader->mask == 0x80) {
            uintptr_t current = reinterpret_cast<uintptr_t>(reader->current);
            if (current >= start && current < stop) reader->byte = *reader->current++;
        }
        value <<= 1;
        if (reader->mask & reader->byte) value |= 1;
        reader->mask = reader->mask == 1 ? 0x80 : static_cast<uint8_t>(reader->mask >> 1);
    }
    return static_cast<uint16_t>(value);
}

int TEXT_init() {
    tables = nullptr;
    codebuffer = static_cast<uint16_t*>(MEM_alloc(0, TEXT_BUFFERSIZE));
    outputbuffer = static_cast<char*>(MEM_alloc(0, TEXT_BUFFERSIZE));
    expansionstack = static_cast<uint8_t*>(MEM_alloc(0, TEXT_BUFFERSIZE));
    // One missing buffer undoes the others, because TEXT_decode tests outputbuffer alone to learn
    // whether decoding is possible.
    if (!codebuffer || !outputbuffer || !expansionstack) {
        TEXT_shutdown();
        return 0;
    }
    std::memset(codebuffer, 0, TEXT_BUFFERSIZE);
    std::memset(outputbuffer, 0, TEXT_BUFFERSIZE);
    std::memset(expansionstack, 0, TEXT_BUFFERSIZE);
    return 1;
}

void TEXT_shutdown() {
    while (tables) {
        TextReg* reg = tables;
        tables = reg->next;
        if (reg->bits) BITS_close(reg->bits);
        MEM_free(0, reg);
    }
    MEM_free(0, codebuffer);
    MEM_free(0, outputbuffer);
    MEM_free(0, expansionstack);
    codebuffer = nullptr;
    outputbuffer = nullptr;
    expansionstack = nullptr;
}

int TEXT_register(uint16_t archive, uint32_t entry, int key) {
    if (key < 0 || key >= TEXT_KEYS) return 0;
    void* data = ARC_lockentry(archive, entry);
    if (!data) return 0;
    return registertable(archive, entry, data, ARC_entrysize(archive, entry), key);
}

int TEXT_registermemory(const void* data, uint32_t size, int key) {
    if (key < 0 || key >= TEXT_KEYS || !data) return 0;
    return registertable(ARC_NONE, 0, data, size, key);
}

void TEXT_unregister(int key, int release) {
    TextReg** link = &tables;
    while (*link && (*link)->key != key) link = &(*link)->next;
    TextReg* reg = *link;
    if (!reg) {
        format_message("TEXT_unregister - KEY %d NOT REGISTERED\n", key);
        return;
    }
    *link = reg->next;
    if (release && reg->archive != ARC_NONE) ARC_releaseentry(reg->archive, reg->entry);
    // BITS_close frees the reader without reading the data it points to, so the entry may already
    // be released here.
    if (reg->bits) BITS_close(reg->bits);
    MEM_free(0, reg);
}

// The upper bound matters where pointers are 64 bits wide: addresses above 0xFFFFFFFF also exceed
// the base.
int TEXT_isref(uintptr_t value) { return value >= TEXTREF_BASE && value <= 0xFFFFFFFFu ? 1 : 0; }

char* TEXT_decode(TextRef ref, int intobuffer) {
    int32_t length = -1;
    if (outputbuffer) length = decodestring(ref);
    const char* text = outputbuffer;
    if (length < 0) {
        text = TEXT_FALLBACK;
        length = static_cast<int32_t>(std::strlen(TEXT_FALLBACK));
    }
    if (intobuffer) {
        char* buffer = outputbuffer ? outputbuffer : fallbackbuffer;
        // A decoded text is already in place. The fallback has to be copied, and with its
        // terminator it fills the 2 bytes of fallbackbuffer exactly.
        if (text != buffer) std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
        return buffer;
    }
    auto* copy = static_cast<char*>(MEM_alloc(0, static_cast<uint32_t>(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

char* TEXT_get(TextRef ref) { return TEXT_decode(ref, 0); }

void TEXT_copy(char* destination, const char* text, uint32_t capacity) {
    if (capacity == 0) return;
    if (TEXT_isref(text)) text = TEXT_decode(static_cast<TextRef>(reinterpret_cast<uintptr_t>(text)), 1);
    size_t length = std::strlen(text);
    if (length > capacity - 1) length = capacity - 1;
    // memmove lets destination overlap the source text.
    std::memmove(destination, text, length);
    destination[length] = 0;
}

// The reference must include the TEXTREF_BASE bits, or TEXT_copy takes its value for an address.
int TEXT_getcopy(char* destination, TextRef ref, uint32_t capacity) {
    TEXT_copy(destination, TEXT_refptr(ref), capacity);
    return 0;
}

// The string must not lie in the shared output buffer, which the decode overwrites before the
// comparison starts.
int TEXT_compare(const char* string, TextRef ref) {
    const auto* a = reinterpret_cast<const uint8_t*>(string);
    const auto* b = reinterpret_cast<const uint8_t*>(TEXT_decode(ref, 1));
    for (;; a++, b++) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

// The stream 0, 0x82, 'A', 'B', 4, 2, 0, 0 copies the literals AB, then 4 bytes from distance 2,
// and ends with ABABAB and result 6.
int32_t unpacklz(const uint8_t* source, uint32_t sourcesize, uint8_t* destination, uint32_t capacity) {
    if (sourcesize == 0) return -1;
    uint32_t in;
    if (source[0] == 0) in = 1;
    else if (source[0] == 1) in = 4;
    else return -1;
    uint32_t out = 0;
    for (;;) {
        if (in >= sourcesize) return -1;
        uint32_t control = source[in++];
        if (control == 0) return static_cast<int32_t>(out);
        if (control & 0x80) {
            uint32_t count = control & 0x7F;
            // Comparing with the space left avoids a sum that could wrap; in and out never pass
            // their limits, so neither subtraction goes below 0.
            if (count > sourcesize - in || count > capacity - out) return -1;
            if (count > 0) std::memcpy(destination + out, source + in, count);
            in += count;
            out += count;
        } else {
            if (sourcesize - in < 2) return -1;
            uint32_t distance = le16(source + in);
            in += 2;
            if (distance == 0 || distance > out || control > capacity - out) return -1;
            // Bytes are copied singly and upwards because a run may read what it has just written:
            // distance 1 repeats the last byte.
            for (uint32_t i = 0; i < control; i++, out++) destination[out] = destination[out - distance];
        }
    }
}
