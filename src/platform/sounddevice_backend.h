// The sound device's records and the table each back end fills (private to the platform layer).
#pragma once
#include "platform/sounddevice.h"

#include <cstdint>
#include <memory>
#include <vector>

struct PlatSoundOps {
    int32_t (*open)(PlatSoundDevice* device);
    void (*close)(PlatSoundDevice* device);
    void (*caps)(PlatSoundDevice* device, PlatSoundCaps* caps);
    int32_t (*setformat)(PlatSoundDevice* device, const PlatSoundFormat& format);
    // The buffer comes filled in (flags, format, bytes, zeroed data); the back end accepts it or not.
    int32_t (*create)(PlatSoundBuffer* buffer);
    int32_t (*duplicate)(PlatSoundBuffer* from, PlatSoundBuffer* to);
    void (*release)(PlatSoundBuffer* buffer);
    uint32_t (*status)(PlatSoundBuffer* buffer);
    int32_t (*cursors)(PlatSoundBuffer* buffer, uint32_t* play, uint32_t* write);
    int32_t (*lock)(PlatSoundBuffer* buffer, uint32_t offset, uint32_t bytes, PlatSoundRegion* region);
    void (*unlock)(PlatSoundBuffer* buffer, const PlatSoundRegion& region);
    int32_t (*play)(PlatSoundBuffer* buffer, bool looping);
    int32_t (*stop)(PlatSoundBuffer* buffer);
    int32_t (*restore)(PlatSoundBuffer* buffer);
    int32_t (*setcursor)(PlatSoundBuffer* buffer, uint32_t bytes);
    int32_t (*setvolume)(PlatSoundBuffer* buffer, int32_t hundredths);
    int32_t (*setfrequency)(PlatSoundBuffer* buffer, uint32_t hz);
    int32_t (*set3d)(PlatSoundBuffer* buffer, float x, float y, float z);
    uint32_t (*propsupport)(PlatSoundBuffer* buffer, int32_t set, uint32_t property);
    int32_t (*propget)(PlatSoundBuffer* buffer, int32_t set, uint32_t property, uint32_t* value);
    int32_t (*propset)(PlatSoundBuffer* buffer, int32_t set, uint32_t property, uint32_t value);
    int32_t (*captureopen)(PlatSoundCapture* capture);
    int32_t (*capturecursor)(PlatSoundCapture* capture, uint32_t* cursor);
    void (*captureread)(PlatSoundCapture* capture, uint32_t offset, uint32_t bytes, uint8_t* destination);
    void (*captureclose)(PlatSoundCapture* capture);
};

struct PlatSoundBuffer {
    PlatSoundDevice* device;
    uint32_t flags;
    PlatSoundFormat format;
    uint32_t bytes;
    std::shared_ptr<std::vector<uint8_t>> data;  // shared by duplicates
    int32_t id;                // the device's count of buffers made, for the call log
    bool playing, looping, lost;
    // Virtual: where play started (platform ms and frame) and the buffer's settings.
    uint32_t startms;
    uint64_t startframe;
    uint32_t frequency;
    // SDL: the callback's read position and the bytes handed out by lock.
    uint32_t playcursor;
    std::vector<uint8_t> staging;
    uint32_t stagingoffset;
};

struct PlatSoundDevice {
    const PlatSoundOps* ops;
    std::vector<PlatSoundBuffer*> buffers;
    PlatSoundFormat primary;
    int32_t made;
    // Virtual: frames of the rings already played; SDL: the open device and its callback size.
    uint64_t emitted;
    uint32_t sdlid;
    uint32_t callbackframes;
    PlatSoundBuffer* stream;
};

struct PlatSoundCapture {
    const PlatSoundOps* ops;
    PlatSoundFormat format;
    std::vector<uint8_t> data;
    uint32_t startms;  // virtual
    uint32_t sdlid;
    uint32_t cursor;   // SDL: the callback's write position
};

extern const PlatSoundOps PLAT_sdlsoundops;
extern const PlatSoundOps PLAT_virtualsoundops;

// Copies bytes of the capture ring from offset on, wrapping (the caller checked both against the size).
void PLAT_capturecopy(const PlatSoundCapture* capture, uint32_t offset, uint32_t bytes, uint8_t* destination);

// The WAV file of the virtual device: opened at the first frames, kept across device opens, sizes
// fixed up at every close of a device.
void PLAT_wavwrite(const PlatSoundFormat& format, const int16_t* frames, uint32_t count);
void PLAT_wavfixup();
