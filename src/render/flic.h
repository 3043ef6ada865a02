// The FLIC animation reader and player (the FLC variant: 8 bits per pixel, a 128-byte file header,
// frames made of typed chunks) behind animated image objects, the upload of animation frames, still
// images and picture-strip frames into textures, and the animation period of an image object.
//
// Animation files come from archives and are not trusted: every read stays inside the data and every
// write inside the picture and the palette; a frame that would step outside stops the animation
// (frame index FLIC_STOPPED) instead.
#pragma once
#include <cstdint>

struct ObjRecord;

struct ByteStream {
    const uint8_t* data;
    uint32_t length;
    uint32_t position;
};

// Copies n bytes from the position and advances it; only the bytes inside the length are copied
// (the rest of the destination is zeroed). The count copied.
uint32_t readstream(ByteStream* stream, void* destination, uint32_t n);
// Mode 0 sets the position, mode 1 adds to it; other modes do nothing.
void seekstream(ByteStream* stream, int32_t offset, int mode);

struct FlicReader {
    ByteStream stream;
    uint32_t framesize;      // of the current frame
    uint32_t frameposition;  // of the current frame in the stream
    uint16_t width;
    uint16_t height;
    uint32_t frame1;         // offsets of frames 1 and 2 in the file
    uint32_t frame2;
    uint32_t nextentry;      // continued animations: the next archive entry to load
    uint8_t buffer;          // continued animations: which of the two buffers the stream reads
};

struct FlicAnim {
    uint8_t flags;           // FLIC_ (the caller sets FLIC_LOOP and FLIC_PINGPONG)
    uint8_t* pixels;         // width x height
    uint8_t* palette;        // 256 x red, green, blue
    FlicReader* reader;
    uint16_t framecount;
    uint16_t index;          // FLIC_STOPPED after a non-looping animation ended or a bad frame
    uint8_t direction;       // 1 forward, 255 backward
};

enum : uint8_t {
    FLIC_LOOP = 0x1,
    FLIC_PICTURE = 0x2,      // the last decoded frame changed the picture
    FLIC_PALETTE = 0x4,      // ... the palette
    FLIC_LOADNEXT = 0x8,     // the last frame header carried "LOADNEXT"
    FLIC_LOADLAST = 0x10,    // ... "LOADLAST"
    FLIC_PINGPONG = 0x20,
};
constexpr uint16_t FLIC_STOPPED = 0xFFFF;
constexpr uint8_t FLIC_ENDED = 255;
constexpr uint32_t FLIC_HEADERSIZE = 128;
constexpr uint32_t FLIC_FRAMEHEADER = 16;
constexpr uint32_t FLIC_CHUNKHEADER = 6;

// Chunk types.
enum : uint16_t {
    FLIC_COLOUR256 = 4,
    FLIC_WORDDELTA = 7,
    FLIC_COLOUR64 = 11,
    FLIC_BYTEDELTA = 12,
    FLIC_BLACK = 13,
    FLIC_BYTERUN = 15,
    FLIC_COPY = 16,
};

// Whether the bytes start as a FLIC file the image objects play: type word 0xAF11 or 0xAF12 at byte
// 4, depth 8 at byte 12, 0 at byte 20.
bool isflicfile(const uint8_t* data, uint32_t size);

// Makes the reader over the data, reads the header, allocates the picture and palette and decodes
// frame 1. 0 (nothing allocated) when the header is short, names an empty or too large picture, or
// the memory cannot be had; a frame 1 that cannot be decoded leaves the animation stopped.
int flicopen(const uint8_t* data, uint32_t size, FlicAnim* anim);
// Frees the palette, the picture and the reader; a closed record may be closed again.
void flicclose(FlicAnim* anim);
// Decodes the frame at the reader's frame position; the marker flags (FLIC_LOADNEXT, FLIC_LOADLAST
// or 0). A bad frame stops the animation.
uint8_t flicdecodeframe(FlicAnim* anim);
// The next frame by the play mode, decoded; FLIC_ENDED when a non-looping animation has ended (or
// the animation is stopped), else 0.
uint8_t flicadvance(FlicAnim* anim);
// Back to frame 1, then count further frames decoded in order.
void flicreplay(FlicAnim* anim, uint32_t count);
// The stream on new data (position 0); its first frame decoded and the frame index raised.
void flicsetbuffer(FlicAnim* anim, const uint8_t* data, uint32_t length);
// Restarts at frame 1 from the header at the stream's start (the caller's FLIC_LOOP and
// FLIC_PINGPONG kept). A header naming another picture size stops the animation.
void flicrewind(FlicAnim* anim);

// The two archive buffers of a continued animation: the image object's own slots, so that a buffer
// freed here is cleared there.
struct FlicBuffers {
    uint8_t** slot[2];
    uint16_t archive;
};
// One step of an animation that may continue across archive entries: a "LOADNEXT" frame switches to
// the other buffer and loads the next entry into the one left; a "LOADLAST" frame switches to the
// other buffer and frees the one left; otherwise the animation advances. A next entry that is
// missing or larger than its buffer stops the animation. FLIC_ENDED when it ended (the animation is
// then stopped).
uint8_t flicplaystep(FlicAnim* anim, FlicBuffers* buffers);

// ---- Animated image objects ----

struct ImageObj;

// Opens the animation of an image object from its archive entry (the bytes given, copied into the
// object's own buffer) or from a data pointer (read in place); with IMAGEF_FLICPAIR the next entry is
// loaded into the second buffer in the background. The picture's first frame is uploaded and the
// object joins the timed objects. Nothing is opened when the data is no playable animation.
void openimageanim(ObjRecord* object, uint16_t archive, uint32_t entry, const uint8_t* data, uint32_t size,
                   bool pointer);
// Closes the animation and frees its record and buffers (waiting for a load into them).
void closeimageanim(ObjRecord* object);
// After the object drew: when its countdown has run out it is reloaded and the animation steps.
void advanceimageanim(ObjRecord* object);
// One step of an animated image object; the picture is uploaded when it changed.
void imageanimstep(ObjRecord* object);
// Restarts the object's animation at frame 1 and reloads its countdown.
void rewindanim(ObjRecord* object);
// The animation's picture into the object's textures: the first upload registers its palette and
// cuts the pieces, later ones reuse them (a palette changed since is not applied).
void uploadanimframe(FlicAnim* anim, ObjRecord* object);
// Frame n of a picture strip of size bytes into the object's first texture piece; a frame past the
// strip is refused (0).
int uploadframe(const uint8_t* strip, uint32_t size, ObjRecord* object, uint32_t n);
// The countdown and its reload value (TIMER_SECOND a second); the object is marked changed.
void setanimperiod(ObjRecord* object, int32_t period);
