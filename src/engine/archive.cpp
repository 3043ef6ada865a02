/*
 * Hands out the numbered entries of archive files as blocks of memory, read and unpacked either on
 * the calling thread or through the file worker. An open archive fills one slot whose table places
 * each entry in the file; the handle is the slot's index, plus a flag bit when the archive lies
 * inside an entry of another. A synchronous load reads straight away, while an asynchronous one
 * claims a request record that ARC_loadcomplete later finishes on the worker. Both threads share
 * the entries' data pointers and flags under arclock. The count of loads in flight makes opening,
 * closing and reopening wait until no completion can still touch a slot.
 */
#include "engine/archive.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/threads.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

int32_t musicfilestream = -1;

namespace {

constexpr uint8_t FILEPRIORITY = 100;
constexpr uint8_t LOADPRIORITY = 80;
// Marks a request record as free. An entry number can't reach this value, because a table's count
// is its byte size divided by the size of an entry.
constexpr uint32_t FREEREQUEST = 0xFFFFFFFFu;
constexpr uint32_t PACKEDMASK = 0x7FFFFFFFu;
// The bits taken off a handle to leave the slot's index.
constexpr uint32_t FLAGSMASK = ARC_NESTED | ARC_FILEONLY;
// A read that keeps coming back short although the file is long enough is retried this often
// before the user is asked.
constexpr int SILENTREREADS = 3;
constexpr const char* DISCLABEL = "TOLVAR00";

// Searched in this order after the program's data path, so a file directly in that path wins over
// one of the same name in a subfolder. The file name is appended as it is, hence the closing
// separators.
const char* const localfolders[] = {"", "rosters\\", "sponsors\\stadium\\", "sponsors\\trivia\\small\\",
                                    "sponsors\\trivia\\large\\"};
const char* const discfolders[] = {"TOLVAR00\\cointoss\\", "TOLVAR00\\comment\\", "TOLVAR00\\music\\",
                                   "TOLVAR00\\portraits\\", "TOLVAR00\\sound\\", "TOLVAR00\\teams\\"};

}  // namespace

// A slot is in use exactly when its table pointer is set. The functions that look for open or free
// slots rely on this alone.
static ArchiveSlot slots[ARC_SLOTS];
static constexpr ArchiveRequest FREERECORD{nullptr, 0, 0, FREEREQUEST, nullptr, 0};
// Ties the array's size to the sixteen initialisers below. With a larger count the extra records
// would not start as FREERECORD, and ARC_startload knows a free record only by its FREEREQUEST
// entry.
static_assert(ARC_REQUESTS == 16);
static ArchiveRequest requests[ARC_REQUESTS] = {FREERECORD, FREERECORD, FREERECORD, FREERECORD, FREERECORD, FREERECORD,
                                                FREERECORD, FREERECORD, FREERECORD, FREERECORD, FREERECORD, FREERECORD,
                                                FREERECORD, FREERECORD, FREERECORD, FREERECORD};
// Raised before a read is queued and lowered as the last act of its completion, so 0 means that no
// completion is running or still to come.
static std::atomic<uint32_t> loadsinflight{0};
// The notification for the next asynchronous load. ARC_startload takes both values and resets
// them, so they serve one load.
static uint32_t nextmode;
static void* nexttarget;
static SessionTest sessiontest;
static std::atomic<LoadHook> loadhook{nullptr};
// Guards the entries' flags and data pointers and the request records: load completions change
// them on the file worker while the game thread polls.
static std::mutex arclock;

// ---- table entries ----

