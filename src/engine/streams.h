// Chunk streams: one or more chunk files (or chunk lists in memory) read continuously into a ring
// in the caller's buffer, split into chunks as they arrive and handed to consumers ("taps") chosen
// by filters on each chunk's tag. Reads go through the file layer with completion callbacks;
// consumers poll STREAM_get and give chunks back with STREAM_release, in place in the ring.
//
// The caller's buffer holds the control block, the request, filter and tap tables, then the ring.
// All records are byte-packed so that any buffer address works; their sizes are those of
// STREAM_controlsize. Positions in the ring are byte offsets from the control block's start.
#pragma once
#include <cstdint>

struct SysLock;

// At the start of every chunk: tag (four characters, first character in the low byte) and size
// (the whole chunk, header included; at most 0xFFFFFF). In the ring the size word's top byte holds
// the chunk's tap until STREAM_get hands the chunk out.
#pragma pack(push, 1)
struct ChunkHeader {
    uint32_t tag;
    uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(ChunkHeader) == 8);

constexpr uint32_t CHUNK_MAXSIZE = 0xFFFFFF;
constexpr uint32_t CHUNK_RELEASED = 0xFFFFFFFE;  // tag of a released or dropped chunk
constexpr uint32_t CHUNK_WRAP = 0xFFFFFFFF;      // tag of the wrap marker: data goes on at the ring start

// The tag word of four characters ("VKDk").
constexpr uint32_t CHUNK_TAG(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Filter taps beyond 1..tap count: drop the chunk, or drop it with a report.
constexpr int32_t STREAM_TAPDROP = -1;
constexpr int32_t STREAM_TAPABORT = -2;

enum : uint32_t { STREAM_IDLE = 0, STREAM_READING = 1, STREAM_FULL = 2 };
enum : uint32_t { REQUEST_FREE = 0, REQUEST_QUEUED = 1, REQUEST_ACTIVE = 2, REQUEST_READ = 3, REQUEST_CANCELLED = 4 };
enum : uint32_t { REQUEST_FILE = 0, REQUEST_MEMORY = 1 };

constexpr uint32_t STREAM_MINRING = 0x6000;    // smallest ring accepted
constexpr uint32_t STREAM_READSIZE = 8192;     // bytes per file read
constexpr uint32_t STREAM_NAMESIZE = 260;

#pragma pack(push, 1)
struct StreamRequest {
    uint32_t id;         // index in the table | sequence number << 8
    uint32_t state;      // REQUEST_*
    uint32_t kind;       // REQUEST_FILE, REQUEST_MEMORY
    int16_t newer;       // links by table index, -1 none; the free list uses newer
    int16_t older;
    const uint8_t* memory;
    uint32_t param;      // file: start offset; memory: length
    uint32_t endtag;     // a chunk with this tag ends the request (0: none)
    uint32_t datastart;  // ring position where the request's data begins
    char name[STREAM_NAMESIZE];
};

struct StreamFilter {
    uint32_t mask;
    uint32_t value;
    int32_t tap;  // 1..tap count, STREAM_TAPDROP or STREAM_TAPABORT
};

// A tap's address is the handle callers use for the stream.
struct StreamTap {
    uint32_t control;  // bytes back from the tap to its control block
    uint32_t number;   // from 1
    uint32_t count;    // bytes buffered for the tap and not handed out yet
    uint32_t first;    // ring position of its first such chunk, 0 none
};

struct StreamCtl {
    char signature[4];  // "STRM"
    uint32_t requestcount;
    SysLock* lock;
    StreamRequest* requests;
    StreamFilter* filters;
    StreamTap* taps;
    uint32_t filtercount;
    uint32_t tapcount;
    uint32_t ringstart;
    uint32_t ringend;  // the end of the caller's buffer
    uint8_t state;     // STREAM_IDLE, STREAM_READING, STREAM_FULL
    uint8_t priority;  // normal read priority (150)
    uint8_t greedypriority;  // (50)
    uint8_t greedy;    // greedy flag
    uint32_t greedylevel;
    uint32_t buffered;  // bytes of every chunk not yet released
    uint32_t readpos;   // oldest chunk not yet released
    uint32_t parsepos;  // first byte not yet split into chunks
    uint32_t writepos;  // end of the bytes read
    int16_t oldest, current, newest, freelist;  // request indices, -1 none
    char filename[STREAM_NAMESIZE];  // the open file's name
    int32_t file;        // the open file's handle, 0 none
    uint32_t position;   // offset within the current request
    uint32_t opid;       // the file operation in flight, 0 none
    uint32_t readsize;   // size of the read in flight
    uint32_t maxchunk;   // the largest chunk the ring can always take in
};
#pragma pack(pop)
static_assert(sizeof(StreamCtl) == 368);
static_assert(sizeof(StreamRequest) == 296);
static_assert(sizeof(StreamFilter) == 12);
static_assert(sizeof(StreamTap) == 16);

// 368 + 296 x requests + 12 x filters + 16 x taps: the buffer bytes before the ring.
uint32_t STREAM_controlsize(uint32_t requests, uint32_t filters, uint32_t taps);

// Lays out a stream in the buffer; tap 1, or null when a check fails.
StreamTap* STREAM_create(void* buffer, uint32_t size, uint32_t requests, uint32_t filters, uint32_t taps);
void STREAM_setfilter(StreamTap* tap, uint32_t filter, uint32_t mask, uint32_t value, int32_t target);
StreamTap* STREAM_taphandle(StreamTap* tap, uint32_t number);
void STREAM_setpriority(StreamTap* tap, uint8_t normal, uint8_t greedy);
void STREAM_setgreedylevel(StreamTap* tap, uint32_t level);
void STREAM_setgreedystate(StreamTap* tap, bool on);

// Queue a request; its id, 0 when none could be queued. A name is at most 259 characters. A memory
// length of 0 walks the chunks up to and including the first with the end tag (which must then
// not be 0): the memory is trusted to hold that chunk list.
uint32_t STREAM_queuefile(StreamTap* tap, const char* name, uint32_t offset, uint32_t endtag);
uint32_t STREAM_queuemem(StreamTap* tap, const void* memory, uint32_t length, uint32_t endtag);

// The tap's next chunk, read in place, or null. Give it back with STREAM_release.
ChunkHeader* STREAM_get(StreamTap* tap);
void STREAM_release(StreamTap* tap, ChunkHeader* chunk);

void STREAM_cancelrequest(StreamTap* tap, uint32_t id);
void STREAM_kill(StreamTap* tap);
void STREAM_destroy(StreamTap* tap);

uint32_t STREAM_state(StreamTap* tap);
bool STREAM_isendofstream(StreamTap* tap);
uint32_t STREAM_gettable(StreamTap* tap);
uint32_t STREAM_buffersize(StreamTap* tap);
// Whether a file operation of the stream is in flight (its completion runs on a file worker).
bool STREAM_opinflight(StreamTap* tap);
