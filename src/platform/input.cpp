/*
 * Presents the keyboard, mouse and joysticks through a DirectInput-like interface, fed either by
 * live SDL devices or by a timed text script. Opening fills the shared list of sources, and each
 * device created afterwards refers to one of them by its index. A caller opens, enumerates,
 * creates a device, sets its format, acquires it and then reads its state; a read first runs the
 * script lines that are due or polls SDL, then converts the raw values to the chosen format. Key,
 * wheel and script-hold state is atomic because other threads touch it, while the remaining state
 * has no lock and relies on one thread opening, reading and closing. Force-feedback effects hang
 * off their device and reach the hardware only as SDL rumble.
 */
#include "platform/input.h"
#include "platform/inputscript.h"

#include "platform/clock.h"
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// SDL scan codes to DirectInput key codes: the one table of the keyboard.
struct KeyPair {
    SDL_Scancode sdl;
    uint8_t code;
};
static const KeyPair keypairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Searches the table from the start. No entry uses code 0, so 0 can mean that the key has no
// mapping, and PLAT_innotekey drops such keys.
uint8_t PLAT_keycodefor(int sdlscancode) {
    for (const KeyPair& pair : keypairs)
        if (pair.sdl == sdlscancode) return pair.code;
    return 0;
}

// One attached device as the back end sees it. Scripted devices keep their raw state here; SDL
// devices read theirs live.
struct Source {
    PlatInputDeviceInfo info;
    // Effects can be created only where this is set: by the script's force flag, or for an SDL pad
    // that reports rumble support.
    bool force = false;
    // Looked at only for scripted devices; false makes every PLAT_inacquire on it fail as if
    // another program held the device.
    bool acquirable = true;
    bool formattable = true;  // false: setting its data format fails (a device that will not start)
    bool lost = false;  // the next read reports input lost
    uint8_t keys[PLAT_KEYSTATESIZE] = {};  // 0x80: held
    // Keyboard: a key went down since the last read, and that read reported it down (see keyread).
    bool keypressed[PLAT_KEYSTATESIZE] = {};
    // What the previous read told the caller about each key. It is kept apart from keys because
    // the key may have gone up and down again since.
    bool keyreaddown[PLAT_KEYSTATESIZE] = {};
    // 0x80 while held, 0 otherwise, so the values can be copied straight into the caller's state.
    uint8_t buttons[32] = {};
    int32_t raw[4] = {};  // x, y, slider 0, slider 1 in -32768..32767
    // Movement in x, y and wheel not yet handed out. Script moves add to it, and a mouse read
    // empties it.
    int32_t motion[3] = {};
    // Script on the real clock: a press not yet read keeps its release waiting (see runscript).
    bool unread = false;
    // And a pad's release not yet read keeps the next press of that button or axis waiting: a pad has
    // no mark for a button let go and pressed again between two reads (as keys have), so the second
    // press would read as held. Bits 0-31 the buttons, 32-35 the axes.
    uint64_t unreadreleases = 0;
    // Likewise a motion not yet read keeps the next one waiting: a reader clamps the pointer at each
    // read, so a move to a corner and a move back out summed into one read would lose the second.
    bool unreadmotion = false;
    bool polled = false;  // read at least once
    // SDL
    SDL_GameController* controller = nullptr;
    // Set for both kinds of pad. When controller is set this is the controller's own joystick, so
    // it must not be closed separately.
    SDL_Joystick* joystick = nullptr;
    // Identifies the pad's model across a replug, when its SDL index may change; identical pads
    // can share one, which is why reopensdl also compares instances.
    SDL_JoystickGUID guid{};
};

// A force-feedback effect. The device's effects list owns it, and the device pointer is used for
// every rumble, so an effect must not be used once its device has been released.
struct PlatEffectHandle {
    PlatInputDevice* device;
    PlatEffect effect;
    bool started;
    uint32_t starttime;
};

// A caller's handle on a source. It keeps an index instead of a pointer, since the sources vector
// can move its elements as it grows. Range, dead zone, format and acquisition belong to the
// handle, while raw state and read marks belong to the source and are shared by all handles on it.
struct PlatInputDevice {
    uint32_t source;
    uint32_t format = 0;
    bool acquired = false;
    // The four slots of lo, hi and deadzone follow axisslot, as does Source::raw. The default
    // range equals the raw range.
    int32_t lo[4] = {-32768, -32768, -32768, -32768};
    int32_t hi[4] = {32767, 32767, 32767, 32767};
    // In ten-thousandths of the travel from centre to one end: 1000 is 10%.
    uint32_t deadzone[4] = {};
    std::vector<PlatEffectHandle*> effects;
};

