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
constexpr uint16_t ARC_NESTED = 0x8000;   // a nested archive's handle
constexpr uint16_t ARC_FILEONLY = 0x4000; // closing closes only the slot's file
constexpr uint16_t ARC_NONE = 0xFFFF;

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

void ARC_init(uint32_t count);
void ARC_shutdown();
int ARC_locate(const char* name, char* path, uint32_t pathsize);
int ARC_findfile(const char* name, char* path, uint32_t pathsize);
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
void ARC_setcompletion(uint32_t mode, void* target);
void* ARC_getentryasync(uint16_t archive, uint32_t entry);
void* ARC_lockentryasync(uint16_t archive, uint32_t entry);
uint32_t ARC_entryflags(uint16_t archive, uint32_t entry);
uint32_t ARC_entryoffset(uint16_t archive, uint32_t entry);
uint32_t ARC_entrysize(uint16_t archive, uint32_t entry);
uint32_t ARC_entrycount(uint16_t archive);
uint32_t ARC_waitidle(int mode);
void relocateoffsets(void* base, uint32_t fieldoffset, uint32_t count, uint32_t stride, uint32_t amount);

// The decompressor: unpacks one block of packed bits (size in bits) into output from position;
// never writes past outsize. Result the new output position, or -1 for malformed data.
int64_t unpackbits(uint8_t* output, const uint8_t* block, uint32_t position, uint32_t window, uint32_t blockbits,
                   uint32_t outsize);
