/*
 * Exercises the asynchronous file layer: requests are queued for a worker thread per drive, waited
 * for or polled by id, and then collected, which returns their record to a fixed pool. The fixture
 * gives each test a fresh layer and a temporary folder whose files hold a byte pattern computed
 * from the offset, so data from a wrong place is noticed. Gate holds a worker still while requests
 * pile up, and Recorder notes the order and thread of completion callbacks. An operation that is
 * not collected with FILE_completeop keeps its record, so tests collect what they queue unless
 * that is the point.
 */
#include "engine/files.h"

#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/threads.h"
#include "platform/drives.h"

#include "messages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The second term changes the pattern from one 256-byte block to the next: offset 0 gives 1 and
// offset 256 gives 14. Without it, pieces swapped at multiples of 256 would look right.
uint8_t pattern(uint64_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 13 + 1); }

bool matchespattern(const uint8_t* data, uint64_t offset, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (data[i] != pattern(offset + i)) return false;
    return true;
}

// Lets a test hold a worker inside a completion callback (callbacks run on the worker).
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    // Both flags are changed under the mutex and tested as wait conditions, so it does not matter
    // whether the worker or the test arrives first.
    bool entered = false;
    bool open = false;

    // Called on the worker. It wakes the test waiting in waitentered, then blocks the worker until
    // release; one condition variable serves both directions, hence notify_all.
    void enterandwait() {
        std::unique_lock<std::mutex> hold(mutex);
        entered = true;
        cond.notify_all();
        cond.wait(hold, [&] { return open; });
    }
    void waitentered() {
        std::unique_lock<std::mutex> hold(mutex);
        cond.wait(hold, [&] { return entered; });
    }
    // The gate stays open once released, so each hold needs a new Gate.
    void release() {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        cond.notify_all();
    }
};

// The user data is the Gate's address, so the Gate has to outlive the callback.
void gatecallback(uint32_t, uint32_t, uintptr_t userdata) { reinterpret_cast<Gate*>(userdata)->enterandwait(); }

// Completion order of operations tagged by their user data.
struct Recorder {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<uintptr_t> order;
    std::vector<std::thread::id> threads;

    // Gives up after five seconds, so that a lost callback fails the test and does not hang it.
    bool waitfor(size_t count) {
        std::unique_lock<std::mutex> hold(mutex);
        return cond.wait_for(hold, std::chrono::seconds(5), [&] { return order.size() >= count; });
    }
};
// Global because the callback's user data already carries the tag. A test points it at its own
// Recorder before attaching recordcallback.
Recorder* recorder;

void recordcallback(uint32_t, uint32_t, uintptr_t userdata) {
    std::lock_guard<std::mutex> hold(recorder->mutex);
    recorder->order.push_back(userdata);
    recorder->threads.push_back(std::this_thread::get_id());
    recorder->cond.notify_all();
}

class FileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        folder = TEST_maketempdir("tolvar_files_");
        TEST_clearmessages();
        TEST_collectmessages();
        resetmainthread();  // the test's thread becomes the game thread when it starts the first worker
        // Tests that need tables of a known size call init again with their own numbers.
        init(0, 0);
    }
    void TearDown() override {
        // The workers are stopped and open files released before the folder that holds them is
        // deleted. The removal takes an error code so that a failure there does not throw.
        FILE_shutdown();
        DBG_setsink(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void init(uint32_t handlecount, uint32_t opcount) {
        // FILE_init changes nothing while the layer is running, so new table sizes take effect
        // only after a shutdown.
        FILE_shutdown();
        ASSERT_EQ(FILE_init(handlecount, opcount), 1);
        // Start the temporary folder's worker from this thread.
        ASSERT_FALSE(FILE_exists(path("none").c_str(), 0));
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::string makefile(const std::string& name, uint32_t size) const {
        std::string full = path(name);
        std::vector<char> data(size);
        for (uint32_t i = 0; i < size; i++) data[i] = static_cast<char>(pattern(i));
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before the caller opens it. An existing file of that name is replaced.
        std::ofstream(full, std::ios::binary).write(data.data(), size);
        return full;
    }

    int32_t open(const std::string& full, uint32_t flags = FILEOPEN_READ) {
        int32_t handle = 0;
        EXPECT_TRUE(FILE_opensync(full.c_str(), flags, 0, &handle)) << full;
        // Handles are the complements of table indexes (index 0 is -1), so a valid one is negative
        // and 0 can mean none.
        EXPECT_LT(handle, 0);
        return handle;
    }

    // The device serving a handle: the low bits of any operation's id.
    static uint32_t deviceof(int32_t handle) {
        // A read of 0 bytes needs no buffer and touches no data; it is queued just to see an id,
        // whose low five bits are the device number.
        uint32_t id = FILE_queueread(handle, 0, nullptr, 0, 0, 0);
        EXPECT_NE(id, 0u);
        FILE_waitop(id);
        FILE_completeop(id);
        return id & 31;
    }

    // Holds the handle's worker in a completion callback until the gate is released.
    static uint32_t holdworker(int32_t handle, Gate* gate) {
        // The device has to be found first: deviceof waits for a read on this same worker and
        // would not return once the worker is held.
        uint32_t device = deviceof(handle);
        FileOp* op = FILE_allocateop(FILEOP_READ, 0, reinterpret_cast<uintptr_t>(gate), device);
        EXPECT_NE(op, nullptr);
        if (!op) return 0;
        op->handle = handle;
        // The callback goes into the record before it is queued. FILE_callbackop on a finished
        // operation runs the callback on the calling thread, and there the gate would block the
        // test itself.
        op->callback = gatecallback;
        op->flags |= FILEOPF_CALLBACK;
        uint32_t id = FILE_queueop(op);
        // After this the worker is inside the callback, so whatever is queued next for the drive
        // stays pending until the release. The caller collects the returned id afterwards.
        gate->waitentered();
        return id;
    }
};

TEST_F(FileTest, PendingOperationsRunByPriorityThenQueueOrder) {
    struct Row {
        const char* what;
        std::vector<uint8_t> priorities;                  // reads queued in this order, tagged 1, 2, ...
        std::vector<std::pair<size_t, uint8_t>> changes;  // FILE_setpriority while they wait
        std::vector<uintptr_t> order;                     // tags in completion order
    };
    // Tags count from 1, also in the list of changes. With {150, 50, 150} tag 2 has the lowest
    // number and runs first, and the two at 150 keep their queue order, giving 2, 1, 3.
    const Row rows[] = {
        {"lower number first, then queue order", {150, 50, 150}, {}, {2, 1, 3}},
        {"equal priorities keep queue order", {100, 100, 100, 100}, {}, {1, 2, 3, 4}},
        {"a raised priority moves ahead", {100, 100, 100}, {{3, 10}}, {3, 1, 2}},
        {"a lowered priority moves behind", {50, 100, 100}, {{1, 200}}, {2, 3, 1}},
        {"requeued at the same priority keeps its place", {100, 100}, {{1, 100}}, {1, 2}},
    };
    int32_t handle = open(makefile("data.bin", 4096));
    for (const Row& row : rows) {
        Recorder record;
        recorder = &record;
        Gate gate;
        uint32_t hold = holdworker(handle, &gate);
        std::vector<uint32_t> ids;
        std::vector<std::vector<uint8_t>> buffers(row.priorities.size(), std::vector<uint8_t>(64));
        for (size_t i = 0; i < row.priorities.size(); i++) {
            ids.push_back(FILE_queueread(handle, static_cast<int64_t>(i * 64), buffers[i].data(), 64,
                                         row.priorities[i], i + 1));
            ASSERT_NE(ids.back(), 0u) << row.what;
            FILE_callbackop(ids.back(), recordcallback);
        }
        for (auto [tag, priority] : row.changes) FILE_setpriority(ids[tag - 1], priority);
        // The held worker cannot have started any of them, so the priority changes above really
        // acted on waiting operations.
        for (uint32_t id : ids) EXPECT_EQ(FILE_opstatus(id), static_cast<uint32_t>(FILEOP_PENDING)) << row.what;
        gate.release();
        // The order and thread lists are read without the lock below, which works because every
        // expected callback has been recorded by then.
        ASSERT_TRUE(record.waitfor(ids.size())) << row.what;
        EXPECT_EQ(record.order, row.order) << row.what;
        for (std::thread::id thread : record.threads) EXPECT_NE(thread, std::this_thread::get_id()) << row.what;
        for (size_t i = 0; i < ids.size(); i++) {
            EXPECT_EQ(FILE_waitop(ids[i]), static_cast<int>(FILEOP_DONE)) << row.what;
            EXPECT_EQ(FILE_completeop(ids[i]), 64) << row.what;
            EXPECT_TRUE(matchespattern(buffers[i].data(), i * 64, 64)) << row.what;
        }
        // The gate's own operation can finish only after the release, so it is collected last.
        FILE_waitop(hold);
        FILE_completeop(hold);
    }
    EXPECT_EQ(FILE_closesync(handle, 0), 1);
}

TEST_F(FileTest, ReadsClampTheRangeAndNeverWritePastTheCount) {
    struct Row {
        int64_t offset;
        uint32_t count;
        uint32_t expected;  // bytes read, starting at max(offset, 0)
    };
    constexpr uint32_t SIZE = 50000;  // more than three device pieces
    // A negative offset reads from 0 and keeps the full count, so {-20, 10} gives bytes 0..9. The
    // last row covers 16383..32768 and so crosses both 16384 and 32768. INT64_MAX must count as
    // past the end although offset + count would overflow.
    const Row rows[] = {
        {0, 100, 100},         {0, SIZE, SIZE},      {100, 40000, 40000}, {SIZE - 100, 500, 100},
        {SIZE, 10, 0},         {SIZE + 5000, 10, 0}, {-20, 10, 10},       {0, 0, 0},
        {INT64_MIN, 16, 16},   {INT64_MAX, 16, 0},   {16383, 16386, 16386},
    };
    std::string full = makefile("range.bin", SIZE);
    // Every row runs on a plain and on a mapped handle, and both must clamp in the same way.
    for (uint32_t flags : {static_cast<uint32_t>(FILEOPEN_READ), static_cast<uint32_t>(FILEOPEN_READ | FILEOPEN_MAP)}) {
        int32_t handle = open(full, flags);
        for (const Row& row : rows) {
            constexpr uint32_t GUARD = 32;
            std::vector<uint8_t> buffer(row.count + GUARD, 0xEE);
            uint32_t id = FILE_queueread(handle, row.offset, buffer.data(), row.count, 0, 0);
            ASSERT_NE(id, 0u);
            EXPECT_EQ(FILE_waitop(id), static_cast<int>(FILEOP_DONE)) << row.offset << " flags " << flags;
            EXPECT_EQ(FILE_completeop(id), row.expected) << row.offset << " flags " << flags;
            uint64_t start = static_cast<uint64_t>(std::max<int64_t>(row.offset, 0));
            EXPECT_TRUE(matchespattern(buffer.data(), start, row.expected)) << row.offset << " flags " << flags;
            // Starts at the bytes expected, not at the count asked for, so it also covers the part
            // of the request beyond the end of the file.
            for (uint32_t i = row.expected; i < buffer.size(); i++)
                ASSERT_EQ(buffer[i], 0xEE) << "written past the data at " << i << ", offset " << row.offset;
        }
        EXPECT_EQ(FILE_closesync(handle, 0), 1);
    }
}

// Guards the list and failafter, which the test sets and recordingqueue reads.
std::mutex requestmutex;
std::vector<uint32_t> requests;
size_t failafter;  // the request that the routine refuses (0: none)

// Passed to FILE_transfer in place of FILE_queueread. It notes the size of each request, then
// forwards it or refuses it by returning 0, as the real routine does.
uint32_t recordingqueue(int32_t handle, int64_t offset, void* buffer, uint32_t count, uint8_t priority,
                        uintptr_t userdata) {
    std::lock_guard<std::mutex> hold(requestmutex);
    // Noted before the refusal, so a refused request still appears in the list. failafter counts
    // from 1 because the size is taken after this push.
    requests.push_back(count);
    if (failafter && requests.size() == failafter) return 0;
    return FILE_queueread(handle, offset, buffer, count, priority, userdata);
}

TEST_F(FileTest, TransferIssuesRequestsOfAtMost8192AndStopsAtAShortOne) {
    struct Row {
        const char* what;
        uint32_t filesize;
        int64_t offset;
        uint32_t count;
        size_t failat;
        std::vector<uint32_t> requests;
        uint32_t total;
    };
    // 20000 bytes are asked for as 8192 + 8192 + 3616. An answer shorter than its request ends the
    // transfer, so a 5000-byte file sees one request; a file of exactly 16384 bytes needs a third
    // request, answered with 0, before the end is known.
    const Row rows[] = {
        {"three requests", 20000, 0, 20000, 0, {8192, 8192, 3616}, 20000},
        {"a short first answer ends it", 5000, 0, 20000, 0, {8192}, 5000},
        {"a short last answer", 20000, 16000, 8192, 0, {8192}, 4000},
        {"exact multiple", 16384, 0, 16384, 0, {8192, 8192}, 16384},
        {"an exact end, then nothing", 16384, 0, 20000, 0, {8192, 8192, 3616}, 16384},
        {"a refused request ends it", 30000, 0, 30000, 2, {8192, 8192}, 8192},
        {"a refused first request", 30000, 0, 30000, 1, {8192}, 0},
        {"past the end", 1000, 4000, 100, 0, {100}, 0},
    };
    for (const Row& row : rows) {
        int32_t handle = open(makefile("transfer.bin", row.filesize));
        {
            std::lock_guard<std::mutex> hold(requestmutex);
            requests.clear();
            failafter = row.failat;
        }
        std::vector<uint8_t> buffer(row.count + 16, 0xEE);
        uint32_t total = FILE_transfer(handle, row.offset, buffer.data(), row.count, 10, recordingqueue);
        EXPECT_EQ(total, row.total) << row.what;
        {
            std::lock_guard<std::mutex> hold(requestmutex);
            EXPECT_EQ(requests, row.requests) << row.what;
            // The counter is global, so it is cleared here to keep a refusal from reaching later
            // requests.
            failafter = 0;
        }
        EXPECT_TRUE(matchespattern(buffer.data(), static_cast<uint64_t>(row.offset), total)) << row.what;
        for (uint32_t i = total; i < buffer.size(); i++) ASSERT_EQ(buffer[i], 0xEE) << row.what << " at " << i;
        EXPECT_EQ(FILE_closesync(handle, 0), 1) << row.what;
    }
}

// The game thread's waits end when the worker is done, not at the next millisecond of a polling
// sleep: 300 transfers of three pieces each take far less than the 900 ms and more such sleeps take.
// The bound leaves room for a loaded machine (a sanitizer build beside other builds took 153 ms).
TEST_F(FileTest, GameThreadWaitsEndAsSoonAsTheWorkerIsDone) {
    int32_t handle = open(makefile("prompt.bin", 20000));
    std::vector<uint8_t> buffer(20000);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(FILE_transfer(handle, 0, buffer.data(), 20000, 10, FILE_queueread), 20000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_TRUE(matchespattern(buffer.data(), 0, 20000));
    EXPECT_EQ(FILE_closesync(handle, 0), 1);
}

TEST_F(FileTest, ReadWaitReadsWholeRangesOnAndOffTheGameThread) {
    int32_t handle = open(makefile("wait.bin", 20000));
    std::vector<uint8_t> buffer(20000);
    EXPECT_EQ(FILE_readwait(handle, 0, buffer.data(), 20000, 5), 20000u);
    EXPECT_TRUE(matchespattern(buffer.data(), 0, 20000));

    std::vector<uint8_t> other(20000);
    uint32_t got = 0;
    // The thread is joined before its result is read, so got and the buffer are final by the next
    // line.
    std::thread([&] { got = FILE_readwait(handle, 0, other.data(), 20000, 5); }).join();
    EXPECT_EQ(got, 20000u);
    EXPECT_TRUE(matchespattern(other.data(), 0, 20000));

    // 0 is not a handle, and a closed handle is refused in the same way further down: both read 0
    // bytes.
    EXPECT_EQ(FILE_readwait(0, 0, buffer.data(), 100, 5), 0u);
    EXPECT_EQ(FILE_closesync(handle, 0), 1);
    EXPECT_EQ(FILE_readwait(handle, 0, buffer.data(), 100, 5), 0u);  // closed
}

TEST_F(FileTest, CompletedStatusStaysUntilCollectedAndIdsAreNeverReused) {
    std::string full = makefile("status.bin", 10);
    uint32_t id = FILE_queueexists(full.c_str(), 0, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(FILE_waitop(id), static_cast<int>(FILEOP_DONE));
    // Asking for the status does not use it up; the operation stays done until FILE_completeop
    // takes it.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(FILE_opstatus(id), static_cast<uint32_t>(FILEOP_DONE));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(FILE_completeop(id), 1);
    EXPECT_EQ(FILE_opstatus(id), static_cast<uint32_t>(FILEOP_UNKNOWN));
    EXPECT_EQ(FILE_waitop(id), static_cast<int>(FILEOP_UNKNOWN));

    // The record goes to a new operation under a new id; the old id does not reach it.
    uint32_t next = FILE_queueexists(full.c_str(), 0, 0);
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, id);
    FILE_waitop(next);
    // The record now belongs to the new operation, so the old id must neither collect it nor
    // attach a callback to it. Both attempts are answered with a message, and next is still there
    // to be collected.
    EXPECT_EQ(FILE_completeop(id), 0);
    EXPECT_EQ(TEST_countmessages("FILE_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n"), 1u);
    FILE_callbackop(id, recordcallback);
    EXPECT_EQ(TEST_countmessages("FILE_callbackop - UNKNOWN FILEOP.\n"), 1u);
    EXPECT_EQ(FILE_opstatus(next), static_cast<uint32_t>(FILEOP_DONE));
    EXPECT_EQ(FILE_completeop(next), 1);

    // -3 is the answer for an id that names no device with operations. In the second case the low
    // five bits give device 30 and the bits above them a counter of 1, so the id is 62.
    EXPECT_EQ(FILE_waitop(0), -3);
    EXPECT_EQ(FILE_waitop(30 | 1u << 5), -3);  // a device that never started
    EXPECT_EQ(FILE_opstatus(0), static_cast<uint32_t>(FILEOP_UNKNOWN));
}

TEST_F(FileTest, ExistenceTestsAndTheDrivesThatServeThem) {
    std::string full = makefile("here.dat", 3);
    fs::create_directories(folder / "sub");
    // An existence test on a file known to be in the folder gives the device number the rows below
    // are compared with.
    uint32_t first = FILE_queueexists(full.c_str(), 0, 0);
    FILE_waitop(first);
    FILE_completeop(first);
    uint32_t folderdevice = first & 31;
    struct Row {
        std::string name;
        bool exists;
        int device;  // -1: another drive than the temporary folder's, -2: the temporary folder's
    };
    const Row rows[] = {
        {full, true, -2},
        {path("HERE.DAT"), true, -2},        // names are found case-insensitively
        {path("missing.dat"), false, -2},
        {path("nowhere/deeper/missing.dat"), false, -2},  // served by its nearest existing folder's drive
        {path("sub"), false, -2},            // a folder is not a file
        {full + "|member.dat", false, 0},    // archive members: device 0, never found
        {"/proc/version", true, -1},
    };
    std::vector<uint32_t> procdevices;
    for (const Row& row : rows) {
        EXPECT_EQ(FILE_exists(row.name.c_str(), 0), row.exists) << row.name;
        uint32_t id = FILE_queueexists(row.name.c_str(), 0, 0);
        ASSERT_NE(id, 0u) << row.name;
        // A missing file is an answer, not a failure: the operation ends as done, and the result
        // from FILE_completeop tells 1 from 0.
        EXPECT_EQ(FILE_waitop(id), static_cast<int>(FILEOP_DONE)) << row.name;  // status 1 either way
        EXPECT_EQ(FILE_completeop(id), row.exists ? 1 : 0) << row.name;
        uint32_t device = id & 31;
        if (row.device == -2) {
            EXPECT_EQ(device, folderdevice) << row.name;
        } else if (row.device == -1) {
            EXPECT_NE(device, folderdevice) << row.name;
            EXPECT_NE(device, 0u) << row.name;
        } else {
            EXPECT_EQ(device, static_cast<uint32_t>(row.device)) << row.name;
        }
    }
    EXPECT_NE(folderdevice, 0u);

    uint64_t here = 0, deeper = 0;
    EXPECT_TRUE(PLAT_filesystemof(full.c_str(), &here));
    EXPECT_TRUE(PLAT_filesystemof(path("a/b/c/d").c_str(), &deeper));
    // None of a/b/c/d exists, so the lookup has to climb to the nearest folder that does, which is
    // the temporary one.
    EXPECT_EQ(here, deeper);
}

TEST_F(FileTest, RelativeNamesComeFromTheProgramFolder) {
    // The program folder may have been set up already, so the test starts the devices only if
    // there is no path yet, and shuts down only what it started.
    bool started = getdatapath() == nullptr || getdatapath()[0] == 0;
    if (started) DEV_init(30, 1, 12, 12);
    // The program folder is shared with whatever else runs there, hence a unique name.
    std::string name = TEST_uniquename("tolvar_files_relative_") + ".dat";
    fs::path full = fs::path(getdatapath()) / name;
    std::ofstream(full, std::ios::binary).write("abcd", 4);
    int32_t handle = 0;
    EXPECT_TRUE(FILE_opensync(name.c_str(), FILEOPEN_READ, 0, &handle));
    char text[8] = {};
    // Eight bytes are asked for and four exist; the zeroed rest of the array ends the string.
    EXPECT_EQ(FILE_readwait(handle, 0, text, 8, 0), 4u);
    EXPECT_STREQ(text, "abcd");
    uint32_t absolute = FILE_queueexists(full.c_str(), 0, 0);
    FILE_waitop(absolute);
    EXPECT_EQ(FILE_completeop(absolute), 1);
    // The relative and the absolute name must be served by the same worker.
    EXPECT_EQ(deviceof(handle), absolute & 31);
    EXPECT_EQ(FILE_closesync(handle, 0), 1);
    fs::remove(full);
    EXPECT_FALSE(FILE_exists(name.c_str(), 0));
    if (started) DEV_shutdown();
}

TEST_F(FileTest, OpenFlagsChooseAccessCreationAndTruncation) {
    struct Row {
        const char* what;
        uint32_t flags;
        bool existsbefore;
        bool opens;
        int64_t sizeafter;  // -1: no file
    };
    // Creating alone refuses an existing file, truncating alone refuses a missing one, and the two
    // together accept either. Without any of these flags the file must exist and keeps its
    // content.
    const Row rows[] = {
        {"read a missing file", FILEOPEN_READ, false, false, -1},
        {"read an existing file", FILEOPEN_READ, true, true, 100},
        {"read and map", FILEOPEN_READ | FILEOPEN_MAP, true, true, 100},
        {"read sequentially, unbuffered", FILEOPEN_READ | FILEOPEN_SEQUENTIAL | FILEOPEN_UNBUFFERED, true, true, 100},
        {"write an existing file", 0, true, true, 100},
        {"write a missing file", 0, false, false, -1},
        {"create a new file", FILEOPEN_CREATE, false, true, 0},
        {"create over an existing file", FILEOPEN_CREATE, true, false, 100},
        {"replace an existing file", FILEOPEN_CREATE | FILEOPEN_TRUNCATE, true, true, 0},
        {"replace a missing file", FILEOPEN_CREATE | FILEOPEN_TRUNCATE, false, true, 0},
        {"truncate an existing file", FILEOPEN_TRUNCATE, true, true, 0},
        {"truncate a missing file", FILEOPEN_TRUNCATE, false, false, -1},
    };
    for (const Row& row : rows) {
        std::string full = path("flags.bin");
        fs::remove(full);
        if (row.existsbefore) makefile("flags.bin", 100);
        uint32_t id = FILE_queueopen(full.c_str(), row.flags, 0, 0);
        ASSERT_NE(id, 0u) << row.what;
        // A refused open ends as failed and is still collected; its result is then 0 and not a
        // handle.
        EXPECT_EQ(FILE_waitop(id), static_cast<int>(row.opens ? FILEOP_DONE : FILEOP_FAILED)) << row.what;
        auto handle = static_cast<int32_t>(FILE_completeop(id));
        EXPECT_EQ(handle != 0, row.opens) << row.what;
        if (handle) {
            std::vector<uint8_t> data(200);
            // Reading works on the handles opened for writing too. 200 bytes are asked for, so the
            // count returned is the size of the file: 100 if kept, 0 if new or truncated.
            uint32_t got = FILE_readwait(handle, 0, data.data(), 200, 0);
            EXPECT_EQ(got, static_cast<uint32_t>(row.sizeafter)) << row.what;
            EXPECT_TRUE(matchespattern(data.data(), 0, got)) << row.what;
            EXPECT_EQ(FILE_closesync(handle, 0), 1) << row.what;
        }
        std::error_code error;
        int64_t size = fs::exists(full) ? static_cast<int64_t>(fs::file_size(full, error)) : -1;
        EXPECT_EQ(size, row.sizeafter) << row.what;
    }
    // The folder does not exist yet, so this is a missing file, here with no place given for the
    // handle.
    EXPECT_FALSE(FILE_opensync(path("sub").c_str(), FILEOPEN_READ, 0, nullptr));
    fs::create_directories(folder / "sub");
    int32_t handle = 1;
    EXPECT_FALSE(FILE_opensync(path("sub").c_str(), FILEOPEN_READ, 0, &handle));  // a folder is not a file
    // A failed open also overwrites the caller's variable with 0, so the 1 from before does not
    // survive as a stale handle.
    EXPECT_EQ(handle, 0);
}

TEST_F(FileTest, CallbacksRunOnceOnTheWorkerOrAtOnceWhenAlreadyDone) {
    std::string full = makefile("callback.bin", 10);
    Recorder record;
    recorder = &record;

    uint32_t done = FILE_queueexists(full.c_str(), 0, 77);
    FILE_waitop(done);
    // The wait above makes sure the operation has finished, so attaching runs the callback on this
    // thread before FILE_callbackop returns.
    FILE_callbackop(done, recordcallback);  // already completed: runs here and now
    ASSERT_EQ(record.order.size(), 1u);
    EXPECT_EQ(record.order[0], 77u);
    EXPECT_EQ(record.threads[0], std::this_thread::get_id());
    // A callback does not collect the operation; that is still left to FILE_completeop.
    EXPECT_EQ(FILE_opstatus(done), static_cast<uint32_t>(FILEOP_DONE));
    FILE_completeop(done);

    // Attached while the operation may be pending, running or done: exactly one call each.
    int32_t handle = open(full);
    constexpr uintptr_t COUNT = 6000;
    std::mt19937 random(3);
    std::vector<uint32_t> ids;
    for (uintptr_t tag = 1; tag <= COUNT; tag++) {
        uint32_t id = FILE_queueread(handle, 0, nullptr, 0, 0, tag);  // answered at once
        ASSERT_NE(id, 0u);
        // Spins for 0 to 59 microseconds so that attaching falls before, during and after
        // completion. A sleep would be too coarse for that, and the fixed seed repeats the same
        // delays.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60);
        while (std::chrono::steady_clock::now() < until) {
        }
        FILE_callbackop(id, recordcallback);
        ids.push_back(id);
        // Finished operations hold their records until collected, so without this pause the pool
        // would run out.
        if (ids.size() == 32) {  // stay inside the pool
            for (uint32_t waiting : ids) {
                FILE_waitop(waiting);
                FILE_completeop(waiting);
            }
            ids.clear();
        }
    }
    for (uint32_t waiting : ids) {
        FILE_waitop(waiting);
        FILE_completeop(waiting);
    }
    // COUNT + 1 because the call tagged 77 from the start of the test is in the same list. The
    // wait is needed since a callback may still be running after its operation has been collected.
    EXPECT_TRUE(record.waitfor(COUNT + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a second call would show up now
    EXPECT_EQ(FILE_closesync(handle, 0), 1);
    std::lock_guard<std::mutex> hold(record.mutex);
    std::vector<uintptr_t> sorted = record.order;
    // The first entry is the tag 77 from above and stays in place; the rest are sorted so that tag
    // n must stand at position n. Together with the size check this proves one call per tag.
    std::sort(sorted.begin() + 1, sorted.end());
    ASSERT_EQ(sorted.size(), COUNT + 1);
    for (uintptr_t tag = 1; tag <= COUNT; tag++) EXPECT_EQ(sorted[tag], tag);
}

TEST_F(FileTest, TablesRefuseWhatDoesNotFit) {
    init(3, 4);
    // Had the larger sizes been taken, the fifth request below would find a free record.
    EXPECT_EQ(FILE_init(64, 64), 1);  // a second call changes nothing
    std::string full = makefile("pool.bin", 10);

    std::vector<uint32_t> ids;
    for (int i = 0; i < 4; i++) ids.push_back(FILE_queueexists(full.c_str(), 0, 0));
    for (uint32_t id : ids) ASSERT_NE(id, 0u);
    // The four operations occupy the whole pool until they are collected, whether they are
    // finished or not, so the fifth gets id 0.
    EXPECT_EQ(FILE_queueexists(full.c_str(), 0, 0), 0u);
    EXPECT_EQ(TEST_countmessages("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n"), 1u);
    int32_t none = 5;
    // An open needs an operation record as well, so it fails with the pool full and sets the
    // handle to 0.
    EXPECT_FALSE(FILE_opensync(full.c_str(), FILEOPEN_READ, 0, &none));
    EXPECT_EQ(none, 0);
    FILE_waitop(ids[0]);
    FILE_completeop(ids[0]);
    uint32_t again = FILE_queueexists(full.c_str(), 0, 0);
    EXPECT_NE(again, 0u);
    ids[0] = again;
    for (uint32_t id : ids) {
        FILE_waitop(id);
        EXPECT_EQ(FILE_completeop(id), 1);
    }

    std::vector<int32_t> handles;
    for (int i = 0; i < 3; i++) handles.push_back(open(full));
    EXPECT_EQ(handles, (std::vector<int32_t>{-1, -2, -3}));  // complements of the table indexes
    int32_t extra = 5;
    // Records are free this time, so the open does get queued; it is the worker that finds no room
    // in the table of three handles.
    EXPECT_FALSE(FILE_opensync(full.c_str(), FILEOPEN_READ, 0, &extra));
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(TEST_countmessages("FILE_devicethread - NO FREE FILE HANDLES.\n"), 1u);
    EXPECT_EQ(FILE_closesync(handles[1], 0), 1);
    // The freed index 1 is used again, and its complement is -2.
    EXPECT_EQ(open(full), -2);

    // Handles that are not open, and reads without a buffer, are refused before anything is queued.
    uint8_t buffer[4];
    // 0 and 5 are not negative, ~3 is index 3, one past the table of three, and INT32_MIN is the
    // complement of the largest index.
    for (int32_t handle : {0, 5, ~3, INT32_MIN}) {
        EXPECT_EQ(FILE_queueread(handle, 0, buffer, 4, 0, 0), 0u) << handle;
        EXPECT_EQ(FILE_queueclose(handle, 0, 0), 0u) << handle;
    }
    // A null buffer is refused here because bytes are asked for; with a count of 0 it is accepted,
    // as deviceof relies on.
    EXPECT_EQ(FILE_queueread(handles[0], 0, nullptr, 4, 0, 0), 0u);
    EXPECT_EQ(FILE_closesync(handles[0], 0), 1);
    EXPECT_EQ(FILE_closesync(handles[0], 0), 0);  // already closed
    EXPECT_EQ(FILE_queueread(handles[0], 0, buffer, 4, 0, 0), 0u);
}

TEST_F(FileTest, ShutdownStopsWorkersAndReleasesOpenFilesAndOperations) {
    std::string full = makefile("left.bin", 100);
    int32_t handle = open(full);
    // Left uncollected, and the handle left open, so that the shutdown has both a record and a
    // file to release.
    uint32_t left = FILE_queueexists(full.c_str(), 0, 0);  // never collected
    ASSERT_NE(left, 0u);
    FILE_waitop(left);
    FILE_shutdown();
    EXPECT_EQ(FILE_opstatus(left), static_cast<uint32_t>(FILEOP_UNKNOWN));
    EXPECT_EQ(FILE_queueexists(full.c_str(), 0, 0), 0u);
    EXPECT_EQ(FILE_readwait(handle, 0, &left, 4, 0), 0u);
    ASSERT_EQ(FILE_init(0, 0), 1);
    EXPECT_TRUE(FILE_exists(full.c_str(), 0));
    // Index 0 is free again, so the handle left open before the shutdown did not stay in the
    // table.
    EXPECT_EQ(open(full), -1);  // the table starts empty again
}

// Game thread, other threads and callbacks that queue more work, on three workers at once.
TEST_F(FileTest, ManyConcurrentOperationsNeverDeadlock) {
    // Five threads work at once and a batch holds six operations, so 256 records leave ample room.
    // A message about a full pool would point to records that are not given back.
    init(64, 256);
    constexpr uint32_t SIZE = 70000;
    std::string full = makefile("stress.bin", SIZE);
    std::string missing = path("stress_missing.bin");
    std::string member = full + "|inside.dat";
    int32_t shared = open(full);

    std::atomic<bool> finished{false};
    std::mutex watchmutex;
    std::condition_variable watchcond;
    // A deadlock would block the joins below for good, so after 90 seconds this thread ends the
    // whole process with a message.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(watchmutex);
        if (!watchcond.wait_for(hold, std::chrono::seconds(90), [&] { return finished.load(); })) {
            std::fprintf(stderr, "file layer stress test deadlocked\n");
            std::abort();
        }
    });

    std::atomic<int> failures{0};
    auto work = [&](unsigned seed, int rounds) {
        std::mt19937 random(seed);
        std::vector<uint8_t> buffer(SIZE + 64);
        for (int round = 0; round < rounds; round++) {
            switch (random() % 6) {
            case 0: {  // a whole transfer from the shared handle
                uint32_t offset = random() % SIZE, count = random() % 30000 + 1;
                uint32_t got = FILE_readwait(shared, offset, buffer.data(), count, static_cast<uint8_t>(random()));
                // The range may run past the end of the file: from offset 69000 at most 1000 of
                // the bytes asked for can come back.
                if (got != std::min(count, SIZE - offset) || !matchespattern(buffer.data(), offset, got)) failures++;
                break;
            }
            case 1: {  // a private handle, mapped or not
                int32_t handle = 0;
                uint32_t flags = FILEOPEN_READ | (random() % 2 ? static_cast<uint32_t>(FILEOPEN_MAP) : 0u);
                if (!FILE_opensync(full.c_str(), flags, 20, &handle)) {
                    failures++;
                    break;
                }
                if (FILE_readwait(handle, SIZE - 10, buffer.data(), 100, 20) != 10) failures++;
                if (FILE_closesync(handle, 20) != 1) failures++;
                break;
            }
            case 2: {  // existence tests on two drives
                if (!FILE_exists(full.c_str(), 1) || FILE_exists(missing.c_str(), 200)) failures++;
                if (FILE_exists(member.c_str(), 3)) failures++;
                break;
            }
            case 3: {  // a batch of reads with moved priorities, polled and waited for
                uint32_t ids[6];
                for (uint32_t i = 0; i < 6; i++) {
                    // Each read fills its own 1000 bytes of the buffer, so the six may finish in
                    // any order and still give one unbroken pattern of 6000 bytes.
                    ids[i] = FILE_queueread(shared, i * 1000, buffer.data() + i * 1000, 1000,
                                            static_cast<uint8_t>(random()), i);
                    if (!ids[i]) failures++;
                }
                FILE_setpriority(ids[random() % 6], static_cast<uint8_t>(random()));
                for (uint32_t i = 0; i < 6; i++) {
                    if (!ids[i]) continue;
                    while (random() % 2 && FILE_opstatus(ids[i]) == FILEOP_PENDING) std::this_thread::yield();
                    if (FILE_waitop(ids[i]) != static_cast<int>(FILEOP_DONE) || FILE_completeop(ids[i]) != 1000)
                        failures++;
                }
                if (!matchespattern(buffer.data(), 0, 6000)) failures++;
                break;
            }
            case 4: {  // callbacks attached late, collected by the callback itself
                // Static, so one counter is shared by all threads, and the callback below can
                // reach it without a capture, which a plain function pointer does not allow.
                static std::atomic<int> collected;
                uint32_t id = FILE_queueexists(full.c_str(), static_cast<uint8_t>(random()), 0);
                if (!id) {
                    failures++;
                    break;
                }
                // Read before the callback is attached, as the callback may run at once. Another
                // thread's callback can also move the counter and end the wait early; this
                // operation is still collected by its own callback.
                int before = collected.load();
                FILE_callbackop(id, [](uint32_t op, uint32_t, uintptr_t) {
                    if (FILE_completeop(op) == 1) collected++;
                });
                while (collected.load() == before && FILE_opstatus(id) != FILEOP_UNKNOWN) FILE_waitop(id);
                break;
            }
            default:
                // Made-up ids must simply be answered, whatever device or counter their bits give.
                FILE_opstatus(random());
                break;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t <= 4; t++) threads.emplace_back(work, t, 150);
    work(99, 150);  // the game thread
    for (std::thread& thread : threads) thread.join();
    {
        // Set under the mutex so that the change cannot fall between the watchdog's test and its
        // wait, where the notification would be missed.
        std::lock_guard<std::mutex> hold(watchmutex);
        finished = true;
    }
    watchcond.notify_all();
    watchdog.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(TEST_countmessages("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n"), 0u);

    // Every record went back to the pool.
    std::vector<uint32_t> ids;
    // Filling the whole pool of 256 succeeds only if every earlier operation has been collected.
    for (int i = 0; i < 256; i++) ids.push_back(FILE_queueexists(member.c_str(), 0, 0));
    for (uint32_t id : ids) EXPECT_NE(id, 0u);
    for (uint32_t id : ids) {
        FILE_waitop(id);
        FILE_completeop(id);
    }
    EXPECT_EQ(FILE_closesync(shared, 0), 1);
}

// A wait off the game thread sees a completion that lands between its test and its wait. One waiter
// alone on its drive: a missed completion would leave it waiting until some other operation ends,
// which only the stall check below provides.
TEST_F(FileTest, WaitsOffTheGameThreadNeverMissACompletion) {
    int32_t handle = open(makefile("race.bin", 10));
    constexpr int ROUNDS = 20000;
    std::atomic<int> done{0};
    std::thread waiter([&] {
        std::mt19937 random(7);
        for (int i = 0; i < ROUNDS; i++) {
            uint32_t id = FILE_queueread(handle, 0, nullptr, 0, 0, 0);  // answered at once
            // Arrive at the wait at varying moments around the completion.
            auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60);
            while (std::chrono::steady_clock::now() < until) {
            }
            EXPECT_EQ(FILE_waitop(id), static_cast<int>(FILEOP_DONE));
            // The result is the number of bytes read, which is 0 for this empty request.
            EXPECT_EQ(FILE_completeop(id), 0);
            done++;
        }
    });
    int stalls = 0;
    // Checks progress every 20 ms; 25 checks in a row without a finished round make half a second
    // and count as a stall.
    for (int seen = -1, still = 0; done.load() < ROUNDS;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        still = done.load() == seen ? still + 1 : 0;
        seen = done.load();
        if (still == 25) {  // half a second without progress
            stalls++;
            still = 0;
            // Without this nudge a waiter that missed its completion would sleep on and the join
            // below would hang. With it the test runs to its end and reports the number of stalls.
            FILE_exists(path("race.bin").c_str(), 0);  // another completion on the drive releases the waiter
        }
    }
    waiter.join();
    EXPECT_EQ(stalls, 0);
}

}  // namespace