// One timed script line. For KEY and BUTTON, a is the code and b is 1 for down or 0 for up; for
// AXIS, a is the slot and b the raw value; for MOVE, a, b and c are the x, y and wheel steps. LOSE
// and HOLD use none of them.
struct ScriptEvent {
    uint32_t at;
    enum Kind { KEY, BUTTON, AXIS, MOVE, LOSE, HOLD } kind;
    uint32_t device;
    int32_t a, b, c;
};

static bool opened, scripted;
static std::vector<Source> sources;
static std::vector<ScriptEvent> script;
// Index of the first event not yet applied. It stays put while an event is held back, so the next
// read tries that event again.
static size_t scriptnext;
// The clock reading that counts as script time 0; it is moved each time a hold is let go.
static uint32_t scriptstart;
// Stopped at a hold line until the program lets it go on (read and released from any thread).
static std::atomic<bool> scriptheld;
// Releases granted by PLAT_inscriptrelease and not yet used up by runscript.
static std::atomic<uint32_t> releases;
static std::atomic<uint32_t> releasedat;  // the clock when the hold was let go
static std::atomic<int32_t> wheelmotion;

// One wheel click counts as 120 units, as on Windows. The atomic add keeps clicks that arrive
// while a reader is emptying the total.
void PLAT_innotewheel(int32_t clicks) { wheelmotion.fetch_add(clicks * 120); }

// Written by the window thread's event pump, read by the thread that polls the keyboard.
static std::atomic<uint8_t> heldkeys[256];

// Bit 0x80: the key is held; bit 0x01: it went down since the keyboard was last read. A tap that
// goes down and up between two reads (shorter than a frame) still reads as down once. A key's
// auto-repeat (down while held) is no new press.
void PLAT_innotekey(int sdlscancode, bool down) {
    uint8_t code = PLAT_keycodefor(sdlscancode);
    if (!code) return;
    if (!down) {
        // Clears the held bit but keeps an unread press mark, so a quick tap goes from 0x81 to
        // 0x01 and the next read still sees it.
        heldkeys[code].fetch_and(0x01, std::memory_order_relaxed);
        return;
    }
    uint8_t old = heldkeys[code].load(std::memory_order_relaxed);
    // Retries when a reader clears the press mark between the load and the exchange; a failed
    // exchange reloads old. The loop ends at once when the held bit is already set, which is how
    // auto-repeat is ignored.
    while (!(old & 0x80) && !heldkeys[code].compare_exchange_weak(old, 0x81, std::memory_order_relaxed)) {
    }
}

