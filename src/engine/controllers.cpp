/*
 * Turns the state of keyboards, mice, pads and joysticks into 32-bit button words, frame by frame.
 * initcontrollers fills the controllers table and has to run first, since the latch loops cover
 * only assigned records. After that a latch call polls the devices, reads each record through
 * rawread, and stores the word in latched: filtered for fresh presses, filtered with auto-repeat,
 * or unfiltered. The getters answer from the latched words or read raw again for what is held.
 * controllermask, the frame counter and each record's previous, latchframe and repeat fields link
 * one frame's latch to the next.
 */
#include "engine/controllers.h"

#include "engine/frameclock.h"
#include "engine/inputdevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

PointerServices pointerservices;
ControllerRec controllers[MAXCONTROLLERS];
int32_t controllercount;
uint32_t controllermask;
// initcontrollers puts this back to 16, so another delay has to be set after it.
uint32_t repeatdelay = 16;
int32_t keyboarddevice = -1;
static bool initialised;

// Key codes of the default maps.
enum : uint32_t {
    // The codes double as bit numbers in the key section of the device state, so map entries use
    // them unchanged.
    K_ESCAPE = 1, K_BACKSPACE = 14, K_TAB = 15, K_E = 18, K_R = 19, K_T = 20, K_Y = 21, K_U = 22, K_I = 23,
    K_O = 24, K_P = 25, K_RETURN = 28, K_LCTRL = 29, K_A = 30, K_S = 31, K_D = 32, K_F = 33, K_G = 34, K_J = 36,
    K_K = 37, K_L = 38, K_LSHIFT = 42, K_RSHIFT = 54, K_W = 17, K_SPACE = 57, K_F1 = 59, K_NUM8 = 72, K_NUM4 = 75,
    K_NUM6 = 77, K_NUM2 = 80, K_NUMENTER = 156, K_RCTRL = 157, K_UP = 200, K_PGUP = 201, K_LEFT = 203,
    K_RIGHT = 205, K_DOWN = 208, K_PGDN = 209, K_DELETE = 211,
};

// One input bit and the word bits it sets; the section is left out because buildmap gives all its
// sources the same one.
struct Source {
    uint32_t bit;
    uint32_t buttons;
};

// Byte offsets of the map sections within the device state data, and their sizes.
static const uint32_t sectionoffset[3] = {INSECT_KEYS, INSECT_BUTTONS, INSECT_DIRECTIONS};
// Each size is the distance to the next section's start, so this holds only while the sections lie
// in the order keys, buttons, directions, axes.
static const uint32_t sectionsize[3] = {INSECT_BUTTONS - INSECT_KEYS, INSECT_DIRECTIONS - INSECT_BUTTONS,
                                        INSECT_AXES - INSECT_DIRECTIONS};

// Filling with zero bytes would not do: section 0 is MAPSECT_KEYS, so an empty entry needs
// MAPSECT_UNUSED.
static void clearmap(ButtonMap* map) {
    for (MapEntry& entry : map->entries) entry = {MAPSECT_UNUSED, 0, 0};
}

// Fills a map from direction and button sources of one section.
static void buildmap(ButtonMap* map, int32_t section, std::initializer_list<Source> directions,
                     std::initializer_list<Source> buttons) {
    clearmap(map);
    // Directions fill entries from 0 and buttons from 8, so callers may pass at most 8 directions
    // and 16 buttons. swapmapentry relies on this split.
    int i = 0;
    for (const Source& source : directions) map->entries[i++] = {section, source.bit, source.buttons};
    i = 8;
    for (const Source& source : buttons) map->entries[i++] = {section, source.bit, source.buttons};
}

