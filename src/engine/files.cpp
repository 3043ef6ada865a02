/*
 * Serves file opens, reads, closes and existence checks on a separate worker thread for each
 * drive. A request takes a record from a fixed pool, is sorted into its drive's pending list and
 * is carried out by the worker, which moves it to the completed list, runs its callback and
 * signals waiters. The caller then collects the result by id with FILE_completeop, which also
 * returns the record to the pool. The synchronous calls chain these steps, and FILE_transfer
 * splits a large read into pieces, each queued by the callback of the one before. FILE_init has to
 * succeed before a request is accepted.
 */
#include "engine/files.h"

#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/timer.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

// Drives. Linux has no drive letters, so a drive is a mounted filesystem: the device number of the
// filesystem that holds the file (or its nearest existing parent folder) gets a device number 1..31
// in first-seen order, and every file of one filesystem is served by that device's worker. Should
// more than 31 filesystems be seen, the rest share device 31. A name that contains "|" (an archive
// member, which no mounted archive serves) goes to device 0, where it is not found.
//
// Each device's worker runs until FILE_shutdown stops it: the workers can be stopped so that tests
// and the end of the program leave no threads or blocks behind.

struct FileDevice {
    // Becomes true once the worker runs. Until then the lists, event and lock below are not set
    // up, so other code goes through deviceof, which tests it first.
    std::atomic<bool> started;
    ThreadRecord thread;
    FileOp* current;       // under the pending list's lock
    KeyedList pending;     // key priority << 24 | serial
    KeyedList completed;   // shares the pending list's lock
    SysEvent* work;        // auto-reset: set when an operation is queued
    SysLock* drivelock;    // held around every low-level operation on the drive's files
    // The done signal: a count bumped after every operation (and once when the worker runs), with
    // its condition. A waiter reads the count before it tests its operation, so a completion between
    // the test and the wait is never missed, as it would be with a pulsed event alone.
    std::mutex donemutex;
    std::condition_variable donecond;
    uint64_t donecount;
    uint32_t serial;       // 24 bits, never 0
};

constexpr uint32_t DEFAULTCOUNT = 64;
constexpr uint32_t MAXCOUNT = 65536;  // keeps the tables' sizes far inside 32 bits
constexpr uint32_t SERIALMASK = 0xFFFFFF;
// Also serves as the mask that takes the device number out of an operation id, which works only
// while FILE_DEVICES is a power of two no larger than 32, the five bits below the serial.
constexpr uint32_t LASTDRIVE = FILE_DEVICES - 1;

// Set as the last step of FILE_init and cleared by FILE_shutdown before the tables go; lookups by
// handle or id give nothing while it is false.
static bool fileready;
// Tested by the workers between operations, so one already running is finished before its worker
// leaves.
static std::atomic<bool> stopword;

// Handle table, indexed by the complement of the handle value. The inuse flag and the drive of a
// slot are read and changed under handlelock. Where both locks are needed, the drive's lock is
// taken first and handlelock second; keep that order, or two threads can block each other.
static FileHandle* handles;
static uint32_t handlecount;
static uint32_t handlebytes;
static SysLock* handlelock;

static FileDevice* devices;
static uint32_t devicebytes;

static FileOp* ops;
static uint32_t opcount;
static uint32_t opbytes;
static KeyedList freeops;  // its lock is the pool's lock

// Guards the two variables below. Entries run from 1 to drivesseen; entry 0 stays unused, because
// device 0 takes names that belong to no known filesystem.
static std::mutex drivemutex;
static uint64_t drivefilesystem[FILE_DEVICES];
static uint32_t drivesseen;

// The lists link the operation records themselves, so these casts hold only while a FileOp begins
// with the same link fields as a ListNode.
static ListNode* asnode(FileOp* op) { return reinterpret_cast<ListNode*>(op); }
static FileOp* asop(ListNode* node) { return reinterpret_cast<FileOp*>(node); }

// Sort key: the priority outranks the serial, and the serial orders operations of equal priority.
// Device 3 with serial 5 gives id 3 | 5 << 5 = 163; 163 >> 5 is 5 again, and with priority 2 the
// key is 0x02000005.
static uint32_t opkey(const ListNode* node, void*) {
    const FileOp* op = reinterpret_cast<const FileOp*>(node);
    return static_cast<uint32_t>(op->priority) << 24 | (op->id >> 5 & SERIALMASK);
}

// Walks the list from its head, so the caller must hold the lock the list uses.
static FileOp* findop(const KeyedList& list, uint32_t id) {
    for (ListNode* node = list.head; node; node = node->next)
        if (asop(node)->id == id) return asop(node);
    return nullptr;
}

