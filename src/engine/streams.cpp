/*
 * Reads queued files and memory blocks ahead into a ring buffer, splits the bytes into tagged
 * chunks and hands each to a tap chosen by filters. Control block, tables and ring share one
 * buffer given to STREAM_create. Queuing on an idle stream starts a chain of steps (close, open,
 * read, parse, next request) that STREAM_run drives until the stream is idle, full or waiting for
 * a file operation, whose callback takes the chain up again. Consumers take chunks with STREAM_get
 * and must give them back with STREAM_release, since a full stream resumes once room is freed.
 * Held bytes run from readpos to parsepos, unsplit ones from parsepos to writepos.
 */
#include "engine/streams.h"

#include "engine/debug.h"
#include "engine/files.h"
#include "engine/threads.h"
#include "engine/timer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// Everything that touches a stream's requests, taps, counts and ring positions runs under the
// stream's lock, file-layer calls included: the file layer never holds its own locks while it runs
// a completion callback, so there is no lock-order cycle, and a release can never miss the moment
// the stream turns full.
//
// A chunk is never split by the ring's end: when fewer than one read and a wrap marker's room are
// left at the end, the bytes not yet split into chunks move to the ring start. A chunk can always
// be completed once everything before it is released when it is at most maxchunk (the ring less one
// read and the marker's room); larger ones are refused as an invalid file, since they could fill
// the ring without ever completing.

constexpr uint32_t CONTROLSIZE = sizeof(StreamCtl);
constexpr uint32_t REQUESTSIZE = sizeof(StreamRequest);
constexpr uint32_t FILTERSIZE = sizeof(StreamFilter);
constexpr uint32_t TAPSIZE = sizeof(StreamTap);
constexpr uint32_t MAXREQUESTS = 256;
constexpr uint32_t MAXFILTERS = 16;
constexpr uint32_t WRAPROOM = sizeof(ChunkHeader);
// Free bytes needed at the ring's end to read there: a full read that still leaves space for a
// wrap marker behind it.
constexpr uint32_t LOWWATER = STREAM_READSIZE + WRAPROOM;
constexpr uint8_t CLOSEPRIORITY = 100;
constexpr int16_t NONE = -1;
// Where a tap can lie behind its control block: past two requests and a filter, and at most at the
// last tap of the largest tables.
constexpr uint32_t FIRSTTAPOFFSET = CONTROLSIZE + 2 * REQUESTSIZE + FILTERSIZE;
constexpr uint32_t LASTTAPOFFSET = CONTROLSIZE + MAXREQUESTS * REQUESTSIZE + MAXFILTERS * FILTERSIZE +
                                   (MAXFILTERS - 1) * TAPSIZE;

// Atomic because takerequest runs under the lock of a single stream, which doesn't guard a counter
// used by them all.
static std::atomic<uint32_t> requestserial;  // shared by all streams: steps of 256, never 0

// What a step function wants done next. STEP_STOP ends the chain: the stream is idle or full,
// waits for a callback, or could not start or finish a file operation.
enum StreamStep : uint8_t { STEP_STOP, STEP_NEXTREQUEST, STEP_READMORE };
struct StreamNext {
    StreamStep step;
    uint8_t priority;
};
static constexpr StreamNext STOP = {STEP_STOP, 0};

// PARSE_MORE: the bytes ran out before the request's end; PARSE_END: its end tag was met;
// PARSE_INVALID: a chunk size is impossible, which ends the request too.
enum ParseResult { PARSE_MORE, PARSE_END, PARSE_INVALID };

static uint8_t* base(StreamCtl* ctl) { return reinterpret_cast<uint8_t*>(ctl); }
static ChunkHeader* chunkat(StreamCtl* ctl, uint32_t pos) { return reinterpret_cast<ChunkHeader*>(base(ctl) + pos); }
// While a chunk waits at a tap, the top byte of its size field holds the tap number: 0x120 bytes
// for tap 3 are stored as 0x03000120. Read the size through this function wherever a chunk may
// still be waiting.
static uint32_t chunksize(const ChunkHeader* chunk) { return chunk->size & CHUNK_MAXSIZE; }
// 0 once STREAM_get has handed the chunk out, or when it was dropped.
static uint32_t chunktap(const ChunkHeader* chunk) { return chunk->size >> 24; }
static StreamRequest* currentrequest(StreamCtl* ctl) {
    return ctl->current < 0 ? nullptr : &ctl->requests[ctl->current];
}
// The priority for starting or restarting a chain; steps that follow a finished operation use
// greedypriority whatever the greedy state.
static uint8_t startpriority(StreamCtl* ctl) { return ctl->greedy ? ctl->greedypriority : ctl->priority; }

// Holds the stream's lock for a scope, so each early return gives it back. STREAM_destroy can't
// use it, because it frees the lock itself.
struct StreamHold {
    StreamCtl* ctl;
    explicit StreamHold(StreamCtl* c) : ctl(c) { lockenter(ctl->lock); }
    ~StreamHold() { lockleave(ctl->lock); }
    StreamHold(const StreamHold&) = delete;
    StreamHold& operator=(const StreamHold&) = delete;
};

// The tap's control block when it carries the signature, and the tap is one of its taps.
static StreamCtl* STREAM_control(StreamTap* tap, const char* caller) {
    StreamCtl* ctl = nullptr;
    if (tap) {
        uint32_t back = tap->control;
        if (back >= FIRSTTAPOFFSET && back <= LASTTAPOFFSET && back % 4 == 0) {
            auto* candidate = reinterpret_cast<StreamCtl*>(reinterpret_cast<uintptr_t>(tap) - back);
            if (std::memcmp(candidate->signature, "STRM", 4) == 0 && tap->number >= 1 &&
                tap->number <= candidate->tapcount && &candidate->taps[tap->number - 1] == tap)
                ctl = candidate;
        }
    }
    if (!ctl) format_message("%s - invalid stream handle\n", caller);
    return ctl;
}

