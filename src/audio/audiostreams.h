// Audio streams: sound chunk files (or a caller's chunk-stream requests) played through a chunk
// stream, a block queue and a stream voice. A stream lives in the caller's buffer: its control block,
// its parts, its block queue's entries, then the chunk stream. The stream service (a pass hook) takes
// the chunks: headers start or restart the voice, data chunks feed the queue, end chunks close parts.
// Operations answer -10 when the engine is not started and -8 for a bad slot or handle.
#pragma once
#include "audio/banks.h"

#include <cstdint>

struct StreamTap;

inline constexpr int32_t AUD_STREAMS = 16;

// Bytes of control block for the parts and blocks (never below 172 + 44 parts + 24 blocks + 96).
int32_t AUD_streamctlsize(int32_t parts, int32_t blocks);
// The control block and the chunk stream's own control block (parts + 1 requests, 1 filter, 1 tap);
// the chunk stream's ring comes on top.
int32_t AUD_streambufsize(int32_t parts, int32_t blocks);
// A stream slot (0..15); -9 when no slot or queue is free, -1 when the buffer is too small.
int32_t AUD_streamopen(const VoiceParams* params, int32_t parts, int32_t blocks, void* buffer, int32_t size);
// The same on a chunk stream the caller owns and keeps: it is never killed or destroyed here.
int32_t AUD_streamopenon(StreamTap* tap, const VoiceParams* params, int32_t parts, int32_t blocks, void* buffer, int32_t size);
// Queues a file; its request handle, -13 when the parts are full, -1 when the chunk stream refuses.
int32_t AUD_streamqueuefile(int32_t slot, int32_t prebufferms, const char* name, uint32_t offset);
// Records a part for a chunk-stream request the caller queued itself.
int32_t AUD_streamqueuerequest(int32_t slot, int32_t prebufferms, uint32_t request);
// The movie player's name for the same.
int32_t AUD_streamqueuedata(int32_t slot, int32_t prebufferms, uint32_t request);
int32_t AUD_streamstop(int32_t slot);
int32_t AUD_streamclose(int32_t slot);
// words: 0 state (3 finished or unknown, 0 no data yet, 2 playing, 1 later), 1 played ms,
// 2 left ms, 3 queued and unplayed ms.
int32_t AUD_streamstatus(int32_t request, int32_t words[4]);
int32_t AUD_streamvolume(int32_t slot, int32_t level);
int32_t AUD_streampriority(int32_t slot, int32_t normal, int32_t greedy);
int32_t AUD_streamgreedy(int32_t slot, uint32_t level);
// The 4 × 4 channel matrix for this and every later voice of the stream.
int32_t AUD_streamformat(int32_t slot, const int8_t* matrix);
// The stream service (the pass hook): one turn of every open stream.
void AUD_streamservice();

// Tests: a stream's state.
struct AudStreamView {
    int32_t state;        // 0 idle, 1 playing, 2 waiting for the old data
    int32_t handle;       // the voice's sound handle, -1 none
    int32_t parts;
    int32_t rate, channels, kind;
    int32_t voicestarts;  // voices started since the open
    uint32_t chunkstate;  // the chunk stream's state
    uint32_t gettable;    // bytes waiting at its tap
};
AudStreamView AUD_streamview(int32_t slot);
