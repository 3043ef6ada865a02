/*
 * Finds mice, keyboards and joysticks, polls them into per-device state buffers and answers
 * questions about them. INPUT_init opens the platform layer, enumerates the devices and loads the
 * force-feedback project; INPUT_shutdown undoes this. INPUT_pollall refreshes the buffers, and the
 * state queries work from copies of them, so they see nothing new until the next poll. Valid
 * indexes run from 0 to inputdevicecount - 1. A device lost after enumeration stays in the table,
 * and polling tries to acquire it again.
 */
#include "engine/inputdevices.h"

#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/forcefeedback.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

InputDevice inputdevices[MAXINPUTDEVICES];
int32_t inputdevicecount;
int32_t inputlasterror;
void* ffproject;
static InputDevice templatedevice;
static bool inputopen;
static void* ffbuffer;

// Records success as well as failure, so inputlasterror describes the latest call checked here;
// polldevice depends on this to tell a lost device from an earlier error.
static bool failed(int32_t result) {
    inputlasterror = result;
    return result < 0;
}

int16_t INPUT_axis(const InputState& state, int axis) {
    int16_t value;
    // Copied bytewise because the state is a byte array in which the value need not be aligned.
    std::memcpy(&value, state.data + INSECT_AXES + axis * 2, 2);
    return value;
}

uint16_t INPUT_directions(const InputState& state) {
    uint16_t bits;
    std::memcpy(&bits, state.data + INSECT_DIRECTIONS, 2);
    return bits;
}

bool INPUT_keydown(const InputState& state, uint32_t code) {
    // One bit per key: code 42 is bit 2 of byte 5.
    return code < 256 && (state.data[INSECT_KEYS + code / 8] >> (code % 8) & 1);
}

static void setaxis(uint8_t* data, int axis, int32_t value) {
    // Clamped because a plain cast would wrap: 40000 would come out as -25536.
    int16_t v = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    std::memcpy(data + INSECT_AXES + axis * 2, &v, 2);
}

static void setdirections(uint8_t* data, uint16_t bits) { std::memcpy(data + INSECT_DIRECTIONS, &bits, 2); }

static uint16_t signbits(int32_t value, uint16_t plus, uint16_t minus) {
    return value > 0 ? plus : value < 0 ? minus : 0;
}

// Sets a configured device up for the record at inputdevicecount; false to stop the enumeration.
static bool enumeratedevice(const PlatInputDeviceInfo& info, void*) {
    if (inputdevicecount >= MAXINPUTDEVICES) return false;
    if (info.type != PLAT_DEVTYPE_MOUSE && info.type != PLAT_DEVTYPE_KEYBOARD && info.type != PLAT_DEVTYPE_JOYSTICK)
        return true;
    PlatInputDevice* device = nullptr;
    if (failed(PLAT_increate(info.id, &device))) return true;
    // A device whose format or cooperative level cannot be set is skipped; a failed property call
    // (below) or capability read ends the enumeration.
    uint32_t format = info.type == PLAT_DEVTYPE_MOUSE      ? PLAT_FORMAT_MOUSE
                      : info.type == PLAT_DEVTYPE_KEYBOARD ? PLAT_FORMAT_KEYBOARD
                                                           : PLAT_FORMAT_JOYSTICK;
    uint32_t cooperative =
        (info.type == PLAT_DEVTYPE_KEYBOARD ? PLAT_COOP_NONEXCLUSIVE : PLAT_COOP_EXCLUSIVE) | PLAT_COOP_FOREGROUND;
    if (failed(PLAT_insetformat(device, format)) || failed(PLAT_insetcooperative(device, cooperative))) {
        PLAT_inrelease(device);
        return true;
    }
    bool ok = true;
    switch (info.type) {
    case PLAT_DEVTYPE_MOUSE: ok = !failed(PLAT_insetrelative(device)); break;
    case PLAT_DEVTYPE_KEYBOARD: ok = !failed(PLAT_insetbuffersize(device, 256)); break;
    default:
        for (uint32_t axis : {PLAT_AXIS_X, PLAT_AXIS_Y, PLAT_AXIS_SLIDER0, PLAT_AXIS_SLIDER1}) {
            if (!ok) break;
            ok = !failed(PLAT_insetrange(device, axis, -255, 255)) && !failed(PLAT_insetdeadzone(device, axis, 2000));
        }
        break;
    }
    // The record just past the counted ones is filled in place and becomes valid when
    // inputdevicecount goes up, so a device given up halfway is overwritten by the next.
    InputDevice& record = inputdevices[inputdevicecount];
    if (!ok || failed(PLAT_ingetcaps(device, &record.caps))) {
        PLAT_inrelease(device);
        return false;
    }
    if (info.type == PLAT_DEVTYPE_MOUSE) record.type = INDEV_MOUSE;
    else if (info.type == PLAT_DEVTYPE_KEYBOARD) record.type = INDEV_KEYBOARD;
    else record.type = info.subtype == PLAT_JOYSUB_GAMEPAD || info.subtype == PLAT_JOYSUB_UNKNOWN ? INDEV_PAD : INDEV_JOYSTICK;
    record.subtype = info.subtype;
    std::snprintf(record.name, sizeof record.name, "%s", info.name);
    record.acquired = 0;
    record.device = device;
    bool acquired = !failed(PLAT_inacquire(device));
    // A joystick or pad that cannot be acquired is dropped, while a mouse or keyboard is kept for
    // polldevice to try again.
    if (record.type & (INDEV_JOYSTICK | INDEV_PAD) && !acquired) {
        PLAT_inrelease(device);
        record.device = nullptr;
        return true;
    }
    record.acquired = acquired;
    inputdevicecount++;
    return true;
}