static uint32_t le32(const uint8_t* p) {
    // Built byte by byte, so the pointer needs no alignment and the host's byte order doesn't
    // matter: 10 02 00 00 in hex gives 0x210, or 528. Each byte is widened to unsigned before its
    // shift, so a high top byte can't overflow a signed int.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Does not check the index; callers go through validentry first. The index is widened before the
// multiplication so that the byte offset can't wrap at 32 bits.
ArchiveEntry ARC_tableentry(const uint8_t* table, uint32_t index) {
    const uint8_t* p = table + uint64_t{index} * sizeof(ArchiveEntry);
    return ArchiveEntry{le32(p), le32(p + 4), le32(p + 8)};
}

// A packed size of 0, or one equal to the full size, means the entry is stored plain. With size
// 1000, a packed size of 1000 is plain and 400 is packed. The top bit of the field is not part of
// the size.
bool ARC_ispacked(const ArchiveEntry& entry) {
    uint32_t packed = entry.packedsize & PACKEDMASK;
    return packed != 0 && packed != entry.size;
}

// The sums are made in 64 bits, so an offset near 4 GB plus a size can't wrap round to a small
// number and pass. For a packed entry the unpacked size is also limited to a multiple of the
// packed one, so a damaged table can't ask for a huge block on the strength of a few bytes.
bool ARC_checkentry(const ArchiveEntry& entry, uint64_t filesize) {
    if (!ARC_ispacked(entry)) return uint64_t{entry.offset} + entry.size <= filesize;
    uint64_t packed = entry.packedsize & PACKEDMASK;
    return uint64_t{entry.offset} + packed <= filesize && entry.size <= packed * ARC_MAXEXPANSION;
}

// ---- the decompressor ----

namespace {

// Bits most significant first; the bytes of the block read as big-endian 32-bit words give the
// same order. Never reads a byte at or past the block's end.
struct BitReader {
    const uint8_t* data;
    uint32_t bytes;
    uint64_t end;   // bits in the block
    uint64_t pos;   // bits consumed
    uint64_t acc;   // the next bits, most significant first
    uint32_t have;  // valid bits in acc
    // Keeps counting past the end of the block, where refill supplies zeros instead of bytes.
    uint32_t next;  // next byte to load

    // Tops acc up to between 57 and 64 valid bits, putting each new byte just below those already
    // there. With 3 bits held, the first byte is shifted by 53, and the loop ends at 59 bits.
    // Zeros loaded past the end are filler; read keeps them from being delivered by comparing pos
    // with end.
    void refill() {
        while (have <= 56) {
            uint64_t byte = next < bytes ? data[next] : 0;
            ++next;
            acc |= byte << (56 - have);
            have += 8;
        }
    }
    // On failure nothing is consumed. Reading 0 bits is a real case, from a distance code before
    // any output, and is handled apart because shifting a 64-bit value by 64 is undefined. The
    // left shift brings in zeros from below, which refill needs since it ORs new bytes in.
    bool read(uint32_t n, uint32_t* value) {
        if (pos + n > end) return false;
        if (have < n) refill();
        *value = n ? static_cast<uint32_t>(acc >> (64 - n)) : 0;
        acc = n ? acc << n : acc;
        have -= n;
        pos += n;
        return true;
    }
    uint64_t left() const { return end - pos; }
};

}  // namespace

// Decodes one block, a bit stream of its own, and returns the new output position, or -1 when the
// data is bad. The output must still hold everything written by the earlier blocks, since copies
// may reach back across block borders. The caller passes the returned position to the next call.
// Output never goes past outsize: runs that would are cut short.
int64_t unpackbits(uint8_t* output, const uint8_t* block, uint32_t position, uint32_t window, uint32_t blockbits,
                   uint32_t outsize) {
    if (position > outsize || window == 0 || window > ARC_WINDOW) return -1;
    if (blockbits && !block) return -1;
    BitReader bits{block, (blockbits + 7) / 8, blockbits, 0, 0, 0, 0};
    // Only the start of the entry has a header: 5 bytes when the first byte is 3, otherwise 1
    // byte. Both next and pos are moved, which is enough because acc is still empty here.
    if (position == 0) {
        if (blockbits < 8) return position;
        uint32_t skip = block[0] == 3 ? 40 : 8;
        if (blockbits < skip) return position;
        bits.next = skip / 8;
        bits.pos = skip;
    }
    // Distance widths grow with the position until the window is reached.
    const uint32_t widthcap = window >= 2 ? static_cast<uint32_t>(std::bit_width(window - 1)) - 1 : 0;

    uint32_t out = position;
    // Fewer than 8 bits at the end of a block are padding and are not read as another token.
    while (bits.left() >= 8 && out < outsize) {
        uint32_t flag;
        if (!bits.read(1, &flag)) return -1;
        // A 1 bit starts a run of plain bytes: seven bits of count, then the bytes. The bits 1
        // 0000010 copy the next two bytes. A count of 0 uses up 8 bits and writes nothing.
        if (flag) {
            uint32_t count;
            if (!bits.read(7, &count)) return -1;
            count = std::min(count, outsize - out);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t byte;
                if (!bits.read(8, &byte)) return -1;
                output[out++] = static_cast<uint8_t>(byte);
            }
            continue;
        }

        // Length: up to seven 0 bits and the 1 bit that ends them (an eighth bit when seven came).
        uint32_t zeros = 0;
        // With at least 8 real bits left the zeros can be counted in one step from the top byte of
        // acc. Nearer the end that byte could contain filler zeros, so the other branch takes the
        // bits one at a time and fails when they run out.
        if (bits.left() >= 8) {
            if (bits.have < 8) bits.refill();
            uint32_t top = static_cast<uint32_t>(bits.acc >> 56);
            uint32_t leading = static_cast<uint32_t>(std::countl_zero(static_cast<uint8_t>(top)));
            zeros = std::min(leading, 7u);
            uint32_t skipped;
            // Can't fail, as 8 bits were known to be left. The top byte 00101100 has two leading
            // zeros, so three bits are consumed. After seven zeros the eighth bit is consumed
            // whatever its value.
            bits.read(zeros == 7 ? 8 : zeros + 1, &skipped);
        } else {
            uint32_t bit = 0;
            while (zeros < 7) {
                if (!bits.read(1, &bit)) return -1;
                if (bit) break;
                ++zeros;
            }
            if (zeros == 7 && !bits.read(1, &bit)) return -1;
        }
        // No zeros means length 3. Otherwise that many more bits follow: two zeros and the bits 01
        // give (4 | 1) + 2 = 7. With seven zeros the largest two values, 254 and 255, wrap in the
        // mask to lengths 0 and 1.
        uint32_t length = 3;
        if (zeros) {
            uint32_t low;
            if (!bits.read(zeros, &low)) return -1;
            length = (((1u << zeros) | low) + 2) & 0xFF;
        }

        // Distance: a truncated binary code for 0..w, or plain b bits once w is 2^b.
        uint32_t w = std::min(out, window);
        // The code width for the w + 1 values from 0 to w. At output position 5, inside the
        // window, w is 5 and b is 1 + 2 = 3.
        uint32_t b = 1 + std::min(out >= 1 ? static_cast<uint32_t>(std::bit_width(out)) - 1 : 0u, widthcap);
        uint32_t distance;
        if ((uint64_t{1} << b) == w) {
            if (!bits.read(b, &distance)) return -1;
        } else {
            // The first u values take b - 1 bits and the others b bits. With w 5 and b 3, u is 8 -
            // 5 - 1 = 2: the two-bit values 0 and 1 stand for themselves, while 2 and 3 take one
            // more bit and give 2 * v + c - 2, that is 2 to 5.
            uint32_t u = static_cast<uint32_t>((uint64_t{1} << b) - w - 1);
            uint32_t v;
            if (!bits.read(b - 1, &v)) return -1;
            distance = v;
            if (v >= u) {
                uint32_t c;
                if (!bits.read(1, &c)) return -1;
                distance = 2 * v + c - u;
            }
        }
        // Distance 0 can be coded but points at nothing. It is also what a copy before any output
        // decodes to: w is 0, b and u are 1, and no bits are read.
        if (distance == 0 || distance > out) return -1;

        uint32_t count = std::min(length, outsize - out);
        const uint8_t* from = output + (out - distance);
        uint8_t* to = output + out;
        // memcpy needs ranges that don't overlap. When the distance is shorter than the run, the
        // forward byte loop rereads what it has just written: distance 1 and count 5 repeat the
        // last byte five times.
        if (distance >= count) {
            std::memcpy(to, from, count);
        } else {
            for (uint32_t i = 0; i < count; ++i) to[i] = from[i];  // overlaps its own output
        }
        out += count;
    }
    return out;
}