// ---- requests ----

static void unlinkrequest(StreamCtl* ctl, int16_t index) {
    StreamRequest* r = &ctl->requests[index];
    if (r->older >= 0)
        ctl->requests[r->older].newer = r->newer;
    else
        ctl->oldest = r->newer;
    if (r->newer >= 0)
        ctl->requests[r->newer].older = r->older;
    else
        ctl->newest = r->older;
    // Current falls back to the older neighbour, whose newer link now leads to the request after
    // the removed one; STREAM_nextrequest goes on from there.
    if (ctl->current == index) ctl->current = r->older;
}

// The free list is chained through newer, so a caller walking the queue must fetch the next index
// before freeing. The id stays in the slot: a stale id then finds REQUEST_FREE and
// STREAM_cancelrequest does nothing.
static void freerequest(StreamCtl* ctl, int16_t index) {
    unlinkrequest(ctl, index);
    StreamRequest* r = &ctl->requests[index];
    r->state = REQUEST_FREE;
    r->older = NONE;
    r->newer = ctl->freelist;
    ctl->freelist = index;
}

// A free request linked in as the newest (and the current one when there is none), or null.
static StreamRequest* takerequest(StreamCtl* ctl, uint32_t kind, uint32_t param, uint32_t endtag) {
    int16_t index = ctl->freelist;
    if (index < 0) return nullptr;
    StreamRequest* r = &ctl->requests[index];
    ctl->freelist = r->newer;
    uint32_t serial;
    // The serial skips 0 when the counter wraps, because an id of 0 tells callers that queuing
    // failed. The low byte is left for the slot index, which fits as there are at most 256
    // requests: the first serial, 256, in slot 3 gives id 259, and 259 & 0xFF leads back to slot
    // 3.
    do serial = requestserial.fetch_add(256, std::memory_order_relaxed) + 256;
    while (serial == 0);
    r->id = serial | static_cast<uint32_t>(index);
    r->state = REQUEST_QUEUED;
    r->kind = kind;
    r->memory = nullptr;
    r->param = param;
    r->endtag = endtag;
    r->datastart = 0;
    r->name[0] = 0;
    r->newer = NONE;
    r->older = ctl->newest;
    if (ctl->newest >= 0)
        ctl->requests[ctl->newest].newer = index;
    else
        ctl->oldest = index;
    ctl->newest = index;
    if (ctl->current < 0) ctl->current = index;
    return r;
}

// The request whose data holds pos, moving on from owner: a newer request that has data owns
// everything from its data start on.
static int16_t ownerat(StreamCtl* ctl, int16_t owner, uint32_t pos) {
    while (owner >= 0) {
        int16_t next = ctl->requests[owner].newer;
        // Looping on equality also passes requests that brought no data. If A and B both start at
        // 1000, nothing belongs to A, and position 1000 goes to B.
        if (next < 0 || ctl->requests[next].state == REQUEST_QUEUED || ctl->requests[next].datastart != pos) break;
        owner = next;
    }
    return owner;
}

// Frees the oldest requests whose data the read position has passed.
static void freepassed(StreamCtl* ctl) {
    // The current request stays even when its data is used up, since STREAM_nextrequest finds its
    // successor through the newer link.
    while (ctl->oldest >= 0 && ctl->oldest != ctl->current && ownerat(ctl, ctl->oldest, ctl->readpos) != ctl->oldest)
        freerequest(ctl, ctl->oldest);
}

// ---- walking the ring ----

// Calls visit(position, chunk, owner) for each chunk from start up to the parse position, following
// the wrap marker, until visit returns false. Owners are only meaningful from the read position.
template <typename Visit>
static void walkchunks(StreamCtl* ctl, uint32_t start, Visit&& visit) {
    uint32_t pos = start;
    int16_t owner = ctl->oldest;
    // A chunk takes at least WRAPROOM bytes, so this many steps cover a full ring and its marker;
    // the limit ends the walk if damaged headers would make it circle.
    uint32_t guard = (ctl->ringend - ctl->ringstart) / WRAPROOM + 2;
    while (pos != ctl->parsepos && guard--) {
        // Ownership moves on before the marker test: when data is moved to the ring start behind
        // held chunks, a request that began at that spot keeps the marker's position as its
        // datastart.
        owner = ownerat(ctl, owner, pos);
        ChunkHeader* chunk = chunkat(ctl, pos);
        if (chunk->tag == CHUNK_WRAP) {
            pos = ctl->ringstart;
            // Back to the loop condition first, as the parse position may be the ring start
            // itself, with no chunk there yet.
            continue;
        }
        uint32_t size = chunksize(chunk);
        if (size < WRAPROOM || size > ctl->ringend - pos) break;  // overwritten by a consumer
        if (!visit(pos, chunk, owner)) return;
        pos += size;
    }
}

// The first chunk from start on that waits for the tap, 0 none.
static uint32_t findtapchunk(StreamCtl* ctl, uint32_t start, uint32_t number) {
    uint32_t found = 0;
    walkchunks(ctl, start, [&](uint32_t pos, ChunkHeader* chunk, int16_t) {
        if (chunk->tag != CHUNK_RELEASED && chunktap(chunk) == number) found = pos;
        return found == 0;
    });
    return found;
}

// Turning greedy on also raises the operation in flight; turning it off leaves that operation's
// priority as it was.
static void setgreedy(StreamCtl* ctl, bool on) {
    ctl->greedy = on;
    if (on && ctl->opid && ctl->state == STREAM_READING) FILE_setpriority(ctl->opid, ctl->greedypriority);
}