// The force-feedback project, all little-endian:
//   "TVFP", set count (u32), then each set: its name (16 bytes, NUL padded), its effect count (u32)
//   and per effect five 32-bit words: type, duration ms, gain 0..10000, period ms, magnitude.
struct FFProject {
    // The two vectors run in parallel: sets[i].effects points into effects[i], so neither may
    // change once loading is done.
    std::vector<FFEffectSet> sets;
    std::vector<std::vector<FFEffectDesc>> effects;
};

static uint32_t readword(const uint8_t* p) {
    // The top byte is cast because shifting it by 24 as an int could reach the sign bit. The hex
    // bytes 10 27 00 00 give 10000.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void* IFLoadProjectPointer(const void* data, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!data || size < 8 || std::memcmp(bytes, "TVFP", 4) != 0) return nullptr;
    uint32_t count = readword(bytes + 4), at = 8;
    FFProject* project = new FFProject;
    for (uint32_t s = 0; s < count; s++) {
        // Since at does not pass size, this subtraction cannot wrap; 20 bytes is the size of a
        // set's header.
        if (size - at < 20) {
            delete project;
            return nullptr;
        }
        FFEffectSet set{};
        // The sixteenth byte stays zero from the initialiser, so the name is terminated even if
        // the data fills its field.
        std::memcpy(set.name, bytes + at, 15);
        uint32_t effects = readword(bytes + at + 16);
        at += 20;
        // Dividing what is left avoids the overflow that multiplying a huge count by 20 could
        // cause. A project of one set with two effects takes 8 + 20 + 40 = 68 bytes.
        if (effects > (size - at) / 20) {
            delete project;
            return nullptr;
        }
        std::vector<FFEffectDesc> list(effects);
        for (FFEffectDesc& effect : list) {
            effect = {readword(bytes + at), readword(bytes + at + 4), readword(bytes + at + 8),
                      readword(bytes + at + 12), static_cast<int32_t>(readword(bytes + at + 16))};
            at += 20;
        }
        set.count = effects;
        project->sets.push_back(set);
        project->effects.push_back(std::move(list));
    }
    // Linked up after the loop, when neither vector will grow again.
    for (size_t i = 0; i < project->sets.size(); i++) project->sets[i].effects = project->effects[i].data();
    return project;
}

void IFReleaseProject(void* project) { delete static_cast<FFProject*>(project); }

const FFEffectSet* IFFindSet(void* project, const char* name) {
    if (!project) return nullptr;
    // The first of two sets with one name wins. The result points into the project and lasts until
    // IFReleaseProject.
    for (const FFEffectSet& set : static_cast<FFProject*>(project)->sets)
        if (std::strncmp(set.name, name, sizeof set.name) == 0) return &set;
    return nullptr;
}