// Script lines (times in ms from the opening; devices numbered from 0 in the order declared):
//   device mouse|keyboard|joystick|pad|other "name" [force] [noacquire] [noformat]
//   AT key DEVICE CODE down|up          AT button DEVICE N down|up
//   AT axis DEVICE x|y|slider0|slider1 VALUE      AT move DEVICE DX DY [DZ]
//   AT lose DEVICE
//   AT hold                             stops until PLAT_inscriptrelease; later times count from there
static bool parseline(const std::string& line, int number) {
    std::istringstream in(line);
    std::string word;
    // Blank lines and lines whose first word starts with # are accepted and ignored, though they
    // still count in the line numbers of error messages.
    if (!(in >> word) || word[0] == '#') return true;
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "input script line %d: %s\n", number, why);
        return false;
    };
    if (word == "device") {
        std::string type, rest;
        in >> type;
        Source source{};
        // The id is the position the source is about to take in the list, which is also the number
        // script lines use for the device.
        source.info.id = static_cast<uint32_t>(sources.size());
        if (type == "mouse") source.info.type = PLAT_DEVTYPE_MOUSE;
        else if (type == "keyboard") source.info.type = PLAT_DEVTYPE_KEYBOARD;
        else if (type == "joystick") source.info = {source.info.id, PLAT_DEVTYPE_JOYSTICK, PLAT_JOYSUB_TRADITIONAL, {}};
        else if (type == "pad") source.info = {source.info.id, PLAT_DEVTYPE_JOYSTICK, PLAT_JOYSUB_GAMEPAD, {}};
        else if (type == "other") source.info.type = PLAT_DEVTYPE_OTHER;
        else return fail("unknown device type");
        std::getline(in, rest);
        // With no quote at all, open + 1 wraps round to 0 and the second search fails too, so the
        // test below catches both a missing name and an unclosed one.
        size_t open = rest.find('"'), close = rest.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos) return fail("device name must be quoted");
        std::string name = rest.substr(open + 1, close - open - 1);
        // A name longer than the field is cut to fit and stays null-terminated.
        std::snprintf(source.info.name, sizeof source.info.name, "%s", name.c_str());
        std::istringstream flags(rest.substr(close + 1));
        while (flags >> word) {
            if (word == "force") source.force = true;
            else if (word == "noacquire") source.acquirable = false;
            else if (word == "noformat") source.formattable = false;
            else return fail("unknown device flag");
        }
        sources.push_back(source);
        return true;
    }
    char* end = nullptr;
    unsigned long at = std::strtoul(word.c_str(), &end, 10);
    // The number must use up the whole word: "120" passes, "120ms" stops at the m and is refused.
    if (*end) return fail("a line starts with device or a time in ms");
    std::string kind;
    ScriptEvent event{static_cast<uint32_t>(at), ScriptEvent::KEY, 0, 0, 0, 0};
    // A hold names no device, so it has to be handled before the device number is read; it returns
    // early and therefore repeats the time-order check.
    if (in >> kind && kind == "hold") {
        event.kind = ScriptEvent::HOLD;
        if (!script.empty() && script.back().at > event.at) return fail("events must be in time order");
        script.push_back(event);
        return true;
    }
    if (!in || !(in >> event.device)) return fail("missing event or device");
    // Devices have to be declared above the lines that use them. runscript indexes the list with
    // this number without checking it again.
    if (event.device >= sources.size()) return fail("undeclared device");
    auto updown = [&](int32_t* out) {
        std::string state;
        in >> state;
        if (state != "down" && state != "up") return false;
        *out = state == "down";
        return true;
    };
    if (kind == "key" || kind == "button") {
        event.kind = kind == "key" ? ScriptEvent::KEY : ScriptEvent::BUTTON;
        std::string code;
        in >> code;
        // Base 0 accepts decimal, hexadecimal and octal, so 30, 0x1E and 036 all name the same
        // key.
        event.a = static_cast<int32_t>(std::strtol(code.c_str(), nullptr, 0));
        int32_t limit = kind == "key" ? 256 : 32;  // buttons 0-31
        // Keeps the code inside keys or buttons, which runscript indexes directly.
        if (event.a < 0 || event.a >= limit || !updown(&event.b)) return fail("bad key or button");
    } else if (kind == "axis") {
        event.kind = ScriptEvent::AXIS;
        std::string axis;
        in >> axis >> event.b;
        const char* names[] = {"x", "y", "slider0", "slider1"};
        event.a = -1;
        for (int i = 0; i < 4; i++)
            if (axis == names[i]) event.a = i;
        // Also refuses a missing or non-numeric value, which leaves the stream in a failed state.
        if (event.a < 0 || !in) return fail("bad axis");
    } else if (kind == "move") {
        event.kind = ScriptEvent::MOVE;
        // Only the first two steps are required; when DZ is left out, the read below fails and the
        // wheel step is 0.
        if (!(in >> event.a >> event.b)) return fail("move needs DX DY");
        in >> event.c;
    } else if (kind == "lose") {
        event.kind = ScriptEvent::LOSE;
    } else {
        return fail("unknown event");
    }
    // runscript stops at the first event that is not yet due, so a later line with an earlier time
    // would be applied late. Equal times are allowed and run in file order.
    if (!script.empty() && script.back().at > event.at) return fail("events must be in time order");
    script.push_back(event);
    return true;
}

// Stops at the first bad line, leaving what was already parsed in the shared lists; the caller has
// to clear it.
static bool loadscript(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line))
        if (!parseline(line, ++number)) return false;
    return true;
}

// Applies every event that has come due, called from each read in script mode. An early return
// leaves scriptnext on the waiting event, and since events are strictly sequential, everything
// after it waits as well, whatever its device.
static void runscript() {
    uint32_t now = PLAT_elapsed(PLAT_millis(), scriptstart);
    for (; scriptnext < script.size() && script[scriptnext].at <= now; scriptnext++) {
        const ScriptEvent& event = script[scriptnext];
        if (event.kind == ScriptEvent::HOLD) {
            // The hold is not skipped here: each read comes back to it until a release has been
            // counted.
            if (releases.load() == 0) {
                scriptheld = true;
                return;
            }
            releases--;
            // The events after the hold keep their distances from it, counted from its release.
            scriptstart = releasedat.load() - event.at;
            now = PLAT_elapsed(PLAT_millis(), scriptstart);
            continue;
        }
        Source& source = sources[event.device];
        // On the real clock a busy machine may draw no frame between a press and its release: the
        // release (and every later line) waits until a device that is being read has read the press.
        const bool press = event.kind != ScriptEvent::MOVE && event.kind != ScriptEvent::LOSE && event.b != 0;
        // An axis counts as released when its value is 0, its centre, and as pressed at any other
        // value.
        const bool release = (event.kind == ScriptEvent::KEY || event.kind == ScriptEvent::BUTTON ||
                              event.kind == ScriptEvent::AXIS) && event.b == 0;
        // Only devices that have been read can hold the script back; otherwise a device nobody
        // polls would stop it for good. Driven and virtual clocks never wait.
        const bool waits = source.polled && !PLAT_isdrivenclock() && !PLAT_isvirtualclock();
        // Button 5 gives bit 5 and slider0, slot 2, gives bit 34. Keys give 0, so the test for an
        // unread release never stops a key press.
        const uint64_t control = event.kind == ScriptEvent::BUTTON ? uint64_t{1} << (event.a & 31)
                                 : event.kind == ScriptEvent::AXIS ? uint64_t{1} << (32 + (event.a & 3))
                                                                   : 0;
        // With reads at 90 and 150, a press at 100 and its release at 120 are both due at 150. The
        // press is applied and reported by that read, and the release goes through on the next
        // one.
        if (waits && release && source.unread) return;
        if (waits && press && (source.unreadreleases & control)) return;
        if (waits && event.kind == ScriptEvent::MOVE && source.unreadmotion) return;
        if (release) source.unreadreleases |= control;
        if (press) source.unread = true;
        if (event.kind == ScriptEvent::MOVE) source.unreadmotion = true;
        switch (event.kind) {
        case ScriptEvent::KEY:
            // Only a change from up to down marks a press; a second down line for a held key adds
            // nothing.
            if (event.b && !source.keys[event.a]) source.keypressed[event.a] = true;
            source.keys[event.a] = event.b ? 0x80 : 0;
            break;
        case ScriptEvent::BUTTON: source.buttons[event.a] = event.b ? 0x80 : 0; break;
        // The parser accepts any integer, so the value is limited here to the raw range that
        // scaleaxis expects.
        case ScriptEvent::AXIS: source.raw[event.a] = std::clamp(event.b, -32768, 32767); break;
        case ScriptEvent::MOVE:
            source.motion[0] += event.a;
            source.motion[1] += event.b;
            source.motion[2] += event.c;
            break;
        case ScriptEvent::LOSE: source.lost = true; break;
        case ScriptEvent::HOLD: break;
        }
    }
}

