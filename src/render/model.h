// 3D model objects (object type 8): a textured triangle mesh from an archive entry, placed with a
// position, three rotation angles, a scale per axis, an alpha and option bits. The model data is used
// in place in its archive entry, read through base-plus-offset accessors: every offset, count and
// index is checked when the entry is loaded, and a bad entry gives an invisible model.
#pragma once
#include "engine/mathops.h"

#include <cstdint>
#include <string>

struct ObjRecord;
struct TexRect;

// Header word offsets of the model data.
enum : uint32_t {
    MD_VERSION = 0x00,
    MD_FLAGS = 0x08,
    MD_PALETTECOUNT = 0x0c,
    MD_PALETTES = 0x10,
    MD_TEXTURECOUNT = 0x14,
    MD_TEXTURES = 0x18,
    MD_MATERIALS = 0x20,
    MD_VERTEXCOUNT = 0x24,
    MD_VERTICES = 0x28,
    MD_NORMALS = 0x2c,
    MD_FACECOUNT = 0x30,
    MD_FACES = 0x34,
    MD_FACENORMALS = 0x38,
    MD_JOINTS = 0x40,
    MD_PARTCOUNT = 0x44,
    MD_PARTS = 0x48,
    MD_SPONSOR = 0x58,
    MD_SPONSORRECORD = 0x5c,
    MD_HEADERBYTES = 0x60,
    MD_PALETTEBYTES = 12,
    MD_TEXTUREBYTES = 44,
    MD_MATERIALBYTES = 60,
    MD_PARTBYTES = 8,
};

// Material flags.
enum : uint32_t { MAT_TEXTURED = 0x1, MAT_ALPHA = 0x40 };

// Instance flags.
enum : uint32_t {
    MODEL_FIELDUNITS = 0x1,
    MODEL_SHARED = 0x2,
    MODEL_ZYX = 0x4,
    MODEL_CULL = 0x20,
    MODEL_POSED = 0x80,
    MODEL_LOD = 0x100,
    MODEL_SECONDSTAGE = 0x200,
    MODEL_LIGHTUNTEXTURED = 0x400,
    MODEL_LIGHTALWAYS = 0x800,
    MODEL_LIGHTONCE = 0x1000,
    MODEL_SHADOW = 0x2000,
    MODEL_CALLERTEXTURE = 0x4000,
    MODEL_OPTIONS = 0x200 | 0x800 | 0x400 | 0x1000 | 0x2000,
};

// A loaded, prepared model entry: its bytes (the offsets stay offsets) and size.
struct ModelData {
    uint8_t* base;
    uint32_t size;
};

// Resources an instance may share with instances made from it; freed with the last of them.
struct ModelShare {
    uint32_t references;
};

struct ModelInstance {
    ModelData model;           // base null: invisible
    int32_t* paletteids;       // one per palette entry, -1 once released
    TexRect** textures;        // one per texture entry
    VertexArray vertices;      // model space
    VertexArray eye;           // eye space
    VertexArray screen;        // x, y in pixels and 1/z
    float* flatworld;          // 3 x vertex count: the flattened shadow in world orientation
    float* flateye;            // 3 x vertex count: the same in eye space
    float* shadow;             // 3 x vertex count: the projected shadow
    uint8_t* facelight;        // one per face
    uint8_t* nearflags;        // one per vertex
    uint32_t layer;            // 23 at creation
    uint32_t flags;
    float rotation[3];         // radians
    float position[3];         // world units
    float scale[3];
    float bias;                // texture level-of-detail bias
    float alpha;               // 0..1
    uint32_t entry;
    uint16_t archive;
    float heading;             // radians, with flag 0x80
    ModelShare* share;         // the owner's and its sharers' reference count
};

struct ModelCreateArgs {
    uint32_t options;
    ObjRecord* sharefrom;      // an object of type 8, or null
    uint32_t entry;
    uint16_t archive;
};