// Finds the device from the low five bits of the id. The acquire load pairs with the release store
// in FILE_startdevice: whoever sees started as true also sees the finished lists, event and lock.
static FileDevice* deviceof(uint32_t id) {
    if (!fileready || id == 0) return nullptr;
    FileDevice* device = &devices[id & LASTDRIVE];
    return device->started.load(std::memory_order_acquire) ? device : nullptr;
}

// Pending or running. Call with the pending list's lock held.
static bool isactive(FileDevice* device, uint32_t id) {
    // The running operation has left the pending list, so it has to be looked for in current as
    // well.
    return (device->current && device->current->id == id) || findop(device->pending, id);
}

// The count changes under the mutex, so a waiter cannot test the old value and then fall asleep
// after the notification has gone out.
static void signaldone(FileDevice* device) {
    {
        std::lock_guard<std::mutex> hold(device->donemutex);
        device->donecount++;
    }
    device->donecond.notify_all();
}

static uint64_t donecount(FileDevice* device) {
    std::lock_guard<std::mutex> hold(device->donemutex);
    return device->donecount;
}

// Returns at once if the count has already moved on from seen; a wakeup without a new count goes
// back to sleep.
static void waitdone(FileDevice* device, uint64_t seen) {
    std::unique_lock<std::mutex> hold(device->donemutex);
    device->donecond.wait(hold, [&] { return device->donecount != seen; });
}

// The same, for at most ms milliseconds of real time.
static void waitdonefor(FileDevice* device, uint64_t seen, uint32_t ms) {
    std::unique_lock<std::mutex> hold(device->donemutex);
    device->donecond.wait_for(hold, std::chrono::milliseconds(ms), [&] { return device->donecount != seen; });
}

// ---- handles ----

static FileHandle* handleslot(int32_t handle) {
    // Handles are negative: -1 is slot 0, -2 is slot 1. That leaves 0 free to mean no handle,
    // which is what a failed open returns.
    if (!fileready || handle >= 0) return nullptr;
    uint32_t index = ~static_cast<uint32_t>(handle);
    return index < handlecount ? &handles[index] : nullptr;
}

// The drive of an open handle, or -1.
static int handledrive(int32_t handle) {
    FileHandle* slot = handleslot(handle);
    if (!slot) return -1;
    lockenter(handlelock);
    int drive = slot->inuse ? slot->drive : -1;
    lockleave(handlelock);
    return drive;
}

// Under the drive's lock: whether the handle is open on that drive.
static FileHandle* lockedslot(int32_t handle, uint32_t drive) {
    FileHandle* slot = handleslot(handle);
    if (!slot) return nullptr;
    // After handlelock is left the slot still stays open, because closehandle clears a slot only
    // while it holds the same drive's lock.
    lockenter(handlelock);
    bool valid = slot->inuse && slot->drive == drive;
    lockleave(handlelock);
    return valid ? slot : nullptr;
}

// The size must be the one the view was mapped with. The slot itself is left as it is; clearing it
// is up to the caller.
static void releasefile(const FileHandle& file) {
    if (file.view) PLAT_unmapfile(const_cast<uint8_t*>(file.view), file.size);
    PLAT_close(file.fd);
}

// The drive is looked up first because its lock has to be taken before the slot can be trusted to
// stay. Another thread may close the handle in between, so lockedslot checks it again under the
// lock, and only one of two closers gets true.
static bool closehandle(int32_t handle) {
    int drive = handledrive(handle);
    if (drive < 0) return false;
    FileDevice* device = &devices[drive];
    lockenter(device->drivelock);
    FileHandle* slot = lockedslot(handle, static_cast<uint32_t>(drive));
    if (slot) {
        releasefile(*slot);
        lockenter(handlelock);
        *slot = {};
        lockleave(handlelock);
    }
    lockleave(device->drivelock);
    return slot != nullptr;
}

// ---- names and drives ----

static uint32_t drivefor(const std::string& path) {
    uint64_t filesystem;
    // A path whose filesystem cannot be determined goes to device 0 and takes up no device number.
    if (!PLAT_filesystemof(path.c_str(), &filesystem)) return 0;
    std::lock_guard<std::mutex> hold(drivemutex);
    for (uint32_t drive = 1; drive <= drivesseen; drive++)
        if (drivefilesystem[drive] == filesystem) return drive;
    if (drivesseen == LASTDRIVE) return LASTDRIVE;
    drivefilesystem[++drivesseen] = filesystem;
    return drivesseen;
}

// The full name (relative names are taken from the program folder) and its device.
static uint32_t locatename(const char* name, std::string* path) {
    if (std::strchr(name, '|')) {
        *path = name;
        return 0;
    }
    if (name[0] == '/' || name[0] == '\\') {
        *path = name;
    } else {
        // With the folder "/data", the name "maps/a.bin" becomes "/data/maps/a.bin"; the slash is
        // added only if the folder does not end in one. Without a folder the name stays relative.
        const char* folder = getdatapath();
        *path = folder ? folder : "";
        if (!path->empty() && path->back() != '/' && path->back() != '\\') *path += '/';
        *path += name;
    }
    return drivefor(*path);
}