// Empties the lists without closing SDL handles, so closesdl must have run on the sources first.
// It also makes the present moment script time 0.
static void resetstate() {
    sources.clear();
    script.clear();
    scriptnext = 0;
    scriptstart = PLAT_millis();
    scriptheld = false;
    releases = 0;
    wheelmotion = 0;
}

bool PLAT_inopenscripttext(const char* text) {
    PLAT_inclose();
    resetstate();
    std::istringstream in(text);
    if (!loadscript(in)) {
        // Drops the devices and events read before the bad line, so a failed open leaves nothing
        // to enumerate.
        resetstate();
        return false;
    }
    opened = scripted = true;
    return true;
}

// Opens SDL device index i for the source, as a game controller when its subtype says it is one.
static void opensdlindex(Source& source, int i) {
    if (source.info.subtype == PLAT_JOYSUB_GAMEPAD) {
        source.controller = SDL_GameControllerOpen(i);
        // Fetches the joystick behind the controller so that the attach, name and rumble calls
        // work the same for both kinds. It stays null if the open failed.
        source.joystick = source.controller ? SDL_GameControllerGetJoystick(source.controller) : nullptr;
    } else {
        source.joystick = SDL_JoystickOpen(i);
    }
}

static void opensdl() {
    // Keyboard and mouse are listed without asking SDL, so outside script mode they have ids 0 and
    // 1 and pads start at 2.
    sources.push_back(Source{});
    sources.back().info = {0, PLAT_DEVTYPE_KEYBOARD, 0, "Keyboard"};
    sources.push_back(Source{});
    sources.back().info = {1, PLAT_DEVTYPE_MOUSE, 0, "Mouse"};
    // The window starts the pads' subsystem on its own thread.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        Source source{};
        source.info.id = static_cast<uint32_t>(sources.size());
        source.info.type = PLAT_DEVTYPE_JOYSTICK;
        source.guid = SDL_JoystickGetDeviceGUID(i);
        source.info.subtype = SDL_IsGameController(i) ? PLAT_JOYSUB_GAMEPAD : PLAT_JOYSUB_TRADITIONAL;
        opensdlindex(source, i);
        // A pad that cannot be opened is not listed. Its id goes to the next one, which keeps ids
        // equal to list positions.
        if (!source.joystick) continue;
        const char* name = SDL_JoystickName(source.joystick);
        std::snprintf(source.info.name, sizeof source.info.name, "%s", name ? name : "Joystick");
        source.force = SDL_JoystickHasRumble(source.joystick) == SDL_TRUE;
        sources.push_back(source);
    }
}

static void closesdl(Source& source) {
    // Closing a game controller also closes the joystick it contains, hence the else. Clearing
    // both pointers makes a second call do nothing.
    if (source.controller) SDL_GameControllerClose(source.controller);
    else if (source.joystick) SDL_JoystickClose(source.joystick);
    source.controller = nullptr;
    source.joystick = nullptr;
}