// With second set, only set 0 gets keys, laid out on the letters; the other sets are cleared, so
// nothing in them reads as mapped. Several keys may set the same button, as the arrows and the
// number pad do.
static void keyboardmap(ButtonMap* map, uint32_t set, bool second) {
    if (second) {
        if (set == 0)
            buildmap(map, MAPSECT_KEYS, {{K_A, BTN_LEFT}, {K_D, BTN_RIGHT}, {K_W, BTN_UP}, {K_S, BTN_DOWN}},
                     {{K_J, BTN_ACTION1}, {K_K, BTN_ACTION2}, {K_L, BTN_ACTION3}, {K_I, BTN_ACTION4},
                      {K_U, BTN_ACTION5}, {K_O, BTN_ACTION6}, {K_Y, BTN_ACTION7}, {K_P, BTN_ACTION8},
                      {K_SPACE, BTN_SYSTEMB}, {K_RETURN, BTN_SYSTEMA}});
        else
            clearmap(map);
        return;
    }
    switch (set) {
    case 0:
        buildmap(map, MAPSECT_KEYS,
                 {{K_NUM4, BTN_LEFT}, {K_NUM6, BTN_RIGHT}, {K_NUM8, BTN_UP}, {K_NUM2, BTN_DOWN}, {K_LEFT, BTN_LEFT},
                  {K_RIGHT, BTN_RIGHT}, {K_UP, BTN_UP}, {K_DOWN, BTN_DOWN}},
                 {{K_S, BTN_ACTION1}, {K_D, BTN_ACTION2}, {K_F, BTN_ACTION3}, {K_E, BTN_ACTION4}, {K_W, BTN_ACTION5},
                  {K_R, BTN_ACTION6}, {K_A, BTN_ACTION7}, {K_G, BTN_ACTION8}, {K_ESCAPE, BTN_SYSTEMB},
                  {K_T, BTN_SYSTEMA}, {K_RETURN, BTN_ACTION2}, {K_SPACE, BTN_SYSTEMB}});
        break;
    case 1:
        buildmap(map, MAPSECT_KEYS,
                 {{K_LEFT, BTN_LEFT}, {K_RIGHT, BTN_RIGHT}, {K_UP, BTN_UP}, {K_DOWN, BTN_DOWN}, {K_NUM4, BTN_LEFT},
                  {K_NUM6, BTN_RIGHT}, {K_NUM8, BTN_UP}, {K_NUM2, BTN_DOWN}},
                 {{K_RETURN, BTN_ACTION2}, {K_TAB, BTN_ACTION3}, {K_ESCAPE, BTN_ACTION4}, {K_F1, BTN_ACTION1},
                  {K_RSHIFT, BTN_ACTION6}, {K_LSHIFT, BTN_ACTION5}, {K_RCTRL, BTN_ACTION8}, {K_LCTRL, BTN_ACTION7},
                  {K_SPACE, BTN_SYSTEMB}, {K_NUMENTER, BTN_ACTION2}, {K_BACKSPACE, BTN_SYSTEMA},
                  {K_PGUP, BTN_PAGEUP}, {K_PGDN, BTN_PAGEDOWN}});
        break;
    default:
        // No letter, digit or space key is bound here, so typing text does not also press buttons.
        buildmap(map, MAPSECT_KEYS, {{K_LEFT, BTN_LEFT}, {K_RIGHT, BTN_RIGHT}, {K_UP, BTN_UP}, {K_DOWN, BTN_DOWN}},
                 {{K_RETURN, BTN_ACTION2}, {K_TAB, BTN_ACTION3}, {K_ESCAPE, BTN_ACTION4}, {K_F1, BTN_ACTION1},
                  {K_RCTRL, BTN_ACTION8}, {K_LCTRL, BTN_ACTION7}, {K_NUMENTER, BTN_ACTION2}});
        break;
    }
}

// Pad button numbers of the word bits action 1-8, system A, system B.
static const uint32_t padbits[10] = {BTN_ACTION1, BTN_ACTION2, BTN_ACTION3, BTN_ACTION4, BTN_ACTION5,
                                     BTN_ACTION6, BTN_ACTION7, BTN_ACTION8, BTN_SYSTEMA, BTN_SYSTEMB};