static void loadproject() {
    ffproject = nullptr;
    bool opened = false;
    uint16_t archive = ARC_findopen("holding.dat");
    if (archive == ARC_NONE) {
        // Opening an archive that is nowhere asks for the disc; without the project the effects just
        // stay silent, so a missing file is not worth the prompt.
        char path[512];
        // The switch goes back to its former value whether or not the file is found.
        bool retry = DEV_setretryswitch(false);
        int found = ARC_locate("holding.dat", path, sizeof path);
        DEV_setretryswitch(retry);
        if (!found) return;
        archive = ARC_open("holding.dat", HOLDINGTABLESIZE);
        if (archive == ARC_NONE) return;
        opened = true;
    }
    // An archive too short to have the entry counts as size 0, and nothing is loaded.
    uint32_t size = FFPROJECTENTRY < ARC_entrycount(archive) ? ARC_entrysize(archive, FFPROJECTENTRY) : 0;
    if (size != 0) {
        ffbuffer = MEM_alloc(0, size);
        if (ffbuffer) ARC_loadinto(archive, FFPROJECTENTRY, ffbuffer);
        // A failed load leaves the buffer as it was allocated: nothing in it to read.
        if (ffbuffer && (ARC_entryflags(archive, FFPROJECTENTRY) & ARCF_LOADED))
            ffproject = IFLoadProjectPointer(ffbuffer, size);
    }
    // An archive that stays open must forget the buffer: it is ours and goes at INPUT_shutdown.
    if (opened)
        ARC_close(archive);
    else if (size != 0)
        ARC_releaseentry(archive, FFPROJECTENTRY);
}

int INPUT_init() {
    INPUT_shutdown();  // a second start lets go of the devices of the first
    inputdevicecount = 0;
    std::memset(&templatedevice, 0, sizeof templatedevice);
    for (InputDevice& device : inputdevices) {
        // The copy overwrites the whole record, so the list is set up after it.
        device = templatedevice;
        initlist(&device.effects);
    }
    const char* script = launchoptions.input.empty() ? nullptr : launchoptions.input.c_str();
    if (!PLAT_inopen(script)) return 0;
    inputopen = true;
    PLAT_inenumerate(enumeratedevice, nullptr);
    loadproject();
    // Success means that the platform layer opened; there may still be no devices and no project.
    return 1;
}

void INPUT_shutdown() {
    // Lets a repeated shutdown, or the one INPUT_init begins with, do nothing when input is not
    // open.
    if (!inputopen) return;
    // Effect sets hold the device's handle: they go before the device does.
    for (int32_t i = 0; i < inputdevicecount; i++) FF_releasedevice(i);
    for (int32_t i = 0; i < inputdevicecount; i++) {
        InputDevice& device = inputdevices[i];
        if (!device.device) continue;
        PLAT_inunacquire(device.device);
        PLAT_inrelease(device.device);
        device.device = nullptr;
        device.acquired = 0;
    }
    inputdevicecount = 0;
    PLAT_inclose();
    inputopen = false;
    IFReleaseProject(ffproject);
    ffproject = nullptr;
    if (ffbuffer) MEM_free(0, ffbuffer);
    ffbuffer = nullptr;
}

static void pollmouse(InputDevice& device, uint8_t* data) {
    PlatMouseState mouse;
    if (failed(PLAT_instate(device.device, &mouse, sizeof mouse))) return;
    // Mouse buttons use the fifth byte, after the four that hold a joystick's 32 buttons.
    data[INSECT_BUTTONS + 4] = 0;
    for (int i = 0; i < 4; i++)
        if (mouse.buttons[i] & 0x80) data[INSECT_BUTTONS + 4] |= static_cast<uint8_t>(1 << i);
    // Seconds since the mouse was last active, held to 1..60, divide the motion, so one at rest
    // ignores small jitters. After 300 idle frames the divisor is 5: a move of 4 becomes 0 and
    // sets no direction bit, and a move of 12 becomes 2. The lower bound also covers a frame count
    // reset to below lastactive.
    int32_t idle = std::clamp((clockframes - device.lastactive) / 60, 1, 60);
    int32_t x = mouse.x / idle, y = mouse.y / idle, z = mouse.z / idle;
    setaxis(data, INAXIS_MOUSEX, x);
    setaxis(data, INAXIS_MOUSEY, y);
    setaxis(data, INAXIS_WHEEL, z);
    setdirections(data, signbits(x, INDIR_XPLUS, INDIR_XMINUS) | signbits(y, INDIR_YPLUS, INDIR_YMINUS) |
                            signbits(z, INDIR_WHEELPLUS, INDIR_WHEELMINUS));
}

