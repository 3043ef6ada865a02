#include "platform/sounddevice.h"

#include "platform/sounddevice_backend.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

static int32_t selected = PLAT_SOUND_AUTO;
static std::string wavpath;

// ---- WAV sink ----

struct WavSink {
    std::FILE* file;
    PlatSoundFormat format;
    uint64_t databytes;
};
static WavSink wav;
static std::mutex wavlock;

static void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
static void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

static void wavheader(uint8_t h[44], const PlatSoundFormat& f, uint64_t databytes) {
    const uint32_t data = databytes > 0xFFFFFFDBu ? 0xFFFFFFDBu : static_cast<uint32_t>(databytes);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, f.channels);
    put32(h + 24, f.rate);
    put32(h + 28, f.rate * f.channels * 2);
    put16(h + 32, f.channels * 2u);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
}

static void wavclose() {
    std::lock_guard guard(wavlock);
    if (wav.file) std::fclose(wav.file);
    wav = WavSink{};
}

void PLAT_wavwrite(const PlatSoundFormat& format, const int16_t* frames, uint32_t count) {
    std::lock_guard guard(wavlock);
    if (wavpath.empty() || !count) return;
    // A later open with another format cannot join the file: the file starts again in the new
    // format (a start-up movie's sound gives way to the game's).
    if (wav.file && (format.rate != wav.format.rate || format.channels != wav.format.channels)) {
        std::fclose(wav.file);
        wav = WavSink{};
    }
    if (!wav.file) {
        wav.file = std::fopen(wavpath.c_str(), "wb");
        if (!wav.file) {
            std::fprintf(stderr, "TolvarPC: cannot write %s, the sound is not recorded\n", wavpath.c_str());
            wavpath.clear();
            return;
        }
        wav.format = format;
        uint8_t h[44];
        wavheader(h, format, 0);
        std::fwrite(h, 1, sizeof h, wav.file);
    }
    // Little-endian 16-bit samples, whatever the machine.
    uint8_t chunk[4096];
    const uint32_t samples = count * format.channels;
    for (uint32_t done = 0; done < samples;) {
        const uint32_t n = std::min<uint32_t>(samples - done, sizeof chunk / 2);
        for (uint32_t k = 0; k < n; ++k) put16(chunk + 2 * k, static_cast<uint16_t>(frames[done + k]));
        std::fwrite(chunk, 2, n, wav.file);
        done += n;
    }
    wav.databytes += 2ull * samples;
}

void PLAT_wavfixup() {
    std::lock_guard guard(wavlock);
    if (!wav.file) return;
    uint8_t h[44];
    wavheader(h, wav.format, wav.databytes);
    std::fseek(wav.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav.file);
    std::fseek(wav.file, 0, SEEK_END);
    std::fflush(wav.file);
}

int64_t PLAT_wavframes() {
    std::lock_guard guard(wavlock);
    if (wavpath.empty()) return -1;
    return wav.file && wav.format.channels ? int64_t(wav.databytes / (2u * wav.format.channels)) : 0;
}

// ---- selection ----

void PLAT_soundselect(int32_t backend, const char* path) {
    wavclose();
    selected = backend;
    std::lock_guard guard(wavlock);
    wavpath = path ? path : "";
}

int32_t PLAT_soundbackend() {
    if (selected != PLAT_SOUND_AUTO) return selected;
    return PLAT_isheadless() ? PLAT_SOUND_VIRTUAL : PLAT_SOUND_SDL;
}

int32_t PLAT_soundclass() { return PLAT_soundbackend() == PLAT_SOUND_VIRTUAL ? 2 : 0; }

// ---- dispatch ----

int32_t PLAT_soundopen(PlatSoundDevice** out) {
    *out = nullptr;
    const int32_t backend = PLAT_soundbackend();
    if (backend == PLAT_SOUND_NONE) return PLAT_SOUND_NODRIVER;
    auto* device = new PlatSoundDevice{};
    device->ops = backend == PLAT_SOUND_SDL ? &PLAT_sdlsoundops : &PLAT_virtualsoundops;
    const int32_t result = device->ops->open(device);
    if (result < 0) {
        delete device;
        return result;
    }
    *out = device;
    return 0;
}

