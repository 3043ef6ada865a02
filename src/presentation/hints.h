// Coaching hints between plays for a user who plays the computer: eight hints (four for a user on
// defence, four on offence), each a sequence of texts from "hintlib.dat" shown one per request in a
// modal box titled "HINT", with the names of the buttons of the user's controller filled in.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int HINT_SETS = 2;
constexpr int HINT_COUNT = 4;               // hints of a set
constexpr int HINT_TEXTKEY = 7;
constexpr int HINT_MAXLINES = 90;
constexpr int HINT_BOXLINES = 10;
constexpr int32_t HINT_WIDTH = 235;
constexpr uint16_t DISPPIC_HINTBOX = 440;
constexpr uint32_t HINT_CHILDCLOSE = 121, HINT_CHILDOFF = 120, HINT_CHILDSLIDER = 11;
constexpr uint32_t HINT_BUTTONUP = 0x100000, HINT_BUTTONDOWN = 0x400000, HINT_BUTTONCLOSE = 0x40000000,
                   HINT_BUTTONOFF = 0x10000000;
constexpr uint8_t HINT_NONE = 255;
constexpr int HINT_CLOSESOUND = 20;

// One alternative of a hint (6 bytes as the tables hold it): the first text, how many of its texts
// were shown, and when it is taken (1 always, 2 the user's controller state byte is 1, 3 the
// receiver-icon match setting is 1; other kinds are skipped).
#pragma pack(push, 1)
struct HintRec {
    uint32_t text;       // TextRef of table key 7
    uint8_t count;
    uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(HintRec) == 6);

// What the hints read of the game and the input; tests replace entries. Null entries answer 0.
struct HintServices {
    uint32_t (*presses)();              // newly pressed buttons of all controllers
    void (*frame)();                    // one frame of the UI service while the box is up
    uint8_t (*controlstate)();          // the hinted user's controller state byte (0 without a user)
    const char* const* (*buttonnames)();  // the ten names of his controller's buttons
    bool (*builtinprofile)();           // the user's profile is one of the built-in ones
};
extern HintServices hintservices;
void HINT_defaultservices();

void HINT_load();
void HINT_free();
// Makes the table of the user's side current (entry 1 offence, 0 defence) when hints are allowed.
void HINT_loadtext(int32_t offence);
// False while hints are allowed and the table is still loading.
bool HINT_ready();
// Asks for hint n of the user's side (0..3).
void HINT_request(int32_t hint);
// 1 blocks hints (after a box closes), 0 allows them again (at the snap).
void HINT_block(int32_t flag);
bool HINT_allowed();
// Per frame: shows a requested hint and waits in its box.
void HINT_update();
// Shows the requested hint's next text: false when it is used up (its mask bit set) or none is asked.
bool HINT_next();
// Waits in the box until it is closed.
void HINT_modal();
void HINT_close();
// A press of one of the box's buttons (child 121 close, 120 close and switch hints off).
int32_t HINT_childpress(uint32_t item, int32_t index, void* user);

// State for the display, tests and the fuzz target.
uint8_t HINT_requested();
uint32_t HINT_usedmask(int32_t set);
bool HINT_isopen();
int16_t HINT_linecount();
int16_t HINT_firstline();
int16_t HINT_sliderrange();               // 0 without a slider
const char* HINT_line(int32_t n);         // formatted line n, null outside the lines
int32_t HINT_loadstate();                 // 0 none, 1 loading, 2 offence table, 3 defence table
ObjRecord* HINT_box();
// The tables' count of a set's hint (tests and the fuzz target).
uint8_t HINT_shown(int32_t set, int32_t hint, int32_t alternative);
// The tables from memory instead of the archive (tests and the fuzz target): entries 0 and 1.
void HINT_usetables(const uint8_t* defence, uint32_t defencesize, const uint8_t* offence, uint32_t offencesize);
// The button names of a controller type and subtype (argument n 0..9, ~A..~J).
const char* HINT_buttonname(uint8_t type, uint8_t subtype, int32_t n);