// Cuts the packed data into the same block size that ARC_unpackentry reads from the file, because
// each block is a separate bit stream and must be decoded from its own start. Succeeds only if the
// output ends at exactly size bytes; stopping short counts as damage.
bool ARC_unpackmemory(uint8_t* output, uint32_t size, const uint8_t* packed, uint32_t packedsize) {
    int64_t position = 0;
    for (uint32_t done = 0; done < packedsize && position < size; done += ARC_BLOCKSIZE) {
        uint32_t block = std::min(ARC_BLOCKSIZE, packedsize - done);
        position = unpackbits(output, packed + done, static_cast<uint32_t>(position), ARC_WINDOW, block * 8, size);
        if (position < 0) return false;
    }
    return position == size;
}

// ---- slots and handles ----

static bool isnested(const ArchiveSlot& slot) { return slot.nested; }

// The slot of an open archive; nested handles only for nested archives. Null, with a message, for
// a bad handle.
static ArchiveSlot* findslot(uint16_t handle, const char* caller, bool allownested = true) {
    // The slot's kind must match the nested bit of the handle, so a plain handle never reaches a
    // nested archive that happens to have the same index. Callers that need an archive with a file
    // of its own pass allownested as false.
    uint32_t index = handle & ~FLAGSMASK;
    bool nestedhandle = (handle & ARC_NESTED) != 0;
    if (index < ARC_SLOTS && slots[index].table && isnested(slots[index]) == nestedhandle &&
        (allownested || !nestedhandle))
        return &slots[index];
    format_message("%s - BAD ARCHIVE HANDLE %04X.\n", caller, handle);
    return nullptr;
}

static bool validentry(const ArchiveSlot* slot, uint32_t entry, const char* caller) {
    if (entry < slot->count) return true;
    format_message("%s - BAD ENTRY %u OF %s.\n", caller, entry, slot->name ? slot->name : "?");
    return false;
}

// Takes arclock, as the three helpers below do. It is not a recursive mutex, so none of them may
// be called by code that already holds it.
static uint8_t getflags(const ArchiveSlot* slot, uint32_t entry) {
    std::lock_guard<std::mutex> hold(arclock);
    return slot->flags[entry];
}

// Clears before it sets, so a bit named in both ends up set. The whole change is made under the
// lock, because the worker and the game thread may change different bits of the same entry at
// once.
static void setflags(ArchiveSlot* slot, uint32_t entry, uint32_t set, uint32_t clear) {
    std::lock_guard<std::mutex> hold(arclock);
    slot->flags[entry] = static_cast<uint8_t>((slot->flags[entry] & ~clear) | set);
}

static void* getdata(const ArchiveSlot* slot, uint32_t entry) {
    std::lock_guard<std::mutex> hold(arclock);
    return slot->data[entry];
}

// Changes pointer and flags in one step, so a polling thread never sees the new block with the old
// flags.
static void setdata(ArchiveSlot* slot, uint32_t entry, void* data, uint8_t flags) {
    std::lock_guard<std::mutex> hold(arclock);
    slot->data[entry] = data;
    slot->flags[entry] = flags;
}

// The first slot no archive uses, ARC_SLOTS when all are in use.
static int freeslot() {
    int index = 0;
    while (index < ARC_SLOTS && slots[index].table) ++index;
    return index;
}

static bool isloading(uint8_t flags) { return (flags & ARCF_LOADING) != 0; }

// Returns once the entry's block is filled. The load's record may still be in use for a moment
// after that; waitloads is the one that waits for completions to end.
static void waitentry(const ArchiveSlot* slot, uint32_t entry) {
    while (isloading(getflags(slot, entry))) alertsleep(0);
}

// Must not be called from a load's completion callback: that load is still counted until the
// callback has returned, so the wait would not end. The same goes for opening, closing and
// reopening archives, which call this.
static void waitloads() {
    while (loadsinflight.load() != 0) alertsleep(0);
}

// ---- finding and opening files ----

static int givepath(const std::string& candidate, char* path, uint32_t pathsize) {
    std::string resolved = PLAT_resolvepath(candidate);
    // The terminating zero needs a byte too. A path that doesn't fit ends the search with failure;
    // the folders after it are not tried.
    if (resolved.size() + 1 > pathsize) {
        format_message("ARC_locate - PATH TOO LONG: %s\n", resolved.c_str());
        return 0;
    }
    std::memcpy(path, resolved.c_str(), resolved.size() + 1);
    return 1;
}

// Tries the local folders first and the disc folders only when none has the file, so a local copy
// replaces the one on the disc.
int ARC_locate(const char* name, char* path, uint32_t pathsize) {
    if (!name || !path || pathsize == 0) return 0;
    const char* program = getdatapath();
    for (const char* folder : localfolders) {
        std::string candidate = std::string(program ? program : "") + folder + name;
        if (FILE_exists(candidate.c_str(), FILEPRIORITY)) return givepath(candidate, path, pathsize);
    }
    char* root = getdiscpath();
    std::string disc = root ? root : "";
    // The disc path is handed over as an allocated block, so it is copied into a string and freed
    // here.
    MEM_free(0, root);
    if (disc.empty()) {
        // With no disc path known, the labelled volume is looked for and the path asked for once
        // more before giving up.
        DEV_findvolume(DISCLABEL);
        root = getdiscpath();
        disc = root ? root : "";
        MEM_free(0, root);
        if (disc.empty()) return 0;
    }
    for (const char* folder : discfolders) {
        std::string candidate = disc + folder + name;
        if (FILE_exists(candidate.c_str(), FILEPRIORITY)) return givepath(candidate, path, pathsize);
    }
    return 0;
}

int ARC_findfile(const char* name, char* path, uint32_t pathsize) { return ARC_locate(name, path, pathsize); }