// Takes bytes off the buffered count; falling below the greedy level turns greedy reading on.
static void unbuffer(StreamCtl* ctl, uint32_t size) {
    uint32_t before = ctl->buffered;
    ctl->buffered -= std::min(size, before);
    // Acts on the crossing alone. With a level of 1000, going from 1200 to 900 turns greedy on,
    // but going on from 900 to 800 changes nothing, so a state set by STREAM_setgreedystate
    // survives.
    if (before >= ctl->greedylevel && ctl->buffered < ctl->greedylevel) setgreedy(ctl, true);
}

// Drops a chunk still waiting at its tap.
static void dropwaiting(StreamCtl* ctl, ChunkHeader* chunk, uint32_t* dirty) {
    uint32_t size = chunksize(chunk), number = chunktap(chunk);
    chunk->tag = CHUNK_RELEASED;
    // Storing the bare size clears the tap number, while the size itself must stay for the walks
    // to step over the chunk.
    chunk->size = size;
    if (number >= 1 && number <= ctl->tapcount) {
        StreamTap* tap = &ctl->taps[number - 1];
        tap->count -= std::min(size, tap->count);
        *dirty |= 1u << (number - 1);
    }
    unbuffer(ctl, size);
}

// Finds the first waiting chunk anew for each tap marked in dirty (bit 0 is tap 1), searching from
// the read position. A tap with nothing left gets both first and count 0.
static void refirst(StreamCtl* ctl, uint32_t dirty) {
    for (uint32_t i = 0; i < ctl->tapcount; i++)
        if (dirty & (1u << i)) {
            StreamTap* tap = &ctl->taps[i];
            tap->first = tap->count ? findtapchunk(ctl, ctl->readpos, i + 1) : 0;
            if (!tap->first) tap->count = 0;
        }
}

// ---- reading ----

static StreamNext STREAM_readmore(StreamCtl* ctl, uint8_t priority);
static StreamNext STREAM_nextrequest(StreamCtl* ctl, uint8_t priority);

// Runs steps one after another in a loop, so a long row of reads that complete at once doesn't
// deepen the stack. The stream's lock must be held.
static void STREAM_run(StreamCtl* ctl, StreamNext next) {
    while (next.step != STEP_STOP)
        next = next.step == STEP_READMORE ? STREAM_readmore(ctl, next.priority) : STREAM_nextrequest(ctl, next.priority);
}

// A callback that the file layer runs at once, inside FILE_callbackop, because the operation has
// completed already is only noted here; the caller carries on from it, so the chain of reads never
// recurses.
static thread_local uint32_t watching;
static thread_local bool watchedcompleted;
static thread_local uint32_t watchedstatus;

// Registers the callback and tells whether it ran at once on this thread; status means something
// only then. The three variables are per thread, so a completion that arrives on another thread
// isn't noted here but goes through STREAM_callback in full.
static bool STREAM_watch(uint32_t id, FileCallback callback, uint32_t* status) {
    watching = id;
    watchedcompleted = false;
    FILE_callbackop(id, callback);
    watching = 0;
    *status = watchedstatus;
    return watchedcompleted;
}

static bool STREAM_deferred(uint32_t id, uint32_t status) {
    // An id of 0 is turned away first, since watching is 0 whenever no registration is going on.
    if (id == 0 || id != watching) return false;
    watchedcompleted = true;
    watchedstatus = status;
    return true;
}

static StreamNext STREAM_readdone(StreamCtl* ctl, uint32_t id, uint32_t status);
static StreamNext STREAM_opendone(StreamCtl* ctl, uint32_t id, uint32_t status);
static StreamNext STREAM_closedone(StreamCtl* ctl, uint32_t id, uint32_t status);

template <StreamNext (*done)(StreamCtl*, uint32_t, uint32_t)>
static void STREAM_callback(uint32_t id, uint32_t status, uintptr_t userdata) {
    // Must come before taking the lock: in the deferred case this thread already holds it inside
    // STREAM_watch, and the caller there does the work.
    if (STREAM_deferred(id, status)) return;
    auto* ctl = reinterpret_cast<StreamCtl*>(userdata);
    StreamHold hold(ctl);
    // Only the operation the stream is waiting for may move the chain on; another one is merely
    // completed, so the file layer can let go of it.
    if (ctl->opid == id)
        STREAM_run(ctl, done(ctl, id, status));
    else
        FILE_completeop(id);
}

// Splits the new bytes into chunks and hands them to their taps.
static ParseResult STREAM_parsechunks(StreamCtl* ctl, StreamRequest* request) {
    while (ctl->writepos - ctl->parsepos >= sizeof(ChunkHeader)) {
        ChunkHeader* chunk = chunkat(ctl, ctl->parsepos);
        uint32_t tag = chunk->tag, size = chunk->size;
        // Tested on the raw field, so a size that passes has its top byte clear and free for the
        // tap number put there below.
        if (size > ctl->maxchunk) {  // maxchunk is at most CHUNK_MAXSIZE
            format_message("STREAM - invalid chunk file (chunk too large)\n");
            return PARSE_INVALID;
        }
        if (size < sizeof(ChunkHeader)) {
            format_message("STREAM - invalid chunk file (chunk too small)\n");
            return PARSE_INVALID;
        }
        if (ctl->writepos - ctl->parsepos < size) break;
        int32_t target = STREAM_TAPDROP;
        // The first match wins, so the order of the filters matters. The last one keeps mask and
        // value 0 and thus matches every tag.
        for (uint32_t i = 0; i < ctl->filtercount; i++) {
            const StreamFilter& filter = ctl->filters[i];
            if ((tag & filter.mask) == filter.value) {
                target = filter.tap;
                break;
            }
        }
        // The ring's own marks can't be told from such tags: never hand them out.
        if (tag == CHUNK_WRAP || tag == CHUNK_RELEASED) target = STREAM_TAPDROP;
        if (target == STREAM_TAPABORT) format_message("STREAM - chunk received at abort tap\n");
        // Dropped chunks are marked released in place, so the read position can step over them.
        // They are not added to buffered, so nothing has to be taken off for them later.
        if (target < 1 || static_cast<uint32_t>(target) > ctl->tapcount) {
            chunk->tag = CHUNK_RELEASED;
        } else {
            chunk->size = size | static_cast<uint32_t>(target) << 24;
            StreamTap* tap = &ctl->taps[target - 1];
            // Set only when the tap is empty, which keeps it at the oldest waiting chunk and makes
            // STREAM_get deliver in stream order.
            if (!tap->first) tap->first = ctl->parsepos;
            tap->count += size;
            uint32_t before = ctl->buffered;
            ctl->buffered += size;
            // Greedy ends on the upward crossing only: with a level of 1000, 900 buffered bytes
            // and a 200-byte chunk switch it off, and later chunks leave the flag alone.
            if (before < ctl->greedylevel && ctl->buffered >= ctl->greedylevel) ctl->greedy = 0;
        }
        ctl->parsepos += size;
        // Tested after delivery, so the chunk with the end tag still reaches its tap. An end tag
        // of 0 means the request has none.
        if (request->endtag != 0 && tag == request->endtag) return PARSE_END;
    }
    return PARSE_MORE;
}