// The operation owns a copy of the name, so the caller's string may go away as soon as the request
// is queued. The flag tells freeop and FILE_shutdown to release the block, with the size as
// allocpages left it.
static bool copyname(FileOp* op, const std::string& path) {
    uint32_t size = static_cast<uint32_t>(path.size() + 1);
    void* block = allocpages(&size);
    if (!block) return false;
    std::memcpy(block, path.c_str(), path.size() + 1);
    op->argC = block;
    op->namesize = size;
    op->flags |= FILEOPF_NAMECOPY;
    return true;
}

// ---- the operation pool ----

static void freeop(FileOp* op) {
    // The name block has to go before the record is cleared, since the clearing wipes its address
    // and size. Cleared flags also keep FILE_shutdown from releasing it a second time.
    if ((op->flags & FILEOPF_NAMECOPY) && op->argC) freepages(op->argC, op->namesize);
    std::memset(static_cast<void*>(op), 0, sizeof *op);
    listappend(&freeops, asnode(op));
}

static uint32_t FILE_devicethread(void* argument);

// Under the pool's lock.
static bool FILE_startdevice(uint32_t number) {
    FileDevice* device = &devices[number];
    device->current = nullptr;
    // Both lists and current share one lock, so a queued operation is seen as pending, running or
    // completed at every moment, with no gap while it moves from one to the next.
    initkeyedlist(&device->pending, opkey, nullptr);
    sharekeyedlist(&device->completed, opkey, nullptr, &device->pending);
    device->work = makeautoevent();
    device->drivelock = makelock();
    device->donecount = 0;
    device->serial = 1;
    bool running = device->work && device->drivelock &&
                   startthread(FILE_devicethread, reinterpret_cast<void*>(static_cast<uintptr_t>(number)), 0,
                               THREADLEVEL_ABOVENORMAL, &device->thread);
    if (!running) {
        format_message("FILE_startdevice - FAILED TO START THREAD FOR FILE SYSTEM DEVICE.\n");
        if (device->work) closeevent(device->work);
        if (device->drivelock) freelock(device->drivelock);
        device->work = nullptr;
        device->drivelock = nullptr;
        // The completed list borrows the pending list's lock, so it is taken down first.
        killkeyedlist(&device->completed);
        killkeyedlist(&device->pending);
        return false;
    }
    // The pool's lock is held during this wait. That cannot block the worker, whose first act is
    // this signal, before it touches any list.
    waitdone(device, 0);  // the worker signals once it runs
    device->started.store(true, std::memory_order_release);
    return true;
}