// Finds and opens the archive's file and reads a byte of it as a test; asks the user while that
// fails. The handle, the file's size and the device that reads it; 0 when the user cancelled.
static int32_t ARC_openfile(const char* name, uint64_t* filesize, uint32_t* device) {
    char path[1024];
    for (;;) {
        int32_t handle = 0;
        // A file that isn't found and an open that can't be queued both give id 0, and both end in
        // the same question to the user.
        uint32_t id = ARC_locate(name, path, sizeof path) ? FILE_queueopen(path, FILEOPEN_READ, FILEPRIORITY, 0) : 0;
        if (id) {
            bool opened = FILE_waitop(id) == static_cast<int>(FILEOP_DONE);
            // The operation is completed even when the open failed; its result counts as a handle
            // only if it finished as done.
            handle = static_cast<int32_t>(FILE_completeop(id));
            if (!opened) handle = 0;
        }
        if (handle) {
            uint8_t probe;
            std::error_code error;
            uint64_t size = std::filesystem::file_size(path, error);
            // An open that succeeds doesn't prove that the medium can be read, so one byte is
            // fetched. An empty file therefore fails here. The device is taken from the low bits
            // of the operation's id and is used later to queue the asynchronous reads.
            if (!error && FILE_readwait(handle, 1, &probe, 1, FILEPRIORITY) == 1) {
                *filesize = size;
                *device = id & (FILE_DEVICES - 1);
                return handle;
            }
            FILE_closesync(handle, FILEPRIORITY);
        }
        if (DEV_retryprompt(DEVKIND_CDROM, DEV_ERR_OPEN) == DEV_RETRY) continue;
        // The program stops: say which file it could not do without.
        fatalerror("Unable To Open %s", name);
        // Reached only off the game thread: there fatalerror returns after its box, while on the
        // game thread it throws and unwinds through this loader.
        return 0;
    }
}

// On failure slot->file is left at 0, which is why the code that closes archives tests it first.
// The size and device are refreshed too, as the new file may differ.
static bool reopen(ArchiveSlot* slot) {
    waitloads();  // no read of the old handle is in flight
    if (slot->file) FILE_closesync(slot->file, FILEPRIORITY);
    slot->file = ARC_openfile(slot->name, &slot->filesize, &slot->device);
    return slot->file != 0;
}

// A damaged archive: asks the user, and on retry opens the file again (it may have been replaced);
// on cancel stops the program with a message naming the file. True when the caller should try
// again.
static bool askcorrupt(ArchiveSlot* slot, const char* format, ...) __attribute__((format(printf, 2, 3)));
static bool askcorrupt(ArchiveSlot* slot, const char* format, ...) {
    char detail[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    format_message("ARC - %s IS CORRUPT: %s.\n", slot->name, detail);
    // A nested archive has no file of its own to open again, so it goes straight to the fatal
    // error.
    if (!isnested(*slot) && DEV_retryprompt(DEVKIND_CDROM, DEV_ERR_READ) == DEV_RETRY) return reopen(slot);
    fatalerror("The archive \"%s\" is corrupt: %s.", slot->name, detail);
    return false;
}

// Reads count bytes at the load's own position and advances it: a background load of the same
// archive may complete on the file worker meanwhile, so the position is never the slot's. A short
// read opens the file again and reads again; bytes past the end of the file are a damaged archive,
// never read for ever.
static bool ARC_readtable(ArchiveSlot* slot, uint32_t* position, void* buffer, uint32_t count, const char* what) {
    int shortreads = 0;
    for (;;) {
        // Checked again on each round, because reopening may have found a file of another length.
        if (uint64_t{*position} + count > slot->filesize) {
            if (!askcorrupt(slot, "%s lies past the end of the file", what)) return false;
            continue;
        }
        // A count of 0 issues no read and succeeds at once.
        uint32_t got = count ? FILE_readwait(slot->file, *position, buffer, count, FILEPRIORITY) : 0;
        if (got == count) {
            *position += count;
            return true;
        }
        if (!reopen(slot)) return false;
        // The first and second short reads are retried silently and the third asks the user. If
        // the user retries, the count starts again from 0.
        if (++shortreads < SILENTREREADS) continue;
        shortreads = 0;
        if (DEV_retryprompt(DEVKIND_CDROM, DEV_ERR_READ) == DEV_RETRY) continue;
        fatalerror("The archive \"%s\" cannot be read.", slot->name);
        return false;
    }
}

// Checks an entry's place and sizes against the file before anything is allocated for it.
static bool checkfileentry(ArchiveSlot* slot, uint32_t entry) {
    for (;;) {
        // After a successful reopen the same table entry is tested against the new file size.
        ArchiveEntry e = ARC_tableentry(slot->table, entry);
        if (ARC_checkentry(e, slot->filesize)) return true;
        if (!askcorrupt(slot, "entry %u (offset %u, size %u, packed %u) lies outside the file of %llu bytes", entry,
                        e.offset, e.size, e.packedsize & PACKEDMASK, static_cast<unsigned long long>(slot->filesize)))
            return false;
    }
}

// ---- synchronous loads ----

static bool ARC_unpackentry(ArchiveSlot* slot, uint32_t entry, const ArchiveEntry& e, uint8_t* target) {
    // One block at a time goes through this buffer, so a synchronous load of a packed entry needs
    // no allocation for the packed bytes.
    uint8_t work[ARC_BLOCKSIZE];
    uint32_t packed = e.packedsize & PACKEDMASK;
    char what[32];
    std::snprintf(what, sizeof what, "entry %u", entry);
    uint32_t from = e.offset;
    int64_t position = 0;
    for (uint32_t done = 0; done < packed; done += ARC_BLOCKSIZE) {
        uint32_t block = std::min(ARC_BLOCKSIZE, packed - done);
        if (!ARC_readtable(slot, &from, work, block, what)) return false;
        // The position carries on from block to block: if the first block wrote 9000 bytes, the
        // second starts at 9000 and may copy from any of them within the window.
        position = unpackbits(target, work, static_cast<uint32_t>(position), ARC_WINDOW, block * 8, e.size);
        if (position < 0) break;
    }
    if (position == e.size) return true;
    // Leaves zeros rather than half-unpacked bytes in the target, which may be a caller's own
    // buffer.
    std::memset(target, 0, e.size);
    fatalerror("The archive \"%s\" is corrupt: entry %u does not unpack.", slot->name, entry);
    return false;
}

// The target must hold the entry's full size, not its packed one. Callers run checkfileentry
// first, so offset and sizes are already known to fit the file.
static bool ARC_loadentry(ArchiveSlot* slot, uint32_t entry, uint8_t* target) {
    ArchiveEntry e = ARC_tableentry(slot->table, entry);
    if (ARC_ispacked(e)) return ARC_unpackentry(slot, entry, e, target);
    char what[32];
    std::snprintf(what, sizeof what, "entry %u", entry);
    uint32_t from = e.offset;
    return ARC_readtable(slot, &from, target, e.size, what);
}

// ---- asynchronous loads ----

static void notify(uint32_t mode, void* target, uint16_t archive, uint32_t entry) {
    if (!target) return;
    switch (mode) {
    case ARCDONE_CALL:
        // Runs on the file worker, inside the completion. The entry still has its loading bits at
        // this point, so the callback must not wait for this entry or for all loads.
        reinterpret_cast<ArchiveCompletion>(target)(archive, entry);
        break;
    case ARCDONE_INCREMENT:
        // The caller's counter is an ordinary integer, so the access is made atomic here for
        // threads that poll it. It must stay alive until the load has completed.
        std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(target)).fetch_add(1);
        break;
    case ARCDONE_CLEAR:
        std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(target)).store(0);
        break;
    default:
        break;
    }
}

