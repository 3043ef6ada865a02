// The archive manager: packed data archives ("*.dat") found in the program folder, its local
// folders or on the data disc; up to 16 open at a time; entries loaded by index, synchronously or
// asynchronously through the file layer, unpacked when packed; archives stored inside entries.
#pragma once
#include <cstdint>

// One 12-byte entry of an archive's table, little-endian in the file.
struct ArchiveEntry {
    uint32_t offset;      // from the start of the archive (of the parent entry's data when nested)
    uint32_t size;        // unpacked size
    uint32_t packedsize;  // bit 31 ignored; 0 or equal to size: stored as is
};
static_assert(sizeof(ArchiveEntry) == 12);

constexpr int ARC_SLOTS = 16;
constexpr int ARC_REQUESTS = 16;          // loads in flight at a time
constexpr uint16_t ARC_NESTED = 0x8000;   // a nested archive's handle
constexpr uint16_t ARC_FILEONLY = 0x4000; // closing closes only the slot's file
constexpr uint16_t ARC_NONE = 0xFFFF;
constexpr uint32_t ARC_BLOCKSIZE = 4096;  // packed entries are read and unpacked in blocks of this
constexpr uint32_t ARC_WINDOW = 65536;
// The most output one packed byte can give: a 255-byte match in 17 bits.
constexpr uint32_t ARC_MAXEXPANSION = 120;

// Entry flag bits.
enum : uint32_t {
    ARCF_LOADING = 0x41,
    ARCF_NESTED = 0x10,
    ARCF_CALLERBUFFER = 0x20,
    ARCF_LOCKED = 0x80,
    ARCF_LOADED = 0x80000000u,  // added by ARC_entryflags
};

// Completion modes of an asynchronous load.
enum : uint32_t { ARCDONE_CALL = 1, ARCDONE_INCREMENT = 2, ARCDONE_CLEAR = 3 };
using ArchiveCompletion = void (*)(uint16_t archive, uint32_t entry);

// An open archive. Free while table is null. It keeps no file position: every load reads from its
// own (a synchronous load on the game thread, a background load in its file operation), so loads of
// one archive in flight together never move each other's place.
struct ArchiveSlot {
    uint8_t* table;         // the entry table; a nested archive: the parent entry's data
    bool nested;
    void** data;            // loaded data per entry; a nested archive: none
    uint8_t* flags;         // flag byte per entry; a nested archive: none
    int32_t file;           // the file layer's handle; a nested archive: 0
    uint32_t device;        // the file layer's device that reads the file
    uint16_t parent;        // a nested archive: the parent archive
    uint32_t parententry;   // a nested archive: the parent's entry
    uint32_t parentsize;    // a nested archive: the size of the parent entry's data
    uint32_t count;         // entries
    const char* name;       // the caller's string, not copied
    uint32_t lastop;        // id of the last file operation
    uint64_t filesize;      // of the open file, for checking the table's entries
};

// A load in flight. Free while entry is -1.
struct ArchiveRequest {
    void* target;                    // routine or 32-bit word of the completion
    uint32_t mode;                   // ARCDONE_*, 0 for none
    uint16_t archive;
    uint32_t entry;
    uint8_t* buffer;                 // what the read goes into
    uint32_t readcount;              // bytes asked of the file
};

// The sound interface's music-file stream handle, kept beside the archive state; -1 is none.
extern int32_t musicfilestream;

// Closes every open archive (nested ones included), frees the load records, sets the load count to
// 0 and the music-file stream to none. The count is not used.
void ARC_init(uint32_t count);
// Waits for the loads in flight; archives still open stay open.
void ARC_shutdown();
// The search: the program folder and its local folders, then the data disc's folders. 1 and the
// path of the first existing file, or 0.
int ARC_locate(const char* name, char* path, uint32_t pathsize);
int ARC_findfile(const char* name, char* path, uint32_t pathsize);
// Opens the archive and reads its table (tablesize bytes, tablesize / 12 entries). ARC_NONE when
// no slot is free, or the file is cancelled at the prompt or corrupt.
uint16_t ARC_open(const char* name, uint32_t tablesize);
uint16_t ARC_openshared(const char* name, uint32_t tablesize, int* opened);
uint16_t ARC_findopen(const char* name);
uint16_t ARC_opennested(uint16_t archive, uint32_t entry);
void ARC_close(uint16_t archive);
void* ARC_getentry(uint16_t archive, uint32_t entry);
void* ARC_getentrynew(uint16_t archive, uint32_t entry, int* loaded);
void* ARC_lockentry(uint16_t archive, uint32_t entry);
void ARC_releaseentry(uint16_t archive, uint32_t entry);
void ARC_loadinto(uint16_t archive, uint32_t entry, void* buffer);
void ARC_loadasync(uint16_t archive, uint32_t entry, void* buffer);
// The completion of the next asynchronous load (used once): ARCDONE_CALL with an
// ArchiveCompletion, ARCDONE_INCREMENT or ARCDONE_CLEAR with a uint32_t word.
void ARC_setcompletion(uint32_t mode, void* target);
void* ARC_getentryasync(uint16_t archive, uint32_t entry);
void* ARC_lockentryasync(uint16_t archive, uint32_t entry);
uint32_t ARC_entryflags(uint16_t archive, uint32_t entry);
uint32_t ARC_entryoffset(uint16_t archive, uint32_t entry);
uint32_t ARC_entrysize(uint16_t archive, uint32_t entry);
uint32_t ARC_entrycount(uint16_t archive);
// Mode 0 waits until no load is in flight; mode 2 only while a network session exists. The count
// of loads in flight.
uint32_t ARC_waitidle(int mode);
// The network layer sits above this one: it installs the test for a session (NET_isstate with 1);
// with none installed there is no session.
using SessionTest = int (*)(int state);
void ARC_setsessiontest(SessionTest test);
// Called on the file worker as each asynchronous load has been read, before it completes; null for
// none. Tests hold the worker back with it: what the game reads must not depend on how late it is.
using LoadHook = void (*)(uint16_t archive, uint32_t entry);
void ARC_setloadhook(LoadHook hook);
void relocateoffsets(void* base, uint32_t fieldoffset, uint32_t count, uint32_t stride, uint32_t amount);

// The table entry at index (little-endian in the table's bytes).
ArchiveEntry ARC_tableentry(const uint8_t* table, uint32_t index);
// Packed (packed size not 0 and not the size).
bool ARC_ispacked(const ArchiveEntry& entry);
// Whether the entry's bytes lie inside a file (or parent entry) of filesize bytes, and a packed
// entry's size is one its packed bytes can give.
bool ARC_checkentry(const ArchiveEntry& entry, uint64_t filesize);

// The decompressor: unpacks one block of packed bits (its size in bits) into output from position;
// never writes at or past outsize. The new output position, or -1 for malformed data.
int64_t unpackbits(uint8_t* output, const uint8_t* block, uint32_t position, uint32_t window, uint32_t blockbits,
                   uint32_t outsize);
// A whole packed entry in memory, block by block as the file is read: true when exactly size bytes
// came out.
bool ARC_unpackmemory(uint8_t* output, uint32_t size, const uint8_t* packed, uint32_t packedsize);