static const uint32_t genericbuttons[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The index is the position in padbits and the value the device's button number: entry 0 puts
// action 1 on button 3.
static const uint32_t sidewinderbuttons[10] = {3, 0, 1, 4, 6, 7, 5, 2, 9, 8};

static void padmap(ButtonMap* map, uint8_t subtype) {
    const uint32_t* order = subtype == CTRLSUB_SIDEWINDER ? sidewinderbuttons : genericbuttons;
    clearmap(map);
    // Direction bits: 0 x plus (right), 1 x minus (left), 2 y plus (down), 3 y minus (up).
    const Source directions[4] = {{1, BTN_LEFT}, {0, BTN_RIGHT}, {3, BTN_UP}, {2, BTN_DOWN}};
    for (int i = 0; i < 4; i++) map->entries[i] = {MAPSECT_DIRECTIONS, directions[i].bit, directions[i].buttons};
    // Buttons start at entry 8, leaving 4-7 unused, because swapmapentry searches for buttons from
    // 8 on.
    for (int i = 0; i < 10; i++) map->entries[8 + i] = {MAPSECT_BUTTONS, order[i], padbits[i]};
}

// The interactive replay's keys: play, slow or pause, fast forward, rewind, zoom, the cursor, help, exit.
enum : uint32_t { K_H = 35, K_Z = 44, K_X = 45, K_C = 46 };

// Only the caller's map is filled; it takes effect once it is in a controller's current set, for
// instance through setcontrollermap.
void replaymap(ButtonMap* map, bool keyboard) {
    if (!map) return;
    if (keyboard) {
        buildmap(map, MAPSECT_KEYS,
                 {{K_LEFT, BTN_LEFT}, {K_RIGHT, BTN_RIGHT}, {K_UP, BTN_UP}, {K_DOWN, BTN_DOWN}, {K_NUM4, BTN_LEFT},
                  {K_NUM6, BTN_RIGHT}, {K_NUM8, BTN_UP}, {K_NUM2, BTN_DOWN}},
                 {{K_P, BTN_ACTION2}, {K_S, BTN_ACTION4}, {K_F, BTN_ACTION3}, {K_R, BTN_ACTION1}, {K_Z, BTN_ACTION7},
                  {K_X, BTN_ACTION8}, {K_C, BTN_ACTION6}, {K_H, BTN_ACTION5}, {K_ESCAPE, BTN_SYSTEMB}});
        return;
    }
    clearmap(map);
    const Source directions[4] = {{1, BTN_LEFT}, {0, BTN_RIGHT}, {3, BTN_UP}, {2, BTN_DOWN}};
    for (int i = 0; i < 4; i++) map->entries[i] = {MAPSECT_DIRECTIONS, directions[i].bit, directions[i].buttons};
    // Buttons 1-8 and 10 as the help overlay names them.
    const Source buttons[9] = {{0, BTN_ACTION2}, {1, BTN_ACTION4}, {2, BTN_ACTION1}, {3, BTN_ACTION3}, {4, BTN_ACTION7},
                               {5, BTN_ACTION8}, {6, BTN_ACTION6}, {7, BTN_ACTION5}, {9, BTN_SYSTEMB}};
    for (int i = 0; i < 9; i++) map->entries[8 + i] = {MAPSECT_BUTTONS, buttons[i].bit, buttons[i].buttons};
}

static bool validcontroller(int32_t n) { return n >= 0 && n < MAXCONTROLLERS; }

// Opposite directions can meet when the words of several controllers are ORed: one holding up and
// another down gives up alone.
static uint32_t resolve(uint32_t word) {
    if (word & BTN_UP) word &= ~BTN_DOWN;
    if (word & BTN_LEFT) word &= ~BTN_RIGHT;
    return word;
}

static bool sourcedown(const InputState& state, const MapEntry& entry) {
    // Unused entries have section -1, which must not reach the table lookups below.
    if (entry.section < MAPSECT_KEYS || entry.section > MAPSECT_DIRECTIONS) return false;
    uint32_t byte = entry.bit / 8;
    // Maps come from the settings file: a bit outside its section reads as released.
    if (byte >= sectionsize[entry.section]) return false;
    // Key code 200 is byte 25, bit 0; key code 29 is byte 3, bit 5.
    return state.data[sectionoffset[entry.section] + byte] >> (entry.bit & 7) & 1;
}

// The buttons down now; pressed (when given) gets those of keyboard keys that went down since the
// last poll, also of a key both polls found down that was let go and pressed again in between.
static uint32_t rawread(int32_t n, uint32_t* pressed = nullptr) {
    ControllerRec& rec = controllers[n];
    if (rec.flags & CTRLF_REMOTE) return 0;
    if (!(rec.flags & CTRLF_MAPPED)) {
        // The mouse has no map: its word comes from the pointer layer, or is 0 when no routine is
        // set.
        if (rec.type == CTRL_MOUSE) return pointerservices.buttons ? pointerservices.buttons() & BTN_RAWBITS : 0;
        // Other unmapped types have no source to read, so the last latched word stands in.
        return rec.latched & BTN_RAWBITS;
    }
    InputState state;
    INPUT_devicestate(rec.device, &state);
    if (state.type == INDEV_NONE) return 0;
    uint32_t result = 0;
    // An out-of-range set falls back to set 0 instead of indexing past maps.
    const ButtonMap& map = rec.maps[rec.mapset < MAPSETS ? rec.mapset : 0];
    for (const MapEntry& entry : map.entries) {
        if (!sourcedown(state, entry)) continue;
        result |= entry.buttons;
        // A key is newly pressed when its bit is clear in state.previous. That array is indexed
        // without a section offset, so only key entries may be tested against it.
        if (pressed && state.type == INDEV_KEYBOARD && entry.section == MAPSECT_KEYS &&
            !(state.previous[entry.bit / 8] >> (entry.bit & 7) & 1))
            *pressed |= entry.buttons;
    }
    // BTN_ANYKEY is reported only when no mapped key is down, so a bound key such as return never
    // comes with it.
    if (rec.type == CTRL_KEYBOARD && rec.mapset == 2 && result == 0 && INPUT_anykey(rec.device, &state))
        result = BTN_ANYKEY;
    // Maps can carry arbitrary button bits; those outside BTN_RAWBITS are dropped here.
    return result & BTN_RAWBITS;
}

// Masked buttons count only in the frame they go down.
static uint32_t edgeread(int32_t n) {
    ControllerRec& rec = controllers[n];
    uint32_t pressed = 0;
    uint32_t raw = rawread(n, &pressed);
    // A bit is removed only if it is masked, was down at the last filtered latch and was not
    // pressed anew. With action 1 masked and held for two frames, the first reports it and the
    // second drops it; unmasked buttons pass in both.
    uint32_t result = raw & ~(rec.previous & controllermask & ~pressed);
    // The raw word is kept, not the result: with the filtered one, a held masked button would
    // count again every second frame.
    if (rec.latchframe < clockframes) rec.previous = raw;
    return result;
}

// One held button of a repeat pair: reports when just pressed and then once every delay frames.
static bool repeatstep(uint16_t* counter, int32_t elapsed) {
    // The first frame of a press reports at once and starts the count. Afterwards the counter
    // stays below repeatdelay, so it does not run into the REPEAT_RELEASED marker while the delay
    // is no larger than that.
    if (*counter == REPEAT_RELEASED) {
        *counter = 0;
        return true;
    }
    uint32_t total = *counter + static_cast<uint32_t>(std::max(elapsed, 0));
    bool report = total >= repeatdelay;
    if (report) {
        // The remainder is carried over to keep the rate steady: with delay 16, a counter of 14
        // and 3 elapsed frames make 17, which reports and leaves 1. A total of 50 would leave 34,
        // so it restarts at 0.
        total -= repeatdelay;
        if (total >= repeatdelay) total = 0;  // a long gap reports once, not in a burst
    }
    *counter = static_cast<uint16_t>(total);
    return report;
}

// Thins the edge-filtered word so that held pair buttons show up only on repeat frames; bits
// outside the four pairs pass unchanged. The pair order must match the counters in rec.repeat.
static uint32_t repeatread(int32_t n, int32_t elapsed) {
    static const uint32_t pairs[4][2] = {
        {BTN_LEFT, BTN_RIGHT}, {BTN_UP, BTN_DOWN}, {BTN_ACTION5, BTN_ACTION6}, {BTN_ACTION7, BTN_ACTION8}};
    ControllerRec& rec = controllers[n];
    // Masked buttons do not auto-repeat: edgeread drops them from the second held frame on, which
    // puts their counter back to released.
    uint32_t word = edgeread(n);
    for (int i = 0; i < 4; i++) {
        uint16_t* first = &rec.repeat[2 * i];
        uint16_t* second = &rec.repeat[2 * i + 1];
        // The first of a pair wins when both are down. The other is marked released, so it reports
        // at once when the first is let go.
        if (word & pairs[i][0]) {
            *second = REPEAT_RELEASED;
            if (!repeatstep(first, elapsed)) word &= ~pairs[i][0];
            word &= ~pairs[i][1];
        } else {
            *first = REPEAT_RELEASED;
            if (word & pairs[i][1]) {
                if (!repeatstep(second, elapsed)) word &= ~pairs[i][1];
            } else {
                *second = REPEAT_RELEASED;
            }
        }
    }
    return word;
}

static void pollonce() {
    // Record 0 stands for the whole table: both latch loops bring it up to the current frame, so a
    // second latch call in that frame does not poll the devices again.
    if (controllers[0].latchframe >= clockframes) return;
    INPUT_pollall();
    if (pointerservices.update) pointerservices.update();
}

// Latches every controller not yet latched this frame through read (given the frames since its last
// latch); one already latched this frame reads no buttons.
static void latchnew(uint32_t (*read)(int32_t n, int32_t elapsed)) {
    pollonce();
    for (int32_t n = 0; n < controllercount; n++) {
        ControllerRec& rec = controllers[n];
        if (rec.latchframe < clockframes) {
            rec.latched = read(n, clockframes - rec.latchframe);
            // This has to follow the read, because edgeread stores previous only while latchframe
            // is still behind the clock.
            rec.latchframe = clockframes;
        } else {
            // With the word cleared, a loop that comes round twice within a frame does not act on
            // the same press again.
            rec.latched = 0;
        }
    }
}

void updatecontrollers() {
    latchnew([](int32_t n, int32_t) { return edgeread(n); });
}

void readcontrollers() { latchnew(repeatread); }

// Unlike latchnew, this replaces the word even when the frame was already latched. It leaves
// previous alone, so a masked button that goes down here and stays down still counts as new at the
// next filtered latch.
void latchcontrollers() {
    pollonce();
    for (int32_t n = 0; n < controllercount; n++) {
        controllers[n].latched = rawread(n);
        controllers[n].latchframe = clockframes;
    }
}

// The position in the table is the controller type: INDEV_KEYBOARD at index 4 gives CTRL_KEYBOARD.
// The first match wins, so a joystick gives 1.
static uint8_t typefordevice(uint8_t devicetype) {
    static const uint8_t table[6] = {INDEV_PAD, INDEV_JOYSTICK, INDEV_JOYSTICK, INDEV_JOYSTICK, INDEV_KEYBOARD,
                                     INDEV_MOUSE};
    for (uint8_t i = 0; i < 6; i++)
        if (table[i] == devicetype) return i;
    return CTRL_OTHER;
}

static bool sameignoringcase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    // Equal only when both strings ended together, so a mere prefix does not match.
    return *a == *b;
}