bool PLAT_inopen(const char* scriptpath) {
    // A script takes precedence over real devices. If its file cannot be read, the function
    // returns before closing anything, so input that was already open stays as it was.
    if (scriptpath && *scriptpath) {
        std::ifstream file(scriptpath);
        if (!file) {
            std::fprintf(stderr, "cannot read the input script %s\n", scriptpath);
            return false;
        }
        std::stringstream text;
        text << file.rdbuf();
        return PLAT_inopenscripttext(text.str().c_str());
    }
    PLAT_inclose();
    resetstate();
    // Without a display and without a script, input runs in script mode with no devices: SDL is
    // not touched and enumeration finds nothing.
    scripted = PLAT_isheadless();
    if (!scripted) opensdl();
    opened = true;
    return true;
}

void PLAT_inclose() {
    if (!opened) return;
    // The SDL handles must be closed before resetstate discards the list that holds them. Devices
    // created earlier are not freed here; PLAT_inrelease still works on them because it does not
    // look at the list.
    for (Source& source : sources) closesdl(source);
    resetstate();
    opened = scripted = false;
}

bool PLAT_inscripted() { return opened && scripted; }
bool PLAT_inscriptheld() { return opened && scripted && scriptheld; }
void PLAT_inscriptrelease() {
    // The time is stored before the count goes up, so when runscript sees a release its time is
    // already there. The exchange lets repeated calls release a waiting hold only once.
    releasedat = PLAT_millis();
    if (scriptheld.exchange(false)) releases++;
}

// Reports sources in id order until the callback returns false.
void PLAT_inenumerate(bool (*callback)(const PlatInputDeviceInfo& info, void* context), void* context) {
    for (const Source& source : sources)
        if (!callback(source.info, context)) return;
}

// The caller owns the new device and frees it with PLAT_inrelease. On a bad id, out is left null.
int32_t PLAT_increate(uint32_t id, PlatInputDevice** out) {
    *out = nullptr;
    if (id >= sources.size()) return PLAT_IN_INVALIDPARAM;
    *out = new PlatInputDevice{};
    (*out)->source = id;
    return PLAT_IN_OK;
}

// Frees the device's effects too, so effect handles obtained from it are invalid afterwards.
void PLAT_inrelease(PlatInputDevice* device) {
    if (!device) return;
    for (PlatEffectHandle* effect : device->effects) delete effect;
    delete device;
}

int32_t PLAT_insetformat(PlatInputDevice* device, uint32_t format) {
    if (!device || format < PLAT_FORMAT_MOUSE || format > PLAT_FORMAT_JOYSTICK) return PLAT_IN_INVALIDPARAM;
    if (scripted && !sources[device->source].formattable) return PLAT_IN_INVALIDPARAM;
    device->format = format;
    return PLAT_IN_OK;
}
// Cooperative level, relative mode and buffer size are accepted but not stored. Mouse reads give
// movement since the last read whatever is set here.
int32_t PLAT_insetcooperative(PlatInputDevice* device, uint32_t) { return device ? PLAT_IN_OK : PLAT_IN_INVALIDPARAM; }
int32_t PLAT_insetrelative(PlatInputDevice* device) { return device ? PLAT_IN_OK : PLAT_IN_INVALIDPARAM; }
int32_t PLAT_insetbuffersize(PlatInputDevice* device, uint32_t) { return device ? PLAT_IN_OK : PLAT_IN_INVALIDPARAM; }

static int axisslot(uint32_t offset) {
    switch (offset) {
    case PLAT_AXIS_X: return 0;
    case PLAT_AXIS_Y: return 1;
    case PLAT_AXIS_SLIDER0: return 2;
    case PLAT_AXIS_SLIDER1: return 3;
    default: return -1;
    }
}

int32_t PLAT_insetrange(PlatInputDevice* device, uint32_t axis, int32_t lo, int32_t hi) {
    int slot = axisslot(axis);
    // Requiring lo below hi keeps the half-range in scaleaxis above zero.
    if (!device || slot < 0 || lo >= hi) return PLAT_IN_INVALIDPARAM;
    device->lo[slot] = lo;
    device->hi[slot] = hi;
    return PLAT_IN_OK;
}

int32_t PLAT_insetdeadzone(PlatInputDevice* device, uint32_t axis, uint32_t deadzone) {
    int slot = axisslot(axis);
    // 10000 is allowed and makes the whole travel dead: scaleaxis then always takes its zero
    // branch, so it does not divide by 1 - 1.
    if (!device || slot < 0 || deadzone > 10000) return PLAT_IN_INVALIDPARAM;
    device->deadzone[slot] = deadzone;
    return PLAT_IN_OK;
}

