// Sprite objects: flat animated pictures in the 3D scene. Type 6 stands facing the camera (a
// billboard, optionally with a ground shadow), type 11 lies on the field. A sprite plays a sequence
// of its bank; each animation step names eight frames, one per viewing direction. Frames are 4 or 8
// bits a pixel, optionally run-length coded, unpacked and uploaded as textures (optionally cached),
// and may be shared with another sprite, optionally with a delay.
#pragma once
#include <cstdint>

#include "ui/sequences.h"

struct ObjRecord;
struct TexRect;

// Sprite flags.
enum : uint16_t {
    SPRITE_GROUNDHEADING = 0x1,
    SPRITE_SHARED = 0x4,
    SPRITE_DELAYED = 0x20,
    SPRITE_HISTORY = 0x40,
    SPRITE_CACHE = 0x80,
    SPRITE_DIRECTCOLOUR = 0x100,
    SPRITE_MIRRORED = 0x200,
    SPRITE_FACECAMERA = 0x400,
    SPRITE_INSET = 0x800,
    SPRITE_ANCHORBOTTOM = 0x1000,
    SPRITE_OPTIONS = 0x100 | 0x400 | 0x800 | 0x1000,
};
constexpr uint16_t SPRITE_FRAMEINDEX = 0x3FFF;
constexpr uint16_t SPRITE_FRAMEMIRROR = 0x4000;
constexpr uint16_t SPRITE_NOFRAME = 0xFFFF;
// Object flag bit 2: a standing sprite draws its ground shadow.
constexpr uint32_t SPRITE_OBJSHADOW = 0x4;

struct SpriteHistory {
    uint32_t frame, time;
};
struct SpriteCacheSlot {
    uint32_t frame, time;
    TexRect* texture;
};

struct SpriteInstance {
    AnimFields anim;            // the sequence state, the animation step among it
    int16_t facing;             // 4096 a turn
    uint16_t flags;
    uint16_t frame;             // bits 0-13 the frame index, bit 14 mirrored; SPRITE_NOFRAME none
    int16_t xoffset, yoffset;
    int32_t user;               // 2048 at creation, for the sprite's users
    uint32_t serial;            // ground sprites: the count made since resetsprites
    int32_t pos[3];
    uint16_t cachewidth, cacheheight;
    uint16_t width, height;
    uint8_t palette;            // slot of the sprite palettes
    TexRect* texture;
    uint8_t* pixels;            // the unpacked frame
    uint32_t pixelsize;
    ObjRecord* source;          // the sprite whose pictures are shown, or null
    int16_t scaleh, scalev;     // 8.8
    uint16_t word;              // copied from the creation argument
    uint8_t red, blue, green, alpha;
    SpriteHistory history[8];
    uint32_t historyindex;
    SpriteCacheSlot* cache;
    uint32_t cachecount;
    uint32_t userdata;          // a delayed sharing sprite: the delay in ticks
};

struct SpriteCreateArgs {
    const SeqBank* bank;        // from getspriteseq
    uint32_t sequence;          // started with ANIM_select
    int16_t facing;
    uint16_t cachewidth, cacheheight;
    uint16_t step;              // starting animation step
    int32_t pos[3];
    uint8_t palette;
    uint16_t word;
    uint32_t cachecount;        // 0: no cache
    ObjRecord* source;          // null: own pictures
    uint32_t options;           // 0x100, 0x400, 0x800, 0x1000 go to the flags
};

// The type routines of types 6 and 11.
void createspriteobject(ObjRecord* object, const void* argument);
void killspriteobject(ObjRecord* object);
int32_t drawspriteobject(ObjRecord* object, void* context);
int32_t drawgroundspriteobject(ObjRecord* object, void* context);
void drawspritecallback(ObjRecord* object);
void drawgroundspritecallback(ObjRecord* object);
constexpr uint32_t SPRITE_DATASIZE = sizeof(SpriteInstance);
constexpr uint32_t SPRITE_STANDINGLAYER = 23;
constexpr uint32_t SPRITE_GROUNDLAYER = 21;

void resetsprites();
void allocspritebuffer(uint32_t n);
void killsprites();
const SeqBank* getspriteseq(uint32_t n);
int32_t livesprites();

// Palette slots: registered palettes the frames are coloured with (a sprite on a free slot uses its
// bank's own palette).
void initspritepalettes(int32_t n);
void killspritepalettes();
void freespritepalette(int32_t slot);
// Registers count 16-bit 5-5-5 entries in the first free slot; the slot, or -1 when none is free.
int32_t allocspritepalette(uint32_t count, const uint16_t* entries);
// The registered palette id of a slot, -1 when free or outside the table.
int32_t spritepaletteid(int32_t slot);

void setspritepalette(ObjRecord* object, int32_t slot);
void setspriteflags(ObjRecord* object, uint32_t bits);
// scale = (d + 0x10000) >> 8: d is a 16.16 offset from 1.0.
void setspritescaleh(ObjRecord* object, int32_t d);
void setspritescalev(ObjRecord* object, int32_t d);
void setspritecolor(ObjRecord* object, uint8_t red, uint8_t green, uint8_t blue);
void setspritebyte(ObjRecord* object, uint8_t alpha);
void setspritedata(ObjRecord* object, uint32_t value);
void restartsprite(ObjRecord* object);
void selectspriteframe(ObjRecord* object, uint32_t frame);
// The match scene's before-draw hook: the light angles relative to the camera, with their cosines
// and sines.
void updatespriteangles();
// The instance of a type 6 or 11 object, null for any other.
SpriteInstance* spriteinstance(ObjRecord* object);

// Run-length coded 4-bit data into nibbles two a byte (the first high). Reads at most size bytes of
// data and writes at most outsize bytes; returns the bytes written (a half nibble at the end is not
// stored).
uint32_t unpackspriteframe(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t outsize);
// The viewing direction (0..7) of a sprite facing facing for a camera turned camera about z.
int32_t spritedirection(int32_t camera, int32_t facing, bool mirrored);