// Appends one record at controllercount; the caller must make sure there is room for it.
static void assign(int32_t device) {
    ControllerRec& rec = controllers[controllercount];
    char name[260];
    INPUT_devicename(device, name, sizeof name);
    rec.device = static_cast<uint16_t>(device);
    rec.type = typefordevice(INPUT_devicetype(device));
    rec.flags = CTRLF_ASSIGNED;
    rec.mapset = 1;
    rec.subtype = sameignoringcase(name, "GRAVIS GAMEPAD PRO")              ? CTRLSUB_GRAVIS
                  : sameignoringcase(name, "MICROSOFT SIDEWINDER GAME PAD") ? CTRLSUB_SIDEWINDER
                                                                            : CTRLSUB_GENERIC;
    if (rec.type == CTRL_KEYBOARD) rec.flags |= CTRLF_MAPPED;
    else if (rec.type == CTRL_PAD || rec.type == CTRL_JOYSTICK) rec.flags |= CTRLF_MAPPED | CTRLF_STICKS;
    // setdefaultmap reads the record's device, type and subtype, so those are filled in first.
    if (rec.flags & CTRLF_MAPPED) setdefaultmap(controllercount, 3);
    // One frame behind the clock, so a latch in this same frame takes the new controller in, with
    // one elapsed frame.
    rec.latchframe = clockframes - 1;
    controllercount++;
}