// Object type 8 (of both type tables). The operations below do nothing on an object of another type.
constexpr uint16_t MODEL_OBJTYPE = 8;
void createmodelobject(ObjRecord* object, const void* argument);
void killmodelobject(ObjRecord* object);
// Creation on model data already loaded and checked (createmodelobject's second half): palettes,
// textures, work buffers and vertex arrays. 0 when the work buffers cannot be had (nothing taken;
// the caller still holds the data); a later failure destroys the instance, which is then invisible.
// The object's archive and entry are whatever the caller stored.
int createmodelinstance(ObjRecord* object, const ModelData& model, uint32_t options);
int32_t drawmodelobject(ObjRecord* object, void* table);

// The entry's data, prepared when the archive had not loaded it yet (once per load); a null base for
// an entry that cannot be loaded or fails the checks.
ModelData loadmodeldata(const ModelCreateArgs* args);
// Checks every offset, count and index of the entry; false (with a debug message) for a bad one.
bool checkmodeldata(const uint8_t* data, uint32_t size);
// Unit vertex normals, face normals, faces sorted by material, the sponsor board (version 3). The
// data must have passed checkmodeldata.
void preparemodeldata(uint8_t* data, uint32_t size);
// Entries with data held by model instances (tests).
uint32_t modelentriesheld();

void setmodelrotation(ObjRecord* object, const int16_t angles[3]);
void getmodelrotation(const ObjRecord* object, int16_t angles[3]);
void setmodelscale(ObjRecord* object, const int32_t scale[3]);
void getmodelscale(const ObjRecord* object, int32_t scale[3]);
void setmodelalpha(ObjRecord* object, uint8_t alpha);
void setmodelflags(ObjRecord* object);
void clearmodelflags(ObjRecord* object, uint32_t bits);
void setmodellayer(ObjRecord* object, uint32_t layer);
void setmodelbias(ObjRecord* object, uint32_t bits);
// The joint's two points scaled per axis and by 1/4.8, as 16.16 field units; 0 for a joint past the
// data (both points left untouched).
int getmodeljoint(const ObjRecord* object, uint32_t joint, int32_t first[3], int32_t second[3]);
void setmodeltexture(ObjRecord* object, uint32_t part, TexRect* texture);
void clearmodeltexture(ObjRecord* object, uint32_t part);
int patchmodeltexture(ObjRecord* object, uint32_t part, uint32_t image, uint16_t archive, uint32_t entry);
void rotatemodelpalette(ObjRecord* object, uint32_t a, uint32_t b);

// Model element accessors: the face size by kind (40 for 1, 52 for 2 and 3, 0 otherwise), face n of
// the model, and joint n's floats (6 per joint for kind 1, 9 for 2 and 3). Null for another kind.
uint32_t modelelementsize(const ModelData& model);
uint8_t* modelelement(const ModelData& model, uint32_t n);
const uint8_t* modeljoint(const ModelData& model, uint32_t n);

// Little-endian reads and writes at a byte offset of the model data (the bytes may be unaligned).
uint32_t MD_u32(const ModelData& model, uint32_t offset);
uint16_t MD_u16(const ModelData& model, uint32_t offset);
float MD_f32(const ModelData& model, uint32_t offset);
void MD_putf32(const ModelData& model, uint32_t offset, float value);

// The sponsor board's bitmap folder beside the program, and the archive of the default board.
constexpr const char* SPONSORFOLDER = "sponsors\\stadium\\";
constexpr const char* SPONSORARCHIVE = "holding.dat";
constexpr uint32_t SPONSORENTRY = 115;
constexpr uint32_t BOARDWIDTH = 128, BOARDHEIGHT = 80;
// The full path of the bitmap the sponsor board uses: the matching names sorted, one chosen by
// tracked stream 6; empty when there is none.
std::string findsponsorbitmap();
// Tests: the folder searched instead of the one beside the program (empty: that one again).
void setsponsorfolder(const std::string& folder);