void PLAT_soundclose(PlatSoundDevice* device) {
    if (!device) return;
    while (!device->buffers.empty()) PLAT_soundrelease(device->buffers.back());
    device->ops->close(device);
    delete device;
}

void PLAT_soundcaps(PlatSoundDevice* device, PlatSoundCaps* caps) {
    *caps = PlatSoundCaps{};
    device->ops->caps(device, caps);
}

int32_t PLAT_soundsetformat(PlatSoundDevice* device, const PlatSoundFormat& format, bool) {
    if (format.channels < 1 || format.channels > 2 || format.bits != 16 || !format.rate) return PLAT_SOUND_FAILED;
    const int32_t result = device->ops->setformat(device, format);
    if (result >= 0) device->primary = format;
    return result;
}

int32_t PLAT_soundcreatebuffer(PlatSoundDevice* device, uint32_t flags, const PlatSoundFormat& format, uint32_t bytes,
                               PlatSoundBuffer** out) {
    *out = nullptr;
    const uint32_t frame = format.channels * (format.bits / 8u);
    if (!device || !frame || (format.bits != 8 && format.bits != 16) || format.channels > 4 || !format.rate ||
        bytes < frame || bytes % frame || bytes > (64u << 20))
        return PLAT_SOUND_FAILED;
    auto* b = new PlatSoundBuffer{};
    b->device = device;
    b->flags = flags;
    b->format = format;
    b->bytes = bytes;
    b->frequency = format.rate;
    b->data = std::make_shared<std::vector<uint8_t>>(bytes, format.bits == 8 ? 0x80 : 0);
    b->id = ++device->made;
    const int32_t result = device->ops->create(b);
    if (result < 0) {
        delete b;
        return result;
    }
    device->buffers.push_back(b);
    *out = b;
    return 0;
}

int32_t PLAT_soundduplicate(PlatSoundBuffer* from, PlatSoundBuffer** out) {
    *out = nullptr;
    PlatSoundDevice* device = from->device;
    auto* b = new PlatSoundBuffer{};
    b->device = device;
    b->flags = from->flags;
    b->format = from->format;
    b->bytes = from->bytes;
    b->frequency = from->frequency;
    b->data = from->data;
    b->id = ++device->made;
    const int32_t result = device->ops->duplicate(from, b);
    if (result < 0) {
        delete b;
        return result;
    }
    device->buffers.push_back(b);
    *out = b;
    return 0;
}

void PLAT_soundrelease(PlatSoundBuffer* buffer) {
    if (!buffer) return;
    PlatSoundDevice* device = buffer->device;
    device->ops->release(buffer);
    std::erase(device->buffers, buffer);
    delete buffer;
}