int32_t initcontrollers() {
    // The mask is cleared only the first time; later calls keep the one in force.
    if (!initialised) {
        setcontrollermask(0);
        initialised = true;
    }
    // This also discards any maps installed earlier, so custom maps have to be set again after
    // each call.
    std::memset(controllers, 0, sizeof controllers);
    // A zeroed counter would mean a button already held, and its first press would wait out the
    // delay instead of reporting at once.
    for (ControllerRec& rec : controllers) std::fill(std::begin(rec.repeat), std::end(rec.repeat), REPEAT_RELEASED);
    controllercount = 0;
    repeatdelay = 16;
    INPUT_init();
    keyboarddevice = INPUT_findtype(INDEV_KEYBOARD, -1);
    // The order of assignment fixes the indices: a keyboard is controller 0, and a mouse comes
    // next. These two always fit, so only the loops below check for room.
    if (keyboarddevice >= 0) assign(keyboarddevice);
    int32_t mouse = INPUT_findtype(INDEV_MOUSE, -1);
    if (mouse >= 0) assign(mouse);
    for (int32_t d = INPUT_findtype(INDEV_PAD, -1); d >= 0 && controllercount < MAXCONTROLLERS;
         d = INPUT_findtype(INDEV_PAD, d))
        assign(d);
    for (int32_t d = INPUT_findtype(INDEV_JOYSTICK, -1); d >= 0 && controllercount < MAXCONTROLLERS;
         d = INPUT_findtype(INDEV_JOYSTICK, d))
        assign(d);
    return controllercount;
}