// Bytes came in for the current request: count of them, and whether its data has ended.
static StreamNext STREAM_datadone(StreamCtl* ctl, uint32_t count, bool end) {
    StreamRequest* request = currentrequest(ctl);
    ctl->position += count;
    ctl->writepos += count;
    // The request was cancelled while its read was under way: the bytes stay unparsed, and
    // STREAM_nextrequest sets writepos back over them.
    if (!request || request->state != REQUEST_ACTIVE) return {STEP_NEXTREQUEST, ctl->greedypriority};
    ParseResult result = STREAM_parsechunks(ctl, request);
    if (!end && result == PARSE_MORE) return {STEP_READMORE, ctl->greedypriority};
    // Reached at the end of the data, at the end tag and on an invalid chunk alike, so a bad file
    // ends its own request and the queue goes on.
    request->state = REQUEST_READ;
    return {STEP_NEXTREQUEST, ctl->greedypriority};
}

static StreamNext STREAM_readdone(StreamCtl* ctl, uint32_t id, uint32_t status) {
    int64_t got = FILE_completeop(id);
    ctl->opid = 0;
    // A negative result counts as no bytes, and the count can't exceed what was asked for.
    uint32_t count = static_cast<uint32_t>(std::clamp<int64_t>(got, 0, ctl->readsize));
    // A failed or short read is taken as the end of the file.
    return STREAM_datadone(ctl, count, status != FILEOP_DONE || count < ctl->readsize);
}

// Advances the read position over released chunks and the wrap marker.
static void STREAM_advanceread(StreamCtl* ctl) {
    freepassed(ctl);
    while (ctl->readpos != ctl->parsepos) {
        ChunkHeader* chunk = chunkat(ctl, ctl->readpos);
        if (chunk->tag == CHUNK_WRAP) {
            ctl->readpos = ctl->ringstart;
        } else {
            uint32_t size = chunksize(chunk);
            if (chunk->tag != CHUNK_RELEASED || size < WRAPROOM || size > ctl->ringend - ctl->readpos) break;
            ctl->readpos += size;
        }
        freepassed(ctl);
    }
}

// The room for the next read, wrapping to the ring start when the end is near; false: full.
static bool STREAM_freespace(StreamCtl* ctl, uint32_t* space) {
    for (int pass = 0; pass < 2; pass++) {
        // The data has wrapped. One byte stays free so that writepos can't catch up with readpos,
        // which would look like an unwrapped ring: 5000 and 9000 leave 3999 bytes.
        if (ctl->writepos < ctl->readpos) {
            *space = ctl->readpos - ctl->writepos - 1;
            return *space >= STREAM_READSIZE;
        }
        uint32_t toend = ctl->ringend - ctl->writepos;
        if (toend >= LOWWATER) {
            *space = toend - WRAPROOM;
            return true;
        }
        if (pass) break;
        uint32_t unparsed = ctl->writepos - ctl->parsepos, oldparse = ctl->parsepos;
        if (ctl->readpos == ctl->parsepos) {
            // Nothing is held: the read position moves to the start along with the unparsed bytes.
            std::memmove(base(ctl) + ctl->ringstart, base(ctl) + oldparse, unparsed);
            // Requests that began at the old parse position move along; otherwise ownerat would no
            // longer match them, and their chunks would count as an older request's.
            for (int16_t i = ctl->oldest; i >= 0; i = ctl->requests[i].newer)
                if (ctl->requests[i].state != REQUEST_QUEUED && ctl->requests[i].datastart == oldparse)
                    ctl->requests[i].datastart = ctl->ringstart;
            ctl->readpos = ctl->ringstart;
        } else {
            // The unsplit bytes must end strictly below the oldest held chunk. If they don't,
            // nothing has been changed and the stream waits for a release.
            if (ctl->ringstart + unparsed >= ctl->readpos) return false;
            // Source and target can't overlap here, as the target ends below readpos. The marker
            // has to be written after the copy, because it overwrites the first of the bytes being
            // moved.
            std::memcpy(base(ctl) + ctl->ringstart, base(ctl) + oldparse, unparsed);
            *chunkat(ctl, oldparse) = {CHUNK_WRAP, WRAPROOM};
        }
        ctl->parsepos = ctl->ringstart;
        ctl->writepos = ctl->ringstart + unparsed;
    }
    return false;
}

