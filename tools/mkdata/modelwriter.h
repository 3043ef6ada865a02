// Writes 3D model files (versions 1 to 3) in the game's model format: a 0x60-byte header of
// little-endian words, then the palette, texture, material, vertex, normal, face, face normal,
// joint and part tables, with every offset counted from the file's first byte. Also the procedural
// meshes the data set and the tests use (a stadium bowl, a field surface, a goalpost, a ball).
#pragma once
#include <cstdint>
#include <vector>

struct MkModelPalette {
    uint32_t flags;                 // bit 0: colour 0 is the transparent key
    std::vector<uint32_t> entries;  // 0x00BBGGRR: stored as red, green, blue, 0
};

struct MkModelTexture {
    uint32_t flags;      // bit 1: texture-creation flags 3
    uint32_t width, height, bits, kind;   // kind 1 palettised .. 5 ARGB 8888
    uint32_t palette;    // kind 1
    std::vector<uint8_t> pixels;          // rows of width x bits / 8 bytes
};

struct MkModelMaterial {
    uint32_t flags;      // bit 0 textured, 0x40 own alpha
    uint8_t red, green, blue;
    uint32_t texture;
    float alpha;
};

struct MkModelFace {
    uint16_t material;
    uint16_t decal;
    uint32_t v[3];
    float uv[6];
    uint8_t colours[3][3];   // red, green, blue per corner (versions 2 and 3)
};

struct MkModelPart {
    uint8_t row, column;
    uint16_t material;
    uint8_t rowlength;   // bytes minus 1
    uint8_t rows;
};

struct MkModel {
    uint32_t version = 2;
    std::vector<MkModelPalette> palettes;
    std::vector<MkModelTexture> textures;
    std::vector<MkModelMaterial> materials;
    std::vector<float> vertices;   // x, y, z
    std::vector<float> normals;    // x, y, z per vertex (need not be unit length)
    std::vector<MkModelFace> faces;
    std::vector<float> joints;     // 6 floats per joint (version 1), 9 (versions 2 and 3)
    std::vector<MkModelPart> parts;
    bool sponsor = false;          // version 3: a sponsor board on material sponsormaterial
    uint16_t sponsormaterial = 0;

    uint32_t addvertex(float x, float y, float z);
    // A face of three new-or-given vertices; normals are filled by MKMODEL_build when missing.
    void addface(uint16_t material, uint32_t a, uint32_t b, uint32_t c, const float uv[6] = nullptr,
                 const uint8_t colour[3] = nullptr);
    // Two faces over the corners a, b, c, d (counter-clockwise seen from the front), uv over the quad.
    void addquad(uint16_t material, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const uint8_t colour[3] = nullptr,
                 float urepeat = 1.0f, float vrepeat = 1.0f);
};

// Header word offsets.
enum : uint32_t {
    MKMODEL_HEADERBYTES = 0x60,
    MKMODEL_FACEBYTES1 = 40,
    MKMODEL_FACEBYTES2 = 52,
};

std::vector<uint8_t> MKMODEL_build(const MkModel& model);

// The procedural scenery, in world units (a yard is 16 field units, 76.8 world units; the field runs
// along x, z is up). Each returns the model; the stadium is a version 3 model with a sponsor-board
// ring on material 2 and joints 0-8.
MkModel MKMODEL_stadium();
MkModel MKMODEL_fieldsurface();
MkModel MKMODEL_fieldlayer();
MkModel MKMODEL_goalpost();
MkModel MKMODEL_ball();
MkModel MKMODEL_pylon();
// A small version 1 model: a textured, keyed quad and an untextured triangle, no vertex colours.
MkModel MKMODEL_small();
// A 128 x 80 8-bit board picture with a 256-entry palette of 0x00BBGGRR words.
void MKMODEL_defaultboard(std::vector<uint8_t>* pixels, std::vector<uint32_t>* palette);
// An uncompressed 8-bit Windows bitmap file (rows stored bottom-up) of width x height pixels (top
// row first) and up to 256 palette entries (0x00BBGGRR).
std::vector<uint8_t> MKMODEL_bmp8(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                                  const std::vector<uint32_t>& palette);