// Takes a record from the pool and starts the device's worker on first use. Returns null if the
// pool is empty, the number is out of range or the worker cannot start. The record belongs to the
// caller until FILE_queueop hands it over.
FileOp* FILE_allocateop(uint32_t type, uint8_t priority, uintptr_t userdata, uint32_t number) {
    if (!fileready || number >= FILE_DEVICES) {
        format_message("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
        return nullptr;
    }
    listlock(&freeops);
    FileOp* op = asop(listpop(&freeops));
    FileDevice* device = &devices[number];
    // The relaxed load is enough here, because devices are started only under the pool's lock,
    // which is held.
    if (op && !device->started.load(std::memory_order_relaxed) && !FILE_startdevice(number)) {
        listpush(&freeops, asnode(op));
        listunlock(&freeops);
        return nullptr;
    }
    if (op) {
        uint32_t serial = device->serial;
        // The serial wraps from 0xFFFFFF to 1 and skips 0. An id is therefore never 0, the value
        // the queue functions return for failure.
        device->serial = (serial + 1) & SERIALMASK;
        if (device->serial == 0) device->serial = 1;
        std::memset(static_cast<void*>(op), 0, sizeof *op);
        op->type = type;
        op->priority = priority;
        op->userdata = userdata;
        op->id = number | serial << 5;
    }
    listunlock(&freeops);
    if (!op) format_message("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
    return op;
}

uint32_t FILE_queueop(FileOp* op) {
    FileDevice* device = op ? deviceof(op->id) : nullptr;
    if (!device) return 0;
    // Read before the insertion: from then on the worker may finish the operation and another
    // thread may complete and reuse the record.
    uint32_t id = op->id;
    listinsertsorted(&device->pending, asnode(op));
    // Set only after the insertion. The other way round, the worker could wake, find the list
    // empty and go back to sleep with the operation still queued.
    setevent(device->work);
    return id;
}

// Common path of the requests that carry a name. Each failure returns 0, and a record already
// taken goes back to the pool.
static uint32_t queuenamed(uint32_t type, const char* name, uint32_t openflags, uint8_t priority,
                           uintptr_t userdata) {
    if (!name) return 0;
    std::string path;
    uint32_t number = locatename(name, &path);
    FileOp* op = FILE_allocateop(type, priority, userdata, number);
    if (!op) return 0;
    if (!copyname(op, path)) {
        freeop(op);
        return 0;
    }
    op->argA = openflags;
    return FILE_queueop(op);
}

uint32_t FILE_queueopen(const char* name, uint32_t openflags, uint8_t priority, uintptr_t userdata) {
    return queuenamed(FILEOP_OPEN, name, openflags, priority, userdata);
}

uint32_t FILE_queueexists(const char* name, uint8_t priority, uintptr_t userdata) {
    return queuenamed(FILEOP_EXISTS, name, 0, priority, userdata);
}

// The request goes to the device that serves the handle's file, so its worker handles it one at a
// time with that file's reads. The file stays open until FILE_completeop is called for the
// returned id.
uint32_t FILE_queueclose(int32_t handle, uint8_t priority, uintptr_t userdata) {
    int drive = handledrive(handle);
    if (drive < 0) {
        format_message("FILE_queueclose - INVALID FILE HANDLE.\n");
        return 0;
    }
    FileOp* op = FILE_allocateop(FILEOP_CLOSE, priority, userdata, static_cast<uint32_t>(drive));
    if (!op) return 0;
    op->handle = handle;
    return FILE_queueop(op);
}

// The worker writes straight into buffer, so it has to stay valid until the operation is finished.
// A null buffer is accepted only with a count of 0.
uint32_t FILE_queueread(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority,
                        uintptr_t userdata) {
    int drive = handledrive(handle);
    if (drive < 0 || (!buffer && count)) {
        format_message("FILE_queueread - INVALID FILE HANDLE OR BUFFER.\n");
        return 0;
    }
    FileOp* op = FILE_allocateop(FILEOP_READ, priority, userdata, static_cast<uint32_t>(drive));
    if (!op) return 0;
    op->handle = handle;
    // Below 0 reads from the start; beyond the end (at the latest 4 GiB) reads nothing.
    op->argA = static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, UINT32_MAX));
    op->argB = count;
    op->argC = buffer;
    return FILE_queueop(op);
}

// ---- status, waiting, callbacks ----

uint32_t FILE_opstatus(uint32_t id) {
    FileDevice* device = deviceof(id);
    if (!device) return FILEOP_UNKNOWN;
    uint32_t status = FILEOP_UNKNOWN;
    listlock(&device->pending);
    // Both lookups happen under one hold of the shared lock; between two separate holds the
    // operation could move from running to completed and be reported as unknown.
    if (isactive(device, id))
        status = FILEOP_PENDING;
    else if (FileOp* op = findop(device->completed, id))
        status = op->status;
    listunlock(&device->pending);
    return status;
}

static bool stillactive(FileDevice* device, uint32_t id) {
    listlock(&device->pending);
    bool active = isactive(device, id);
    listunlock(&device->pending);
    return active;
}

// Returns the operation's final status, or -3 if the id names no started device. It does not
// complete the operation: the caller still has to call FILE_completeop.
int FILE_waitop(uint32_t id) {
    FileDevice* device = deviceof(id);
    if (!device) return -3;
    if (isthread(nullptr)) {
        // The game thread keeps its system tasks (the sound mixer among them) running, at least every
        // millisecond, and goes on as soon as the worker finishes an operation.
        for (;;) {
            // The count is read before the test. If it is 7 and the operation finishes right after
            // the test, the count becomes 8 and the wait below returns at once.
            uint64_t seen = donecount(device);
            if (!stillactive(device, id)) break;
            runsystemtasks(nullptr);
            waitdonefor(device, seen, 1);
        }
    } else {
        for (;;) {
            uint64_t seen = donecount(device);
            if (!stillactive(device, id)) break;
            waitdone(device, seen);
        }
    }
    // Gives FILEOP_UNKNOWN if the operation was completed in the meantime, for example by its own
    // callback.
    return static_cast<int>(FILE_opstatus(id));
}

// Registers a callback for a pending or running operation, or calls it right here if the operation
// has already finished. It may thus run on the worker or on the calling thread. On the worker it
// must not wait for another operation of the same device, which cannot run until the callback
// returns.
void FILE_callbackop(uint32_t id, FileCallback callback) {
    if (!callback) return;
    FileDevice* device = deviceof(id);
    if (device) {
        listlock(&device->pending);
        FileOp* op = device->current && device->current->id == id ? device->current : findop(device->pending, id);
        if (op) {  // the worker calls it on completion
            op->callback = callback;
            op->flags |= FILEOPF_CALLBACK;
            listunlock(&device->pending);
            return;
        }
        op = findop(device->completed, id);
        if (op) {
            op->callback = callback;
            // FILEOPF_CALLED records that the call is made here.
            op->flags |= FILEOPF_CALLBACK | FILEOPF_CALLED;
            // Copied before the lock is left, since the callback itself may complete the operation
            // and return the record to the pool.
            uint32_t status = op->status;
            uintptr_t userdata = op->userdata;
            listunlock(&device->pending);
            callback(id, status, userdata);
            return;
        }
        listunlock(&device->pending);
    }
    format_message("FILE_callbackop - UNKNOWN FILEOP.\n");
}