static StreamNext STREAM_readmore(StreamCtl* ctl, uint8_t priority) {
    // Taking back released room first lets a restart after STREAM_release see the space it has
    // just gained.
    STREAM_advanceread(ctl);
    StreamRequest* request = currentrequest(ctl);
    if (!request || request->state != REQUEST_ACTIVE) return {STEP_NEXTREQUEST, ctl->greedypriority};
    uint32_t space;
    if (!STREAM_freespace(ctl, &space)) {
        // No operation is in flight in this state, so no callback will wake the stream;
        // STREAM_release, a cancel or a kill has to restart it.
        ctl->state = STREAM_FULL;
        return STOP;
    }
    if (request->kind == REQUEST_MEMORY) {
        // For memory, param is the length and position the bytes already copied. A copy may fill
        // all the room, whereas a file read asks for STREAM_READSIZE.
        uint32_t count = std::min(space, request->param - ctl->position);
        if (count) std::memcpy(base(ctl) + ctl->writepos, request->memory + ctl->position, count);
        return STREAM_datadone(ctl, count, ctl->position + count >= request->param);
    }
    ctl->readsize = STREAM_READSIZE;
    uint32_t id = FILE_queueread(ctl->file, ctl->position, base(ctl) + ctl->writepos, STREAM_READSIZE, priority,
                                 reinterpret_cast<uintptr_t>(ctl));
    if (!id) {
        format_message("STREAM - unable to initiate file read\n");
        return STOP;
    }
    // Set before the callback is registered and under the lock, because STREAM_callback compares
    // it to tell whether the completion is the awaited one.
    ctl->opid = id;
    uint32_t status;
    if (STREAM_watch(id, STREAM_callback<STREAM_readdone>, &status)) return STREAM_readdone(ctl, id, status);
    return STOP;
}

static StreamNext STREAM_openfile(StreamCtl* ctl, uint8_t priority) {
    uint32_t id = FILE_queueopen(currentrequest(ctl)->name, FILEOPEN_READ, priority, reinterpret_cast<uintptr_t>(ctl));
    if (!id) {
        format_message("STREAM - unable to initiate file open\n");
        return STOP;
    }
    ctl->opid = id;
    uint32_t status;
    if (STREAM_watch(id, STREAM_callback<STREAM_opendone>, &status)) return STREAM_opendone(ctl, id, status);
    return STOP;
}

static StreamNext STREAM_opendone(StreamCtl* ctl, uint32_t id, uint32_t status) {
    int64_t handle = FILE_completeop(id);
    ctl->opid = 0;
    StreamRequest* request = currentrequest(ctl);
    if (status == FILEOP_DONE && handle != 0) {
        ctl->file = static_cast<int32_t>(handle);
        // The name is kept with the handle, so a following request for the same file can skip
        // closing and opening.
        std::memcpy(ctl->filename, request->name, STREAM_NAMESIZE);
    } else {
        format_message("STREAM - unable to open file '%s'\n", request->name);
        if (request->state == REQUEST_ACTIVE) return STOP;  // waits; STREAM_cancelrequest or STREAM_kill ends it
    }
    // Cancelled while the open was under way. A file that did open stays open, and the next
    // request reuses or closes it.
    if (request->state != REQUEST_ACTIVE) return {STEP_NEXTREQUEST, ctl->greedypriority};
    return {STEP_READMORE, ctl->greedypriority};
}

// The close's status is ignored: the handle counts as gone either way. If the request that needed
// another file is still active, its open follows directly.
static StreamNext STREAM_closedone(StreamCtl* ctl, uint32_t id, uint32_t) {
    FILE_completeop(id);
    ctl->opid = 0;
    ctl->file = 0;
    ctl->filename[0] = 0;
    StreamRequest* request = currentrequest(ctl);
    if (!request || request->state != REQUEST_ACTIVE) return {STEP_NEXTREQUEST, ctl->greedypriority};
    return STREAM_openfile(ctl, ctl->greedypriority);
}

static StreamNext STREAM_nextrequest(StreamCtl* ctl, uint8_t priority) {
    int16_t index = ctl->current;
    // A current request that has already started is finished or cancelled here, so its successor
    // is next. When there is none, current stays put, and a request queued later is found through
    // its newer link.
    if (index >= 0 && ctl->requests[index].state != REQUEST_QUEUED) index = ctl->requests[index].newer;
    if (index < 0) {
        ctl->state = STREAM_IDLE;
        return STOP;
    }
    ctl->current = index;
    StreamRequest* request = &ctl->requests[index];
    request->state = REQUEST_ACTIVE;
    // Marks where this request's chunks begin, which is how ownerat later tells them from those of
    // the request before it.
    request->datastart = ctl->parsepos;
    ctl->writepos = ctl->parsepos;  // unparsed bytes of the previous request are dropped
    // For a file, param is the offset at which reading starts; for memory it is the length, so
    // copying starts at 0.
    ctl->position = request->kind == REQUEST_MEMORY ? 0 : request->param;
    ctl->state = STREAM_READING;
    if (request->kind == REQUEST_MEMORY) return {STEP_READMORE, priority};
    // Same file as before: the open handle serves again, and only the position differs.
    if (ctl->file && std::strcmp(ctl->filename, request->name) == 0) return {STEP_READMORE, priority};
    if (!ctl->file) return STREAM_openfile(ctl, priority);
    uint32_t id = FILE_queueclose(ctl->file, priority, reinterpret_cast<uintptr_t>(ctl));
    if (!id) {
        format_message("STREAM - unable to initiate file close\n");
        return STOP;
    }
    ctl->opid = id;
    uint32_t status;
    if (STREAM_watch(id, STREAM_callback<STREAM_closedone>, &status)) return STREAM_closedone(ctl, id, status);
    return STOP;
}

// After a cancel: a full stream may have got room (and its current request may be gone), and a
// stream that waits with nothing in flight (a file that could not be opened or read) moves on once
// its current request is cancelled.
static void STREAM_unstall(StreamCtl* ctl) {
    if (ctl->state == STREAM_FULL) {
        ctl->state = STREAM_READING;
        STREAM_run(ctl, {STEP_READMORE, startpriority(ctl)});
        return;
    }
    StreamRequest* request = currentrequest(ctl);
    // With an operation in flight, its callback finds the cancelled request and moves on; starting
    // here as well would run two chains on one ring.
    if (ctl->state == STREAM_READING && !ctl->opid && (!request || request->state != REQUEST_ACTIVE))
        STREAM_run(ctl, STREAM_nextrequest(ctl, startpriority(ctl)));
}

