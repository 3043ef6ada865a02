/*
 * Holds save images in memory slots, each one arena block made of an image header followed by
 * tagged blocks with headers of their own. SAVE_format lays out an empty image, the block calls
 * look up a tag and keep its byte sum current, and SAVE_pack sums the whole image and writes it
 * out. Reading fills a slot that was already formatted to the same size, then checks the result
 * against the layout before it is accepted. SAVE_init comes before everything else, and the store
 * owns both the images and the last directory listing.
 */
#include "engine/savestore.h"

#include "engine/debug.h"
#include "engine/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

static_assert(std::endian::native == std::endian::little, "save images are stored little-endian");

// Offsets 0, 4 and 8 of a header hold the tag, the size and the sum. Sizes stored there include
// the header itself, while the sizes in the layout rows do not.
static constexpr uint32_t HEADERSIZE = sizeof(SaveBlockHeader);
// A "FREE" block is only written when it holds at least one data byte.
static constexpr uint32_t MINFREEBLOCK = HEADERSIZE + 1;

// Row order and sizes are part of the file format, because checkimage compares them one by one.
// Changing a row makes existing files fail to load; only trailing rows flagged as added may be
// absent from a file.
static const SaveLayoutRow settingsrows[] = {{"VERS", 6},    {"AREC", 476}, {"ROST", 6768}, {"CREA", 6784},
                                             {"USET", 6832}, {"CODE", 24},  {"DATE", 36},   {"ADDR", 1152}};
static const SaveLayoutRow seasonrows[] = {{"SEAS", 3156},  {"STAT", 53996},   {"ROST", 6768}, {"CREA", 6784},
                                           {"SINJ", 500},   {"SVGM", 25104},   {"DATE", 36},   {"GSTT", 1193984},
                                           {"PSEA", 97149}, {"CSTT", 51328}};
static const SaveLayoutRow savedgamerows[] = {{"SVGM", 25104}};
static const SaveLayoutRow replayrows[] = {{"IRSV", 180914}};
static const SaveLayoutRow customteamrows[] = {{"CTEM", 5404}};

const SaveLayout savelayout_settings = {0, std::size(settingsrows), nullptr, nullptr, settingsrows};
const SaveLayout savelayout_season = {0, std::size(seasonrows), nullptr, nullptr, seasonrows};
const SaveLayout savelayout_savedgame = {0, std::size(savedgamerows), nullptr, nullptr, savedgamerows};
const SaveLayout savelayout_replay = {0, std::size(replayrows), nullptr, nullptr, replayrows};
const SaveLayout savelayout_customteam = {0, std::size(customteamrows), nullptr, nullptr, customteamrows};

// slotof rejects -1, so block calls made with an unassigned slot fail instead of reaching slot 0.
int SAVE_seasonslot = -1;
int SAVE_settingsslot = -1;
int SAVE_savedgameslot = -1;
int SAVE_replayslot = -1;
int SAVE_customteamslot = -1;

struct SaveSlot {
    const SaveLayout* layout;
    uint32_t imagesize;
    uint8_t* image;       // an arena block, null when the slot is empty
    // Set when block data is written, cleared or touched. Laying out, a good read and a successful
    // pack reset it.
    bool changed;
};

struct SaveStore {
    SaveSlot slots[SAVESLOTS];
    uint16_t unit;              // the current save unit, 0 or 1
    SaveDirEntry* listing;      // an arena block from SAVEDIR_list
    uint32_t listcount;
    uint32_t freekilobytes;     // of the save folder, as last listed
    // The first four bytes become the tag of each image header and are the signature that
    // checkimage expects.
    uint8_t startup[SAVESTARTUPSIZE];
};

static SaveStore store;