// On the file worker: unpacks a packed entry, notifies, clears the loading bits and frees the
// record. The count of loads in flight goes down last: closing and reopening wait for it, so they
// never free or reuse what the completion still touches.
static void ARC_loadcomplete(uint32_t id, uint32_t status, uintptr_t index) {
    // The index was passed along with the file operation. The record belongs to this completion
    // until its entry is set to FREEREQUEST below.
    ArchiveRequest* request = &requests[index];
    ArchiveSlot* slot = &slots[request->archive];
    if (LoadHook hook = loadhook.load()) hook(request->archive, request->entry);
    int64_t got = FILE_completeop(id);
    ArchiveEntry e = ARC_tableentry(slot->table, request->entry);
    uint8_t* output;
    {
        std::lock_guard<std::mutex> hold(arclock);
        output = static_cast<uint8_t*>(slot->data[request->entry]);
    }
    // A read that finished but delivered fewer bytes than asked for counts as failed.
    bool read = status == FILEOP_DONE && got == request->readcount;
    bool ok = read;
    // A buffer other than the entry's own block means a packed load: the packed bytes were read
    // aside and are unpacked into the block and freed here.
    if (request->buffer != output) {
        if (ok) ok = ARC_unpackmemory(output, e.size, request->buffer, request->readcount);
        MEM_free(0, request->buffer);
    }
    if (!ok) {
        // On the worker fatalerror returns, so the steps below still run. Without them the loading
        // bits and the count would stay up, and whoever waits would wait for ever.
        std::memset(output, 0, e.size);
        fatalerror("The archive \"%s\" is corrupt: entry %u %s.", slot->name, request->entry,
                   read ? "does not unpack" : "cannot be read");
    }
    uint32_t mode = request->mode;
    void* target = request->target;
    uint16_t archive = request->archive;
    uint32_t entry = request->entry;
    notify(mode, target, archive, entry);
    setflags(slot, entry, 0, ARCF_LOADING);
    {
        std::lock_guard<std::mutex> hold(arclock);
        request->entry = FREEREQUEST;
    }
    loadsinflight.fetch_sub(1);
}

// Starts reading the entry into target (through a read buffer when packed) with the completion
// set by ARC_setcompletion; flags are the entry's flags besides the loading bits. False, with a
// message and nothing changed, when no load can start.
static bool ARC_startload(ArchiveSlot* slot, uint32_t entry, uint8_t* target, uint8_t flags) {
    ArchiveEntry e = ARC_tableentry(slot->table, entry);
    bool packed = ARC_ispacked(e);
    uint32_t count = packed ? e.packedsize & PACKEDMASK : e.size;
    // Taken before anything can fail, so a load that doesn't start can't leave its notification
    // behind for an unrelated one.
    uint32_t mode = nextmode;
    void* completion = nexttarget;
    nextmode = 0;
    nexttarget = nullptr;

    // Plain entries are read straight into the target; packed ones need a second buffer, which the
    // completion frees.
    uint8_t* buffer = packed ? static_cast<uint8_t*>(MEM_alloc(0, count)) : target;
    if (!buffer) return false;
    ArchiveRequest* request = nullptr;
    {
        // Finding a free record, filling it and marking the entry happen under one lock. The
        // worker frees records under the same lock, and a poller never sees the block without its
        // loading bits.
        std::lock_guard<std::mutex> hold(arclock);
        for (ArchiveRequest& candidate : requests) {
            if (candidate.entry != FREEREQUEST) continue;
            request = &candidate;
            break;
        }
        if (request) {
            *request = ArchiveRequest{completion, mode, static_cast<uint16_t>(slot - slots), entry, buffer, count};
            slot->data[entry] = target;
            slot->flags[entry] = static_cast<uint8_t>(flags | ARCF_LOADING);
        }
    }
    if (!request) {
        format_message("ARC_startload - %d LOADS ALREADY IN FLIGHT; %s ENTRY %u NOT LOADED.\n", ARC_REQUESTS,
                       slot->name, entry);
        if (packed) MEM_free(0, buffer);
        return false;
    }
    // Must come before the read is queued: the completion could otherwise run and lower the count
    // before it was raised.
    loadsinflight.fetch_add(1);
    // The record carries its callback from the start, so the completion always runs on the worker.
    FileOp* op = FILE_allocateop(FILEOP_READ, LOADPRIORITY, static_cast<uintptr_t>(request - requests), slot->device);
    uint32_t id = 0;
    if (op) {
        op->handle = slot->file;
        op->argA = e.offset;
        op->argB = count;
        op->argC = buffer;
        op->callback = ARC_loadcomplete;
        op->flags |= FILEOPF_CALLBACK;
        slot->lastop = op->id;
        id = FILE_queueop(op);
    }
    // Undoes the claim: the record is free again and the entry empty, as if no load had been asked
    // for. The target stays the caller's to free.
    if (!id) {
        format_message("ARC_startload - THE FILE LAYER TOOK NO READ; %s ENTRY %u NOT LOADED.\n", slot->name, entry);
        {
            std::lock_guard<std::mutex> hold(arclock);
            request->entry = FREEREQUEST;
            slot->data[entry] = nullptr;
            slot->flags[entry] = 0;
        }
        loadsinflight.fetch_sub(1);
        if (packed) MEM_free(0, buffer);
        return false;
    }
    // On a driven clock (a headless run) the load has landed when the call returns: whatever the
    // caller does next with the entry (an animation found, a bank swapped) then happens on the same
    // frame every run, however slowly the file worker is scheduled.
    if (PLAT_isdrivenclock()) waitentry(slot, entry);
    return true;
}

