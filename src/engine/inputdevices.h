// The physical input devices: up to 16 mice, keyboards and game controllers, each polled once a
// frame into a uniform state record, and the force-feedback project the effects are made from.
#pragma once
#include <cstdint>

#include "engine/lockedlist.h"
#include "platform/input.h"

enum : uint8_t {
    INDEV_MOUSE = 1,
    INDEV_KEYBOARD = 2,
    INDEV_JOYSTICK = 4,
    INDEV_PAD = 8,
    INDEV_NONE = 16,
};
enum : int { MAXINPUTDEVICES = 16 };

// Sections of the state data: key bits, button bits, direction bits, then eight 16-bit axis values
// (x, y, two unused, mouse x, y and wheel deltas, one unused).
enum : uint32_t {
    INSECT_KEYS = 0,
    INSECT_BUTTONS = 32,
    INSECT_DIRECTIONS = 37,
    INSECT_AXES = 39,
    INSTATEDATA = 55,
};
enum : uint16_t {
    INDIR_XPLUS = 1, INDIR_XMINUS = 2, INDIR_YPLUS = 4, INDIR_YMINUS = 8, INDIR_WHEELPLUS = 16, INDIR_WHEELMINUS = 32,
};
enum : int { INAXIS_X = 0, INAXIS_Y = 1, INAXIS_MOUSEX = 4, INAXIS_MOUSEY = 5, INAXIS_WHEEL = 6 };
// Key codes the layer itself looks at.
enum : uint8_t { DIK_LSHIFT = 0x2A, DIK_RSHIFT = 0x36, DIK_CAPITAL = 0x3A };

struct InputDevice {
    uint32_t acquired;
    PlatInputDevice* device;
    PlatInputCaps caps;
    uint8_t type;
    uint8_t subtype;
    uint8_t state[INSTATEDATA];
    uint8_t previous[32];
    int32_t lastactive;
    char name[260];
    LockedList effects;  // force-feedback effect sets made for this device
};

struct InputState {
    uint32_t type;
    uint8_t data[INSTATEDATA];
    uint8_t previous[32];
};

struct InputInfo {
    uint32_t type;
    uint32_t keys;
    uint32_t buttons;
    uint32_t axes;
};

extern InputDevice inputdevices[MAXINPUTDEVICES];
extern int32_t inputdevicecount;
extern int32_t inputlasterror;
extern void* ffproject;

// Section accessors of a state record's data.
int16_t INPUT_axis(const InputState& state, int axis);
uint16_t INPUT_directions(const InputState& state);
bool INPUT_keydown(const InputState& state, uint32_t code);

int INPUT_init();
void INPUT_shutdown();
void INPUT_pollall();
void INPUT_devicestate(int32_t n, InputState* state);
void INPUT_readstate(int32_t n, InputState* state);
uint32_t INPUT_nextbutton(int32_t device, uint32_t start, bool edge);
bool INPUT_anykey(int32_t device, const InputState* state);
uint8_t INPUT_devicetype(int32_t n);
void INPUT_devicename(int32_t n, char* buffer, uint32_t length);
void INPUT_deviceinfo(int32_t n, InputInfo* info);
int32_t INPUT_findtype(uint8_t type, int32_t after);
int INPUT_shiftstate(int32_t device);
uint32_t INPUT_hasforce(int32_t n);
bool INPUT_usable(int32_t n);

// The force-feedback project (see the reader for its layout).
enum : uint32_t { HOLDINGTABLESIZE = 1404, FFPROJECTENTRY = 98 };
enum : uint32_t {
    FFTYPE_CONSTANT = 1, FFTYPE_SINE = 2, FFTYPE_SQUARE = 3, FFTYPE_TRIANGLE = 4,
    FFTYPE_SPRING = 5, FFTYPE_DAMPER = 6, FFTYPE_INERTIA = 7,
};
struct FFEffectDesc {
    uint32_t type;      // FFTYPE_*
    uint32_t duration;  // ms; 0 runs until stopped
    uint32_t gain;      // 0..10000
    uint32_t period;    // ms, periodic types
    int32_t magnitude;  // -10000..10000
};
struct FFEffectSet {
    char name[16];
    uint32_t count;
    const FFEffectDesc* effects;
};
void* IFLoadProjectPointer(const void* data, uint32_t size);
void IFReleaseProject(void* project);
// The named set of a project, or null.
const FFEffectSet* IFFindSet(void* project, const char* name);