uint32_t allcontrollerbuttons() {
    uint32_t word = 0;
    for (int32_t n = 0; n < controllercount; n++) word |= controllers[n].latched;
    return resolve(word);
}

uint32_t getcontrollerbuttons(int32_t n) {
    if (n == -1) return allcontrollerbuttons();
    return validcontroller(n) ? controllers[n].latched : 0;
}

// The raw word shows everything held, while the return value leaves out what the latch filtered,
// such as a masked button held since an earlier frame.
uint32_t getmergedbuttons(uint32_t* raw) {
    if (raw) {
        uint32_t word = 0;
        for (int32_t n = 0; n < controllercount; n++) word |= rawread(n);
        *raw = resolve(word);
    }
    return allcontrollerbuttons();
}

uint32_t getcontrollerpresses(int32_t n, uint32_t* raw) {
    uint32_t word = validcontroller(n) ? rawread(n) : 0;
    if (raw) *raw = word;
    if (!validcontroller(n)) return 0;
    // A masked bit passes only if the last latch reported it. A masked action button held for many
    // frames is still in raw but not in the result; an unmasked direction is in both.
    return word & ~(controllermask & ~controllers[n].latched);
}

uint8_t controllertype(int32_t n) { return validcontroller(n) ? controllers[n].type : uint8_t{CTRL_OTHER}; }
uint8_t controllersubtype(int32_t n) { return validcontroller(n) ? controllers[n].subtype : uint8_t{CTRLSUB_GENERIC}; }
bool controllertype2or5(int32_t n) { return controllertype(n) == 2 || controllertype(n) == CTRL_MOUSE; }
bool iscontrollertype5(int32_t n) { return controllertype(n) == CTRL_MOUSE; }

bool controllerenabled(int32_t n) { return n >= 0 && n < controllercount && INPUT_usable(controllers[n].device); }

bool controllerisremote(int32_t n) {
    // The flag bit is stripped first, so 0x8003 asks about controller 3.
    n &= ~CTRL_ALL;
    return n >= 0 && n < controllercount && (controllers[n].flags & CTRLF_REMOTE);
}

int32_t findcontrollertype4() {
    for (int32_t n = 0; n < controllercount; n++)
        if (controllers[n].type == CTRL_KEYBOARD && !(controllers[n].flags & CTRLF_REMOTE)) return n;
    // 0xFF lies beyond the table, so the index-checked getters treat it as no controller.
    return 0xFF;
}

static void axesof(int32_t n, int32_t* x, int32_t* y) {
    if (controllers[n].type == CTRL_MOUSE) {
        int32_t ax = 0, ay = 0;
        // Without BTN_ANALOG in the latched word the offsets stay 0, which reads as the centre.
        if ((controllers[n].latched & BTN_ANALOG) && pointerservices.analog) pointerservices.analog(&ax, &ay);
        *x = (std::clamp(ax, -255, 255) + 255) * 32 / 510;
        *y = (std::clamp(ay, -255, 255) + 255) * 32 / 510;
        return;
    }
    // Other controllers give full deflection or none. As masked bits are filtered, a masked
    // direction moves the stick only while its press is latched.
    uint32_t word = getcontrollerpresses(n, nullptr);
    *x = word & BTN_RIGHT ? 32 : word & BTN_LEFT ? 0 : 16;
    *y = word & BTN_DOWN ? 32 : word & BTN_UP ? 0 : 16;
}

void getcontrolleraxes(int32_t n, int32_t* x, int32_t* y) {
    int32_t ax = 16, ay = 16;
    // Tested before the range check, since an index carrying this bit lies outside the table; -1
    // has it set too and so also means all controllers.
    if (n & CTRL_ALL) {
        // Offsets from the centre add up, so idle controllers leave the sum centred.
        for (int32_t i = 0; i < controllercount; i++) {
            int32_t cx, cy;
            axesof(i, &cx, &cy);
            ax += cx - 16;
            ay += cy - 16;
        }
        // Two controllers both pushed right add up to 16 + 16 + 16 = 48, which is cut to 32; one
        // left and one right cancel out to 16.
        ax = std::clamp(ax, 0, 32);
        ay = std::clamp(ay, 0, 32);
    } else if (n >= 0 && n < controllercount) {
        axesof(n, &ax, &ay);
    }
    if (x) *x = ax;
    if (y) *y = ay;
}