// ---- the manager ----

static void clearslot(ArchiveSlot* slot) { *slot = ArchiveSlot{}; }

void ARC_init(uint32_t) {
    waitloads();
    // The first pass closes the archives with files, each of which takes its nested ones along.
    // The second catches nested archives whose parent was closed with ARC_FILEONLY.
    for (int i = 0; i < ARC_SLOTS; ++i)
        if (slots[i].table && !isnested(slots[i])) ARC_close(static_cast<uint16_t>(i));
    for (int i = 0; i < ARC_SLOTS; ++i)
        if (slots[i].table) ARC_close(static_cast<uint16_t>(i | ARC_NESTED));
    {
        std::lock_guard<std::mutex> hold(arclock);
        for (ArchiveRequest& request : requests) request = FREERECORD;
    }
    loadsinflight = 0;
    nextmode = 0;
    nexttarget = nullptr;
    musicfilestream = -1;
}

// Only waits; the archives stay open until ARC_close or ARC_init closes them.
void ARC_shutdown() { waitloads(); }

// The name is kept as a pointer, not copied, so the string must outlive the open archive. The
// table's size comes from the caller, and any bytes beyond a whole number of entries are not
// counted as an entry.
uint16_t ARC_open(const char* name, uint32_t tablesize) {
    waitloads();
    if (!name || tablesize < sizeof(ArchiveEntry)) {
        format_message("ARC_open - BAD NAME OR TABLE SIZE %u.\n", tablesize);
        return ARC_NONE;
    }
    int index = freeslot();
    if (index == ARC_SLOTS) {
        format_message("ARC_open - ALL %d ARCHIVES ARE OPEN; %s NOT OPENED.\n", ARC_SLOTS, name);
        return ARC_NONE;
    }
    ArchiveSlot* slot = &slots[index];
    // Built in a local copy and stored at the very end, so the slot stays free if any step fails.
    // The table is read through this copy, since a reread may change its file handle, size and
    // device.
    ArchiveSlot opened{};
    opened.name = name;
    opened.count = tablesize / sizeof(ArchiveEntry);
    opened.file = ARC_openfile(name, &opened.filesize, &opened.device);
    if (!opened.file) return ARC_NONE;
    opened.table = static_cast<uint8_t*>(MEM_alloc(0, tablesize));
    uint32_t from = 0;
    if (!opened.table || !ARC_readtable(&opened, &from, opened.table, tablesize, "its table")) {
        // The handle is 0 when a reopen during the table read failed.
        if (opened.file) FILE_closesync(opened.file, FILEPRIORITY);
        MEM_free(0, opened.table);
        return ARC_NONE;
    }
    opened.data = static_cast<void**>(MEM_alloc(0, opened.count * static_cast<uint32_t>(sizeof(void*))));
    opened.flags = static_cast<uint8_t*>(MEM_alloc(0, opened.count));
    if (!opened.data || !opened.flags) {
        FILE_closesync(opened.file, FILEPRIORITY);
        MEM_free(0, opened.table);
        MEM_free(0, opened.data);
        MEM_free(0, opened.flags);
        return ARC_NONE;
    }
    std::memset(static_cast<void*>(opened.data), 0, opened.count * sizeof(void*));
    std::memset(opened.flags, 0, opened.count);
    *slot = opened;
    return static_cast<uint16_t>(index);
}

// Matches the very pointer given to ARC_open, not the text. ARC_openshared compares the text.
uint16_t ARC_findopen(const char* name) {
    for (int i = 0; i < ARC_SLOTS; ++i)
        if (slots[i].table && !isnested(slots[i]) && slots[i].name == name) return static_cast<uint16_t>(i);
    return ARC_NONE;
}

// No count of users is kept. *opened is 1 only when this call opened the archive, which tells the
// caller whether the handle is its own to close or shared with someone else.
uint16_t ARC_openshared(const char* name, uint32_t tablesize, int* opened) {
    if (name) {
        for (int i = 0; i < ARC_SLOTS; ++i) {
            if (!slots[i].table || isnested(slots[i]) || std::strcmp(slots[i].name, name) != 0) continue;
            if (opened) *opened = 0;
            return static_cast<uint16_t>(i);
        }
    }
    uint16_t handle = ARC_open(name, tablesize);
    if (opened) *opened = handle != ARC_NONE;
    return handle;
}

uint16_t ARC_opennested(uint16_t archive, uint32_t entry) {
    ArchiveSlot* parent = findslot(archive, "ARC_opennested", false);
    if (!parent || !validentry(parent, entry, "ARC_opennested")) return ARC_NONE;
    // One nested archive per entry: closing it releases the entry's data, which a second one would
    // still be using.
    if (getflags(parent, entry) & ARCF_NESTED) {
        format_message("ARC_opennested - AN ARCHIVE IS ALREADY OPEN ON ENTRY %u OF %s.\n", entry, parent->name);
        return ARC_NONE;
    }
    int index = freeslot();
    if (index == ARC_SLOTS) {
        format_message("ARC_opennested - ALL %d ARCHIVES ARE OPEN; ENTRY %u OF %s NOT OPENED.\n", ARC_SLOTS, entry,
                       parent->name);
        return ARC_NONE;
    }
    // Loads the parent's entry if need be. The nested table is used in place, inside this block.
    auto* data = static_cast<uint8_t*>(ARC_lockentry(archive, entry));
    if (!data) return ARC_NONE;
    waitentry(parent, entry);  // an asynchronous load may still be filling it
    uint32_t size = ARC_tableentry(parent->table, entry).size;
    // The table runs up to the first entry's data.
    uint32_t tablesize = size >= 4 ? le32(data) : 0;
    if (size < 4 || tablesize > size) {
        format_message("ARC_opennested - ENTRY %u OF %s HOLDS NO ARCHIVE.\n", entry, parent->name);
        fatalerror("The archive \"%s\" is corrupt: entry %u holds no archive.", parent->name, entry);
        return ARC_NONE;
    }
    // From here on ARC_loadinto and ARC_loadasync refuse the entry, and releasing it closes the
    // nested archive first.
    setflags(parent, entry, ARCF_NESTED, 0);
    ArchiveSlot nested{};
    // Points into the parent's block, so the nested slot owns no memory. It gets no data or flags
    // arrays either, which is why the entry functions branch on isnested before touching them.
    nested.table = data;
    nested.nested = true;
    nested.parent = archive;
    nested.parententry = entry;
    nested.parentsize = size;
    nested.count = tablesize / sizeof(ArchiveEntry);
    nested.name = parent->name;
    slots[index] = nested;
    return static_cast<uint16_t>(index | ARC_NESTED);
}

