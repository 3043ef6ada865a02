// Logical controllers: each attached keyboard, mouse, pad or joystick turned into one 32-bit button
// word through a button map of the current mapping set (0 play, 1 menus, 2 text entry).
#pragma once
#include <cstdint>

enum : int { MAXCONTROLLERS = 16, MAPENTRIES = 24, MAPSETS = 3 };

// Button word bits.
enum : uint32_t {
    BTN_ANYKEY = 0x00000001,   // text-entry set: some unmapped key is down
    BTN_ANALOG = 0x00000002,   // a mouse controller reports stick values
    BTN_PAGEDOWN = 0x00004000,
    BTN_PAGEUP = 0x00008000,
    BTN_SYSTEMA = 0x00010000,
    BTN_SYSTEMB = 0x00080000,
    BTN_UP = 0x00100000,
    BTN_RIGHT = 0x00200000,
    BTN_DOWN = 0x00400000,
    BTN_LEFT = 0x00800000,
    BTN_ACTION7 = 0x01000000,
    BTN_ACTION8 = 0x02000000,
    BTN_ACTION5 = 0x04000000,
    BTN_ACTION6 = 0x08000000,
    BTN_ACTION4 = 0x10000000,
    BTN_ACTION3 = 0x20000000,
    BTN_ACTION2 = 0x40000000,
    BTN_ACTION1 = 0x80000000,
    BTN_RAWBITS = 0xFFFFC003,  // the bits a raw read keeps
};

// Controller types.
enum : uint8_t { CTRL_PAD = 0, CTRL_JOYSTICK = 1, CTRL_KEYBOARD = 4, CTRL_MOUSE = 5, CTRL_OTHER = 6 };
// Pad models.
enum : uint8_t { CTRLSUB_GRAVIS = 0, CTRLSUB_SIDEWINDER = 1, CTRLSUB_GENERIC = 2 };
// Controller flags.
enum : uint32_t { CTRLF_MAPPED = 1, CTRLF_STICKS = 4, CTRLF_ASSIGNED = 8, CTRLF_REMOTE = 0x20 };
// Map sources: sections of the device state record.
enum : int32_t { MAPSECT_UNUSED = -1, MAPSECT_KEYS = 0, MAPSECT_BUTTONS = 1, MAPSECT_DIRECTIONS = 2 };
enum : uint16_t { REPEAT_RELEASED = 0xEAEA };
// Bit of a controller index asking for all controllers (getcontrolleraxes) or the bare index (controllerisremote).
enum : int32_t { CTRL_ALL = 0x8000 };

struct MapEntry {
    int32_t section;  // MAPSECT_*
    uint32_t bit;     // bit number within the section, least significant bit of each byte first
    uint32_t buttons; // the button word bits this source sets
};

// Entries 0-7 are the directions, 8-23 the buttons. Stored as is in the user settings.
struct ButtonMap {
    MapEntry entries[MAPENTRIES];
};
static_assert(sizeof(ButtonMap) == 288);

struct ControllerRec {
    uint16_t device;      // index of the input device
    uint8_t type;         // CTRL_*
    uint8_t subtype;      // CTRLSUB_*
    uint32_t latched;     // button word of the last latch
    int32_t latchframe;   // frame counter at the last latch
    uint32_t flags;       // CTRLF_*
    ButtonMap maps[MAPSETS];
    uint32_t mapset;      // set in use, 0..2
    uint32_t previous;    // raw word of the last edge-filtered latch
    uint16_t repeat[8];   // auto-repeat counters of left/right, up/down, action 5/6, action 7/8
};

// The pointer layer's routines this layer calls; the program's main function fills them. An empty
// entry does nothing and reads as no buttons and a centred pointer.
struct PointerServices {
    void (*update)();                         // per-frame pointer update, after the devices are polled
    uint32_t (*buttons)();                    // the mouse controller's button word
    void (*analog)(int32_t* x, int32_t* y);   // the pointer as a stick, -255..255
};
extern PointerServices pointerservices;

extern ControllerRec controllers[MAXCONTROLLERS];
extern int32_t controllercount;
extern uint32_t controllermask;
extern uint32_t repeatdelay;
extern int32_t keyboarddevice;  // input device index of the keyboard, -1 when there is none

// Starts the input devices and assigns controllers: keyboard, mouse, pads, joysticks. Returns the count.
int32_t initcontrollers();
// The main loop's input step, once per frame: latch with masked buttons counting only when they go down.
void updatecontrollers();
// Menu loops: latch with auto-repeat of the directions and action buttons 5-8.
void readcontrollers();
// Latches every controller's raw read without filtering.
void latchcontrollers();

// Latched word of controller n; -1 gives allcontrollerbuttons.
uint32_t getcontrollerbuttons(int32_t n);
// OR of all latched words with up winning over down and left over right.
uint32_t allcontrollerbuttons();
// Resolved OR of all raw reads into raw (when given); returns the resolved OR of all latched words.
uint32_t getmergedbuttons(uint32_t* raw);
// Raw read of controller n (also into raw when given), without masked bits that were not latched.
uint32_t getcontrollerpresses(int32_t n, uint32_t* raw);

uint8_t controllertype(int32_t n);
uint8_t controllersubtype(int32_t n);
bool controllertype2or5(int32_t n);
bool iscontrollertype5(int32_t n);
bool controllerenabled(int32_t n);
bool controllerisremote(int32_t n);
// First keyboard controller that is not remote, else 0xFF.
int32_t findcontrollertype4();
// Stick values 0..32, 16 the centre; with CTRL_ALL in n the offsets of all controllers are added.
void getcontrolleraxes(int32_t n, int32_t* x, int32_t* y);

// Sets the buttons that count only when they go down, and forgets the held buttons.
void setcontrollermask(uint32_t mask);
void setcontrollermap(int32_t n, const ButtonMap* map, uint32_t set);
// The set's map, or null for a remote or unassigned controller.
ButtonMap* getcontrollermap(int32_t n, uint32_t set);
// Installs the default map of a set (3: all three) for the controller's type and model.
void setdefaultmap(int32_t n, uint32_t set);
// Gives the button entry setting buttons the source bit; an entry already on that bit takes the
// other's bit. False when no button entry sets buttons.
bool swapmapentry(ButtonMap* map, uint32_t bit, uint32_t buttons);
void setcontrollermapset(int32_t n, uint32_t set);
// The interactive replay's fixed map: one for keyboards, one for every other device.
void replaymap(ButtonMap* map, bool keyboard);
// Switches every controller to a mapping set; entering text entry restarts the key scan.
void setcontrollermode(uint32_t set);

// Next key code above code newly down on the keyboard, 0 when none.
uint32_t nextkeypressed(uint32_t code);
// Character of a key under the shift state; 0xFF for keys without one.
uint8_t keytochar(uint32_t code);
// Name of a key code into out (length bytes); empty for codes without a name.
void keyname(uint32_t code, char* out, uint32_t length);