int32_t PLAT_ingetcaps(PlatInputDevice* device, PlatInputCaps* caps) {
    if (!device || !caps) return PLAT_IN_INVALIDPARAM;
    const Source& source = sources[device->source];
    *caps = PlatInputCaps{};
    caps->size = sizeof *caps;
    caps->flags = PLAT_CAPS_ATTACHED | (source.force ? PLAT_CAPS_FORCEFEEDBACK : 0u);
    // Packs the type into the low byte and the subtype into the byte above it.
    caps->devtype = source.info.type | static_cast<uint32_t>(source.info.subtype) << 8;
    switch (source.info.type) {
    case PLAT_DEVTYPE_MOUSE: caps->axes = 3; caps->buttons = 4; break;
    case PLAT_DEVTYPE_KEYBOARD: caps->buttons = PLAT_KEYSTATESIZE; break;
    case PLAT_DEVTYPE_JOYSTICK:
        if (source.joystick) {
            caps->axes = static_cast<uint32_t>(std::max(0, SDL_JoystickNumAxes(source.joystick)));
            // No more than 32 buttons are reported, because Source keeps state for 32.
            caps->buttons = static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(source.joystick), 0, 32));
        } else {
            caps->axes = 4;
            caps->buttons = 32;
        }
        break;
    default: break;
    }
    return PLAT_IN_OK;
}

// A hot-plugged controller comes back under a new SDL index: find it by its GUID.
static bool reopensdl(Source& source) {
    if (source.joystick && SDL_JoystickGetAttached(source.joystick)) return true;
    // Closes the stale handle before the search, so this source's own old joystick cannot count as
    // taken below.
    closesdl(source);
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        if (std::memcmp(&guid, &source.guid, sizeof guid) != 0) continue;
        bool taken = false;
        // Two pads of the same model can match on GUID, so a match already open in another source
        // is passed over.
        SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        for (const Source& other : sources)
            if (other.joystick && SDL_JoystickInstanceID(other.joystick) == instance) taken = true;
        if (taken) continue;
        opensdlindex(source, i);
        return source.joystick != nullptr;
    }
    return false;
}

int32_t PLAT_inacquire(PlatInputDevice* device) {
    if (!device) return PLAT_IN_INVALIDPARAM;
    Source& source = sources[device->source];
    // Acquiring twice changes nothing, unless the input was lost in the meantime; then the steps
    // below run again and clear the loss.
    if (device->acquired && !source.lost) return PLAT_IN_FALSE;
    if (!scripted && source.info.type == PLAT_DEVTYPE_JOYSTICK && !reopensdl(source)) return PLAT_IN_UNPLUGGED;
    if (scripted && !source.acquirable) return PLAT_IN_OTHERAPPHASPRIO;
    source.lost = false;
    device->acquired = true;
    if (source.info.type == PLAT_DEVTYPE_MOUSE) {
        // Movement made before the mouse was acquired must not show up as a jump in the first
        // read.
        std::fill(std::begin(source.motion), std::end(source.motion), 0);
        if (!scripted) {
            int x, y;
            // Called only for its side effect: SDL restarts its relative count at each call, so x
            // and y are thrown away.
            SDL_GetRelativeMouseState(&x, &y);
            wheelmotion = 0;
        }
    }
    return PLAT_IN_OK;
}

int32_t PLAT_inunacquire(PlatInputDevice* device) {
    if (!device) return PLAT_IN_INVALIDPARAM;
    if (!device->acquired) return PLAT_IN_FALSE;
    device->acquired = false;
    return PLAT_IN_OK;
}

