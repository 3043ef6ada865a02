// The save-record store: six slots, each an image of named blocks with 32-bit byte sums. Owners read
// and write their records by four-character tag in memory; whole images move to and from the files
// of the save folder.
//
// Image format (every word little-endian): an image block header (the signature, the size of the
// whole image, the byte sum of everything after these 12 bytes), then the layout's blocks in order,
// each a 12-byte header (tag, whole block size, sum of its data) and its data.
#pragma once
#include "engine/devices.h"

#include <cstdint>

#pragma pack(push, 1)
struct SaveBlockHeader {
    char tag[4];       // first character first
    uint32_t size;     // the whole block, this header included
    uint32_t sum;      // byte sum of the size - 12 data bytes
};
#pragma pack(pop)
static_assert(sizeof(SaveBlockHeader) == 12);

struct SaveLayoutRow {
    char tag[5];
    uint32_t datasize;
    // A block added to the layout after files of it were written: such a file ends where the trailing
    // added blocks begin, and is read with them laid out empty (their readers rebuild what they hold).
    bool added = false;
};

using SaveLayoutHook = void (*)(int slot);

struct SaveLayout {
    uint32_t flags;              // 0 in every layout
    uint32_t count;
    SaveLayoutHook readhook;     // none in any layout
    SaveLayoutHook writehook;    // none in any layout
    const SaveLayoutRow* rows;
};

// The five standard layouts.
extern const SaveLayout savelayout_settings;    // 22186 bytes
extern const SaveLayout savelayout_season;      // 1438937 bytes
extern const SaveLayout savelayout_savedgame;   // 25128 bytes
extern const SaveLayout savelayout_replay;      // 180938 bytes
extern const SaveLayout savelayout_customteam;  // 5428 bytes

// The slots formatted for the standard layouts at start-up (-1 before).
extern int SAVE_seasonslot;
extern int SAVE_settingsslot;
extern int SAVE_savedgameslot;
extern int SAVE_replayslot;
extern int SAVE_customteamslot;

enum : int { SAVESLOTS = 6 };
// The start-up record: the signature in its first four bytes, then a zero byte and a 16-bit value.
enum : uint32_t { SAVESTARTUPSIZE = 8 };

// Flags of SAVE_readfile.
enum : uint32_t {
    SAVEREAD_FREEONERROR = 2,  // free the slot when the image is refused
    SAVEREAD_STORESUM = 4,     // recompute and store the image sum instead of checking it
    SAVEREAD_NOCHECKS = 8,     // skip the signature and sum checks
    SAVEREAD_ANYSIGNATURE = 16 // skip the signature check
};

void SAVE_init(const uint8_t* startup);
void SAVE_shutdown();
// Formats the first slot without an image; result the slot, -1 when all six are in use.
int SAVE_format(const SaveLayout* layout);
bool SAVE_addblock(const char* tag, uint32_t datasize, int slot);
void SAVE_free(int slot);
// The slot's image, null when it has none.
uint8_t* SAVE_image(int slot);
uint32_t SAVE_imagesize(const SaveLayout* layout);
bool SAVE_changed(int slot);

// Copies the block's data (at most the slot layout's size for the tag) to buffer. A block whose sum
// does not match is first cleared in the image (sum 0, the slot stays unchanged) and reads as zeros.
// False, copying nothing, when the block is missing.
bool SAVE_readblock(void* buffer, int slot, const char* tag);
// Copies the block's size from buffer into the block, re-sums it and marks the slot changed.
bool SAVE_writeblock(const void* buffer, int slot, const char* tag);
bool SAVE_clearblock(int slot, const char* tag);
// Re-sums a block its owner changed in place (found with SAVE_findchunk) and marks the slot changed.
bool SAVE_touchblock(int slot, const char* tag);
// The block's data in the slot's image; null for an empty slot, the tag "FREE" or a missing block.
uint8_t* SAVE_findchunk(const char* tag, int slot);
// The first block with the tag after the image block, walking by block sizes; null when none. The
// walk never leaves the first imagesize bytes, and stops at a block smaller than its header or one
// reaching past the image's end.
const uint8_t* SAVE_lookup(const uint8_t* image, uint32_t imagesize, const char* tag);

// Reads the entry's file into the slot's image and checks it; 0 when good, 2 when the file can't be
// read or is refused. A file shorter than the image is always refused, even with SAVEREAD_NOCHECKS:
// the rest of the image would keep the bytes of the slot's previous image. A refused image leaves the
// slot freshly laid out (or freed with SAVEREAD_FREEONERROR); a read image leaves the slot unchanged.
int SAVE_readfile(const SaveLayout* layout, const SaveDirEntry* entry, int slot, uint32_t flags);
// The same with the file's bytes given in memory.
int SAVE_readbuffer(const SaveLayout* layout, const void* data, uint32_t length, int slot, uint32_t flags);
// Sums the image, stores its size in the header record and writes it to the record's file (the slot
// is the record's kind word); clears the slot's changed flag. 0, or 2 (the old file is kept).
int SAVE_pack(SaveFileHeader* header, const SaveLayout* layout);

// The save folder's status with the current unit set to unit: 0 ready, 2 not usable, 4 under 8 KB.
int SAVE_probe(int unit);
int SAVE_probewrite(int unit);
// Lists the save folder anew; the number of entries, 0 when it can't be listed.
uint32_t SAVE_list();
// The listing's entry when it holds a file, else null.
const SaveDirEntry* SAVE_direntry(uint32_t index);
void SAVE_freelist();
int SAVE_delete(const SaveDirEntry* entry);
// Both switch the current unit between 0 and 1; result the new unit.
int SAVE_prevunit();
int SAVE_nextunit();
uint32_t SAVE_blocksneeded(int unit, int slot);

uint32_t SAVE_checksum(const void* data, uint32_t length);
// Fill the block header at header: tag and size, with the sum of the size - 12 bytes that follow it
// (SAVE_sumheader) or 0 (SAVE_setheader).
void SAVE_sumheader(void* header, const char* tag, uint32_t size);
void SAVE_setheader(void* header, const char* tag, uint32_t size);
void SAVE_idle();
