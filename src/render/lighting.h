// The four fixed scene lightings (an ambient colour and up to seven lights) that the player models
// take their shading colours from, and the outline box display object (type 17): a rectangle outline
// of line commands, solid with a colour ramp along each edge or dashed with a moving pattern.
#pragma once
#include <cstdint>

struct ObjRecord;

struct LightColour {
    uint8_t red, green, blue, pad;
};

struct SceneLight {
    LightColour colour;
    int32_t x, y, z;
};

constexpr int LIGHTSET_LIGHTS = 7;
constexpr int LIGHTSETS = 4;

struct LightSet {
    LightColour ambient;
    uint32_t count;   // lights on, 0..7
    SceneLight lights[LIGHTSET_LIGHTS];
};

// What setlighting hands on: the ambient colour (index -1), then each light with whether it is on.
// The game installs no hook (it does nothing); tests record the calls.
using LightHook = void (*)(int32_t index, const LightColour& colour, const int32_t position[3], bool on);
void setlighthook(LightHook hook);

// Clears the lighting state, hands the ambient colour and the seven lights to the hook (those below
// the set's count on, the rest off) and makes set n current. n outside 0..3 is refused.
void setlighting(int32_t n);
const LightSet* getlighting();
// Light n (0..6) of the current set; null outside.
const SceneLight* getlight(int32_t n);
// Frees the lighting work buffer, when one was allocated (the end of a match).
void freelighting();

// The outline box (data of object type 17), copied from its creation record.
#pragma pack(push, 1)
struct OutlineBox {
    int32_t mode;           // 0 solid, 1 dashed, other values draw nothing
    uint8_t colourA[3];     // red, green, blue
    uint8_t colourB[3];
    int16_t x, y, width, height;   // pixels of the 640 x 480 layout
    uint8_t advance;        // dash advance per divisor ticks
    uint8_t divisor;
    int16_t dashlength;     // pixels
    uint8_t bucket;         // depth bucket of its line commands
    int32_t phase;          // 16.16, cleared at creation
};
#pragma pack(pop)
static_assert(sizeof(OutlineBox) == 27);

constexpr uint32_t OUTLINEBOX_LAYER = 2;

void createoutlinebox(ObjRecord* object, const void* argument);
int32_t drawoutlinebox(ObjRecord* object, void* table);