// Raw -32768..32767 into the axis range, nothing inside the dead zone and the rest of the travel
// spread over the whole half-range, as DirectInput scales it.
static int32_t scaleaxis(const PlatInputDevice& device, int slot, int32_t raw) {
    double lo = device.lo[slot], hi = device.hi[slot];
    double centre = (lo + hi) / 2, half = (hi - lo) / 2;
    // The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it back
    // to the end of the range.
    double f = std::clamp(raw / 32767.0, -1.0, 1.0);
    double dead = device.deadzone[slot] / 10000.0;
    // Travel is measured from the edge of the dead zone, so the output does not jump there. With a
    // range of -1000 to 1000 and a dead zone of 1000, raw 16384 is about 0.5 of the travel, (0.5 -
    // 0.1) / 0.9 is about 0.444, and the result is 444.
    double magnitude = std::abs(f) <= dead ? 0.0 : (std::abs(f) - dead) / (1.0 - dead);
    double value = centre + (f < 0 ? -magnitude : magnitude) * half;
    // The cast cuts towards zero, so half is added away from zero first to round to the nearest
    // value.
    return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

// The keyboard's state for a read: the held bit, and PLAT_KEY_PRESSEDAGAIN on a key the previous
// read reported down that has gone down again since (let go and pressed between the two reads, a
// press the held bit alone cannot show: both reads see the key down).
static void keyread(Source& source, uint8_t* state) {
    for (size_t code = 0; code < PLAT_KEYSTATESIZE; code++) {
        // Has to be worked out before the two marks are updated below. A key that the last read
        // reported up gets only its held bit, since the caller can see that press for itself.
        const bool again = source.keyreaddown[code] && source.keypressed[code];
        state[code] = static_cast<uint8_t>(source.keys[code] | (again ? PLAT_KEY_PRESSEDAGAIN : 0));
        source.keyreaddown[code] = source.keys[code] & 0x80;
        source.keypressed[code] = false;
    }
}

static void readsdl(Source& source) {
    switch (source.info.type) {
    case PLAT_DEVTYPE_KEYBOARD: {
        for (size_t code = 0; code < PLAT_KEYSTATESIZE; code++) {
            // Takes the press mark and clears it in one atomic step, leaving the held bit, so a
            // press noted by the window thread at the same moment is not lost.
            const uint8_t old = heldkeys[code].fetch_and(0x80, std::memory_order_relaxed);
            // Either bit counts as down. A tap that is already over leaves 0x01, which reads as
            // held once and as up on the next read.
            source.keys[code] = old ? 0x80 : 0;
            source.keypressed[code] = old & 0x01;
        }
        break;
    }
    case PLAT_DEVTYPE_MOUSE: {
        int x = 0, y = 0;
        Uint32 mask = SDL_GetRelativeMouseState(&x, &y);
        // Assigned, not added: SDL already returns the movement since its last call.
        source.motion[0] = x;
        source.motion[1] = y;
        source.motion[2] = wheelmotion.exchange(0);
        const Uint32 bits[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
        for (int i = 0; i < 4; i++) source.buttons[i] = (mask & bits[i]) ? 0x80 : 0;
        break;
    }
    case PLAT_DEVTYPE_JOYSTICK:
        // Tested first because a controller also has joystick set. Its buttons are numbered in
        // SDL's controller order, and numbers beyond that list read as up.
        if (source.controller) {
            source.raw[0] = SDL_GameControllerGetAxis(source.controller, SDL_CONTROLLER_AXIS_LEFTX);
            source.raw[1] = SDL_GameControllerGetAxis(source.controller, SDL_CONTROLLER_AXIS_LEFTY);
            source.raw[2] = source.raw[3] = 0;
            for (int i = 0; i < 32; i++)
                source.buttons[i] = i < SDL_CONTROLLER_BUTTON_MAX &&
                                            SDL_GameControllerGetButton(source.controller,
                                                                        static_cast<SDL_GameControllerButton>(i))
                                        ? 0x80
                                        : 0;
        } else if (source.joystick) {
            int axes = SDL_JoystickNumAxes(source.joystick);
            // Axes the stick does not have read as 0, the centre.
            for (int i = 0; i < 4; i++) source.raw[i] = i < axes ? SDL_JoystickGetAxis(source.joystick, i) : 0;
            int buttons = SDL_JoystickNumButtons(source.joystick);
            for (int i = 0; i < 32; i++)
                source.buttons[i] = i < buttons && SDL_JoystickGetButton(source.joystick, i) ? 0x80 : 0;
        }
        break;
    default: break;
    }
}

int32_t PLAT_instate(PlatInputDevice* device, void* state, uint32_t size) {
    if (!device || !state) return PLAT_IN_INVALIDPARAM;
    Source& source = sources[device->source];
    // Scripted events run before the checks below, so a lose line that is due already affects this
    // read.
    if (scripted) runscript();
    else if (source.info.type == PLAT_DEVTYPE_JOYSTICK && !(source.joystick && SDL_JoystickGetAttached(source.joystick)))
        source.lost = true;
    // The loss stays on the source, so reads keep failing until PLAT_inacquire succeeds and clears
    // it.
    if (source.lost) {
        device->acquired = false;
        return PLAT_IN_INPUTLOST;
    }
    if (!device->acquired) return PLAT_IN_NOTACQUIRED;
    if (!scripted) readsdl(source);
    // The script has already run for this read, so whatever these marks were holding back moves on
    // at the next read.
    source.unread = false;
    source.unreadreleases = 0;
    // Only the mouse format hands out movement, so a read in another format must not let the next
    // move through.
    if (device->format == PLAT_FORMAT_MOUSE) source.unreadmotion = false;
    source.polled = true;
    switch (device->format) {
    case PLAT_FORMAT_KEYBOARD:
        if (size != PLAT_KEYSTATESIZE) return PLAT_IN_INVALIDPARAM;
        keyread(source, static_cast<uint8_t*>(state));
        return PLAT_IN_OK;
    case PLAT_FORMAT_MOUSE: {
        if (size != sizeof(PlatMouseState)) return PLAT_IN_INVALIDPARAM;
        PlatMouseState* mouse = static_cast<PlatMouseState*>(state);
        mouse->x = source.motion[0];
        mouse->y = source.motion[1];
        mouse->z = source.motion[2];
        for (int i = 0; i < 4; i++) mouse->buttons[i] = source.buttons[i];
        // Movement is handed out once. Scripted moves are summed into this array, so without the
        // reset they would be reported again.
        std::fill(std::begin(source.motion), std::end(source.motion), 0);
        return PLAT_IN_OK;
    }
    case PLAT_FORMAT_JOYSTICK: {
        if (size != sizeof(PlatJoyState)) return PLAT_IN_INVALIDPARAM;
        PlatJoyState* joy = static_cast<PlatJoyState*>(state);
        *joy = PlatJoyState{};
        joy->x = scaleaxis(*device, 0, source.raw[0]);
        joy->y = scaleaxis(*device, 1, source.raw[1]);
        joy->sliders[0] = scaleaxis(*device, 2, source.raw[2]);
        joy->sliders[1] = scaleaxis(*device, 3, source.raw[3]);
        // All bits set is DirectInput's value for a hat at rest; 0 would mean that it points up.
        for (uint32_t& pov : joy->pov) pov = 0xFFFFFFFFu;
        std::memcpy(joy->buttons, source.buttons, sizeof joy->buttons);
        return PLAT_IN_OK;
    }
    default: return PLAT_IN_INVALIDPARAM;
    }
}

// Effects: recorded per device; a real pad with rumble plays the gain as rumble strength.
static bool playing(const PlatEffectHandle* effect) {
    if (!effect->started) return false;
    // A duration of 0 runs until it is stopped. An effect that runs out keeps started set, so
    // whether it is playing has to be asked here and not read from the flag.
    return effect->effect.duration == 0 || PLAT_elapsed(PLAT_millis(), effect->starttime) < effect->effect.duration;
}

// The device owns the new effect, which starts out stopped. It lives until PLAT_inunloadeffect or
// until the device is released.
int32_t PLAT_increateeffect(PlatInputDevice* device, const PlatEffect& effect, PlatEffectHandle** out) {
    *out = nullptr;
    if (!device || !sources[device->source].force) return PLAT_IN_INVALIDPARAM;
    if (device->effects.size() >= PLAT_MAXEFFECTS) return PLAT_IN_DEVICEFULL;
    *out = new PlatEffectHandle{device, effect, false, 0};
    device->effects.push_back(*out);
    return PLAT_IN_OK;
}

static void rumble(PlatEffectHandle* effect, bool on) {
    Source& source = sources[effect->device->source];
    // Scripted devices only record their effects; their playing state still follows the clock.
    if (scripted || !source.joystick) return;
    // Gain is cut to 10000 and scaled to SDL's 16-bit strength: 5000 gives 32767. The largest
    // product, 655350000, fits in 32 bits.
    Uint16 strength = on ? static_cast<Uint16>(std::min<uint32_t>(effect->effect.gain, 10000) * 65535 / 10000) : 0;
    // SDL needs a length in milliseconds, so an endless effect asks for the longest one, about 49
    // days.
    Uint32 length = effect->effect.duration ? effect->effect.duration : 0xFFFFFFFFu;
    SDL_JoystickRumble(source.joystick, strength, strength, on ? length : 0);
}

int32_t PLAT_insetparameters(PlatEffectHandle* effect, const PlatEffect& parameters) {
    if (!effect) return PLAT_IN_INVALIDPARAM;
    effect->effect = parameters;
    // A running effect takes on its new strength at once; a stopped one keeps the parameters for
    // its next start.
    if (playing(effect)) rumble(effect, true);
    return PLAT_IN_OK;
}

int32_t PLAT_instarteffect(PlatEffectHandle* effect) {
    if (!effect) return PLAT_IN_INVALIDPARAM;
    effect->started = true;
    // Starting an effect that is already playing begins its duration again.
    effect->starttime = PLAT_millis();
    rumble(effect, true);
    return PLAT_IN_OK;
}

int32_t PLAT_instopeffect(PlatEffectHandle* effect) {
    if (!effect) return PLAT_IN_INVALIDPARAM;
    // Has to be asked before started is cleared. An effect that has already run out sends nothing,
    // so it cannot cut off another effect's rumble on the same pad.
    if (playing(effect)) rumble(effect, false);
    effect->started = false;
    return PLAT_IN_OK;
}

bool PLAT_ineffectplaying(PlatEffectHandle* effect) { return effect && playing(effect); }

void PLAT_inunloadeffect(PlatEffectHandle* effect) {
    if (!effect) return;
    // Stops the rumble while the effect and its device can still be reached. The handle must then
    // leave the list before it is deleted, or PLAT_inrelease would delete it a second time.
    PLAT_instopeffect(effect);
    std::vector<PlatEffectHandle*>& list = effect->device->effects;
    list.erase(std::remove(list.begin(), list.end(), effect), list.end());
    delete effect;
}

// Counts the effects that exist, playing or not; a null device has none.
uint32_t PLAT_ineffectcount(PlatInputDevice* device) {
    return device ? static_cast<uint32_t>(device->effects.size()) : 0;
}