void setcontrollermask(uint32_t mask) {
    controllermask = mask;
    // As a result, a masked button held across the change counts as a new press once more.
    for (ControllerRec& rec : controllers) rec.previous = 0;
}

void setcontrollermap(int32_t n, const ButtonMap* map, uint32_t set) {
    if (!validcontroller(n) || !map || set >= MAPSETS) return;
    // The map is copied, so the caller's may go away. rawread uses it only for records flagged
    // CTRLF_MAPPED.
    controllers[n].maps[set] = *map;
}

ButtonMap* getcontrollermap(int32_t n, uint32_t set) {
    if (n < 0 || n >= controllercount || set >= MAPSETS || (controllers[n].flags & CTRLF_REMOTE)) return nullptr;
    // This points into the live record: changes through it act on the next read of that set, and
    // initcontrollers wipes what it points to.
    return &controllers[n].maps[set];
}

void setdefaultmap(int32_t n, uint32_t set) {
    if (!validcontroller(n) || set > MAPSETS) return;
    ControllerRec& rec = controllers[n];
    if (rec.type != CTRL_KEYBOARD && rec.type != CTRL_PAD && rec.type != CTRL_JOYSTICK) return;
    InputInfo info;
    INPUT_deviceinfo(rec.device, &info);
    for (uint32_t s = 0; s < MAPSETS; s++) {
        if (set != MAPSETS && s != set) continue;
        ButtonMap* map = &rec.maps[s];
        if (rec.type == CTRL_KEYBOARD) {
            keyboardmap(map, s, n == 1);
            continue;
        }
        padmap(map, rec.subtype);
        // A pad with fewer than ten buttons has system button B on its last one.
        if (info.buttons > 0 && info.buttons < 10) swapmapentry(map, info.buttons - 1, BTN_SYSTEMB);
    }
}

bool swapmapentry(ButtonMap* map, uint32_t bit, uint32_t buttons) {
    if (!map) return false;
    MapEntry* target = nullptr;
    MapEntry* holder = nullptr;
    // The search starts past the eight direction entries, whose bit numbers belong to another
    // section and could match by accident.
    for (int i = 8; i < MAPENTRIES; i++) {
        MapEntry& entry = map->entries[i];
        if (entry.section == MAPSECT_UNUSED) continue;
        // The whole button value must be equal, so an entry that sets further bits as well is not
        // found.
        if (!target && entry.buttons == buttons) target = &entry;
        if (!holder && entry.bit == bit) holder = &entry;
    }
    if (!target) return false;
    // The holder takes the old bit before it is overwritten; this way two buttons do not end up on
    // one source. If both are the same entry, nothing changes.
    if (holder) holder->bit = target->bit;
    target->bit = bit;
    return true;
}

void setcontrollermapset(int32_t n, uint32_t set) {
    if (validcontroller(n) && set < MAPSETS) controllers[n].mapset = set;
}

void setcontrollermode(uint32_t set) {
    if (set >= MAPSETS) return;
    // Controller 0 stands for all in telling whether text entry is being entered or was already
    // active.
    if (set == 2 && controllers[0].mapset != 2) {
        // The mask is changed directly, not through setcontrollermask, so the previous words
        // survive and other masked buttons held across the switch do not count as new.
        controllermask &= ~BTN_ANYKEY;
        nextkeypressed(0);
    }
    for (ControllerRec& rec : controllers) rec.mapset = set;
}

uint32_t nextkeypressed(uint32_t code) { return INPUT_nextbutton(keyboarddevice, code, true); }

