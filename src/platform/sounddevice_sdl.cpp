// SDL2 audio output: one ring buffer that SDL's audio callback reads at the play cursor. Writers get
// a staging copy from lock and the bytes reach the ring at unlock under the device's audio lock, so
// the callback never reads a half-written stretch. No hardware 3D buffers and no property sets.
#include "platform/sounddevice.h"
#include "platform/sounddevice_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

// Feeds one ring of 16-bit samples to an SDL output device, and fills a capture ring from an input
// device. Opening sets up a device, creating a buffer attaches it as the device's stream
// (reopening the device when the formats differ), and playing unpauses the callback, which then
// moves the play cursor. The callback runs on SDL's own thread, so the stream pointer, the play
// flags, the cursor and the ring's bytes are changed only under SDL_LockAudioDevice. Capture
// mirrors this, except that its device starts running as soon as it opens.
static void SDLCALL playcallback(void* user, Uint8* out, int len) {
    auto* d = static_cast<PlatSoundDevice*>(user);
    PlatSoundBuffer* b = d->stream;
    const uint32_t want = static_cast<uint32_t>(len);
    // The output must be filled even with nothing to play, or stale memory would be heard. The
    // cursor stays put, so a later play resumes there.
    if (!b || !b->playing) {
        std::memset(out, 0, want);
        return;
    }
    const uint8_t* ring = b->data->data();
    for (uint32_t done = 0; done < want;) {
        // Takes the shorter of what SDL still wants and what is left before the ring's end. With a
        // 4096-byte ring, the cursor at 3584 and 1024 bytes wanted, it copies 512, wraps to 0 and
        // copies 512 more.
        const uint32_t m = std::min(want - done, b->bytes - b->playcursor);
        std::memcpy(out + done, ring + b->playcursor, m);
        done += m;
        b->playcursor = (b->playcursor + m) % b->bytes;
    }
}

// SDL explains a failed open only in text, so the result code comes from searching the message.
// Call it before another SDL call can replace that text.
static int32_t openerror() {
    const char* e = SDL_GetError();
    return e && (std::strstr(e, "busy") || std::strstr(e, "in use")) ? PLAT_SOUND_INUSE : PLAT_SOUND_NODRIVER;
}

// Doubles from 64 until the buffer holds at least a hundredth of a second: 22050 Hz needs 220
// frames and gets 256, 48000 Hz needs 480 and gets 512.
static uint16_t callbacksize(uint32_t rate) {
    uint16_t samples = 64;
    while (samples < rate / 100) samples = static_cast<uint16_t>(samples * 2);
    return samples;
}

