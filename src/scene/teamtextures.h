// The per-match player art: the body meshes of every build and level of detail from "model01.dat",
// and the uniform textures of both teams and the two officials' uniforms from "igt.dat" and
// "model01.dat", coloured by the teams' palettes in three skin tones; plus each player's own
// texture, the jersey template with his number and name painted in.
#pragma once
#include "engine/mathops.h"

#include <cstdint>

struct TexRect;

// Entries of "model01.dat".
enum : uint32_t {
    MODELART_LETTERS = 444,        // 6 x 10 letter glyphs, characters 46 ('.') to 90 ('Z')
    MODELART_SMALLDIGITS = 445,    // 6 x 9
    MODELART_LARGEDIGITS = 446,    // eight 24 x 30 sets, 446-453
    MODELART_SKINTONE1 = 456,      // skin palettes for tones 1, 0, 2
    MODELART_SKINTONE0 = 457,
    MODELART_SKINTONE2 = 458,
    MODELART_OFFICIALPAL3 = 459,   // the officials' palettes (uniforms 3 and 2)
    MODELART_OFFICIALPAL2 = 460,
    MODELART_SHAREDIMAGES = 461,   // 461 + i: image i of a team side
    MODELART_SPECIALIMAGES = 469,  // eight images each for team ids 179-189
    MODELART_OFFICIALIMAGES = 557, // the six official images
    MODELART_MESHES = 616,
    MODELART_OFFICIALMESHES = 631,
};
// Entries of "igt.dat" by art index a and uniform u.
enum : uint32_t {
    IGTART_IMAGE4 = 672,           // + a
    IGTART_IMAGE0 = 772,           // + a
    IGTART_SHAREDPAGE = 873,
    IGTART_IMAGE6 = 874,           // + a
    IGTART_IMAGE1 = 974,           // + 2a + u
    IGTART_PALETTE1 = 1174,        // + 2a + u
    IGTART_PALETTE2 = 1374,        // + 2a + u
};
constexpr uint32_t UNIFORM_ARTTEAMS = 100;   // standard teams with art of their own
constexpr uint32_t MODELART_SPECIALFIRST = 179, MODELART_SPECIALLAST = 189;
constexpr uint32_t TEAMIMAGES = 8, OFFICIALIMAGES = 6;
constexpr uint32_t IMAGE_HEADER = 10;        // u32 pixel bytes, u16 width, u16 height, 2 unused
constexpr uint32_t PALETTE_BYTES = 512;      // 256 A1R5G5B5 colours
constexpr uint32_t GLYPH_LETTERW = 6, GLYPH_LETTERH = 10, GLYPH_LETTERS = 45;
constexpr uint32_t GLYPH_SMALLW = 6, GLYPH_SMALLH = 9;
constexpr uint32_t GLYPH_LARGEW = 24, GLYPH_LARGEH = 30;
constexpr uint32_t OWNTEX_W = 128, OWNTEX_H = 64;               // a player's own texture
constexpr uint32_t OFFICIALTEX_W = 64, OFFICIALTEX_H = 128;     // an official's
constexpr uint32_t PAINTBUFFER = 8192;
// Palette indices the art shares: number fill and edge ramps, the jersey body's 8 shading pairs, the
// skin ramp taken from the tone's palette.
enum : uint32_t { PAL_NUMBERFILL = 1, PAL_NUMBEREDGE = 9, PAL_JERSEY = 64, PAL_JERSEYEND = 80, PAL_SKIN = 224 };

// Mesh entry header fields (byte offsets).
enum : uint32_t {
    MESH_FLAGS = 0, MESH_VERTEXCOUNT = 8, MESH_POSITIONS = 12, MESH_NORMALS = 16, MESH_GROUPCOUNT = 20,
    MESH_GROUPS = 24, MESH_TRICOUNT = 28, MESH_TRIS = 32, MESH_SHADOWCOUNT = 36, MESH_SHADOWS = 40,
    MESH_COMMANDS = 44, MESH_VARIANTCOUNT = 48, MESH_VARIANTS = 52, MESH_RESTANGLES = 56, MESH_JOINTCOUNT = 60,
    MESH_HEADER = 64, MESH_GROUPBYTES = 24, MESH_TRIBYTES = 36, MESH_VARIANTBYTES = 16,
};
// Skin command operations (high nibble of the code).
enum : uint8_t { SKIN_END = 0x00, SKIN_DISABLED = 0x10, SKIN_SELECT = 0x20, SKIN_TRANSFORM = 0x40, SKIN_GROUP = 0x60, SKIN_BEND = 0x80 };
constexpr uint32_t MESH_FULLBEND = 16384;
constexpr float MESH_POSITIONSCALE = 16.1f;
constexpr uint32_t MESH_LEVELS = 6, MESH_BUILDS = 5;

// A skin command as held in memory: the entry's 4-byte {code, byte b, 16-bit value} with b widened,
// so that merged runs may pass 255 vertices.
struct SkinCommand {
    uint8_t code;
    uint16_t count;
    uint16_t value;
};

struct RenderGroup {
    int32_t slot;
    uint32_t first;
    uint32_t count;
};