static uint32_t STREAM_queue(StreamCtl* ctl, StreamRequest* request, uint8_t idlepriority) {
    uint32_t id = request->id;
    // A reading or full stream only keeps the request linked, and its chain reaches it once the
    // requests before it are done.
    if (ctl->state == STREAM_IDLE) STREAM_run(ctl, STREAM_nextrequest(ctl, idlepriority));
    return id;
}

// ---- the interface ----

uint32_t STREAM_controlsize(uint32_t requests, uint32_t filters, uint32_t taps) {
    return CONTROLSIZE + REQUESTSIZE * requests + FILTERSIZE * filters + TAPSIZE * taps;
}

StreamTap* STREAM_create(void* buffer, uint32_t size, uint32_t requests, uint32_t filters, uint32_t taps) {
    // Computed in 64 bits, since the counts are not limited until further down and a 32-bit sum
    // could wrap to a small value that passes the size test.
    uint64_t control = CONTROLSIZE + uint64_t{REQUESTSIZE} * requests + uint64_t{FILTERSIZE} * filters +
                       uint64_t{TAPSIZE} * taps;
    if (!buffer || size <= control || size - control <= STREAM_MINRING - 1) {
        format_message("STREAM_create - stream buffer too small\n");
        return nullptr;
    }
    if (requests < 2) {
        format_message("STREAM_create - a minimum of two requests is required\n");
        return nullptr;
    }
    if (requests > MAXREQUESTS) {
        format_message("STREAM_create - too many requests\n");
        return nullptr;
    }
    if (filters < 1 || filters > MAXFILTERS) {
        format_message("STREAM_create - invalid number of filters\n");
        return nullptr;
    }
    if (taps < 1 || taps > filters) {
        format_message("STREAM_create - invalid number of taps\n");
        return nullptr;
    }
    // Made before the buffer is touched, so a failure here leaves the caller's memory unchanged.
    SysLock* lock = makelock();
    if (!lock) return nullptr;
    auto* ctl = static_cast<StreamCtl*>(buffer);
    // Clears the control block and the tables; the ring behind them keeps its old bytes, which are
    // not read before new data is written over them.
    std::memset(buffer, 0, static_cast<size_t>(control));
    ctl->requestcount = requests;
    ctl->lock = lock;
    ctl->requests = reinterpret_cast<StreamRequest*>(base(ctl) + CONTROLSIZE);
    ctl->filters = reinterpret_cast<StreamFilter*>(base(ctl) + CONTROLSIZE + REQUESTSIZE * requests);
    ctl->taps = reinterpret_cast<StreamTap*>(base(ctl) + CONTROLSIZE + REQUESTSIZE * requests + FILTERSIZE * filters);
    ctl->filtercount = filters;
    ctl->tapcount = taps;
    ctl->ringstart = static_cast<uint32_t>(control);
    ctl->ringend = size;
    ctl->state = STREAM_IDLE;
    // The greedy level remains 0 from the clearing, and a byte count can't fall below that, so
    // greedy reading doesn't switch itself on until STREAM_setgreedylevel is called.
    ctl->priority = 150;
    ctl->greedypriority = 50;
    ctl->readpos = ctl->parsepos = ctl->writepos = ctl->ringstart;
    ctl->oldest = ctl->current = ctl->newest = NONE;
    ctl->maxchunk = std::min(size - ctl->ringstart - LOWWATER, CHUNK_MAXSIZE);
    for (uint32_t i = 0; i < requests; i++) {
        StreamRequest* r = &ctl->requests[i];
        r->id = i;
        r->state = REQUEST_FREE;
        r->older = NONE;
        r->newer = i + 1 < requests ? static_cast<int16_t>(i + 1) : NONE;
    }
    ctl->freelist = 0;
    // Until filters are set, the first one matches each chunk and sends it to tap 1.
    for (uint32_t i = 0; i < filters; i++) ctl->filters[i] = {0, 0, 1};
    for (uint32_t i = 0; i < taps; i++) {
        StreamTap* tap = &ctl->taps[i];
        // Each tap stores its own distance to the control block, so any tap's handle is enough to
        // reach the stream.
        tap->control = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(tap) - base(ctl));
        tap->number = i + 1;
    }
    std::memcpy(ctl->signature, "STRM", 4);
    return &ctl->taps[0];
}

// Filters and taps are numbered from 1. A refused call prints a message and leaves the filter as
// it was.
void STREAM_setfilter(StreamTap* tap, uint32_t filter, uint32_t mask, uint32_t value, int32_t target) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_setfilter");
    if (!ctl) return;
    StreamHold hold(ctl);
    // Filters are read during parsing, so a change in mid-stream would split one request's chunks
    // by two different rules.
    if (ctl->state != STREAM_IDLE) {
        format_message("STREAM_setfilter - stream must be idle to set filter\n");
    } else if (filter < 1 || filter > ctl->filtercount) {
        format_message("STREAM_setfilter - invalid filter number\n");
    } else if (filter == ctl->filtercount && (mask || value)) {
        format_message("STREAM_setfilter - last filter must be null\n");
    } else if (target != STREAM_TAPDROP && target != STREAM_TAPABORT &&
               (target < 1 || static_cast<uint32_t>(target) > ctl->tapcount)) {
        format_message("STREAM_setfilter - invalid tap number\n");
    } else {
        ctl->filters[filter - 1] = {mask, value, target};
    }
}

