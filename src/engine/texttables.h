// Text tables: archive entries of numbered strings, plain or compressed with a static dictionary,
// registered under a key 0..15 and named by a TextRef. Also the MSB-first bit reader the decoder
// uses, and the byte-run decompressor of the display layer.
//
// Table layout (in the loaded entry):
//   0      byte order of the three header words: 1 big-endian, else little-endian
//   1      code width w in bits; 0 = plain bytes
//   2-5    header word 0 (not read)
//   6-9    header word 1: size of the offset table in bytes (2 x string count)
//   10-13  header word 2: dictionary entry count n
//   14     offset table: 16-bit little-endian start of each string, relative to the string data
//   then   (compressed) n 16-bit little-endian prefix codes, then n last bytes
//   then   the string data, to the end of the entry
// Codes: 0-255 a byte, 256 ends the string, 257 + j dictionary entry j (its prefix's expansion,
// then its last byte).
//
// Every offset and count is checked against the entry's size: a bad table, a bad string number, a
// code outside the dictionary or a dictionary entry whose prefix is not an earlier code decodes to
// the fallback text "Q", never reading outside the entry. Texts are clamped to 899 bytes.
//
// Decoding uses shared buffers: game thread only.
#pragma once
#include <cstdint>

// A reference to string n (from 1) of the table under key k: 0xFFF00000 | k << 16 | n.
using TextRef = uint32_t;
constexpr uint32_t TEXTREF_BASE = 0xFFF00000u;
constexpr TextRef TEXT_ref(uint32_t key, uint32_t number) {
    return TEXTREF_BASE | (key & 15) << 16 | (number & 0xFFFF);
}

// Routines that take a text accept a string pointer or a TextRef carried in the pointer's value
// (`TEXT_refptr`). References occupy the values 0xFFF00000..0xFFFFFFFF, which are never the
// address of a string in this program (wider values are ordinary pointers).
inline const char* TEXT_refptr(TextRef ref) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(ref)); }

constexpr int TEXT_KEYS = 16;
constexpr uint32_t TEXT_BUFFERSIZE = 900;              // each of the three shared buffers
constexpr uint32_t TEXT_MAXCODES = TEXT_BUFFERSIZE / 2;  // codes of one string
constexpr uint32_t TEXT_MAXLENGTH = TEXT_BUFFERSIZE - 1; // decoded bytes, terminator excluded
constexpr const char* TEXT_FALLBACK = "Q";

// MSB-first bit reader over a buffer. Past the buffer's end the last byte is read again.
struct BitReader {
    const uint8_t* start;
    const uint8_t* current;
    int32_t size;      // bytes
    uint8_t mask;      // next bit of the current byte; 0x80 = fetch a byte first
    uint16_t byte;     // the current byte
};

// A new reader (from the arena) at the buffer's start; null when memory runs out.
BitReader* BITS_open(const void* buffer, int32_t size);
void BITS_close(BitReader* reader);
// The next read starts with a fresh byte.
void BITS_reset(BitReader* reader);
void BITS_seek(BitReader* reader, const void* pointer);
// n bits (1..16), most significant first; any other n reads nothing and gives 0.
uint16_t BITS_read(BitReader* reader, uint32_t n);

// Allocates and clears the three 900-byte buffers and empties the list: 1, or 0 when memory runs out.
int TEXT_init();
// Frees the buffers and every registration (entries are not released).
void TEXT_shutdown();

// Registers the archive entry's table under key (0..15), loading the entry when it is not in memory
// (it is locked while registered). 1 on success; 0 for a bad key, an entry that cannot be loaded or
// no memory. A table whose header does not fit its entry registers, but decodes only the fallback.
int TEXT_register(uint16_t archive, uint32_t entry, int key);
// The same for a table already in memory, which must stay there while registered.
int TEXT_registermemory(const void* data, uint32_t size, int key);
// Unlinks the first registration of the key; with release set, releases its archive entry. An
// unregistered key does nothing.
void TEXT_unregister(int key, int release);

// 1 for a TextRef value, 0 for anything else (ordinary pointers).
int TEXT_isref(uintptr_t value);
inline int TEXT_isref(const void* text) { return TEXT_isref(reinterpret_cast<uintptr_t>(text)); }

// The text of a reference: the table registered under its key (the last registered table when none
// has the key; the fallback when nothing is registered). With intobuffer set, the shared output
// buffer (valid until the next decode); else a new arena block of length + 1 bytes the caller frees
// (null when memory runs out).
char* TEXT_decode(TextRef ref, int intobuffer);
char* TEXT_get(TextRef ref);
// Copies a string, or the decoded text of a reference, with its terminator, into destination of
// capacity bytes (capacity > 0); a longer text is cut to capacity - 1 bytes.
void TEXT_copy(char* destination, const char* text, uint32_t capacity);
// Copies the decoded text of a reference as TEXT_copy does; returns 0.
int TEXT_getcopy(char* destination, TextRef ref, uint32_t capacity);
// Compares string with the decoded text as unsigned bytes: -1, 0 or 1.
int TEXT_compare(const char* string, TextRef ref);

// Byte-run decompression. Format byte 0: the stream starts at byte 1; 1: at byte 4. Control bytes
// until a 0: 0x80 | n copies n literal bytes; any other c copies c bytes from a 16-bit little-endian
// distance back in the output (overlapping allowed). Result the output length, or -1 for an
// unsupported format, a stream that runs past sourcesize, a distance of 0 or before the output's
// start, or output beyond capacity.
int32_t unpacklz(const uint8_t* source, uint32_t sourcesize, uint8_t* destination, uint32_t capacity);
