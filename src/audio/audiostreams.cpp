#include "audio/audiostreams.h"

// PLACEHOLDER: no stream service yet: no stream opens, nothing is queued, every request reads as done.
namespace {
struct StreamControl {
    int32_t handle;
    int32_t state;
};
}  // namespace

int32_t AUD_streamctlsize(int32_t, int32_t) { return sizeof(StreamControl); }
int32_t AUD_streamopenon(void*, const void*, int32_t, int32_t, void*, int32_t) { return -1; }
int32_t AUD_streamclose(int32_t) { return 0; }
int32_t AUD_streamqueuedata(int32_t, int32_t, const void*) { return -1; }

int32_t AUD_streamstatus(int32_t, uint32_t* positionms) {
    if (positionms) *positionms = 0;
    return AUDSTREAM_DONE;
}