// Takes no lock, because the tap table and its count don't change between STREAM_create and
// STREAM_destroy.
StreamTap* STREAM_taphandle(StreamTap* tap, uint32_t number) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_taphandle");
    if (!ctl) return nullptr;
    if (number < 1 || number > ctl->tapcount) {
        format_message("STREAM_taphandle - invalid tap number\n");
        return nullptr;
    }
    return &ctl->taps[number - 1];
}

void STREAM_setpriority(StreamTap* tap, uint8_t normal, uint8_t greedy) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_setpriority");
    if (!ctl) return;
    StreamHold hold(ctl);
    // Used from the next operation on; one already in flight keeps the priority it was queued
    // with.
    ctl->priority = normal;
    ctl->greedypriority = greedy;
}

void STREAM_setgreedylevel(StreamTap* tap, uint32_t level) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_setgreedylevel");
    if (!ctl) return;
    StreamHold hold(ctl);
    bool wasbelow = ctl->buffered < ctl->greedylevel, below = ctl->buffered < level;
    ctl->greedylevel = level;
    // Only a change of side matters: with 500 bytes buffered, raising the level from 400 to 600
    // turns greedy on, while raising it from 600 to 800 leaves the state alone.
    if (wasbelow != below) setgreedy(ctl, below);
}

void STREAM_setgreedystate(StreamTap* tap, bool on) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_setgreedystate");
    if (!ctl) return;
    StreamHold hold(ctl);
    // Holds until the buffered count next crosses the greedy level.
    setgreedy(ctl, on);
}

// The result is the request's id for STREAM_cancelrequest, or 0 for a bad handle, an unusable name
// or when all requests are in use. With the end tag 0 the file is read to its end.
uint32_t STREAM_queuefile(StreamTap* tap, const char* name, uint32_t offset, uint32_t endtag) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_queuefile");
    if (!ctl) return 0;
    if (!name || std::strlen(name) >= STREAM_NAMESIZE) {
        format_message("STREAM_queuefile - file name too long\n");
        return 0;
    }
    StreamHold hold(ctl);
    StreamRequest* request = takerequest(ctl, REQUEST_FILE, offset, endtag);
    if (!request) return 0;
    // Filled in before STREAM_queue, which may open the file at once. The length test above leaves
    // room for the terminating zero.
    std::strcpy(request->name, name);
    return STREAM_queue(ctl, request, startpriority(ctl));
}

// The length of the chunk list from memory up to and including the first chunk with the end tag,
// or up to the first chunk with an impossible size.
static uint32_t STREAM_chunklistlength(const uint8_t* memory, uint32_t endtag) {
    uint32_t length = 0;
    for (;;) {
        ChunkHeader chunk;
        // Copied out because the list in the caller's memory may not be aligned.
        std::memcpy(&chunk, memory + length, sizeof chunk);
        if (chunk.size < sizeof chunk || chunk.size > CHUNK_MAXSIZE) {
            format_message(chunk.size < sizeof chunk ? "STREAM - invalid chunk file (chunk too small)\n"
                                                     : "STREAM - invalid chunk file (chunk too large)\n");
            return length;
        }
        // Adding this chunk would overflow the 32-bit length, so the list is cut before it.
        if (chunk.size > UINT32_MAX - length) return length;
        length += chunk.size;
        if (chunk.tag == endtag) return length;
    }
}

// Only the pointer is stored, and copying goes on as the ring gets room, possibly in later calls;
// the caller must keep the memory valid until the request has been read or cancelled.
uint32_t STREAM_queuemem(StreamTap* tap, const void* memory, uint32_t length, uint32_t endtag) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_queuemem");
    if (!ctl || !memory) return 0;
    if (length == 0) {
        if (endtag == 0) {
            format_message("STREAM_queuemem - a length of 0 needs an end tag\n");
            return 0;
        }
        length = STREAM_chunklistlength(static_cast<const uint8_t*>(memory), endtag);
    }
    StreamHold hold(ctl);
    StreamRequest* request = takerequest(ctl, REQUEST_MEMORY, length, endtag);
    if (!request) return 0;
    request->memory = static_cast<const uint8_t*>(memory);
    // The priority doesn't matter: an idle stream has nothing else queued, and copying from memory
    // starts no file operation.
    return STREAM_queue(ctl, request, 0);
}

// Hands out the tap's oldest chunk, or null when none waits. It stays in the ring and counts as
// buffered until STREAM_release, and the caller must leave its tag and size alone until then,
// because the ring walks step by them.
ChunkHeader* STREAM_get(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_get");
    if (!ctl) return nullptr;
    StreamHold hold(ctl);
    if (!tap->first) return nullptr;
    ChunkHeader* chunk = chunkat(ctl, tap->first);
    uint32_t size = chunksize(chunk);
    chunk->size = size;
    tap->count -= std::min(size, tap->count);
    tap->first = findtapchunk(ctl, tap->first + size, tap->number);
    // Keeps the count in step with first even if the walk stopped early at a damaged header.
    if (!tap->first) tap->count = 0;
    return chunk;
}

void STREAM_release(StreamTap* tap, ChunkHeader* chunk) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_release");
    if (!ctl) return;
    uintptr_t address = reinterpret_cast<uintptr_t>(chunk), start = reinterpret_cast<uintptr_t>(ctl);
    // Compared as integers before anything is read, since the pointer may be null or lie outside
    // the buffer.
    if (address < start + ctl->ringstart || address >= start + ctl->ringend ||
        ctl->ringend - (address - start) < sizeof(ChunkHeader)) {
        format_message("STREAM_release - chunk does not belong to specified stream\n");
        return;
    }
    StreamHold hold(ctl);
    uint32_t target = static_cast<uint32_t>(address - start);
    bool held = false;
    // Walking the ring proves that the address is the start of a chunk still in use; a pointer
    // into the middle of one is refused as well.
    walkchunks(ctl, ctl->readpos, [&](uint32_t pos, ChunkHeader* found, int16_t) {
        if (pos == target) held = found->tag != CHUNK_RELEASED;
        return pos != target;
    });
    // A chunk no longer between the read and the parse position was released before and its room
    // taken back.
    if (!held) {
        format_message("STREAM_release - chunk has already been released\n");
        return;
    }
    if (chunktap(chunk)) {  // still waiting at its tap: take it off there
        uint32_t dirty = 0;
        dropwaiting(ctl, chunk, &dirty);
        refirst(ctl, dirty);
    } else {
        chunk->tag = CHUNK_RELEASED;
        unbuffer(ctl, chunksize(chunk));
    }
    // One release may not free enough for a read; STREAM_readmore then simply marks the stream
    // full again.
    if (ctl->state == STREAM_FULL) {
        ctl->state = STREAM_READING;
        STREAM_run(ctl, {STEP_READMORE, startpriority(ctl)});
    }
}