// Replaces the open device with one of the given format. On failure sdlid stays 0, so a later
// close leaves the old id alone, and primary keeps its former value.
static int32_t reopen(PlatSoundDevice* d, const PlatSoundFormat& f) {
    if (d->sdlid) SDL_CloseAudioDevice(d->sdlid);
    d->sdlid = 0;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(f.rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(f.channels);
    want.samples = callbacksize(f.rate);
    want.callback = playcallback;
    want.userdata = d;
    SDL_AudioSpec have{};
    // With no allowed changes SDL converts to the hardware's format itself, so the callback can
    // copy ring bytes unaltered. The device starts paused.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id) return openerror();
    d->sdlid = id;
    d->callbackframes = have.samples ? have.samples : want.samples;
    d->primary = f;
    return 0;
}

static int32_t sopen(PlatSoundDevice* d) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return PLAT_SOUND_NODRIVER;
    const int32_t result = reopen(d, PlatSoundFormat{22050, 2, 16});
    // SDL counts subsystem starts, so a failed open gives its count back here; after a good one
    // sclose does.
    if (result < 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return result;
}

static void sclose(PlatSoundDevice* d) {
    if (d->sdlid) SDL_CloseAudioDevice(d->sdlid);
    d->sdlid = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static void scaps(PlatSoundDevice*, PlatSoundCaps* caps) { caps->maxrate = 48000; }

static int32_t ssetformat(PlatSoundDevice* d, const PlatSoundFormat& f) {
    // An attached ring fixes the format, since a device reopened at another rate would play its
    // bytes at the wrong speed.
    if (d->stream) return PLAT_SOUND_FAILED;
    if (f.rate == d->primary.rate && f.channels == d->primary.channels) return 0;
    return reopen(d, f) < 0 ? PLAT_SOUND_FAILED : PLAT_SOUND_OK;
}

static int32_t screate(PlatSoundBuffer* b) {
    PlatSoundDevice* d = b->device;
    if ((b->flags & (PLAT_SB_STATIC | PLAT_SB_3D | PLAT_SB_HARDWARE)) || d->stream || b->format.bits != 16 ||
        b->format.channels > 2)
        return PLAT_SOUND_FAILED;
    // The callback does no conversion, so the device must run at the ring's own rate and channel
    // count before the ring is attached.
    if ((b->format.rate != d->primary.rate || b->format.channels != d->primary.channels) && reopen(d, b->format) < 0)
        return PLAT_SOUND_FAILED;
    SDL_LockAudioDevice(d->sdlid);
    d->stream = b;
    SDL_UnlockAudioDevice(d->sdlid);
    return 0;
}

static int32_t sduplicate(PlatSoundBuffer*, PlatSoundBuffer*) { return PLAT_SOUND_FAILED; }

static void srelease(PlatSoundBuffer* b) {
    PlatSoundDevice* d = b->device;
    // While the lock is held no callback runs, and the next one finds no stream, so nothing reads
    // the buffer after this returns.
    SDL_LockAudioDevice(d->sdlid);
    if (d->stream == b) d->stream = nullptr;
    SDL_UnlockAudioDevice(d->sdlid);
}

static uint32_t sstatus(PlatSoundBuffer* b) {
    SDL_LockAudioDevice(b->device->sdlid);
    const uint32_t s = b->playing ? PLAT_SB_PLAYING | (b->looping ? PLAT_SB_LOOPING : 0) : 0;
    SDL_UnlockAudioDevice(b->device->sdlid);
    return s;
}

// The write cursor leads the play cursor by one callback buffer: SDL may already hold that much.
static int32_t scursors(PlatSoundBuffer* b, uint32_t* play, uint32_t* write) {
    PlatSoundDevice* d = b->device;
    SDL_LockAudioDevice(d->sdlid);
    const uint32_t p = b->playcursor;
    SDL_UnlockAudioDevice(d->sdlid);
    // For 16-bit stereo a frame is 4 bytes, so 256 callback frames put the write cursor 1024 bytes
    // ahead; in an 8192-byte ring a play cursor at 7680 gives a write cursor of 512.
    const uint32_t frame = b->format.channels * 2u;
    *play = p;
    *write = b->playing ? (p + d->callbackframes * frame) % b->bytes : p;
    return 0;
}

static int32_t slock(PlatSoundBuffer* b, uint32_t offset, uint32_t bytes, PlatSoundRegion* region) {
    // The staging starts as zeros and is copied whole at unlock, so bytes the writer skips become
    // silence. Another lock before the unlock discards this one's bytes.
    b->staging.assign(bytes, 0);
    b->stagingoffset = offset;
    const uint32_t first = std::min(bytes, b->bytes - offset);
    region->part[0] = b->staging.data();
    region->bytes[0] = first;
    region->part[1] = first < bytes ? b->staging.data() + first : nullptr;
    region->bytes[1] = bytes - first;
    return 0;
}

// Ignores the region and commits the whole staging copy, split at the ring's end just as slock
// split it.
static void sunlock(PlatSoundBuffer* b, const PlatSoundRegion&) {
    const uint32_t bytes = static_cast<uint32_t>(b->staging.size());
    const uint32_t first = std::min(bytes, b->bytes - b->stagingoffset);
    SDL_LockAudioDevice(b->device->sdlid);
    std::memcpy(b->data->data() + b->stagingoffset, b->staging.data(), first);
    std::memcpy(b->data->data(), b->staging.data() + first, bytes - first);
    SDL_UnlockAudioDevice(b->device->sdlid);
}

static int32_t splay(PlatSoundBuffer* b, bool looping) {
    SDL_LockAudioDevice(b->device->sdlid);
    b->playing = true;
    b->looping = looping;
    SDL_UnlockAudioDevice(b->device->sdlid);
    // Unpauses only after the flags are set. sstop leaves the device running, and the callback
    // then supplies silence.
    SDL_PauseAudioDevice(b->device->sdlid, 0);
    return 0;
}

static int32_t sstop(PlatSoundBuffer* b) {
    SDL_LockAudioDevice(b->device->sdlid);
    b->playing = false;
    SDL_UnlockAudioDevice(b->device->sdlid);
    return 0;
}

static int32_t srestore(PlatSoundBuffer*) { return 0; }

static int32_t ssetcursor(PlatSoundBuffer* b, uint32_t bytes) {
    SDL_LockAudioDevice(b->device->sdlid);
    // Rounds down to a whole frame (1030 becomes 1028 in stereo), so the callback never starts in
    // the middle of a sample or with the channels swapped.
    b->playcursor = bytes - bytes % (b->format.channels * 2u);
    SDL_UnlockAudioDevice(b->device->sdlid);
    return 0;
}

static int32_t ssetvolume(PlatSoundBuffer*, int32_t) { return PLAT_SOUND_FAILED; }
static int32_t ssetfrequency(PlatSoundBuffer*, uint32_t) { return PLAT_SOUND_FAILED; }
static int32_t sset3d(PlatSoundBuffer*, float, float, float) { return PLAT_SOUND_FAILED; }
static uint32_t spropsupport(PlatSoundBuffer*, int32_t, uint32_t) { return 0; }
static int32_t spropget(PlatSoundBuffer*, int32_t, uint32_t, uint32_t*) { return PLAT_SOUND_FAILED; }
static int32_t spropset(PlatSoundBuffer*, int32_t, uint32_t, uint32_t) { return PLAT_SOUND_FAILED; }

// ---- capture ----

static void SDLCALL capturecallback(void* user, Uint8* in, int len) {
    auto* c = static_cast<PlatSoundCapture*>(user);
    const uint32_t size = static_cast<uint32_t>(c->data.size());
    for (uint32_t done = 0, want = static_cast<uint32_t>(len); done < want;) {
        // Wraps like the playback loop, overwriting the oldest data whether or not it was read.
        const uint32_t m = std::min(want - done, size - c->cursor);
        std::memcpy(c->data.data() + c->cursor, in + done, m);
        done += m;
        c->cursor = (c->cursor + m) % size;
    }
}

static int32_t scaptureopen(PlatSoundCapture* c) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return PLAT_SOUND_NODRIVER;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(c->format.rate);
    want.format = c->format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = 1;
    want.samples = callbacksize(c->format.rate);
    want.callback = capturecallback;
    want.userdata = c;
    SDL_AudioSpec have{};
    c->sdlid = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (!c->sdlid) {
        // Reads the error before the quit below, which could change SDL's message.
        const int32_t result = openerror();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return result;
    }
    // Recording begins here, so c->data must already have its full size.
    SDL_PauseAudioDevice(c->sdlid, 0);
    return 0;
}

static int32_t scapturecursor(PlatSoundCapture* c, uint32_t* cursor) {
    SDL_LockAudioDevice(c->sdlid);
    *cursor = c->cursor;
    SDL_UnlockAudioDevice(c->sdlid);
    return 0;
}

static void scaptureread(PlatSoundCapture* c, uint32_t offset, uint32_t bytes, uint8_t* d) {
    SDL_LockAudioDevice(c->sdlid);
    PLAT_capturecopy(c, offset, bytes, d);
    SDL_UnlockAudioDevice(c->sdlid);
}

static void scaptureclose(PlatSoundCapture* c) {
    SDL_CloseAudioDevice(c->sdlid);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Entries are matched by position to PlatSoundOps. Swapping two of the same signature, such as
// sstop and srestore, would still compile.
const PlatSoundOps PLAT_sdlsoundops = {
    sopen,      sclose,     scaps,         ssetformat, screate,      sduplicate,    srelease,
    sstatus,    scursors,   slock,         sunlock,    splay,        sstop,         srestore,
    ssetcursor, ssetvolume, ssetfrequency, sset3d,     spropsupport, spropget,      spropset,
    scaptureopen, scapturecursor, scaptureread, scaptureclose,
};