void ARC_close(uint16_t archive) {
    waitloads();
    ArchiveSlot* slot = findslot(static_cast<uint16_t>(archive & ~ARC_FILEONLY), "ARC_close");
    if (!slot) return;
    uint16_t index = static_cast<uint16_t>(slot - slots);

    if (isnested(*slot)) {
        uint16_t parent = slot->parent;
        uint32_t entry = slot->parententry;
        // Emptied before the parent's entry is released; otherwise ARC_releaseentry could find
        // this slot still open on the entry and close it again.
        clearslot(slot);
        if (parent == ARC_NONE) return;  // the parent's file was closed alone; its data is no one's now
        setflags(&slots[parent], entry, 0, ARCF_NESTED);
        ARC_releaseentry(parent, entry);
        return;
    }

    // Closes the file and frees the table but not the entries' blocks, which now belong to whoever
    // holds their pointers.
    if (archive & ARC_FILEONLY) {
        // The loaded entries stay with whoever holds them; archives opened on them lose their parent.
        for (ArchiveSlot& other : slots)
            if (other.table && isnested(other) && other.parent == index) other.parent = ARC_NONE;
    } else {
        // Nested archives go first, as their tables lie in the blocks freed below. Each of these
        // calls also releases the entry it was open on, so the loop after it finds that entry
        // empty.
        for (int i = 0; i < ARC_SLOTS; ++i)
            if (slots[i].table && isnested(slots[i]) && slots[i].parent == index)
                ARC_close(static_cast<uint16_t>(i | ARC_NESTED));
        // Blocks handed in through ARC_loadinto or ARC_loadasync are the caller's and are not
        // freed.
        for (uint32_t entry = slot->count; entry-- > 0;)
            if (slot->data[entry] && !(slot->flags[entry] & ARCF_CALLERBUFFER)) MEM_free(0, slot->data[entry]);
    }
    if (slot->file) FILE_closesync(slot->file, FILEPRIORITY);
    MEM_free(0, slot->table);
    MEM_free(0, static_cast<void*>(slot->data));
    MEM_free(0, slot->flags);
    clearslot(slot);
}

// The address of a nested archive's entry inside its parent's data.
static void* nestedentry(ArchiveSlot* slot, uint32_t entry) {
    // Offsets count from the start of the nested table and the data is used as it lies, with no
    // unpacking. In a parent entry of 160 bytes, offset 120 with size 40 just fits, while size 41
    // is refused.
    ArchiveEntry e = ARC_tableentry(slot->table, entry);
    if (uint64_t{e.offset} + e.size <= slot->parentsize) return slot->table + e.offset;
    askcorrupt(slot, "entry %u of the archive in entry %u lies outside it", entry, slot->parententry);
    return nullptr;
}

void* ARC_getentrynew(uint16_t archive, uint32_t entry, int* loaded) {
    if (loaded) *loaded = 0;
    ArchiveSlot* slot = findslot(archive, "ARC_getentry");
    if (!slot || !validentry(slot, entry, "ARC_getentry")) return nullptr;
    if (isnested(*slot)) return nestedentry(slot, entry);
    // The block may still be filling if an asynchronous load started it. ARC_entryflags reports
    // ARCF_LOADED once it can be used.
    if (void* data = getdata(slot, entry)) return data;
    setflags(slot, entry, 0, ARCF_LOCKED);
    if (!checkfileentry(slot, entry)) return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_alloc(0, ARC_tableentry(slot->table, entry).size));
    if (!block) return nullptr;
    if (!ARC_loadentry(slot, entry, block)) {
        MEM_free(0, block);
        return nullptr;
    }
    setdata(slot, entry, block, getflags(slot, entry));
    // Set only when this call did the loading, so a caller can prepare a fresh block exactly once.
    if (loaded) *loaded = 1;
    return block;
}

void* ARC_getentry(uint16_t archive, uint32_t entry) { return ARC_getentrynew(archive, entry, nullptr); }

void* ARC_lockentry(uint16_t archive, uint32_t entry) {
    void* data = ARC_getentry(archive, entry);
    // Nested entries have no flags of their own. The index needs no check, since the lookup above
    // has accepted the handle.
    if (data && !(archive & ARC_NESTED)) setflags(&slots[archive & ~FLAGSMASK], entry, ARCF_LOCKED, 0);
    return data;
}

// Pointers to the entry's block are no longer valid afterwards, unless the block was the caller's
// own buffer. Nested entries are left alone, as their data is part of the parent's block.
void ARC_releaseentry(uint16_t archive, uint32_t entry) {
    ArchiveSlot* slot = findslot(archive, "ARC_releaseentry");
    if (!slot || !validentry(slot, entry, "ARC_releaseentry") || isnested(*slot)) return;
    if (!getdata(slot, entry)) return;
    // The worker may still be writing into the block, so it can't be freed before the load has
    // landed.
    waitentry(slot, entry);
    uint16_t index = static_cast<uint16_t>(slot - slots);
    if (getflags(slot, entry) & ARCF_NESTED) {
        for (int i = 0; i < ARC_SLOTS; ++i) {
            const ArchiveSlot& other = slots[i];
            if (other.table && isnested(other) && other.parent == index && other.parententry == entry) {
                // ARC_close clears the nested flag and calls this function again, and that inner
                // call frees the block.
                ARC_close(static_cast<uint16_t>(i | ARC_NESTED));  // releases the entry
                return;
            }
        }
        setflags(slot, entry, 0, ARCF_NESTED);
    }
    void* data = getdata(slot, entry);
    if (!(getflags(slot, entry) & ARCF_CALLERBUFFER)) MEM_free(0, data);
    setdata(slot, entry, nullptr, 0);
}