struct MeshTriangle {
    uint32_t v[3];
    float uv[3][2];
};

// One body mesh as loaded: checked, compacted and copied out of its entry.
struct ModelMesh {
    const uint8_t* data;            // the entry (null: no mesh)
    uint32_t entryvertices;
    uint32_t vertices;              // after gap vertices were added
    VertexArray positions;
    VertexArray normals;
    float restangles[27][3];
    uint32_t jointcount;
    SkinCommand* commands;          // the compacted list, ended by an end command
    uint32_t commandcount;
    RenderGroup* groups;
    uint32_t groupcount;
    MeshTriangle* triangles;
    uint32_t trianglecount;
    uint64_t variant[2];            // the first part-variant record: masks A and B
    uint32_t variantcount;
    uint32_t shadowvertices;
    uint32_t* shadowmap;            // shadow vertex -> mesh vertex
    VertexArray shadowpoints;
    uint16_t* shadowtriangles;      // 3 shadow-vertex indices each
    uint32_t shadowcount;
};

// ---- the mesh entry, checked ----

// Checks every offset, count and index of a mesh entry: false for a bad one.
bool checkmodelmesh(const uint8_t* data, uint32_t size);
// The compaction of a command list for a vertex granularity of 1 (bend weights snapped to multiples
// of 4096, at most 16384; runs merged; repeated bends, disabled commands dropped; group spans
// corrected). Writes at most `count` commands to out, end included; the count written.
uint32_t compactskincommands(const SkinCommand* in, uint32_t count, SkinCommand* out);
// The re-layout for a granularity g above 1: every transform run starts on a multiple of g. Rewrites
// the commands in place (overlapping runs merged, earlier ones disabled), fills vertexmap (old ->
// new index) and returns the new vertex count.
uint32_t relayoutskin(SkinCommand* commands, uint32_t count, uint32_t vertices, uint32_t g, uint32_t* vertexmap);
// Loads a mesh (archive entry) into the record, or leaves it empty for a bad entry.
bool loadmeshentry(ModelMesh* mesh, const uint8_t* data, uint32_t size, uint32_t granularity);
void freemeshrecord(ModelMesh* mesh);

// Whether the bytes are an image entry whose pixels fit: its width and height.
bool checkteamimage(const uint8_t* image, uint32_t size, uint32_t* w, uint32_t* h);

// ---- the set ----

// A mesh of the set made from the caller's bytes instead of the archive (benchmarks and tests: the
// set then draws without textures). False for a bad entry.
bool setteammeshbytes(int32_t side, int32_t build, int32_t level, const uint8_t* data, uint32_t size);

int32_t getuniformslotkind(uint16_t teamid);
void loadteamtextures(uint16_t mesharchive);
void initteamtextures(uint16_t mesharchive, int32_t lightingset, const uint16_t teamids[4], const uint16_t uniforms[4]);
void freeteamtextures();
void setteamtextures(int32_t side, uint16_t teamid, uint16_t uniform);
TexRect* getteamtexture(int32_t side, int32_t kind, int32_t tone);
void loadmodelmesh(uint16_t archive, int32_t side, int32_t build, int32_t level);
void freemodelmesh(uint16_t archive, int32_t side, int32_t build, int32_t level);
void loadteamtexslots(uint16_t mesharchive, uint16_t igt, int32_t side, uint16_t teamid, uint16_t uniform);
TexRect* maketeamtexture(const uint8_t* image, uint32_t size, int32_t row);

// The mesh of a side, build and level (officials' set for sides 2-3), null when none is loaded.
const ModelMesh* teammesh(int32_t side, int32_t build, int32_t level);
// The largest vertex count of the loaded meshes (every model's arrays are this big).
uint32_t teammaxvertices();
// Whether the set is built (the models draw only then).
bool teamtexturesready();

// Paints a glyph of w x h bytes (0 clear, 1 fill, 2 edge) into an 8-bit image: a fill pixel becomes
// s + 1 and an edge pixel s + 9, s being the shading level of the jersey pixel under it. Clipped to
// the image.
void paintglyph(uint8_t* image, uint32_t pitch, uint32_t height, int32_t x, int32_t y, const uint8_t* glyph, uint32_t w,
                uint32_t h);
// Paints a player's number and name into a 128 x 64 jersey image (sides 0-1), or an official's number
// into a 64 x 128 one. Glyph sets may be null (nothing drawn from them).
struct GlyphSets {
    const uint8_t* large;   // 10 glyphs of 24 x 30
    const uint8_t* small;   // 10 of 6 x 9
    const uint8_t* letters; // 45 of 6 x 10
};
void paintjersey(uint8_t* image, const GlyphSets& glyphs, uint32_t number, const char* name);
void paintofficial(uint8_t* image, const GlyphSets& glyphs, uint32_t number);
// The own texture of a model (Part of setmodeluniform): made from the side's template, painted and
// uploaded; null when the set has no template for the side.
TexRect* maketeamowntexture(int32_t side, uint16_t teamid, uint32_t number, const char* name);
// The texture a model's slot i takes: the side's texture made from image i, of the skin tone for
// the images made per tone; null when there is none.
TexRect* teamslottexture(int32_t side, int32_t image, int32_t tone);
