// Asynchronous file operations: per-drive worker threads, handles and queued operations.
//
// Callers queue operation records (open, read, close, existence test) with a priority; the worker of
// the drive that holds the file carries them out one at a time, lowest priority number first. A
// caller polls (FILE_opstatus), waits (FILE_waitop) or attaches a callback that runs on the worker
// thread, and finally collects the result with FILE_completeop, which frees the record.
#pragma once
#include "engine/threads.h"

#include <cstdint>

// Operation types.
enum : uint32_t {
    FILEOP_OPEN = 0,
    FILEOP_CLOSE = 1,
    FILEOP_READ = 2,
    FILEOP_EXISTS = 6,
};

// Operation status; FILEOP_UNKNOWN when no operation has the id.
enum : uint32_t {
    FILEOP_PENDING = 0,
    FILEOP_DONE = 1,
    FILEOP_UNKNOWN = 253,
    FILEOP_FAILED = 254,
};

// Open flags. Without FILEOPEN_READ the file is opened for reading and writing; FILEOPEN_CREATE
// alone creates a new file (failing when it exists), with FILEOPEN_TRUNCATE it replaces one, and
// FILEOPEN_TRUNCATE alone empties an existing file.
enum : uint32_t {
    FILEOPEN_READ = 1,
    FILEOPEN_CREATE = 2,
    FILEOPEN_TRUNCATE = 4,
    FILEOPEN_MAP = 8,          // map the whole file and serve reads from the mapping
    FILEOPEN_UNBUFFERED = 16,  // accepted; the system's cache is used anyway
    FILEOPEN_SEQUENTIAL = 32,
};

// Operation flags.
enum : uint32_t {
    FILEOPF_NAMECOPY = 1,  // argument C is the record's own copy of the name
    FILEOPF_CALLBACK = 4,
    FILEOPF_CALLED = 8,
};

constexpr uint32_t FILE_DEVICES = 32;
constexpr uint32_t FILE_CHUNKSIZE = 16384;    // piece size of a read at the device
constexpr uint32_t FILE_TRANSFERSIZE = 8192;  // request size of FILE_transfer

// Called with (id, status, user data); a worker's callback runs on the worker thread.
using FileCallback = void (*)(uint32_t id, uint32_t status, uintptr_t userdata);

// An open file. Callers see the bitwise complement of the table index: valid handles are negative
// and 0 means none.
struct FileHandle {
    uint8_t inuse;
    uint8_t drive;
    int fd;
    uint32_t openflags;
    uint32_t chunksize;
    const uint8_t* view;  // the mapping, when mapped
    uint32_t position;
    uint32_t size;
};

struct FileOp {
    ListNode link;  // first: the record is its own list node
    uint32_t id;  // device number | serial << 5; 0 while free
    uint32_t type;
    uint32_t flags;
    uint8_t status;
    uint8_t priority;
    uint32_t error;
    int32_t handle;
    uintptr_t userdata;
    FileCallback callback;
    uint32_t argA;  // open flags; read offset; result of an existence test
    uint32_t argB;  // byte count to read, then bytes read
    void* argC;     // buffer of a read, or the name copy
    uint32_t namesize;  // size of the name copy's block
};

// 0 means the default of 64 for either count; result 1. A second call does nothing.
int FILE_init(uint32_t handlecount, uint32_t opcount);
// Stops the workers, closes every open file and frees the tables; FILE_init may run again.
void FILE_shutdown();

// A cleared record for the device with the next serial, or null when the pool is empty.
FileOp* FILE_allocateop(uint32_t type, uint8_t priority, uintptr_t userdata, uint32_t device);
uint32_t FILE_queueop(FileOp* op);

// Each queues one operation and returns its id, 0 when nothing could be queued.
uint32_t FILE_queueopen(const char* name, uint32_t openflags, uint8_t priority, uintptr_t userdata);
uint32_t FILE_queueclose(int32_t handle, uint8_t priority, uintptr_t userdata);
uint32_t FILE_queueread(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority,
                        uintptr_t userdata);
uint32_t FILE_queueexists(const char* name, uint8_t priority, uintptr_t userdata);

uint32_t FILE_opstatus(uint32_t id);
// Waits until the operation is no longer pending or running; its status, or -3 for id 0 or a device
// that never started.
int FILE_waitop(uint32_t id);
void FILE_callbackop(uint32_t id, FileCallback callback);
void FILE_setpriority(uint32_t id, uint8_t priority);
// Collects a completed operation and frees its record: open, the new handle (0 when it failed);
// close, 1 when the file closed; read, the bytes read; existence test, 1 when the file exists.
// 0 when the id is not in the completed list.
int64_t FILE_completeop(uint32_t id);

bool FILE_opensync(const char* name, uint32_t openflags, uint8_t priority, int32_t* handle);
int64_t FILE_closesync(int32_t handle, uint8_t priority);
bool FILE_exists(const char* name, uint8_t priority);
uint32_t FILE_readwait(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority);

using FileQueueRead = uint32_t (*)(int32_t handle, int64_t offset, void* buffer, uint32_t count,
                                   uint8_t priority, uintptr_t userdata);
// Reads in requests of at most FILE_TRANSFERSIZE bytes queued through the routine, one after the
// other, until the count is reached, a request comes back short or fails; the bytes transferred.
uint32_t FILE_transfer(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority,
                       FileQueueRead queue);
