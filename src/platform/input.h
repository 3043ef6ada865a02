// Input devices in the shape the engine expects of a DirectInput-style interface: enumeration,
// per-device set-up, acquisition, state reads in fixed layouts and force-feedback effects. Two back
// ends: SDL2 (keyboard, mouse, game controllers with hot-plug) and a scripted one that replays timed
// events from a file or a text, for runs without a player and for tests.
#pragma once
#include <cstdint>

// Results, in DirectInput's numbering.
enum : int32_t {
    PLAT_IN_OK = 0,
    PLAT_IN_FALSE = 1,                                          // success, nothing done
    PLAT_IN_INPUTLOST = static_cast<int32_t>(0x8007001E),
    PLAT_IN_NOTACQUIRED = static_cast<int32_t>(0x8007000C),
    PLAT_IN_INVALIDPARAM = static_cast<int32_t>(0x80070057),
    PLAT_IN_DEVICEFULL = static_cast<int32_t>(0x80040201),
    PLAT_IN_UNPLUGGED = static_cast<int32_t>(0x80040209),
    PLAT_IN_OTHERAPPHASPRIO = static_cast<int32_t>(0x80070005),
};

// Device types and joystick subtypes.
enum : uint8_t { PLAT_DEVTYPE_MOUSE = 2, PLAT_DEVTYPE_KEYBOARD = 3, PLAT_DEVTYPE_JOYSTICK = 4, PLAT_DEVTYPE_OTHER = 5 };
enum : uint8_t {
    PLAT_JOYSUB_UNKNOWN = 1,
    PLAT_JOYSUB_TRADITIONAL = 2,
    PLAT_JOYSUB_FLIGHTSTICK = 3,
    PLAT_JOYSUB_GAMEPAD = 4,
};
enum : uint32_t { PLAT_CAPS_FORCEFEEDBACK = 0x100, PLAT_CAPS_ATTACHED = 0x1 };

// The capability record (44 bytes).
struct PlatInputCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t devtype;  // type | subtype << 8
    uint32_t axes;
    uint32_t buttons;
    uint32_t povs;
    uint32_t ffsampleperiod;
    uint32_t ffminresolution;
    uint32_t firmware;
    uint32_t hardware;
    uint32_t ffdriver;
};
static_assert(sizeof(PlatInputCaps) == 44);

struct PlatInputDeviceInfo {
    uint32_t id;  // instance id for PLAT_increate
    uint8_t type;
    uint8_t subtype;
    char name[260];
};

// State layouts the reads fill.
struct PlatMouseState {  // 16 bytes
    int32_t x, y, z;     // relative motion since the last read
    uint8_t buttons[4];  // high bit: down
};
struct PlatJoyState {  // 80 bytes
    int32_t x, y, z, rx, ry, rz;
    int32_t sliders[2];
    uint32_t pov[4];
    uint8_t buttons[32];
};
static_assert(sizeof(PlatMouseState) == 16 && sizeof(PlatJoyState) == 80);
enum : uint32_t { PLAT_KEYSTATESIZE = 256 };
// A keyboard state byte: 0x80 while the key is down; PLAT_KEY_PRESSEDAGAIN besides when the previous
// read also reported it down but it was let go and pressed again in between (a fresh press).
enum : uint8_t { PLAT_KEY_PRESSEDAGAIN = 0x01 };
// Axis offsets within PlatJoyState for the range and dead-zone set-up.
enum : uint32_t { PLAT_AXIS_X = 0, PLAT_AXIS_Y = 4, PLAT_AXIS_SLIDER0 = 24, PLAT_AXIS_SLIDER1 = 28 };

enum : uint32_t { PLAT_FORMAT_MOUSE = 1, PLAT_FORMAT_KEYBOARD = 2, PLAT_FORMAT_JOYSTICK = 3 };
enum : uint32_t { PLAT_COOP_EXCLUSIVE = 1, PLAT_COOP_NONEXCLUSIVE = 2, PLAT_COOP_FOREGROUND = 4 };

struct PlatInputDevice;

// Opens the input interface: with script, the scripted back end replaying that file; with none,
// SDL2 when a window is open, else the scripted back end with no devices. False when the script
// cannot be read (a message goes to standard error).
bool PLAT_inopen(const char* script);
// The scripted back end from a text (tests). False on a malformed line.
bool PLAT_inopenscripttext(const char* text);
void PLAT_inclose();
bool PLAT_inscripted();

// Calls back once per attached device, in attachment order, until it answers false.
void PLAT_inenumerate(bool (*callback)(const PlatInputDeviceInfo& info, void* context), void* context);
int32_t PLAT_increate(uint32_t id, PlatInputDevice** out);
void PLAT_inrelease(PlatInputDevice* device);
int32_t PLAT_insetformat(PlatInputDevice* device, uint32_t format);
int32_t PLAT_insetcooperative(PlatInputDevice* device, uint32_t flags);
int32_t PLAT_insetrelative(PlatInputDevice* device);
int32_t PLAT_insetbuffersize(PlatInputDevice* device, uint32_t size);
int32_t PLAT_insetrange(PlatInputDevice* device, uint32_t axis, int32_t lo, int32_t hi);
// Dead zone in hundredths of a percent of the axis travel.
int32_t PLAT_insetdeadzone(PlatInputDevice* device, uint32_t axis, uint32_t deadzone);
int32_t PLAT_ingetcaps(PlatInputDevice* device, PlatInputCaps* caps);
int32_t PLAT_inacquire(PlatInputDevice* device);
int32_t PLAT_inunacquire(PlatInputDevice* device);
// Fills the layout of the device's format; size must match it.
int32_t PLAT_instate(PlatInputDevice* device, void* state, uint32_t size);

// Force feedback: an effect of a type with a gain (0..10000) and a length in ms (0: until stopped).
struct PlatEffect {
    uint32_t type;
    uint32_t gain;
    uint32_t duration;
    int32_t direction;
};
enum : uint32_t { PLAT_MAXEFFECTS = 8 };
struct PlatEffectHandle;
int32_t PLAT_increateeffect(PlatInputDevice* device, const PlatEffect& effect, PlatEffectHandle** out);
int32_t PLAT_insetparameters(PlatEffectHandle* effect, const PlatEffect& parameters);
int32_t PLAT_instarteffect(PlatEffectHandle* effect);
int32_t PLAT_instopeffect(PlatEffectHandle* effect);
bool PLAT_ineffectplaying(PlatEffectHandle* effect);
void PLAT_inunloadeffect(PlatEffectHandle* effect);
// Effects the device holds now (tests).
uint32_t PLAT_ineffectcount(PlatInputDevice* device);

// SDL scan code to DirectInput key code; 0 when it has none.
uint8_t PLAT_keycodefor(int sdlscancode);

// The window's event pump hands mouse wheel motion here (clicks, up positive).
void PLAT_innotewheel(int32_t clicks);
// ... and every key going down or up (SDL scan code), so that the keyboard reads what the event
// queue delivered, also keys another part of the program pushed into it.
void PLAT_innotekey(int sdlscancode, bool down);
