// The background object (object type 13): what surrounds the stadium scene. A sky dome of 11 x 11
// points textured with a cloud picture that scrolls with the wind, or the rain or snow of a match
// played in bad weather, with splashes where the drops land. The rain and snow particles live in one
// table of 8000 shared by both kinds; they move only while they are drawn, and every random number
// they take comes from stream 2, so nothing here reaches the match.
#pragma once
#include <cstdint>

struct ObjRecord;
struct TexRect;

constexpr int OBJTYPE_BACKGROUND = 13;

enum : uint8_t { BG_SKY = 0, BG_RAIN = 1, BG_SNOW = 2 };

struct BgInstance {
    uint8_t kind;        // bits 0-6: BG_
    uint8_t copied;      // from the creation argument
    TexRect* texture;
};

struct BgCreateArgs {
    uint16_t archive;
    uint8_t entry;
    uint8_t kind;
    uint8_t copied;
};

constexpr int SKY_SIDE = 11;
constexpr int SKY_POINTS = SKY_SIDE * SKY_SIDE;
constexpr float SKY_RATE = 0.0002f;

struct SkyPoint {
    float x, y, z;
    uint32_t alpha;
};

struct SkyGrid {
    SkyPoint points[SKY_POINTS];
    float rates[2];
    float u, v;
};

constexpr int WEATHER_PARTICLES = 8000;
enum : uint8_t { WEATHER_RAIN = 0, WEATHER_SNOW = 1 };

struct WeatherParticle {
    int32_t x, y;     // 16.16 world units
    int32_t z;        // 16.16 height while falling; 0 free; 1 to 8 splash frame
    uint32_t timer;   // splash timing; while falling the picture number 0..7
    uint8_t kind;     // WEATHER_
};

// Layers of the match's 3D view the object draws in.
constexpr uint32_t BG_SKYLAYER = 29;
constexpr uint32_t BG_WEATHERLAYER = 23;

// Type 13 routines.
void createbgobject(ObjRecord* object, const void* argument);
void killbgobject(ObjRecord* object);
int32_t drawbgobject(ObjRecord* object, void* context);

// The weather switch: rain and snow are drawn (and move) only while it is on.
void setbgflag(int32_t on);
// Kept for the sideline camera and lightning; neither changes what is drawn.
void setbgsideline(int32_t on);
void triggerflash();
uint8_t bgsideline();
uint32_t bgflashes();

// Frees every particle, then scatters new ones around the field when the precipitation byte
// exceeds 128.
void seedprecipitation();

// A texture of a background image (width, height, bits per pixel, pixels and, for 8 bits, the
// palette), or null when the image does not fit its bytes. With the key on, the image's first pixel
// is transparent.
TexRect* makebgtexture(const uint8_t* image, uint32_t size, uint32_t textureflags, bool colourkey);
// The same from an archive entry into the instance; the entry is released afterwards.
void loadbgtexture(BgInstance* instance, uint16_t archive, uint32_t entry, uint32_t textureflags, bool colourkey);
void buildskygrid();

// The layer routines and the particle step (WEATHER_RAIN or WEATHER_SNOW).
void drawsky(ObjRecord* object);
void drawrain(ObjRecord* object);
void drawsnow(ObjRecord* object);
void updateprecipitation(ObjRecord* object, uint8_t kind);

// The share of rain in the precipitation (16.16, 0..1.0) at a temperature in degrees Fahrenheit: 0 at
// 27 and below, rising evenly to 1 at 37 and above.
int32_t rainshare(int32_t temperature);

// For tests and benchmarks.
WeatherParticle* weatherparticles();
const SkyGrid* skygrid();
const int32_t* bgdrift();
