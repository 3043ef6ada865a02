// The audio engine's streams fed by a chunk-stream tap, as the movie player uses them.
#pragma once
#include <cstdint>

enum : int32_t { AUDSTREAM_PLAYING = 2, AUDSTREAM_DONE = 3 };

// Bytes of a stream control block for the channels and the buffer count.
int32_t AUD_streamctlsize(int32_t channels, int32_t buffers);
// A stream handle (0 or more), or a negative number when no stream opens.
int32_t AUD_streamopenon(void* tap, const void* source, int32_t channels, int32_t buffers, void* control,
                         int32_t size);
int32_t AUD_streamclose(int32_t handle);
// Starts playing: a request number, negative on failure.
int32_t AUD_streamqueuedata(int32_t handle, int32_t flags, const void* request);
// The request's state (AUDSTREAM_DONE for done or unknown) and its played position in milliseconds.
int32_t AUD_streamstatus(int32_t request, uint32_t* positionms);