uint8_t keytochar(uint32_t code) {
    // The zeros fill the gaps between the keyboard rows so that code - 16 is the index: code 30
    // gives 14, the A.
    static const char letters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";  // codes 16..50
    static const char digits[] = "1234567890";
    static const char shifteddigits[] = "!@#$%^&*()";
    bool shifted = INPUT_shiftstate(keyboarddevice) != 0;
    if (code >= 2 && code <= 11) return static_cast<uint8_t>((shifted ? shifteddigits : digits)[code - 2]);
    // Letters come out in upper case whatever the shift state; a zero in the gap falls through to
    // the switch.
    if (code >= 16 && code <= 50 && letters[code - 16]) return static_cast<uint8_t>(letters[code - 16]);
    switch (code) {
    // These come back as their key codes, not as ASCII: 1, 14 and 211.
    case K_ESCAPE: case K_BACKSPACE: case K_DELETE: return static_cast<uint8_t>(code);
    case 12: return '-';
    case 13: return '=';
    case 26: return shifted ? '{' : '[';
    case 27: return shifted ? '}' : ']';
    case 40: return shifted ? '"' : '\'';
    case 51: return shifted ? '<' : ',';
    case 52: return shifted ? '>' : '.';
    case 53: return shifted ? '?' : '/';
    case K_SPACE: return ' ';
    case K_TAB: return 9;
    case K_RETURN: case K_NUMENTER: return 13;
    // Number pad keys give their digits whatever the shift state.
    case 71: return '7';
    case 72: return '8';
    case 73: return '9';
    case 75: return '4';
    case 76: return '5';
    case 77: return '6';
    case 79: return '1';
    case 80: return '2';
    case 81: return '3';
    case 82: return '0';
    case 55: return '*';
    case 74: return '-';
    case 78: return '+';
    case 83: return '.';
    case 147: return '_';
    default: return 0xFF;
    }
}

struct KeyName {
    uint8_t code;
    const char* name;
};
// Holds only keys that keyname does not name by their character, so letters and the digit row are
// absent.
static const KeyName keynames[] = {
    {1, "ESCAPE"}, {12, "MINUS"}, {13, "EQUALS"}, {14, "BACKSPACE"}, {15, "TAB"}, {26, "L BRACKET"},
    {27, "R BRACKET"}, {28, "RETURN"}, {29, "LEFT CTRL"}, {39, "SEMICOLON"}, {40, "APOSTROPHE"}, {41, "GRAVE"},
    {42, "LEFT SHFT"}, {43, "BACKSLASH"}, {51, "COMMA"}, {52, "PERIOD"}, {53, "SLASH"}, {54, "RIGHT SHFT"},
    {55, "MULTIPLY"}, {56, "LEFT ALT"}, {57, "SPACE"}, {58, "CAPITAL"}, {59, "F1"}, {60, "F2"}, {61, "F3"},
    {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"}, {66, "F8"}, {67, "F9"}, {68, "F10"}, {69, "NUMLOCK"},
    {70, "SCROLL"}, {71, "NUMPAD 7"}, {72, "NUMPAD 8"}, {73, "NUMPAD 9"}, {74, "SUBTRACT"}, {75, "NUMPAD 4"},
    {76, "NUMPAD 5"}, {77, "NUMPAD 6"}, {78, "ADD"}, {79, "NUMPAD 1"}, {80, "NUMPAD 2"}, {81, "NUMPAD 3"},
    {82, "NUMPAD 0"}, {83, "DECIMAL"}, {87, "F11"}, {88, "F12"}, {100, "F13"}, {101, "F14"}, {102, "F15"},
    {146, "COLON"}, {147, "UNDERLINE"}, {151, "UNLABELED"}, {156, "NUM ENTER"}, {157, "RIGHT CTRL"},
    {179, "NUMPAD COMMA"}, {181, "DIVIDE"}, {183, "SYSRQ"}, {184, "RIGHT ALT"}, {199, "HOME"}, {200, "UP"},
    {201, "PGUP"}, {203, "LEFT"}, {205, "RIGHT"}, {207, "END"}, {208, "DOWN"}, {209, "PGDN"}, {210, "INSERT"},
    {211, "DELETE"}, {219, "LEFT WIN"}, {220, "RIGHT WIN"}, {221, "APPMENU"}, {255, "NONE"},
};

void keyname(uint32_t code, char* out, uint32_t length) {
    if (!out || length == 0) return;
    // Cleared first, so a code without a name leaves an empty string.
    out[0] = 0;
    // Character keys are named by their character in upper case.
    if ((code >= 2 && code <= 11) || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
        (code >= 44 && code <= 50)) {
        // keytochar follows the shift state; digits are named by their unshifted character.
        char name[2] = {code <= 11 ? "1234567890"[code - 2] : static_cast<char>(keytochar(code)), 0};
        std::snprintf(out, length, "%s", name);
        return;
    }
    for (const KeyName& key : keynames)
        if (key.code == code) {
            // A name too long for the buffer is cut and still terminated: BACKSPACE with length 5
            // gives BACK.
            std::snprintf(out, length, "%s", key.name);
            return;
        }
}