// Makes an ordinary archive's entry ready to receive a caller's buffer: waits for a load in flight
// and drops what it held. False, with a message, when it can't.
static ArchiveSlot* prepareforbuffer(uint16_t archive, uint32_t entry, const void* buffer, const char* caller) {
    ArchiveSlot* slot = findslot(archive, caller, false);
    if (!slot || !validentry(slot, entry, caller)) return nullptr;
    if (!buffer) {
        format_message("%s - NO BUFFER.\n", caller);
        return nullptr;
    }
    waitentry(slot, entry);
    uint8_t flags = getflags(slot, entry);
    if (flags & ARCF_NESTED) {
        format_message("%s - AN ARCHIVE IS OPEN ON ENTRY %u OF %s.\n", caller, entry, slot->name);
        return nullptr;
    }
    void* old = getdata(slot, entry);
    // When the caller hands in the block the entry already holds, it is kept, as it is about to be
    // filled again.
    if (old && old != buffer && !(flags & ARCF_CALLERBUFFER)) MEM_free(0, old);
    // The entry is emptied before its place in the file is checked, so a failure leaves it without
    // data rather than with a freed pointer.
    setdata(slot, entry, nullptr, 0);
    if (!checkfileentry(slot, entry)) return nullptr;
    return slot;
}

// The buffer must hold the entry's unpacked size, as ARC_entrysize gives it, and live as long as
// the archive refers to it. If the load fails the entry stays empty.
void ARC_loadinto(uint16_t archive, uint32_t entry, void* buffer) {
    ArchiveSlot* slot = prepareforbuffer(archive, entry, buffer, "ARC_loadinto");
    if (!slot || !ARC_loadentry(slot, entry, static_cast<uint8_t*>(buffer))) return;
    setdata(slot, entry, buffer, ARCF_CALLERBUFFER | ARCF_LOCKED);
}

// Returns before the buffer is filled, except on a driven clock, so the buffer must stay valid
// until the loading bits are gone.
void ARC_loadasync(uint16_t archive, uint32_t entry, void* buffer) {
    ArchiveSlot* slot = prepareforbuffer(archive, entry, buffer, "ARC_loadasync");
    if (slot) ARC_startload(slot, entry, static_cast<uint8_t*>(buffer), ARCF_CALLERBUFFER | ARCF_LOCKED);
}

// Kept until ARC_startload takes it, so it goes with the next load started, whichever entry that
// is.
void ARC_setcompletion(uint32_t mode, void* target) {
    nextmode = mode;
    nexttarget = target;
}

// Gives the block's address at once, while the worker may still be filling it. Null means that no
// load was started.
void* ARC_getentryasync(uint16_t archive, uint32_t entry) {
    ArchiveSlot* slot = findslot(archive, "ARC_getentryasync");
    if (!slot || !validentry(slot, entry, "ARC_getentryasync")) return nullptr;
    if (isnested(*slot)) return nestedentry(slot, entry);
    if (void* data = getdata(slot, entry)) return data;
    if (!checkfileentry(slot, entry)) return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_alloc(0, ARC_tableentry(slot->table, entry).size));
    if (!block) return nullptr;
    if (!ARC_startload(slot, entry, block, 0)) {
        MEM_free(0, block);
        return nullptr;
    }
    return block;
}

void* ARC_lockentryasync(uint16_t archive, uint32_t entry) {
    // A nested entry lies in memory already, so its address is the whole answer.
    if (archive & ARC_NESTED) return ARC_getentry(archive, entry);
    void* data = ARC_getentryasync(archive, entry);
    // Safe while the load runs: this and the worker's clearing of the loading bits both change the
    // flags under arclock, so neither change is lost.
    if (data) setflags(&slots[archive & ~FLAGSMASK], entry, ARCF_LOCKED, 0);
    return data;
}

uint32_t ARC_entryflags(uint16_t archive, uint32_t entry) {
    ArchiveSlot* slot = findslot(archive, "ARC_entryflags");
    if (!slot || !validentry(slot, entry, "ARC_entryflags")) return 0;
    if (isnested(*slot)) return ARCF_LOADED;  // its data lies in the parent's, always there
    std::lock_guard<std::mutex> hold(arclock);
    uint32_t flags = slot->flags[entry];
    // ARCF_LOADED is worked out here from the pointer and the loading bits, read under one lock so
    // that they belong together.
    if (slot->data[entry] && !isloading(static_cast<uint8_t>(flags))) flags |= ARCF_LOADED;
    return flags;
}

// For a nested archive the offset counts from the start of its own table, not from the start of
// the file. A bad handle or entry also gives 0.
uint32_t ARC_entryoffset(uint16_t archive, uint32_t entry) {
    ArchiveSlot* slot = findslot(archive, "ARC_entryoffset");
    if (!slot || !validentry(slot, entry, "ARC_entryoffset")) return 0;
    return ARC_tableentry(slot->table, entry).offset;
}

// The unpacked size, and so the room a buffer needs.
uint32_t ARC_entrysize(uint16_t archive, uint32_t entry) {
    ArchiveSlot* slot = findslot(archive, "ARC_entrysize");
    if (!slot || !validentry(slot, entry, "ARC_entrysize")) return 0;
    return ARC_tableentry(slot->table, entry).size;
}

uint32_t ARC_entrycount(uint16_t archive) {
    ArchiveSlot* slot = findslot(archive, "ARC_entrycount");
    return slot ? slot->count : 0;
}

void ARC_setsessiontest(SessionTest test) { sessiontest = test; }

void ARC_setloadhook(LoadHook hook) { loadhook = hook; }

// Mode 0 always waits; mode 2 waits only if a session test is set and says yes to 1. Any other
// mode just reports the number of loads in flight.
uint32_t ARC_waitidle(int mode) {
    if (mode == 0 || (mode == 2 && sessiontest && sessiontest(1))) waitloads();
    return loadsinflight.load();
}

// With stride 12 and field offset 4, three records have the values at bytes 4, 16 and 28 changed.
// The copies allow unaligned fields. The addition wraps at 32 bits, so an amount of 0xFFFFFFF0
// takes 16 away.
void relocateoffsets(void* base, uint32_t fieldoffset, uint32_t count, uint32_t stride, uint32_t amount) {
    auto* bytes = static_cast<uint8_t*>(base);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* field = bytes + uint64_t{i} * stride + fieldoffset;
        uint32_t value;
        std::memcpy(&value, field, sizeof value);
        value += amount;
        std::memcpy(field, &value, sizeof value);
    }
}
