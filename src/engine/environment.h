// The environment manager: one conditions record for the scene being played (wind, precipitation and
// ground wetness, temperature and the fog level derived from it, the scene light, view tilt) and the
// game-day clock that advances it. Once a second and once a minute the weather drifts by draws of
// tracked stream 0, so both machines of a network game see the same weather. Game thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The lighting part (bytes 9..24 of the record), read by the model and sprite shadows.
struct EnvLight {
    uint32_t lightword;   // 16.16 slope of the ground shadows (0x8000 at field set-up)
    int32_t lightcos;     // light direction cosine, 16.16
    int32_t lightsin;     // light direction sine, 16.16
    uint8_t lightlevel;   // shadow alpha (128 at field set-up)
    uint8_t ambient[3];   // shadow colour red, green, blue
};

// The conditions record: 55 bytes, kept in the match's snapshots in this layout.
struct EnvConditions {
    uint16_t winddirection;    // 12-bit angle
    uint16_t windspeed;        // 19 units a mile per hour; drifts once a second around its start value
    uint8_t precipitation;     // above 128 it rains or snows; drifts once a minute
    uint8_t precipflag;        // the match's weather: 1 when it rains or snows (not read here)
    uint8_t precipkind;        // the match's weather: the particle kind (not read here)
    uint8_t unused7[2];
    EnvLight light;
    uint8_t fog[4];            // the draw pass's fog values
    uint8_t unused29;
    uint8_t foglevel;          // 0..255, derived from the temperature once a second
    uint8_t precipstep;        // the range of the precipitation drift
    int8_t targettemperature;  // degrees the temperature drifts towards
    int8_t temperature;        // degrees, kept to 0..127 by the drift
    uint8_t hours;
    uint8_t minutes;           // 0..60, wraps when it exceeds 60
    uint8_t seconds;           // 0..60, wraps when it exceeds 60
    uint8_t frames;            // sixtieths of a second
    uint8_t wetness;           // ground wetness 0..255, derived from the precipitation once a minute
    int32_t tilt[3];           // view tilt angles read by the view matrix
    uint8_t precipcolour[4];   // the match's weather: particle colour red, green, blue, alpha (not read here)
};
#pragma pack(pop)

static_assert(sizeof(EnvLight) == 16);
static_assert(sizeof(EnvConditions) == 55);
static_assert(offsetof(EnvConditions, light) == 9);
static_assert(offsetof(EnvConditions, foglevel) == 30);
static_assert(offsetof(EnvConditions, frames) == 37);
static_assert(offsetof(EnvConditions, tilt) == 39);

// The live record (the match registers it with the snapshot registry).
extern EnvConditions envconditions;

// Copies the record into the live record and the start copy the drift works around; the frames of
// both start at 0. A null record changes nothing.
void ENV_set(const EnvConditions* record);
// The per-frame clock: advances by frameticks, drifting the weather as seconds and minutes pass.
void ENV_tick();

// The lighting part of the live record.
const EnvLight* ENV_get();
// Writes the ground wetness.
void ENV_getbyte(uint8_t* out);

void ENV_setlightangle(int32_t angle);
void ENV_setlightscale(uint32_t word);
void ENV_setlightlevel(uint8_t level);
void ENV_setambient(uint8_t red, uint8_t green, uint8_t blue);