// Copies bytes instead of casting, since headers need not be aligned: PSEA has an odd data size,
// so the block after it starts at an odd offset.
static uint32_t getword(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

static void putword(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

static bool sametag(const uint8_t* at, const char* tag) { return std::memcmp(at, tag, 4) == 0; }

static SaveSlot* slotof(int slot) {
    if (slot < 0 || slot >= SAVESLOTS) return nullptr;
    return &store.slots[slot];
}

static SaveSlot* imageslot(int slot) {
    SaveSlot* s = slotof(slot);
    return s && s->image ? s : nullptr;
}

// Adds up the bytes modulo 2^32. Zeroed data sums to 0, which is why emptied blocks can simply
// store 0.
uint32_t SAVE_checksum(const void* data, uint32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i++) sum += bytes[i];
    return sum;
}

// The stored sum of 0 is right only for data that is all zero; other data needs SAVE_sumheader or
// a later resum.
void SAVE_setheader(void* header, const char* tag, uint32_t size) {
    auto* at = static_cast<uint8_t*>(header);
    std::memcpy(at, tag, 4);
    putword(at + 4, size);
    putword(at + 8, 0);
}

void SAVE_sumheader(void* header, const char* tag, uint32_t size) {
    auto* at = static_cast<uint8_t*>(header);
    SAVE_setheader(at, tag, size);
    putword(at + 8, size > HEADERSIZE ? SAVE_checksum(at + HEADERSIZE, size - HEADERSIZE) : 0);
}

void SAVE_idle() {}

// Resets the slots without freeing their images, so it belongs before the first SAVE_format or
// after SAVE_shutdown.
void SAVE_init(const uint8_t* startup) {
    for (SaveSlot& slot : store.slots) slot = SaveSlot{};
    store.unit = 0;
    store.listing = nullptr;
    store.listcount = 0;
    store.freekilobytes = 0;
    if (startup)
        std::memcpy(store.startup, startup, SAVESTARTUPSIZE);
    else
        std::memcpy(store.startup, "QX71\0\x20\0", SAVESTARTUPSIZE);
}

void SAVE_shutdown() {
    for (int slot = 0; slot < SAVESLOTS; slot++) SAVE_free(slot);
    SAVE_freelist();
}

uint32_t SAVE_imagesize(const SaveLayout* layout) {
    uint32_t size = HEADERSIZE;
    for (uint32_t i = 0; i < layout->count; i++) size += layout->rows[i].datasize + HEADERSIZE;
    return size;
}

// Follows the sizes from block to block and returns the first match, or null. The walk is bounded
// by the smaller of the image's own size word and the real size, so a wrong word cannot lead it
// outside.
const uint8_t* SAVE_lookup(const uint8_t* image, uint32_t imagesize, const char* tag) {
    if (!image || imagesize < HEADERSIZE) return nullptr;
    uint32_t end = std::min(getword(image + 4), imagesize);
    uint32_t pos = HEADERSIZE;
    // The first condition keeps the subtraction from wrapping. A block is only visited if at least
    // one byte follows its header.
    while (end > HEADERSIZE && pos < end - HEADERSIZE) {
        uint32_t size = getword(image + pos + 4);
        // A size below the header, such as 0, would stop the walk from advancing, and one past the
        // end would leave the image.
        if (size < HEADERSIZE || size > end - pos) return nullptr;  // a broken chain ends the walk
        if (sametag(image + pos, tag)) return image + pos;
        pos += size;
    }
    return nullptr;
}

static uint8_t* lookup(SaveSlot* s, const char* tag) {
    return const_cast<uint8_t*>(SAVE_lookup(s->image, s->imagesize, tag));
}

// Carves the block from the front of the first FREE block and gives what remains a new FREE
// header. It does not look for an existing block with the same tag, and a second one would stay
// hidden behind the first.
bool SAVE_addblock(const char* tag, uint32_t datasize, int slot) {
    SaveSlot* s = imageslot(slot);
    // Refusing oversized data here also keeps datasize + HEADERSIZE below from wrapping.
    if (!s || datasize > s->imagesize) return false;
    uint8_t* freeblock = lookup(s, "FREE");
    if (!freeblock) return false;
    uint32_t freesize = getword(freeblock + 4);
    uint32_t need = datasize + HEADERSIZE;
    if (freesize < need) return false;
    // Clearing first removes the old FREE header and leaves the new block's data zero, matching
    // the sum of 0 that SAVE_setheader stores.
    std::memset(freeblock, 0, freesize);
    SAVE_setheader(freeblock, tag, need);
    uint32_t rest = freesize - need;
    // A remainder too small for a header and one data byte stays zeroed and without a header, so
    // it can no longer be carved.
    if (rest >= MINFREEBLOCK) SAVE_setheader(freeblock + need, "FREE", rest);
    return true;
}

// Lays the slot's layout out over its whole image: the image block, then one "FREE" block that the
// layout's blocks are carved from in order. All data zero.
static bool layoutimage(SaveSlot* s, int slot) {
    // The slot must already hold its image, layout and size, because SAVE_addblock finds the image
    // again by slot number. The size from SAVE_imagesize fits the rows exactly, so the last block
    // uses up the FREE space.
    std::memset(s->image, 0, s->imagesize);
    SAVE_setheader(s->image, reinterpret_cast<const char*>(store.startup), s->imagesize);
    if (s->imagesize - HEADERSIZE >= MINFREEBLOCK) SAVE_setheader(s->image + HEADERSIZE, "FREE", s->imagesize - HEADERSIZE);
    for (uint32_t i = 0; i < s->layout->count; i++)
        if (!SAVE_addblock(s->layout->rows[i].tag, s->layout->rows[i].datasize, slot)) return false;
    s->changed = false;
    return true;
}

// Takes the first slot without an image and returns its number, or -1 when all are in use, the
// allocation fails or the layout cannot be carved.
int SAVE_format(const SaveLayout* layout) {
    int slot = 0;
    while (slot < SAVESLOTS && store.slots[slot].image) slot++;
    if (slot == SAVESLOTS) {
        dprint("SAVE_format - NO FREE SLOT\n");
        return -1;
    }
    SaveSlot* s = &store.slots[slot];
    uint32_t size = SAVE_imagesize(layout);
    s->image = static_cast<uint8_t*>(MEM_alloc(0, size));
    if (!s->image) return -1;
    s->layout = layout;
    s->imagesize = size;
    if (!layoutimage(s, slot)) {
        SAVE_free(slot);
        return -1;
    }
    return slot;
}

// Also resets the layout, size and changed flag. Pointers from SAVE_image and SAVE_findchunk into
// this slot are dead afterwards.
void SAVE_free(int slot) {
    SaveSlot* s = slotof(slot);
    if (!s) return;
    if (s->image) MEM_free(0, s->image);
    *s = SaveSlot{};
}

uint8_t* SAVE_image(int slot) {
    SaveSlot* s = slotof(slot);
    return s ? s->image : nullptr;
}

bool SAVE_changed(int slot) {
    SaveSlot* s = slotof(slot);
    return s && s->changed;
}

// The block with the tag, and the number of its data bytes a caller may move: the block's own data,
// cut to the layout's size for the tag so that a caller's record buffer is never overrun.
static uint8_t* findblock(SaveSlot* s, const char* tag, uint32_t* datasize) {
    uint8_t* block = lookup(s, tag);
    if (!block) return nullptr;
    // The lookup has already refused sizes below the header, so this cannot wrap. A tag that the
    // layout does not list keeps its full data size.
    uint32_t size = getword(block + 4) - HEADERSIZE;
    for (uint32_t i = 0; i < s->layout->count; i++)
        if (sametag(reinterpret_cast<const uint8_t*>(s->layout->rows[i].tag), tag))
            size = std::min(size, s->layout->rows[i].datasize);
    *datasize = size;
    return block;
}

static void resum(uint8_t* block) {
    uint32_t size = getword(block + 4);
    putword(block + 8, SAVE_checksum(block + HEADERSIZE, size - HEADERSIZE));
}

bool SAVE_readblock(void* buffer, int slot, const char* tag) {
    SaveSlot* s = imageslot(slot);
    uint32_t datasize;
    uint8_t* block = s ? findblock(s, tag, &datasize) : nullptr;
    if (!block) return false;
    uint32_t size = getword(block + 4);
    // On a mismatch the block is emptied and the caller receives zeros, still with a result of
    // true. True therefore means the block exists, not that its old contents survived.
    if (SAVE_checksum(block + HEADERSIZE, size - HEADERSIZE) != getword(block + 8)) {
        format_message("SAVE_readblock - CORRUPT BLOCK %.4s IN SLOT %d\n", tag, slot);
        std::memset(block + HEADERSIZE, 0, size - HEADERSIZE);
        putword(block + 8, 0);
    }
    std::memcpy(buffer, block + HEADERSIZE, datasize);
    return true;
}

bool SAVE_writeblock(const void* buffer, int slot, const char* tag) {
    SaveSlot* s = imageslot(slot);
    uint32_t datasize;
    uint8_t* block = s ? findblock(s, tag, &datasize) : nullptr;
    if (!block) return false;
    std::memcpy(block + HEADERSIZE, buffer, datasize);
    // The sum covers the whole block, including bytes beyond datasize that the copy left alone.
    resum(block);
    s->changed = true;
    return true;
}

bool SAVE_clearblock(int slot, const char* tag) {
    SaveSlot* s = imageslot(slot);
    uint8_t* block = s ? lookup(s, tag) : nullptr;
    if (!block) return false;
    std::memset(block + HEADERSIZE, 0, getword(block + 4) - HEADERSIZE);
    putword(block + 8, 0);
    s->changed = true;
    return true;
}

// For data edited in place through SAVE_findchunk. Without this call the old sum no longer
// matches, and the next SAVE_readblock would zero the block.
bool SAVE_touchblock(int slot, const char* tag) {
    SaveSlot* s = imageslot(slot);
    uint8_t* block = s ? lookup(s, tag) : nullptr;
    if (!block) return false;
    resum(block);
    s->changed = true;
    return true;
}

// Returns a pointer into the image without checking the sum. FREE is refused so that unassigned
// space is not handed out as data.
uint8_t* SAVE_findchunk(const char* tag, int slot) {
    SaveSlot* s = imageslot(slot);
    if (!s || sametag(reinterpret_cast<const uint8_t*>("FREE"), tag)) return nullptr;
    uint8_t* block = lookup(s, tag);
    return block ? block + HEADERSIZE : nullptr;
}

// The checks of a read image. Beyond the signature and the sum, the image must be whole and laid out
// exactly as the layout says, so that every later walk and copy stays inside it whatever the flags.
static bool checkimage(const SaveLayout* layout, uint8_t* image, uint32_t imagesize, uint32_t got, uint32_t flags) {
    // A file written before the layout's trailing added blocks is checked as far as it goes.
    uint32_t rows = layout->count, size = imagesize;
    // Drops added rows from the end until the size no longer exceeds what was read. If the last
    // row is flagged as added and holds 200 bytes, a file shorter by 200 + HEADERSIZE passes.
    if (got != imagesize) {
        while (rows > 0 && layout->rows[rows - 1].added && size > got) {
            size -= layout->rows[rows - 1].datasize + HEADERSIZE;
            rows--;
        }
        // Fails when no row could be dropped or when the file ends inside a block.
        if (rows == layout->count || got != size) {
            format_message("SAVE_readfile - SHORT FILE (%u OF %u BYTES)\n", got, imagesize);
            return false;
        }
    }
    if (!(flags & (SAVEREAD_NOCHECKS | SAVEREAD_ANYSIGNATURE)) && std::memcmp(image, store.startup, 4) != 0) {
        dprint("SAVE_readfile - BAD SIGNATURE\n");
        return false;
    }
    // Compared with the reduced size, since an older file records its own shorter length.
    bool laidout = getword(image + 4) == size;
    uint32_t pos = HEADERSIZE;
    for (uint32_t i = 0; laidout && i < rows; i++) {
        const SaveLayoutRow& row = layout->rows[i];
        // The room for a header is tested before the tag and size are read, so the comparison
        // stays within the bytes that were loaded.
        laidout = size - pos >= HEADERSIZE && sametag(image + pos, row.tag) &&
                  getword(image + pos + 4) == row.datasize + HEADERSIZE;
        if (laidout) pos += row.datasize + HEADERSIZE;
    }
    if (!laidout || pos != size) {
        dprint("SAVE_readfile - BLOCKS DO NOT MATCH THE LAYOUT\n");
        return false;
    }
    // The image sum covers the block headers as well as the data. Block sums are not tested here;
    // SAVE_readblock does that on use. With SAVEREAD_STORESUM the computed sum replaces the stored
    // one instead of being compared.
    if (!(flags & SAVEREAD_NOCHECKS)) {
        uint32_t sum = SAVE_checksum(image + HEADERSIZE, size - HEADERSIZE);
        if (flags & SAVEREAD_STORESUM) {
            putword(image + 8, sum);
        } else if (sum != getword(image + 8)) {
            dprint("SAVE_readfile - BAD IMAGE SUM\n");
            return false;
        }
    }
    if (rows == layout->count) return true;
    // The older file's image gets the added blocks, empty, and the whole image's size and sum.
    for (uint32_t i = rows; i < layout->count; i++) {
        SAVE_setheader(image + pos, layout->rows[i].tag, layout->rows[i].datasize + HEADERSIZE);
        std::memset(image + pos + HEADERSIZE, 0, layout->rows[i].datasize);
        pos += layout->rows[i].datasize + HEADERSIZE;
    }
    // Lookups stop at this size word, so the added blocks could not be found if it kept the older
    // value. The sum is taken last, over the finished blocks.
    putword(image + 4, imagesize);
    putword(image + 8, SAVE_checksum(image + HEADERSIZE, imagesize - HEADERSIZE));
    dprint("SAVE_readfile - OLDER LAYOUT, ADDED BLOCKS LAID OUT EMPTY\n");
    return true;
}

// Reading never allocates: the slot must hold an image of exactly the layout's size, normally from
// SAVE_format.
static SaveSlot* readtarget(const SaveLayout* layout, int slot) {
    SaveSlot* s = imageslot(slot);
    return s && s->imagesize == SAVE_imagesize(layout) ? s : nullptr;
}

static int finishread(const SaveLayout* layout, SaveSlot* s, int slot, bool good, uint32_t flags) {
    // Set before the failure path because layoutimage lays the blocks out from it.
    s->layout = layout;
    if (good) {
        s->changed = false;
        return 0;
    }
    // A failed read has already overwritten the image, so the slot is either freed or laid out
    // empty, and the result is 2 both ways.
    if (flags & SAVEREAD_FREEONERROR)
        SAVE_free(slot);
    else
        layoutimage(s, slot);
    return 2;
}

int SAVE_readfile(const SaveLayout* layout, const SaveDirEntry* entry, int slot, uint32_t flags) {
    SaveSlot* s = readtarget(layout, slot);
    if (!s || !entry) return 2;
    uint32_t got = 0;
    bool good = SAVEDIR_read(entry, s->image, s->imagesize, &got) == 0 &&
                checkimage(layout, s->image, s->imagesize, got, flags);
    return finishread(layout, s, slot, good, flags);
}

int SAVE_readbuffer(const SaveLayout* layout, const void* data, uint32_t length, int slot, uint32_t flags) {
    SaveSlot* s = readtarget(layout, slot);
    if (!s) return 2;
    // Longer data is cut to the image size, so bytes after a complete image are ignored.
    uint32_t got = std::min(length, s->imagesize);
    if (got) std::memcpy(s->image, data, got);
    return finishread(layout, s, slot, checkimage(layout, s->image, s->imagesize, got, flags), flags);
}

int SAVE_pack(SaveFileHeader* header, const SaveLayout* layout) {
    // The header's kind doubles as the slot number.
    int slot = header->kind;
    SaveSlot* s = imageslot(slot);
    if (!s || s->imagesize != SAVE_imagesize(layout)) return 2;
    // The sum is part of the bytes written, so it has to be in place before SAVEDIR_write.
    putword(s->image + 8, SAVE_checksum(s->image + HEADERSIZE, s->imagesize - HEADERSIZE));
    header->imagesize = s->imagesize;
    header->image = s->image;
    header->kindbyte = static_cast<uint8_t>(header->kind);
    // The settings hold the address book's passwords in plain text: only their owner may read them.
    if (SAVEDIR_write(header, s->image, layout == &savelayout_settings) != 0) return 2;
    // Reached only after a successful write, so a failed one leaves the slot marked as changed.
    s->changed = false;
    return 0;
}

int SAVE_probe(int unit) {
    uint16_t previous = store.unit;
    // The probed unit is current only for the duration of the call; the previous one is put back
    // whatever the status.
    store.unit = static_cast<uint16_t>(unit);
    int status = SAVEDIR_status(unit);
    store.unit = previous;
    return status;
}

int SAVE_probewrite(int unit) {
    uint16_t previous = store.unit;
    store.unit = static_cast<uint16_t>(unit);
    int status = SAVEDIR_statuswrite(unit);
    store.unit = previous;
    return status;
}

uint32_t SAVE_list() {
    // The old listing goes first, so entries obtained from SAVE_direntry must not be used after a
    // new listing.
    SAVE_freelist();
    uint32_t count = 0;
    SaveDirEntry* listing = nullptr;
    if (SAVEDIR_list(store.unit, &store.freekilobytes, &count, &listing) != 0) return 0;
    store.listing = listing;
    store.listcount = listing ? count : 0;
    return store.listcount;
}

const SaveDirEntry* SAVE_direntry(uint32_t index) {
    if (!store.listing || index >= store.listcount) return nullptr;
    const SaveDirEntry* entry = &store.listing[index];
    // An entry with neither size nor name counts as empty, so null can also come back for an index
    // within the count.
    return entry->size != 0 || entry->fullname[0] != 0 ? entry : nullptr;
}

void SAVE_freelist() {
    if (store.listing) MEM_free(0, store.listing);
    store.listing = nullptr;
    store.listcount = 0;
}

int SAVE_delete(const SaveDirEntry* entry) { return SAVEDIR_delete(entry); }

int SAVE_prevunit() {
    store.unit ^= 1;
    return store.unit;
}

int SAVE_nextunit() {
    // With only units 0 and 1, stepping forward and stepping back are the same flip.
    store.unit ^= 1;
    return store.unit;
}

uint32_t SAVE_blocksneeded(int, int slot) {
    SaveSlot* s = slotof(slot);
    return s ? blocks8k(s->imagesize) : 0;
}