static void pollkeyboard(InputDevice& device, uint8_t* data) {
    uint8_t keys[PLAT_KEYSTATESIZE];
    if (failed(PLAT_instate(device.device, keys, sizeof keys))) return;
    // The old keys are saved before being rebuilt: a key down now but up in previous is a fresh
    // press to INPUT_nextbutton. A failed read returns above and leaves both sets as they were.
    std::memcpy(device.previous, data + INSECT_KEYS, 32);
    std::memset(data + INSECT_KEYS, 0, 32);
    for (uint32_t n = 0; n < 256; n++) {
        const uint8_t bit = static_cast<uint8_t>(1 << (n % 8));
        if (keys[n] & 0x80) data[INSECT_KEYS + n / 8] |= bit;
        // Let go and pressed again since the last poll: a press, though both polls find it down.
        if (keys[n] & PLAT_KEY_PRESSEDAGAIN) device.previous[n / 8] &= static_cast<uint8_t>(~bit);
    }
}

static void polljoystick(InputDevice& device, uint8_t* data) {
    PlatJoyState joy;
    if (failed(PLAT_instate(device.device, &joy, sizeof joy))) return;
    std::memset(data + INSECT_BUTTONS, 0, 4);
    for (int i = 0; i < 32; i++)
        if (joy.buttons[i] & 0x80) data[INSECT_BUTTONS + i / 8] |= static_cast<uint8_t>(1 << (i % 8));
    int32_t x = joy.x, y = joy.y;
    // When both main axes rest at 0 the sliders stand in with their signs reversed: sliders of 100
    // and -50 give x = -100 and y = 50.
    if (x == 0 && y == 0 && (joy.sliders[0] != 0 || joy.sliders[1] != 0)) {
        x = -joy.sliders[0];
        y = -joy.sliders[1];
    }
    setaxis(data, INAXIS_X, x);
    setaxis(data, INAXIS_Y, y);
    setdirections(data, signbits(x, INDIR_XPLUS, INDIR_XMINUS) | signbits(y, INDIR_YPLUS, INDIR_YMINUS));
}

static bool anyset(const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (bytes[i]) return true;
    return false;
}

static void polldevice(InputDevice& device) {
    if (!device.device) return;
    uint8_t* data = device.state;
    // A read that finds the device lost leaves it unacquired for the acquisition below.
    if (device.acquired) {
        switch (device.type) {
        case INDEV_MOUSE: pollmouse(device, data); break;
        case INDEV_KEYBOARD: pollkeyboard(device, data); break;
        default: polljoystick(device, data); break;
        }
        // The poll's PLAT_instate call has just set inputlasterror, so the value speaks of this
        // device.
        if (inputlasterror == PLAT_IN_INPUTLOST || inputlasterror == PLAT_IN_NOTACQUIRED) device.acquired = 0;
    }
    if (!device.acquired) {
        // Cleared so that held keys and buttons do not stay down while the device is away. Even if
        // it is acquired again at once, it reads as idle until the next poll.
        std::memset(data, 0, sizeof device.state);
        device.acquired = !failed(PLAT_inacquire(device.device));
        return;
    }
    bool active = device.type == INDEV_KEYBOARD ? anyset(data + INSECT_KEYS, 32)
                                                 : anyset(data + INSECT_BUTTONS, 5) || anyset(data + INSECT_DIRECTIONS, 2);
    // pollmouse divides by the time since this mark. Motion that it scaled down to 0 leaves no
    // direction bit and does not renew the mark.
    if (active) device.lastactive = clockframes;
}