uint32_t PLAT_soundstatus(PlatSoundBuffer* b) { return b->device->ops->status(b); }
int32_t PLAT_soundcursors(PlatSoundBuffer* b, uint32_t* play, uint32_t* write) {
    return b->device->ops->cursors(b, play, write);
}
int32_t PLAT_soundlock(PlatSoundBuffer* b, uint32_t offset, uint32_t bytes, PlatSoundRegion* region) {
    *region = PlatSoundRegion{};
    if (offset >= b->bytes || bytes > b->bytes || !bytes) return PLAT_SOUND_FAILED;
    return b->device->ops->lock(b, offset, bytes, region);
}
void PLAT_soundunlock(PlatSoundBuffer* b, const PlatSoundRegion& region) { b->device->ops->unlock(b, region); }
int32_t PLAT_soundplay(PlatSoundBuffer* b, bool looping) { return b->device->ops->play(b, looping); }
int32_t PLAT_soundstop(PlatSoundBuffer* b) { return b->device->ops->stop(b); }
int32_t PLAT_soundrestore(PlatSoundBuffer* b) { return b->device->ops->restore(b); }
int32_t PLAT_soundsetcursor(PlatSoundBuffer* b, uint32_t bytes) {
    if (bytes >= b->bytes) return PLAT_SOUND_FAILED;
    return b->device->ops->setcursor(b, bytes);
}
int32_t PLAT_soundsetvolume(PlatSoundBuffer* b, int32_t hundredths) {
    if (!(b->flags & PLAT_SB_VOLUME) || hundredths > 0 || hundredths < -10000) return PLAT_SOUND_FAILED;
    return b->device->ops->setvolume(b, hundredths);
}
int32_t PLAT_soundsetfrequency(PlatSoundBuffer* b, uint32_t hz) {
    if (!(b->flags & PLAT_SB_FREQUENCY) || hz < 100 || hz > 200000) return PLAT_SOUND_FAILED;
    return b->device->ops->setfrequency(b, hz);
}
int32_t PLAT_soundset3d(PlatSoundBuffer* b, float x, float y, float z) {
    if (!(b->flags & PLAT_SB_3D)) return PLAT_SOUND_FAILED;
    return b->device->ops->set3d(b, x, y, z);
}
uint32_t PLAT_soundpropsupport(PlatSoundBuffer* b, int32_t set, uint32_t property) {
    return b->device->ops->propsupport(b, set, property);
}
int32_t PLAT_soundpropget(PlatSoundBuffer* b, int32_t set, uint32_t property, uint32_t* value) {
    return b->device->ops->propget(b, set, property, value);
}
int32_t PLAT_soundpropset(PlatSoundBuffer* b, int32_t set, uint32_t property, uint32_t value) {
    return b->device->ops->propset(b, set, property, value);
}

int32_t PLAT_captureopen(const PlatSoundFormat& format, uint32_t bytes, PlatSoundCapture** out) {
    *out = nullptr;
    const int32_t backend = PLAT_soundbackend();
    if (backend == PLAT_SOUND_NONE) return PLAT_SOUND_NODRIVER;
    const uint32_t frame = format.channels * (format.bits / 8u);
    if (format.channels != 1 || (format.bits != 8 && format.bits != 16) || !format.rate || bytes < frame ||
        bytes % frame || bytes > (16u << 20))
        return PLAT_SOUND_FAILED;
    auto* c = new PlatSoundCapture{};
    c->ops = backend == PLAT_SOUND_SDL ? &PLAT_sdlsoundops : &PLAT_virtualsoundops;
    c->format = format;
    c->data.assign(bytes, format.bits == 8 ? 0x80 : 0);
    const int32_t result = c->ops->captureopen(c);
    if (result < 0) {
        delete c;
        return result;
    }
    *out = c;
    return 0;
}

int32_t PLAT_capturecursor(PlatSoundCapture* c, uint32_t* cursor) { return c->ops->capturecursor(c, cursor); }

void PLAT_capturecopy(const PlatSoundCapture* c, uint32_t offset, uint32_t bytes, uint8_t* d) {
    const uint32_t size = static_cast<uint32_t>(c->data.size());
    const uint32_t first = std::min(bytes, size - offset);
    std::memcpy(d, c->data.data() + offset, first);
    std::memcpy(d + first, c->data.data(), bytes - first);
}

int32_t PLAT_captureread(PlatSoundCapture* c, uint32_t offset, uint32_t bytes, void* destination) {
    const uint32_t size = static_cast<uint32_t>(c->data.size());
    if (offset >= size || bytes > size || !destination) return PLAT_SOUND_FAILED;
    c->ops->captureread(c, offset, bytes, static_cast<uint8_t*>(destination));
    return 0;
}

void PLAT_captureclose(PlatSoundCapture* c) {
    if (!c) return;
    c->ops->captureclose(c);
    delete c;
}