void FILE_setpriority(uint32_t id, uint8_t priority) {
    FileDevice* device = deviceof(id);
    if (!device) return;
    listlock(&device->pending);
    // The key contains the priority, so the operation is taken out and sorted in again. One that
    // is already running or finished is not in this list and keeps its priority.
    if (FileOp* op = findop(device->pending, id)) {
        listremove(&device->pending, asnode(op));
        op->priority = priority;
        listinsertsorted(&device->pending, asnode(op));
    }
    listunlock(&device->pending);
}

// Takes a finished operation off the completed list, returns its result and frees the record. The
// result is the handle for an open, 1 or 0 for a close or an existence check, and the byte count
// for a read. Every operation needs this call once, or its record stays out of the pool; a second
// call finds nothing and returns 0.
int64_t FILE_completeop(uint32_t id) {
    FileDevice* device = deviceof(id);
    FileOp* op = nullptr;
    if (device) {
        listlock(&device->pending);
        op = findop(device->completed, id);
        if (op) listremove(&device->completed, asnode(op));
        listunlock(&device->pending);
    }
    if (!op) {
        format_message("FILE_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
        return 0;
    }
    int64_t result = 0;
    switch (op->type) {
    case FILEOP_OPEN:
        result = op->status == FILEOP_DONE ? op->handle : 0;
        break;
    case FILEOP_CLOSE:
        // The file is closed here on the calling thread. closehandle takes the drive's lock, so it
        // may wait for the operation the worker is running on that drive.
        result = op->status == FILEOP_DONE && closehandle(op->handle) ? 1 : 0;
        break;
    case FILEOP_READ:
        // runread has replaced the requested count with the bytes read, which may be more than 0
        // even if the read failed part way.
        result = op->argB;
        break;
    case FILEOP_EXISTS:
        result = op->argA;
        break;
    }
    listlock(&freeops);
    freeop(op);
    listunlock(&freeops);
    return result;
}

// ---- the worker ----

static uint32_t platformmode(uint32_t openflags) {
    // Without FILEOPEN_READ the file is opened for reading and writing. Create with truncate
    // starts an empty file whether or not one exists, create alone asks for exclusive creation,
    // truncate alone empties an existing file, and neither flag opens an existing file as it is.
    uint32_t mode = PLATFILE_READ;
    if (!(openflags & FILEOPEN_READ)) {
        mode |= PLATFILE_WRITE;
        bool create = openflags & FILEOPEN_CREATE, truncate = openflags & FILEOPEN_TRUNCATE;
        if (create && truncate)
            mode |= PLATFILE_CREATE | PLATFILE_TRUNCATE;
        else if (create)
            mode |= PLATFILE_CREATE | PLATFILE_EXCLUSIVE;
        else if (truncate)
            mode |= PLATFILE_TRUNCATE;
    }
    if (openflags & FILEOPEN_SEQUENTIAL) mode |= PLATFILE_SEQUENTIAL;
    return mode;
}

// The system's error code of the last failed call, never 0.
static int lasterror() {
    int error = PLAT_lasterror();
    return error ? error : EIO;
}

static void failop(FileOp* op, int error) {
    op->status = FILEOP_FAILED;
    op->error = static_cast<uint32_t>(error);
}

// Unbuffered access needs no sector-aligned requests here: the system's cache serves every read.
static void runopen(uint32_t number, FileOp* op) {
    const char* path = static_cast<const char*>(op->argC);
    FileHandle* slot = nullptr;
    lockenter(handlelock);
    for (uint32_t i = 0; i < handlecount && !slot; i++)
        if (!handles[i].inuse) slot = &handles[i];
    // The slot is claimed before the slow open, so other devices' workers cannot pick it. The fd
    // of -1 tells FILE_shutdown that there is nothing to release yet.
    if (slot) {
        *slot = {};
        slot->inuse = 1;
        slot->drive = static_cast<uint8_t>(number);
        slot->fd = -1;
    }
    lockleave(handlelock);
    if (!slot) {
        format_message("FILE_devicethread - NO FREE FILE HANDLES.\n");
        failop(op, EMFILE);
        return;
    }
    int error = 0;
    // Checked separately because Linux lets a directory be opened for reading.
    if (PLAT_isdirectory(path)) error = EISDIR;
    int fd = error ? -1 : PLAT_open(path, platformmode(op->argA));
    if (!error && fd < 0) error = lasterror();
    int64_t size = fd < 0 ? 0 : PLAT_filesize(fd);
    if (!error && size < 0) error = lasterror();
    // Slot sizes and read offsets have 32 bits, so a file of 4 GiB or more is refused.
    if (!error && size > UINT32_MAX) error = EFBIG;
    const void* view = nullptr;
    // An empty file is not mapped, since Linux refuses a mapping of length 0; its view stays null.
    if (!error && (op->argA & FILEOPEN_MAP) && size > 0) {
        view = PLAT_mapfile(fd, static_cast<uint64_t>(size));
        if (!view) error = lasterror();
    }
    if (error) {
        // Mapping is the last step that can fail, so there is never a view to undo here.
        if (fd >= 0) PLAT_close(fd);
        lockenter(handlelock);
        *slot = {};
        lockleave(handlelock);
        failop(op, error);
        return;
    }
    // Written without handlelock: nobody knows the handle until the operation is on the completed
    // list.
    slot->fd = fd;
    slot->openflags = op->argA;
    slot->chunksize = FILE_CHUNKSIZE;
    slot->view = static_cast<const uint8_t*>(view);
    slot->position = 0;
    slot->size = static_cast<uint32_t>(size);
    op->handle = static_cast<int32_t>(~static_cast<uint32_t>(slot - handles));
    op->status = FILEOP_DONE;
}

static void runread(uint32_t number, FileOp* op) {
    FileHandle* file = lockedslot(op->handle, number);
    uint32_t wanted = op->argB;
    // From here on argB is the result, so a read that fails on its handle reports 0 bytes.
    op->argB = 0;
    if (!file) {
        failop(op, EBADF);
        return;
    }
    // Both values are clipped to the file: with a size of 1000, an offset of 900 and 300 bytes
    // wanted, count is 100. An offset past the end becomes the size, which makes count 0 and keeps
    // the subtraction from wrapping.
    uint32_t offset = std::min(op->argA, file->size);
    uint32_t count = std::min(wanted, file->size - offset);
    auto* buffer = static_cast<uint8_t*>(op->argC);
    uint32_t done = 0;
    int error = 0;
    // pread blocks until its piece is there, so no read is ever left in progress.
    while (done < count) {
        uint32_t piece = std::min(file->chunksize, count - done);
        int64_t got;
        if (file->view) {
            std::memcpy(buffer + done, file->view + offset + done, piece);
            got = piece;
        } else {
            got = PLAT_pread(file->fd, buffer + done, piece, static_cast<uint64_t>(offset) + done);
        }
        if (got < 0) {
            error = lasterror();
            break;
        }
        done += static_cast<uint32_t>(std::min<int64_t>(got, piece));
        // A short piece means the file ended earlier than the size taken at open. Stopping here
        // also keeps a result of 0 from looping forever.
        if (got < piece) break;
    }
    file->position = offset + done;
    op->argB = done;
    if (error)
        failop(op, error);
    else
        op->status = FILEOP_DONE;
}

static void runexists(FileOp* op) {
    const char* path = static_cast<const char*>(op->argC);
    // A file exists here if it can be opened for reading and is not a directory; one that cannot
    // be opened counts as missing. The check itself always ends as FILEOP_DONE, with the answer in
    // argA.
    int fd = PLAT_isdirectory(path) ? -1 : PLAT_open(path, PLATFILE_READ);
    op->argA = fd >= 0;
    if (fd >= 0) PLAT_close(fd);
    op->status = FILEOP_DONE;
}

static void carryout(uint32_t number, FileOp* op) {
    FileDevice* device = &devices[number];
    // Held for the whole operation, so closehandle on another thread cannot release a file in the
    // middle of a read.
    lockenter(device->drivelock);
    switch (op->type) {
    case FILEOP_OPEN:
        runopen(number, op);
        break;
    case FILEOP_READ:
        runread(number, op);
        break;
    case FILEOP_CLOSE:  // the file itself is closed by FILE_completeop
        if (lockedslot(op->handle, number))
            op->status = FILEOP_DONE;
        else
            failop(op, EBADF);
        break;
    case FILEOP_EXISTS:
        runexists(op);
        break;
    default:
        failop(op, EINVAL);
        break;
    }
    lockleave(device->drivelock);
}

static uint32_t FILE_devicethread(void* argument) {
    uint32_t number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    FileDevice* device = &devices[number];
    // FILE_startdevice waits for this first signal before it marks the device as started.
    signaldone(device);  // running
    while (!stopword.load()) {
        listlock(&device->pending);
        // Taking the operation and setting current under one hold keeps it visible as active to
        // isactive.
        FileOp* op = asop(listpop(&device->pending));
        device->current = op;
        listunlock(&device->pending);
        if (!op) {
            // If an operation is queued between the empty pop and this wait, the event is already
            // set and the wait returns at once.
            waitevent(device->work);
            continue;
        }
        carryout(number, op);
        // Once the record is on the completed list and the lock is left, another thread may
        // complete and reuse it: everything the callback needs is taken before.
        listlock(&device->pending);
        listpush(&device->completed, asnode(op));
        device->current = nullptr;
        // Decided under the lock that FILE_callbackop also takes. Either the callback was
        // registered before this point and is called below, or FILE_callbackop finds the operation
        // completed and calls it itself, but not both.
        bool call = (op->flags & FILEOPF_CALLBACK) && !(op->flags & FILEOPF_CALLED);
        FileCallback callback = op->callback;
        uint32_t id = op->id, status = op->status;
        uintptr_t userdata = op->userdata;
        if (call) op->flags |= FILEOPF_CALLED;
        listunlock(&device->pending);
        if (call) callback(id, status, userdata);
        // Signalled after the callback has returned; FILE_transfer relies on this order to see
        // what the callback stored.
        signaldone(device);
    }
    return 0;
}

// ---- start and end ----

static void freetables() {
    // Each pointer is tested, so this also cleans up after an FILE_init that got only part of its
    // blocks.
    if (ops) freepages(ops, opbytes);
    if (devices) freepages(devices, devicebytes);
    if (handles) freepages(handles, handlebytes);
    if (handlelock) freelock(handlelock);
    ops = nullptr;
    devices = nullptr;
    handles = nullptr;
    handlelock = nullptr;
}

// Sets up the tables but starts no worker; each starts with the first operation for its device. A
// count of 0 means DEFAULTCOUNT, and larger ones are capped at MAXCOUNT. Returns 1 if already set
// up, ignoring the new counts, and 0 if memory or the lock is not available.
int FILE_init(uint32_t handles_, uint32_t ops_) {
    if (fileready) return 1;
    handlecount = std::min(handles_ ? handles_ : DEFAULTCOUNT, MAXCOUNT);
    opcount = std::min(ops_ ? ops_ : DEFAULTCOUNT, MAXCOUNT);
    handlebytes = handlecount * static_cast<uint32_t>(sizeof(FileHandle));
    devicebytes = FILE_DEVICES * static_cast<uint32_t>(sizeof(FileDevice));
    opbytes = opcount * static_cast<uint32_t>(sizeof(FileOp));
    handles = static_cast<FileHandle*>(allocpages(&handlebytes));
    devices = static_cast<FileDevice*>(allocpages(&devicebytes));
    ops = static_cast<FileOp*>(allocpages(&opbytes));
    handlelock = makelock();
    if (!handles || !devices || !ops || !handlelock) {
        freetables();
        return 0;
    }
    // The blocks are raw pages, so the mutex, condition and atomic in each device have to be
    // constructed in place; FILE_shutdown runs the matching destructors.
    for (uint32_t i = 0; i < FILE_DEVICES; i++) new (&devices[i]) FileDevice{};
    initkeyedlist(&freeops, nullptr, nullptr);
    for (uint32_t i = 0; i < opcount; i++) {
        std::memset(static_cast<void*>(&ops[i]), 0, sizeof ops[i]);
        listappend(&freeops, asnode(&ops[i]));
    }
    stopword = false;
    fileready = true;
    return 1;
}

void FILE_shutdown() {
    if (!fileready) return;
    // Set before the events: a worker woken earlier would find its list empty and go back to
    // waiting.
    stopword = true;
    for (uint32_t i = 0; i < FILE_DEVICES; i++) {
        FileDevice* device = &devices[i];
        if (!device->started) continue;
        setevent(device->work);
        endthread(&device->thread);
    }
    fileready = false;
    // Records in the pool have cleared flags, so this finds just the names of operations that were
    // never completed, among them those still pending, which are not carried out.
    for (uint32_t i = 0; i < opcount; i++)
        if ((ops[i].flags & FILEOPF_NAMECOPY) && ops[i].argC) freepages(ops[i].argC, ops[i].namesize);
    for (uint32_t i = 0; i < handlecount; i++)
        if (handles[i].inuse && handles[i].fd >= 0) releasefile(handles[i]);
    for (uint32_t i = 0; i < FILE_DEVICES; i++) {
        FileDevice* device = &devices[i];
        if (device->started) {
            killkeyedlist(&device->completed);
            killkeyedlist(&device->pending);
            closeevent(device->work);
            freelock(device->drivelock);
        }
        device->~FileDevice();
    }
    killkeyedlist(&freeops);
    freetables();
    {
        std::lock_guard<std::mutex> hold(drivemutex);
        // Forgets the numbering; old entries in drivefilesystem lie above drivesseen and are not
        // looked at.
        drivesseen = 0;
    }
    stopword = false;
}

// ---- synchronous calls ----

bool FILE_opensync(const char* name, uint32_t openflags, uint8_t priority, int32_t* handle) {
    uint32_t id = FILE_queueopen(name, openflags, priority, 0);
    if (!id) {
        if (handle) *handle = 0;
        return false;
    }
    // The wait has to come first, because FILE_completeop finds only finished operations. The
    // completion is needed after a failed open too, to return the record.
    bool done = FILE_waitop(id) == static_cast<int>(FILEOP_DONE);
    int64_t result = FILE_completeop(id);
    if (handle) *handle = static_cast<int32_t>(result);
    return done;
}

int64_t FILE_closesync(int32_t handle, uint8_t priority) {
    uint32_t id = FILE_queueclose(handle, priority, 0);
    if (!id) return 0;
    FILE_waitop(id);
    return FILE_completeop(id);
}

bool FILE_exists(const char* name, uint8_t priority) {
    uint32_t id = FILE_queueexists(name, priority, 0);
    if (!id) return false;
    FILE_waitop(id);
    return FILE_completeop(id) == 1;
}

uint32_t FILE_readwait(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority) {
    return FILE_transfer(handle, offset, buffer, count, priority, FILE_queueread);
}

// ---- transfer ----

struct FileTransfer {
    // State of one FILE_transfer call. It lives on that caller's stack, and its address travels as
    // the userdata of each piece.
    uint8_t priority;
    int32_t handle;
    int64_t offset;
    uint8_t* buffer;
    uint32_t remaining;
    uint32_t piece;
    uint32_t total;
    FileQueueRead queue;
    // The request in flight, 0 once the transfer has ended. Stored last by the callback: once the
    // caller sees 0 it may return and the record is gone.
    std::atomic<uint32_t> current;
};

// Books the finished piece and queues the next one. A failed piece, a short one or a refused
// request ends the transfer, and the total keeps the bytes of the earlier good pieces.
static void transfercallback(uint32_t id, uint32_t status, uintptr_t userdata) {
    auto* transfer = reinterpret_cast<FileTransfer*>(userdata);
    int64_t got = FILE_completeop(id);
    uint32_t next = 0;
    if (status == FILEOP_DONE) {
        uint32_t bytes = static_cast<uint32_t>(std::clamp<int64_t>(got, 0, transfer->piece));
        transfer->offset += bytes;
        transfer->buffer += bytes;
        transfer->total += bytes;
        // A short piece is taken as the end of the data. A count of two and a half times
        // FILE_TRANSFERSIZE leaves one and a half after the first piece, a half after the second
        // and 0 after the third.
        transfer->remaining = bytes < transfer->piece ? 0 : transfer->remaining - transfer->piece;
        if (transfer->remaining) {
            transfer->piece = std::min(transfer->remaining, FILE_TRANSFERSIZE);
            next = transfer->queue(transfer->handle, transfer->offset, transfer->buffer, transfer->piece,
                                   transfer->priority, userdata);
        }
    }
    // Stored before the callback is registered: if the next piece is already finished,
    // FILE_callbackop runs this function again at once, and a later store would overwrite its
    // newer value.
    transfer->current.store(next, std::memory_order_release);
    if (next) FILE_callbackop(next, transfercallback);
}

// Moves count bytes through queue in pieces of at most FILE_TRANSFERSIZE and blocks until the last
// one is booked. Returns the bytes transferred, which may be fewer than count; a null queue or
// buffer or a count of 0 gives 0.
uint32_t FILE_transfer(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority,
                       FileQueueRead queue) {
    if (!queue || !buffer || !count) return 0;
    FileTransfer transfer{priority, handle, offset, static_cast<uint8_t*>(buffer), count,
                          std::min(count, FILE_TRANSFERSIZE), 0, queue, {}};
    uint32_t id = queue(handle, offset, buffer, transfer.piece, priority, reinterpret_cast<uintptr_t>(&transfer));
    if (!id) return 0;
    // Must precede the registration, which may run the callback at once and store the next id or
    // 0.
    transfer.current.store(id);
    FILE_callbackop(id, transfercallback);
    for (uint32_t current; (current = transfer.current.load(std::memory_order_acquire)) != 0;) {
        FILE_waitop(current);
        // Done but its callback may still run on the worker, which gives its done signal after it.
        FileDevice* device = deviceof(current);
        for (;;) {
            uint64_t seen = device ? donecount(device) : 0;
            // Leaves once the callback has stored a new id, which the outer loop then waits for,
            // or 0, which ends the transfer.
            if (transfer.current.load(std::memory_order_acquire) != current) break;
            if (device)
                waitdonefor(device, seen, 1);
            else
                alertsleep(1);
        }
    }
    return transfer.total;
}