void INPUT_pollall() {
    for (int32_t i = 0; i < inputdevicecount; i++) polldevice(inputdevices[i]);
}

bool INPUT_usable(int32_t n) {
    if (n < 0 || n >= inputdevicecount) return false;
    const InputDevice& device = inputdevices[n];
    return device.acquired && (device.type == INDEV_MOUSE || device.type == INDEV_KEYBOARD ||
                               device.type == INDEV_JOYSTICK || device.type == INDEV_PAD);
}

void INPUT_devicestate(int32_t n, InputState* state) {
    // Clearing first leaves zeros in the parts this device type does not fill, and in all the data
    // of an unusable device.
    std::memset(state, 0, sizeof *state);
    if (!INPUT_usable(n)) {
        state->type = INDEV_NONE;
        return;
    }
    const InputDevice& device = inputdevices[n];
    state->type = device.type;
    if (device.type == INDEV_KEYBOARD) {
        std::memcpy(state->data + INSECT_KEYS, device.state + INSECT_KEYS, 32);
        std::memcpy(state->previous, device.previous, 32);
    } else {
        std::memcpy(state->data + INSECT_BUTTONS, device.state + INSECT_BUTTONS, INSTATEDATA - INSECT_BUTTONS);
    }
}

void INPUT_readstate(int32_t n, InputState* state) { INPUT_devicestate(n, state); }

uint32_t INPUT_nextbutton(int32_t device, uint32_t start, bool edge) {
    InputState state;
    INPUT_devicestate(device, &state);
    // With edge, start itself is skipped, so passing the last result continues the search; without
    // it, start is tested too. The 0 returned at the end means that no key was found.
    for (uint32_t code = edge ? start + 1 : start; code < 256; code++) {
        if (!INPUT_keydown(state, code)) continue;
        if (edge && (state.previous[code / 8] >> (code % 8) & 1)) continue;
        return code;
    }
    return 0;
}

bool INPUT_anykey(int32_t device, const InputState* state) {
    InputState read;
    if (!state) {
        INPUT_devicestate(device, &read);
        state = &read;
    }
    return anyset(state->data + INSECT_KEYS, 32);
}

uint8_t INPUT_devicetype(int32_t n) { return n >= 0 && n < inputdevicecount ? inputdevices[n].type : 0; }

void INPUT_devicename(int32_t n, char* buffer, uint32_t length) {
    if (!buffer || length == 0) return;
    const char* name = n >= 0 && n < inputdevicecount ? inputdevices[n].name : "NO DEVICE";
    std::snprintf(buffer, length, "%s", name);
}

void INPUT_deviceinfo(int32_t n, InputInfo* info) {
    // An index out of range reads the zeroed template, so its capability counts come out as 0.
    const InputDevice& device = n >= 0 && n < inputdevicecount ? inputdevices[n] : templatedevice;
    info->type = device.type;
    info->keys = device.type == INDEV_KEYBOARD ? device.caps.buttons : 0;
    info->buttons = device.type != INDEV_KEYBOARD ? device.caps.buttons : 0;
    info->axes = device.caps.axes;
}

int32_t INPUT_findtype(uint8_t type, int32_t after) {
    // Passing -1 begins the search, and passing the last result continues it.
    for (int32_t i = std::max(after + 1, 0); i < inputdevicecount; i++)
        if (inputdevices[i].type == type) return i;
    return -1;
}

int INPUT_shiftstate(int32_t device) {
    InputState state;
    INPUT_devicestate(device, &state);
    bool shifted = INPUT_keydown(state, DIK_LSHIFT) || INPUT_keydown(state, DIK_RSHIFT);
    // Caps Lock counts while it is held down and reverses Shift, so the two together give 0.
    if (INPUT_keydown(state, DIK_CAPITAL)) shifted = !shifted;
    return shifted ? 1 : 0;
}

uint32_t INPUT_hasforce(int32_t n) {
    // The result is the flag bit itself, so test it for nonzero and not for 1.
    return n >= 0 && n < inputdevicecount ? inputdevices[n].caps.flags & PLAT_CAPS_FORCEFEEDBACK : 0;
}