void STREAM_cancelrequest(StreamTap* tap, uint32_t id) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_cancelrequest");
    if (!ctl) return;
    StreamHold hold(ctl);
    uint32_t index = id & 0xFF;
    if (index >= ctl->requestcount) return;
    StreamRequest* request = &ctl->requests[index];
    // The slot may have been taken by a later request since; comparing the whole id keeps an old
    // one from cancelling it.
    if (request->id != id) return;
    if (request->state == REQUEST_QUEUED) {
        freerequest(ctl, static_cast<int16_t>(index));
        return;
    }
    if (request->state != REQUEST_ACTIVE && request->state != REQUEST_READ) return;
    uint32_t dirty = 0;
    walkchunks(ctl, ctl->readpos, [&](uint32_t, ChunkHeader* chunk, int16_t owner) {
        // Chunks already handed out have tap number 0 and are left alone: the consumer still owns
        // them and must release them.
        if (owner == static_cast<int16_t>(index) && chunk->tag != CHUNK_RELEASED && chunktap(chunk))
            dropwaiting(ctl, chunk, &dirty);
        return true;
    });
    refirst(ctl, dirty);
    // Set before STREAM_unstall, which moves on when it sees that the current request is no longer
    // active. The slot itself is freed later, once the read position has passed its data.
    request->state = REQUEST_CANCELLED;
    STREAM_unstall(ctl);
}

static void STREAM_killlocked(StreamCtl* ctl) {
    for (int16_t i = ctl->oldest; i >= 0;) {
        // Fetched first, because freerequest reuses the newer link for the free list.
        int16_t next = ctl->requests[i].newer;
        StreamRequest* request = &ctl->requests[i];
        // A started request keeps its slot, since the callback of an operation in flight still
        // looks at the current request.
        if (i == ctl->current && request->state != REQUEST_QUEUED)
            request->state = REQUEST_CANCELLED;
        else
            freerequest(ctl, i);
        i = next;
    }
    for (uint32_t i = 0; i < ctl->tapcount; i++) ctl->taps[i].count = ctl->taps[i].first = 0;
    ctl->buffered = 0;
    // Chunks a consumer holds are released too, so pointers from STREAM_get must not be used after
    // a kill: the next reads may overwrite them.
    walkchunks(ctl, ctl->readpos, [&](uint32_t, ChunkHeader* chunk, int16_t) {
        *chunk = {CHUNK_RELEASED, chunksize(chunk)};
        return true;
    });
    STREAM_unstall(ctl);
}

void STREAM_kill(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_kill");
    if (!ctl) return;
    StreamHold hold(ctl);
    STREAM_killlocked(ctl);
}

// Cancels everything, waits until nothing is in flight, then frees the lock and closes the file.
// The buffer remains the caller's, who may reuse it only after this returns. No other thread may
// be using the stream by then.
void STREAM_destroy(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_destroy");
    if (!ctl) return;
    lockenter(ctl->lock);
    STREAM_killlocked(ctl);
    // A read in flight ends in its callback, which finds the request cancelled and goes idle.
    while (ctl->state == STREAM_READING || ctl->opid) {
        // The lock is given up on each round, or the callback being waited for could never get in.
        lockleave(ctl->lock);
        if (isthread(nullptr)) runsystemtasks(nullptr);
        alertsleep(1);
        lockenter(ctl->lock);
    }
    // From here on STREAM_control refuses the stream's handles.
    std::memset(ctl->signature, 0, sizeof ctl->signature);
    int32_t file = ctl->file;
    ctl->file = 0;
    // Kept in a local, as the lock must be left before it is freed and the control block no longer
    // refers to it.
    SysLock* lock = ctl->lock;
    ctl->lock = nullptr;
    lockleave(lock);
    freelock(lock);
    if (file) FILE_closesync(file, CLOSEPRIORITY);
}

uint32_t STREAM_state(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_state");
    if (!ctl) return STREAM_IDLE;
    StreamHold hold(ctl);
    return ctl->state;
}

bool STREAM_isendofstream(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_isendofstream");
    if (!ctl) return false;
    StreamHold hold(ctl);
    // Idle alone isn't enough, since read chunks may still wait at this tap. Other taps, and
    // chunks taken but not yet released, don't count.
    return ctl->state == STREAM_IDLE && tap->count == 0;
}

uint32_t STREAM_gettable(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_gettable");
    if (!ctl) return 0;
    StreamHold hold(ctl);
    // Bytes waiting at this tap, chunk headers included; what STREAM_get has handed out is no
    // longer in it.
    return tap->count;
}

bool STREAM_opinflight(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_opinflight");
    if (!ctl) return false;
    StreamHold hold(ctl);
    return ctl->opid != 0;
}

uint32_t STREAM_buffersize(StreamTap* tap) {
    StreamCtl* ctl = STREAM_control(tap, "STREAM_buffersize");
    if (!ctl) return 0;
    // The whole ring, not the free part. The bounds are fixed at creation, so no lock is needed.
    return ctl->ringend - ctl->ringstart;
}
